#include "game/menu.h"

#include <string_view>

#include "ads/google_ad_manager.h"
#include "game/application_manager.h"
#include "game/device.h"
#include "game/saved_progress.h"
#include "game/scene_util.h"
#include "game/shared_types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/settings/settings.h"
#include "platform/ui/image.h"
#include "platform/ui/tweeners.h"

namespace ob::game {
namespace {

bool soundOn() { return Settings::getInt(saved::kSound) == saved::kSwitchOn; }

// A switch shows child 0 when on and child 1 when off.
void showSwitch(const Ref<Button>& button, bool on) {
  if (!button) return;
  Transform& t = button->transform();
  if (t.childCount() > 0) t.child(0).gameObject().setActive(on);
  if (t.childCount() > 1) t.child(1).gameObject().setActive(!on);
}

// Flips a switch setting and its pictures; true when it is now on.
bool flipSwitch(const Ref<Button>& button, std::string_view key) {
  const bool nowOn = Settings::getInt(key) != saved::kSwitchOn;
  showSwitch(button, nowOn);
  Settings::setInt(key, nowOn ? saved::kSwitchOn : saved::kSwitchOff);
  return nowOn;
}

void setMusicVolume(const Ref<AudioSource>& music, bool on) {
  if (music) music->volume = on ? 1.0f : 0.0f;
}

}  // namespace

void Menu::start() {
  PlayClip(clip_Description);
  logEvent("Menu");
  Time::setTimeScale(1.0f);
  if (Settings::getInt(saved::kFirstplay) == 0) {
    Settings::setInt(saved::kLevel, 1);
    Settings::setInt(saved::kMenuLevel, 1);
    Settings::setInt(saved::kFirstplay, 1);
  }
  showSwitch(button_Sound, Settings::getInt(saved::kSound) == saved::kSwitchOn);
  const bool musicOn = Settings::getInt(saved::kMusic) == saved::kSwitchOn;
  showSwitch(button_Music, musicOn);
  setMusicVolume(MenuSource, musicOn);
  showSwitch(button_Vibration, Settings::getInt(saved::kVibration) == saved::kSwitchOn);
  if (Settings::getInt(saved::kMenuLevel) < Settings::getInt(saved::kLevel))
    Settings::setInt(saved::kMenuLevel, Settings::getInt(saved::kLevel));
}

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
  };
  return table;
}

void Menu::PlayClip(const ClipPtr& clip) {
  if (!soundOn() || !MenuShot) return;
  MenuShot->stop();
  if (clip) MenuShot->playOneShot(clip);
}

void Menu::PlayButtonClip(const ClipPtr& clip) {
  if (soundOn() && MenuShot && clip) MenuShot->playOneShot(clip);
}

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
  Open(SettingPop);
  PlayClip(clip_Setting);
  PlayButtonClip(clip_Button);
}

void Menu::SoundButton() { flipSwitch(button_Sound, saved::kSound); }

void Menu::MusicButton() { setMusicVolume(MenuSource, flipSwitch(button_Music, saved::kMusic)); }

void Menu::VibrationButton() { flipSwitch(button_Vibration, saved::kVibration); }

void Menu::RateUs() {
  PlayClip(clip_RateUs);
  PlayButtonClip(clip_Button);
  Open(RateUsPop);
}

void Menu::RateUsYes() { openStoreListing(); }

void Menu::RateUsNo() { Close(RateUsPop); }

void Menu::Quit() {
  PlayClip(clip_Quit);
  PlayButtonClip(clip_Button);
  Open(QuitPop);
}

void Menu::QuitYes() {
  logEvent("Quit");
  quitApplication();
}

void Menu::QuitNo() { Close(QuitPop); }

void Menu::SetMissions() {
  log::info("Level %d", Settings::getInt(saved::kLevel));
  for (const Ref<GameObject>& entry : MissionsList)
    if (Button* button = entry ? entry->getComponent<Button>() : nullptr) button->interactable = false;
  for (std::size_t i = 0; i < MissionsList.size(); ++i) {
    GameObject* entry = MissionsList[i].get();
    if (!entry) continue;
    const bool next = static_cast<int>(i) >= Settings::getInt(saved::kMenuLevel) - 1;
    if (Image* image = entry->getComponent<Image>()) image->color = next ? Color::white() : kCompletedTint;
    if (Button* button = entry->getComponent<Button>()) button->interactable = true;
    if (next) break;
  }
}

}  // namespace ob::game
