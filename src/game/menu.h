// Menu: drives the main-menu scene. First frame: the menu's voice line, the "Menu" analytics
// event, the first-run set-up of the saved progress, the three switches (inverted sense: 0 on,
// 1 off) and the menu music volume, and "MenuLevel" raised to "Level". Each frame the mission
// list: missions 1 to "MenuLevel" - 1 light green and playable, mission "MenuLevel" white and
// playable, later ones locked. Panels and dialogs open from the main buttons (hiding them) with
// their scale tweener played forward and close back to them with it played backward.
// With "Sound" off no voice clip or click plays anywhere in the menu.
//
// The settings pop-up also holds the player's settings (player_settings.h): the first frame puts
// the stored ones into effect and marks MenuSource as music, and opening the pop-up shows them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/player_settings.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace ob::game {

// Shown in the rate-us dialog when the device has nothing that opens the store listing.
inline constexpr std::string_view kStoreUnavailableText = "The store cannot be opened on this device. Rate us from your phone.";

class Menu : public Component {
 public:
  static constexpr Color kCompletedTint{124.0f / 255.0f, 1.0f, 124.0f / 255.0f, 1.0f};   // Light green

  std::vector<Ref<GameObject>> MissionsList;   // Mission buttons in order (Button and Image); entry i is mission i + 1
  Ref<GameObject> MissionPanel;                // The mission-list panel
  Ref<GameObject> MenuUI;                      // The main buttons; hidden while a panel or dialog is open
  Ref<GameObject> SettingPop;                  // The settings pop-up
  Ref<GameObject> RateUsPop;                   // The rate-us dialog
  Ref<GameObject> QuitPop;                     // The quit dialog
  Ref<Text> text_RateUs;                       // The rate-us dialog's question; says so when the store cannot be opened
  Ref<Button> button_Sound;                    // Child 0 shows on, child 1 shows off
  Ref<Button> button_Music;
  Ref<Button> button_Vibration;
  Ref<AudioSource> MenuSource;                 // The menu music: volume 1 on, 0 off
  Ref<AudioSource> MenuShot;                   // Plays the voice clips and clicks
  ClipPtr clip_Description;                    // Entering the menu
  ClipPtr clip_MissionSelect;                  // Opening the mission panel
  ClipPtr clip_Setting;                        // Opening the settings
  ClipPtr clip_RateUs;                         // Opening the rate-us dialog
  ClipPtr clip_Quit;                           // Opening the quit dialog
  ClipPtr clip_Button;                         // The click
  SettingsControls settingControls;            // The player's settings on SettingPop

  void start() override;
  void update() override { SetMissions(); }
  MessageTable messages() const override;

  void PlayClip(const ClipPtr& clip);          // Cuts off what MenuShot plays, then plays clip
  void PlayButtonClip(const ClipPtr& clip);    // Layers clip on MenuShot
  void Play(int Level);                        // Starts that mission
  void OpenMissions();
  void MissionsPanelBack();
  void Setting();
  void SoundButton();
  void MusicButton();
  void VibrationButton();
  void RateUs();
  void RateUsYes();                            // Opens the store listing (https: or market: only), or says it cannot
  void RateUsNo();
  void Quit();
  void QuitYes();
  void QuitNo();
  void SetMissions();                          // Refreshes the mission list
  void LookSensitivitySlider();                // The player's settings (SettingsControls)
  void InvertLookButton();
  void MusicVolumeSlider();
  void EffectsVolumeSlider();
  void FrameCapButton();
  void LeftHandedButton();
  void FullscreenButton();

 private:
  std::string rateUsQuestion_;                 // The question as the scene set it, put back on each opening

  void FirstRunSetUp();                        // "Level", "MenuLevel" 1 where absent; "Firstplay" 1
  void PlayChosen();                           // "Play" as a button binds it: the mission is the binding's argument
  void Open(const Ref<GameObject>& panel);     // Hide the main buttons, show and grow the panel
  void Close(const Ref<GameObject>& panel);    // Show the main buttons, shrink the panel, stop the voice
};

}  // namespace ob::game
