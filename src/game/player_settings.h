// The player's settings: look sensitivity and inversion, music and effects volume, the frame-rate
// cap, the left-handed layout and fullscreen. The keys and their ranges are in saved_progress.h.
//
// Every setter stores the new value and puts it into effect at once. The look and the layout are
// read by their users every frame (Player, InputMobile::MobileInput, MobileManager); the volumes
// (the mixer's music and effects channels), the frame cap (the window loop's FramePacer) and
// fullscreen (the render service) are handed to the engine's services by the setters and, at the
// start of every scene, by Apply(), which is how a stored choice survives a restart. A service
// that is not running (headless, tests) is skipped.
//
// Fullscreen is a desktop window's choice. On a touch-only device (a phone's or tablet's
// browser) the page goes full screen on the first tap and the phone's own back gesture leaves
// it, so the switch is not shown and the stored choice is never applied there.
//
// The volume sliders sit beside the "Sound" and "Music" switches, which keep their meaning: a
// switch turned off silences its sounds whatever the slider says.
//
// SettingsControls are the widgets of one pop-up that shows these settings (the menu's settings
// pop-up, the pause pop-up); their operations are bound by name on the component that owns them.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/scene.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace ob::game::PlayerSettings {

inline constexpr float kSensitivityBase = 3.0f;   // The look speed is multiplied by kSensitivityBase ^ slider
inline constexpr int kFrameCaps[] = {30, 60, 0};  // The choices in the order the button cycles through; 0 uncapped

float LookSensitivity();          // The slider, -1..1
float LookSpeedFactor();          // What the slider multiplies the look speed by: 1/3..3
bool InvertLook();
float MusicVolume();              // The slider, 0..1
float EffectsVolume();
int FrameCap();                   // 30, 60, or 0 uncapped
bool LeftHanded();
bool Fullscreen();
bool FullscreenOffered();         // False on a touch-only device: the switch is hidden and does nothing

void SetLookSensitivity(float slider);    // Held to -1..1; NaN is ignored
void SetInvertLook(bool on);
void SetMusicVolume(float volume);        // Held to 0..1; NaN is ignored
void SetEffectsVolume(float volume);
void SetFrameCap(int framesPerSecond);    // 30, 60 or 0; anything else is stored as 0
void SetLeftHanded(bool on);
void SetFullscreen(bool on);

int NextFrameCap(int framesPerSecond);    // The choice after this one: 30 -> 60 -> uncapped -> 30
std::string FrameCapLabel(int framesPerSecond);   // "30 FPS", "60 FPS" or "Uncapped"

void Apply();                             // The stored volumes, frame cap and fullscreen to the services

// A two-state button shows child 0 when on and child 1 when off.
void ShowSwitch(const Ref<Button>& button, bool on);

}  // namespace ob::game::PlayerSettings

namespace ob::game {

struct SettingsControls {
  Ref<Slider> slider_LookSensitivity;   // -1..1 (set minValue and maxValue so)
  Ref<Button> button_InvertLook;        // Child 0 shows inverted, child 1 standard
  Ref<Slider> slider_MusicVolume;       // 0..1
  Ref<Slider> slider_EffectsVolume;     // 0..1
  Ref<Button> button_FrameCap;          // Cycles 30, 60, uncapped
  Ref<Text> text_FrameCap;              // Shows the cap chosen
  Ref<Button> button_LeftHanded;        // Child 0 shows left-handed, child 1 standard
  Ref<Button> button_Fullscreen;        // Child 0 shows fullscreen, child 1 windowed
  Ref<GameObject> group_Fullscreen;     // Hidden where the switch is not offered: the switch with its caption

  void Show() const;                    // Every control offered shows the stored value (no operation runs)

  // The operations the owning component binds by name.
  void LookSensitivitySlider() const;   // The slider's new value
  void InvertLookButton() const;        // Flips
  void MusicVolumeSlider() const;
  void EffectsVolumeSlider() const;
  void FrameCapButton() const;          // The next choice
  void LeftHandedButton() const;        // Flips
  void FullscreenButton() const;        // Flips
};

}  // namespace ob::game
