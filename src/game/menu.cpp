/*
 * Runs the main menu. start() brings the stored progress, switches and volumes onto the screen,
 * and SetMissions then redraws the mission list from the store every frame. Taps arrive by name
 * through messages(), and those that show or leave a panel end in Open or Close, which swap it
 * with the main buttons. Settings is the state everything shares: the switches are read back from
 * it at each use, and Play leaves the chosen mission there for the game scene.
 */
#include "game/menu.h"

#include <string_view>

#include "ads/google_ad_manager.h"
#include "game/application_manager.h"
#include "game/game_progression.h"
#include "game/saved_progress.h"
#include "game/scene_util.h"
#include "game/shared_types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/device/service_settings.h"
#include "platform/settings/settings.h"
#include "platform/ui/image.h"
#include "platform/ui/tweeners.h"

namespace ob::game {
namespace {

using PlayerSettings::ShowSwitch;

// Flips a switch setting and its pictures; true when it is now on.
bool flipSwitch(const Ref<Button>& button, std::string_view key) {
  // The new state comes from the store, not from the pictures, so a stale picture cannot turn the
  // flip round.
  const bool nowOn = !saved::switchOn(key);
  ShowSwitch(button, nowOn);
  saved::setSwitch(key, nowOn);
  return nowOn;
}

// The source is silenced by volume, not stopped, so turning the switch on again needs no new play
// call.
void setMusicVolume(const Ref<AudioSource>& music, bool on) {
  if (music) music->volume = on ? 1.0f : 0.0f;
}

}  // namespace

void Menu::start() {
  PlayClip(clip_Description);
  Analytics::logEvent("Menu");
  // Pause, shop and mission complete set the time scale to 0; this lets the menu run at normal
  // speed whichever of them the player left from.
  Time::setTimeScale(1.0f);
  if (Settings::getInt(saved::kFirstplay) == 0) FirstRunSetUp();
  ShowSwitch(button_Sound, saved::switchOn(saved::kSound));
  const bool musicOn = saved::switchOn(saved::kMusic);
  ShowSwitch(button_Music, musicOn);
  setMusicVolume(MenuSource, musicOn);
  ShowSwitch(button_Vibration, saved::switchOn(saved::kVibration));
  // Only ever raises the value, because Play stores a lower level when an old mission is replayed.
  // With "MenuLevel" 7, a stored mission 3 leaves 7, and a stored mission 8 makes it 8.
  if (Settings::getInt(saved::kMenuLevel) < GameProgression::storedMission())
    Settings::setInt(saved::kMenuLevel, GameProgression::storedMission());
  // On the music channel the slider's volume applies as well as the source's own 1 or 0 from the
  // switch.
  if (MenuSource) MenuSource->channel = AudioChannel::Music;
  PlayerSettings::Apply();
  settingControls.Show();
  // Kept now, before a failed RateUsYes can overwrite the text.
  if (text_RateUs) rateUsQuestion_ = text_RateUs->text;
}

// Fills in only what is missing: a "Firstplay" that reads 0 may be a damaged row in a store
// that holds a player's progress, which must never be lowered.
void Menu::FirstRunSetUp() {
  // Each level is tested on its own: with "Level" 5 and "MenuLevel" 0, only "MenuLevel" is
  // written.
  if (Settings::getInt(saved::kLevel) < 1) Settings::setInt(saved::kLevel, 1);
  if (Settings::getInt(saved::kMenuLevel) < 1) Settings::setInt(saved::kMenuLevel, 1);
  Settings::setInt(saved::kFirstplay, 1);
}

// The strings are what buttons and sliders are bound to, so renaming one breaks its binding even
// though the code still compiles. "Play" leads to PlayChosen because Play itself needs a mission
// number.
MessageTable Menu::messages() const {
  static constexpr MessageEntry table[] = {
      message<&Menu::PlayChosen>("Play"),
      message<&Menu::OpenMissions>("OpenMissions"),
      message<&Menu::MissionsPanelBack>("MissionsPanelBack"),
      message<&Menu::Setting>("Setting"),
      message<&Menu::SoundButton>("SoundButton"),
      message<&Menu::MusicButton>("MusicButton"),
      message<&Menu::VibrationButton>("VibrationButton"),
      message<&Menu::RateUs>("RateUs"),
      message<&Menu::RateUsYes>("RateUsYes"),
      message<&Menu::RateUsNo>("RateUsNo"),
      message<&Menu::Quit>("Quit"),
      message<&Menu::QuitYes>("QuitYes"),
      message<&Menu::QuitNo>("QuitNo"),
      message<&Menu::SetMissions>("SetMissions"),
      message<&Menu::LookSensitivitySlider>("LookSensitivitySlider"),
      message<&Menu::InvertLookButton>("InvertLookButton"),
      message<&Menu::MusicVolumeSlider>("MusicVolumeSlider"),
      message<&Menu::EffectsVolumeSlider>("EffectsVolumeSlider"),
      message<&Menu::FrameCapButton>("FrameCapButton"),
      message<&Menu::LeftHandedButton>("LeftHandedButton"),
      message<&Menu::FullscreenButton>("FullscreenButton"),
  };
  return table;
}

// A null clip still stops the previous one, so a panel without a voice line does not open under
// the last panel's.
void Menu::PlayClip(const ClipPtr& clip) {
  if (!saved::switchOn(saved::kSound) || !MenuShot) return;
  MenuShot->stop();
  if (clip) MenuShot->playOneShot(clip);
}

// Call this after PlayClip, never before: the stop in PlayClip would cut the click off.
void Menu::PlayButtonClip(const ClipPtr& clip) {
  if (saved::switchOn(saved::kSound) && MenuShot && clip) MenuShot->playOneShot(clip);
}

// The level is stored before the scene is loaded, so the game scene finds it. The advertisement
// comes last and is optional; without a manager the mission still starts.
void Menu::Play(int Level) {
  Settings::setInt(saved::kLevel, Level);
  loadScene(kGameScene);
  if (GoogleAdManager* ads = GoogleAdManager::Instance.get()) ads->ShowInterstitial();
}

void Menu::PlayChosen() { Play(currentUiCall().argument); }

void Menu::Open(const Ref<GameObject>& panel) {
  setActive(MenuUI, false);
  setActive(panel, true);
  if (auto* grow = tweenerOf<TweenScale>(panel)) grow->playForward();
}

// The panel is not deactivated here, only shrunk, so it stays active afterwards. Code asking
// whether a panel is open must also look at the tweener's direction, as MenuEscapeKey does.
void Menu::Close(const Ref<GameObject>& panel) {
  setActive(MenuUI, true);
  if (auto* grow = tweenerOf<TweenScale>(panel)) grow->playReverse();
  if (MenuShot) MenuShot->stop();
}

void Menu::OpenMissions() {
  Open(MissionPanel);
  PlayClip(clip_MissionSelect);
  PlayButtonClip(clip_Button);
}

void Menu::MissionsPanelBack() { Close(MissionPanel); }

void Menu::Setting() {
  // Refreshed before the pop-up appears, so it never opens on old values.
  settingControls.Show();
  Open(SettingPop);
  PlayClip(clip_Setting);
  PlayButtonClip(clip_Button);
}

void Menu::SoundButton() { flipSwitch(button_Sound, saved::kSound); }

// flipSwitch returns the new state, so the volume follows in the same tap.
void Menu::MusicButton() { setMusicVolume(MenuSource, flipSwitch(button_Music, saved::kMusic)); }

void Menu::VibrationButton() { flipSwitch(button_Vibration, saved::kVibration); }

void Menu::LookSensitivitySlider() { settingControls.LookSensitivitySlider(); }
void Menu::InvertLookButton() { settingControls.InvertLookButton(); }
void Menu::MusicVolumeSlider() { settingControls.MusicVolumeSlider(); }
void Menu::EffectsVolumeSlider() { settingControls.EffectsVolumeSlider(); }
void Menu::FrameCapButton() { settingControls.FrameCapButton(); }
void Menu::LeftHandedButton() { settingControls.LeftHandedButton(); }
void Menu::FullscreenButton() { settingControls.FullscreenButton(); }

void Menu::RateUs() {
  PlayClip(clip_RateUs);
  PlayButtonClip(clip_Button);
  if (text_RateUs) text_RateUs->text = rateUsQuestion_;
  Open(RateUsPop);
}

// The device logs why the address did not open; the dialog says so and stays open.
void Menu::RateUsYes() {
  // Success does not close the dialog either; RateUsNo does that.
  if (Device::openUrl(services::text(services::kStoreListingUrl))) return;
  if (text_RateUs) text_RateUs->text = std::string(kStoreUnavailableText);
}

void Menu::RateUsNo() { Close(RateUsPop); }

void Menu::Quit() {
  PlayClip(clip_Quit);
  PlayButtonClip(clip_Button);
  Open(QuitPop);
}

void Menu::QuitYes() {
  Analytics::logEvent("Quit");
  quitApplication();
}

void Menu::QuitNo() { Close(QuitPop); }

void Menu::SetMissions() {
  log::info("Level %d", GameProgression::storedMission());
  // Every button is locked first, so the loop below only has to unlock, and the entries after its
  // break stay locked.
  for (const Ref<GameObject>& entry : MissionsList)
    if (Button* button = entry ? entry->getComponent<Button>() : nullptr) button->interactable = false;
  const int menuLevel = Settings::getInt(saved::kMenuLevel);
  // With "MenuLevel" 3, entries 0 and 1 are tinted, entry 2 gives 3 >= 3, turns white and ends the
  // loop. A value past the end of the list tints every entry.
  for (std::size_t i = 0; i < MissionsList.size(); ++i) {
    GameObject* entry = MissionsList[i].get();
    if (!entry) continue;
    // Subtracting 1 from a damaged stored value could overflow. Using >= and not == also leaves
    // mission 1 playable when the value is 0 or negative.
    const bool next = static_cast<int>(i) + 1 >= menuLevel;   // No arithmetic on the stored value
    if (Image* image = entry->getComponent<Image>()) image->color = next ? Color::white() : kCompletedTint;
    if (Button* button = entry->getComponent<Button>()) button->interactable = true;
    if (next) break;
  }
}

}  // namespace ob::game
