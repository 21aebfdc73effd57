/*
 * Answers which pop-up is in front, what Escape does and whether play is frozen. The rules work on
 * an OpenPopUps value, so they can be asked about a state that is not on screen; inScene() takes
 * that value from the live scene.
 */
#include "game/pop_ups.h"

#include "game/game_manager.h"
#include "game/game_progression.h"
#include "platform/core/time.h"

namespace ob::game {
namespace {

bool isShown(const Ref<GameObject>& popUp) { return popUp && popUp->activeSelf(); }

}  // namespace

bool OpenPopUps::isOpen(PopUp p) const {
  switch (p) {
    case PopUp::None: return false;
    case PopUp::Pause: return pause;
    case PopUp::Shop: return shop;
    case PopUp::MissionComplete: return missionComplete;
    case PopUp::GameOver: return gameOver;
    case PopUp::Revive: return revive;
  }
  // Reached only by a value outside the enumeration.
  return false;
}

OpenPopUps OpenPopUps::with(PopUp p) const {
  OpenPopUps open = *this;
  // Or-ing keeps pop-ups that are already open; PopUp::None changes nothing.
  open.pause |= p == PopUp::Pause;
  open.shop |= p == PopUp::Shop;
  open.missionComplete |= p == PopUp::MissionComplete;
  open.gameOver |= p == PopUp::GameOver;
  open.revive |= p == PopUp::Revive;
  return open;
}

// A manager that does not exist leaves its flags false, so its pop-ups count as closed.
OpenPopUps OpenPopUps::inScene() {
  OpenPopUps open;
  if (const GameManager* game = GameManager::Instance.get()) {
    open.pause = isShown(game->PausePop);
    open.gameOver = isShown(game->GameOverPop);
    open.revive = isShown(game->RevivePop);
  }
  if (const GameProgression* progression = GameProgression::Instance.get()) {
    open.shop = isShown(progression->ShopPop);
    open.missionComplete = isShown(progression->MissionCompletePop);
  }
  return open;
}

// With game over and pause both open the result is Pause, which comes earlier in kFrontFirst.
PopUp frontPopUp(const OpenPopUps& open) {
  for (const PopUp p : kFrontFirst)
    if (open.isOpen(p)) return p;
  return PopUp::None;
}

bool mayOpenOverPlay(const OpenPopUps& open) { return frontPopUp(open) == PopUp::None; }

EscapeDoes escapeDoes(const OpenPopUps& open) {
  switch (frontPopUp(open)) {
    case PopUp::None: return EscapeDoes::Pause;
    case PopUp::Pause:
    case PopUp::Shop: return EscapeDoes::BackOut;
    case PopUp::MissionComplete:
    case PopUp::GameOver:
    case PopUp::Revive: return EscapeDoes::Nothing;
  }
  return EscapeDoes::Nothing;
}

bool freezesPlay(PopUp p) { return p == PopUp::Pause || p == PopUp::Shop || p == PopUp::MissionComplete; }

// Looks at every open pop-up, so the answer does not depend on the front order.
bool playFrozen(const OpenPopUps& open) {
  for (const PopUp p : kFrontFirst)
    if (open.isOpen(p) && freezesPlay(p)) return true;
  return false;
}

// Call this after the closing pop-up has been deactivated; while it is still active it counts as
// open and time stays frozen.
void ResumePlayUnlessFrozen() {
  if (!playFrozen(OpenPopUps::inScene())) Time::setTimeScale(1.0f);
}

}  // namespace ob::game
