/*
 * Polls the mission state each frame and latches, so a trigger switched off later is not switched
 * on again.
 */
#include "game/bridge_trigger_arming.h"

#include "game/game_progression.h"
#include "game/scene_util.h"

namespace ob::game {

void BridgeTriggerArming::update() {
  const GameProgression* gp = GameProgression::Instance.get();
  if (!gp || armed_ || gp->Level != GameProgression::kBridgeMission || gp->BridgeClear) return;
  armed_ = true;
  setActive(trigger, true);
}

}  // namespace ob::game
