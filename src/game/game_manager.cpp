/*
 * Runs the game scene's flow from play through pause, death and revive to restart or menu. Death
 * shows the revive offer and starts a countdown that update() advances; from there either a
 * rewarded video leads to Revive, or the time runs out and the final pop-up appears. The
 * advertising manager and this class talk through flags polled once a frame, so a revive takes
 * effect in update() and not in the advertising callback. reviveSecondsLeft_ ties these paths
 * together: a path that closes the offer also sets it negative.
 */
#include "game/game_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/google_ad_manager.h"
#include "game/game_progression.h"
#include "game/pop_ups.h"
#include "game/saved_progress.h"
#include "game/scene_util.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/settings/settings.h"
#include "platform/ui/tweeners.h"
#include "player/player.h"

namespace ob::game {
namespace {

constexpr float kInvincibleSeconds = 3.0f;   // After a revive, scaled seconds

}  // namespace

void GameManager::awake() { registerInstance(this); }

void GameManager::start() {
  // Pause leaves the scale at 0 and neither Restart nor Menu resets it, so a scene reloaded from
  // the pause pop-up relies on this line to run.
  Time::setTimeScale(1.0f);
  if (Source) {
    Source->volume = saved::switchOn(saved::kMusic) ? 1.0f : 0.0f;
    Source->channel = AudioChannel::Music;
  }
  PlayerSettings::Apply();
}

void GameManager::update() {
  UpdateKillCounter();
  HandOverRevive();
  RunReviveCountdown();
}

void GameManager::onApplicationFocus(bool focused) {
  attended_ = focused;
  if (!focused) PauseForLostFocus();
}

void GameManager::onApplicationPause(bool paused) {
  attended_ = !paused;
  if (paused) PauseForLostFocus();
}

MessageTable GameManager::messages() const {
  static constexpr MessageEntry table[] = {
      message<&GameManager::Pause>("Pause"),
      message<&GameManager::Resume>("Resume"),
      message<&GameManager::ReviveReward>("ReviveReward"),
      message<&GameManager::NoDamage>("NoDamage"),
      message<&GameManager::Restart>("Restart"),
      message<&GameManager::Menu>("Menu"),
      message<&GameManager::LookSensitivitySlider>("LookSensitivitySlider"),
      message<&GameManager::InvertLookButton>("InvertLookButton"),
      message<&GameManager::MusicVolumeSlider>("MusicVolumeSlider"),
      message<&GameManager::EffectsVolumeSlider>("EffectsVolumeSlider"),
      message<&GameManager::FrameCapButton>("FrameCapButton"),
      message<&GameManager::LeftHandedButton>("LeftHandedButton"),
      message<&GameManager::FullscreenButton>("FullscreenButton"),
  };
  return table;
}

void GameManager::AddKill() { ++Kills; }

// With target 3 and tempKills 0, the first two calls count to 1 and 2 and return false; the third
// returns true and sets tempKills back to 0. With target 0 it counts on without end and never
// returns true.
bool GameManager::AddMissionKill(int target) {
  if (target <= 0 || tempKills < target - 1) {
    ++tempKills;
    return false;
  }
  tempKills = 0;
  return true;
}

std::string GameManager::killCounterText(int kills, int target) {
  std::string text = "Kills: " + std::to_string(kills);
  if (target > 0) text += "/" + std::to_string(target);
  return text;
}

void GameManager::UpdateKillCounter() {
  const GameProgression* progression = GameProgression::Instance.get();
  if (!progression) return;
  // Target 0 drops the "/target" part of the label, for example "Kills: 4" instead of "Kills:
  // 4/10".
  const int target = progression->UnlimitedEnemies ? 0 : progression->MissionTarget();
  setLabel(text_TempKills, killCounterText(tempKills, target));
}

// The advertising callbacks only raise flags; the revive itself happens here, on the frame loop.
void GameManager::HandOverRevive() {
  GoogleAdManager* ads = GoogleAdManager::Instance.get();
  if (!ads) return;
  if (ads->give_Revive) {
    Revive();
    ads->give_Revive = false;
  }
  // A video that ended without a reward is ours to handle only when it was the revive's.
  if (ads->RV_revive && ads->RV_ended_without_reward) {
    // Both flags are cleared so that the offer is reopened once; left set, they would restart the
    // countdown every frame.
    ads->RV_ended_without_reward = false;
    ads->RV_revive = false;
    setActive(RevivePop, true);
    StartReviveCountdown();
  }
}

void GameManager::StartReviveCountdown() {
  if (ReviveFillImage) {
    ReviveFillImage->fillAmount = 1.0f;
    if (auto* fill = ReviveFillImage->gameObject().getComponent<TweenFill>()) {
      fill->duration = reviveCountdownSeconds;
      // The seconds are counted in unscaled time, so the ring has to ignore the time scale as well
      // to stay in step with them.
      fill->ignoreTimeScale = true;
      fill->restart();
    }
  }
  reviveSecondsLeft_ = reviveCountdownSeconds;
  ShowReviveSeconds();
}

// The offer runs out in real time, counted only while it is in front of an attending player;
// then the final pop-up with restart and menu takes its place.
void GameManager::RunReviveCountdown() {
  // Negative means no offer is running. Zero is not a resting state: the frame that reaches it
  // closes the offer below.
  if (reviveSecondsLeft_ < 0.0f) return;
  const bool running = attended_ && frontPopUp(OpenPopUps::inScene()) == PopUp::Revive;
  // The ring is held and released together with the seconds. A fill that has reached factor 1
  // stays disabled even while the countdown runs.
  if (auto* fill = ReviveFillImage ? ReviveFillImage->gameObject().getComponent<TweenFill>() : nullptr)
    fill->setEnabled(running && fill->factor() < 1.0f);
  if (!running) return;
  reviveSecondsLeft_ -= Time::unscaledDeltaTime();
  ShowReviveSeconds();
  if (reviveSecondsLeft_ > 0.0f) return;
  // Without this the next frame would enter again and switch GameOverPop on once more.
  reviveSecondsLeft_ = -1.0f;
  setActive(RevivePop, false);
  setActive(GameOverPop, true);
}

void GameManager::ShowReviveSeconds() {
  // Rounds up, so 4.2 shows 5 and 0.3 shows 1; 0 appears only once the time is used up. The clamp
  // covers a last frame that overshoots below zero.
  setLabel(text_ReviveSeconds, std::to_string(static_cast<int>(std::ceil(std::max(reviveSecondsLeft_, 0.0f)))));
}

void GameManager::PauseForLostFocus() {
  const bool alreadyPaused = PausePop && PausePop->activeSelf();
  // Losing focus and going to the background can both be reported for one switch; after the first
  // has paused, the scale is 0 and the second does nothing.
  if (Time::timeScale() > 0.0f && !alreadyPaused) Pause();
}

void GameManager::Pause() {
  if (!mayOpenOverPlay(OpenPopUps::inScene())) return;   // Only over open play
  Time::setTimeScale(0.0f);
  pauseSettings.Show();
  setActive(PausePop, true);
}

void GameManager::Resume() {
  // Hidden before play resumes, so that the pause pop-up itself does not count as one that still
  // freezes play.
  setActive(PausePop, false);
  ResumePlayUnlessFrozen();
}

void GameManager::GameOver() {
  if (saved::switchOn(saved::kVibration)) Device::vibrate();
  Analytics::recordCustomEvent("Player Dead");
  Analytics::recordCustomEvent("Kills => " + std::to_string(Kills));
  setActive(RevivePop, true);
  StartReviveCountdown();
  setLabel(text_Kills, "X " + std::to_string(Kills));
  setActive(Player, false);
  setActive(LobbyCam, true);
  Analytics::logEvent("Player Died");
}

void GameManager::ReviveReward() {
  if (Device::networkReachable()) {
    GoogleAdManager* ads = GoogleAdManager::Instance.get();
    if (!ads) return;
    ads->UserChoseRewardedAd();
    // Without a rewarded video the offer stays open and its countdown goes on. With one, RV_revive
    // marks the video as the revive's, which HandOverRevive checks if it ends unrewarded, and the
    // countdown stops so that GameOverPop cannot come up meanwhile.
    if (ads->rewardedAd) {
      ads->RV_revive = true;
      setActive(RevivePop, false);
      reviveSecondsLeft_ = -1.0f;
    }
    return;
  }
  ShowNetworkWarning();
}

void GameManager::ShowNetworkWarning() {
  // A horizontal scale of exactly 0 is what marks the warning as hidden; at another scale,
  // repeated taps do not restart its animation.
  if (ReviveWarning && ReviveWarning->transform().localScale().x == 0.0f) {
    ReviveWarning->setActive(true);
    if (auto* pop = ReviveWarning->getComponent<TweenScale>()) pop->restart();
  }
}

void GameManager::Revive() {
  log::info("Revive");
  reviveSecondsLeft_ = -1.0f;
  setActive(RevivePop, false);
  setActive(Player, true);
  // The game-over view goes with the game over: left on, it would draw the whole scene a second
  // time under the player's view and hear it with a second listener.
  setActive(LobbyCam, false);
  if (auto* player = findComponent<game::Player>()) player->noDamage = true;
  isInvincible = true;
  // Scheduled by name, which has to match the "NoDamage" entry in messages(). Until it runs, both
  // the player's noDamage and isInvincible stay set.
  invoke("NoDamage", kInvincibleSeconds);
  if (GameProgression* progression = GameProgression::Instance.get()) progression->Reload();
  isRevived = true;
  Analytics::logEvent("Revived using Rewarded Ad");
}

void GameManager::NoDamage() {
  if (auto* player = findComponent<game::Player>()) player->noDamage = false;
  isInvincible = false;
}

void GameManager::Restart() { loadScene(activeScene()); }

void GameManager::Menu() { loadScene(kMenuScene); }

// The settings controls are reached by name through messages() on this component, so each one is
// passed on to pauseSettings.
void GameManager::LookSensitivitySlider() { pauseSettings.LookSensitivitySlider(); }
void GameManager::InvertLookButton() { pauseSettings.InvertLookButton(); }
void GameManager::MusicVolumeSlider() { pauseSettings.MusicVolumeSlider(); }
void GameManager::EffectsVolumeSlider() { pauseSettings.EffectsVolumeSlider(); }
void GameManager::FrameCapButton() { pauseSettings.FrameCapButton(); }
void GameManager::LeftHandedButton() { pauseSettings.LeftHandedButton(); }
void GameManager::FullscreenButton() { pauseSettings.FullscreenButton(); }

}  // namespace ob::game
