/*
 * Runs the countdown as one coroutine: start() plays the opening line and finds the label, then
 * StartAnimation() steps through the seconds and finally destroys the object. On the bridge
 * mission the opening line still plays, but the object is removed before the coroutine starts.
 */
#include "game/startup_text.h"

#include "game/game_progression.h"
#include "platform/core/random.h"

namespace ob::game {
namespace {

// The cue is a pointer to member, so the clip is read from the registered instance at the moment
// of playing; with none registered, nothing plays.
void playCue(ClipPtr GlobalSoundManager::*cue) {
  if (GlobalSoundManager* sounds = GlobalSoundManager::Instance.get()) sounds->Play(sounds->*cue);
}

}  // namespace

void StartupText::start() {
  globalSoundManager = GlobalSoundManager::Get();
  playCue(&GlobalSoundManager::FollowInstructions);
  text = gameObject().getComponent<Text>();
  remainSeconds = kCountFrom;
  if (GameProgression::storedMission() == GameProgression::kBridgeMission) {
    destroy(&gameObject());
    return;
  }
  startRoutine(StartAnimation());
}

std::string StartupText::CountdownText(int sec) {
  return "Prepare to fight...\nBegins at " + std::to_string(sec) + " seconds.";
}

void StartupText::UpdateText(int sec) {
  if (text) text->text = CountdownText(sec);
}

Routine StartupText::StartAnimation() {
  for (int sec = remainSeconds; sec >= 1; --sec) {
    if (sec < kBeepBelow && globalSoundManager) globalSoundManager->Play(beep);
    UpdateText(sec);
    co_await waitSeconds(1.0f);
  }
  if (text) text->text = "SURVIVE";
  static constexpr ClipPtr GlobalSoundManager::*kLines[] = {
      &GlobalSoundManager::BraceYourself, &GlobalSoundManager::GameplayTip, &GlobalSoundManager::HeadShot};
  playCue(kLines[Random::range(0, 3)]);
  co_await waitSeconds(kSurviveSeconds);
  destroy(&gameObject());
}

}  // namespace ob::game
