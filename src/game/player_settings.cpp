/*
 * Reads, checks and stores the player's choices, and passes on those that an engine service must
 * act on. Getters go back to the store on each call and correct bad values as they read, so
 * nothing is cached here. The setters for volume, frame cap and fullscreen write first and then
 * run an Apply function, which reads the value back through its getter. SettingsControls sits on
 * top: its operations call a setter, and the button ones then redraw everything with Show.
 */
#include "game/player_settings.h"

#include <cmath>
#include <iterator>

#include "game/saved_progress.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/math.h"
#include "platform/device/device.h"
#include "platform/render/render.h"
#include "platform/settings/settings.h"

namespace ob::game::PlayerSettings {
namespace {

// A stored real held to lo..hi; NaN or infinity (a hand-edited file) reads as `fallback`.
float storedReal(std::string_view key, float lo, float hi, float fallback) {
  // Finiteness is tested before clamping because every ordered comparison with NaN is false, so a
  // clamp may let it through. A finite 5 in the range -1 to 1 becomes 1.
  const float v = Settings::getFloat(key);
  return std::isfinite(v) ? clamp(v, lo, hi) : fallback;
}

// Only exactly 1 means on; a damaged 7 reads as off.
bool storedFlag(std::string_view key) { return Settings::getInt(key) == 1; }

bool isFrameCap(int framesPerSecond) {
  for (const int cap : kFrameCaps)
    if (cap == framesPerSecond) return true;
  return false;
}

void ApplyVolumes() {
  AudioSystem* audio = Engine::current().findSystem<AudioSystem>();
  if (!audio) return;
  audio->setChannelVolume(AudioChannel::Music, MusicVolume());
  audio->setChannelVolume(AudioChannel::Effects, EffectsVolume());
}

void ApplyFrameCap() {
  if (FramePacer* pacer = Engine::current().findSystem<FramePacer>()) pacer->setFrameRateCap(FrameCap());
}

void ApplyFullscreen() {
  if (!FullscreenOffered()) return;   // The page's full screen is left as the player has it
  if (RenderSystem* render = Engine::current().findSystem<RenderSystem>()) render->setFullscreen(Fullscreen());
}

}  // namespace

float LookSensitivity() { return storedReal(saved::kLookSensitivity, -1.0f, 1.0f, 0.0f); }
float LookSpeedFactor() { return std::pow(kSensitivityBase, LookSensitivity()); }
bool InvertLook() { return storedFlag(saved::kInvertLook); }
float MusicVolume() { return 1.0f - storedReal(saved::kMusicVolumeDown, 0.0f, 1.0f, 0.0f); }
float EffectsVolume() { return 1.0f - storedReal(saved::kEffectsVolumeDown, 0.0f, 1.0f, 0.0f); }

int FrameCap() {
  const int stored = Settings::getInt(saved::kFrameCap);
  // A stored value that is not one of the choices, such as 45, reads as uncapped.
  return isFrameCap(stored) ? stored : 0;
}

bool LeftHanded() { return storedFlag(saved::kLeftHanded); }
bool Fullscreen() { return storedFlag(saved::kFullscreen); }
bool FullscreenOffered() { return !Device::touchOnly(); }

void SetLookSensitivity(float slider) {
  if (!std::isnan(slider)) Settings::setFloat(saved::kLookSensitivity, clamp(slider, -1.0f, 1.0f));
}

void SetInvertLook(bool on) { Settings::setInt(saved::kInvertLook, on ? 1 : 0); }

void SetMusicVolume(float volume) {
  // Returns before storing or applying, so the previous volume stays in force.
  if (std::isnan(volume)) return;
  Settings::setFloat(saved::kMusicVolumeDown, 1.0f - clamp01(volume));
  ApplyVolumes();
}

void SetEffectsVolume(float volume) {
  if (std::isnan(volume)) return;
  Settings::setFloat(saved::kEffectsVolumeDown, 1.0f - clamp01(volume));
  ApplyVolumes();
}

void SetFrameCap(int framesPerSecond) {
  Settings::setInt(saved::kFrameCap, isFrameCap(framesPerSecond) ? framesPerSecond : 0);
  ApplyFrameCap();
}

void SetLeftHanded(bool on) { Settings::setInt(saved::kLeftHanded, on ? 1 : 0); }

void SetFullscreen(bool on) {
  Settings::setInt(saved::kFullscreen, on ? 1 : 0);
  ApplyFullscreen();
}

int NextFrameCap(int framesPerSecond) {
  constexpr int kCount = static_cast<int>(std::size(kFrameCaps));
  // The remainder wraps the last choice to the first: 0 is at index 2, and (2 + 1) % 3 gives index
  // 0, which is 30. A value not in the list also leads to 30.
  for (int i = 0; i < kCount; ++i)
    if (kFrameCaps[i] == framesPerSecond) return kFrameCaps[(i + 1) % kCount];
  return kFrameCaps[0];
}

std::string FrameCapLabel(int framesPerSecond) {
  return framesPerSecond > 0 ? std::to_string(framesPerSecond) + " FPS" : "Uncapped";
}

void Apply() {
  ApplyVolumes();
  ApplyFrameCap();
  ApplyFullscreen();
}

// A button with fewer than two children is allowed; the pictures it has are still switched.
void ShowSwitch(const Ref<Button>& button, bool on) {
  if (!button) return;
  Transform& t = button->transform();
  if (t.childCount() > 0) t.child(0).gameObject().setActive(on);
  if (t.childCount() > 1) t.child(1).gameObject().setActive(!on);
}

}  // namespace ob::game::PlayerSettings

namespace ob::game {
namespace {

// Setting the value silently keeps a redraw from running the slider's own operation, which would
// store the value again.
void showSlider(const Ref<Slider>& slider, float value) {
  if (slider) slider->setValueWithoutNotify(value);
}

// The value a slider operation was called with: the slider's own when it did not come from one.
float sliderValue(const Ref<Slider>& slider) {
  // The cast keeps a call sent by another kind of widget from being read as a slider position. The
  // call's value is the last resort, when no slider is set.
  const UiCall& call = currentUiCall();
  if (call.sender && dynamic_cast<const Slider*>(call.sender)) return call.value;
  return slider ? slider->value() : call.value;
}

}  // namespace

void SettingsControls::Show() const {
  showSlider(slider_LookSensitivity, PlayerSettings::LookSensitivity());
  PlayerSettings::ShowSwitch(button_InvertLook, PlayerSettings::InvertLook());
  showSlider(slider_MusicVolume, PlayerSettings::MusicVolume());
  showSlider(slider_EffectsVolume, PlayerSettings::EffectsVolume());
  if (text_FrameCap) text_FrameCap->text = PlayerSettings::FrameCapLabel(PlayerSettings::FrameCap());
  PlayerSettings::ShowSwitch(button_LeftHanded, PlayerSettings::LeftHanded());
  PlayerSettings::ShowSwitch(button_Fullscreen, PlayerSettings::Fullscreen());
  if (group_Fullscreen) group_Fullscreen->setActive(PlayerSettings::FullscreenOffered());
}

// The slider already stands where the player put it, so the slider operations skip Show.
void SettingsControls::LookSensitivitySlider() const {
  PlayerSettings::SetLookSensitivity(sliderValue(slider_LookSensitivity));
}

void SettingsControls::InvertLookButton() const {
  PlayerSettings::SetInvertLook(!PlayerSettings::InvertLook());
  Show();
}

void SettingsControls::MusicVolumeSlider() const { PlayerSettings::SetMusicVolume(sliderValue(slider_MusicVolume)); }

void SettingsControls::EffectsVolumeSlider() const {
  PlayerSettings::SetEffectsVolume(sliderValue(slider_EffectsVolume));
}

void SettingsControls::FrameCapButton() const {
  // From a stored 60 this stores 0, and Show then writes "Uncapped".
  PlayerSettings::SetFrameCap(PlayerSettings::NextFrameCap(PlayerSettings::FrameCap()));
  Show();
}

void SettingsControls::LeftHandedButton() const {
  PlayerSettings::SetLeftHanded(!PlayerSettings::LeftHanded());
  Show();
}

void SettingsControls::FullscreenButton() const {
  // The operation is bound by name and can be called while the switch is hidden, so hiding alone
  // is not enough.
  if (!PlayerSettings::FullscreenOffered()) return;
  PlayerSettings::SetFullscreen(!PlayerSettings::Fullscreen());
  Show();
}

}  // namespace ob::game
