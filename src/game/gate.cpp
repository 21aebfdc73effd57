/*
 * Trigger events set two flags, and update reads them each frame to move the gate one step towards
 * an end position. Entering sets Open and clears Close, leaving does the reverse, so the two are
 * never set together; before the first event both are false and the gate stays put.
 */
#include "game/gate.h"

#include "game/game_progression.h"
#include "game/global_sound_manager.h"
#include "game/shared_types.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/ui/tweeners.h"

namespace ob::game {
namespace {

void playDoor() {
  if (GlobalSoundManager* sounds = GlobalSoundManager::Instance.get()) sounds->Play(sounds->Door);
}

}  // namespace

void Gate::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag(tags::kPlayer)) return;
  const GameProgression* progression = GameProgression::Instance.get();
  // Returns before touching the flags, so a gate that is closing goes on closing.
  if (progression && progression->BridgeClear) return;
  playDoor();
  Open = true;
  Close = false;
}

void Gate::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag(tags::kPlayer)) return;
  playDoor();
  Open = false;
  Close = true;
}

void Gate::update() {
  if (Open) OpenGate();
  else if (Close) CloseGate();
}

void Gate::OpenGate() { MoveTowards(true); }

void Gate::CloseGate() { MoveTowards(false); }

void Gate::MoveTowards(bool open) {
  const TweenPosition* ends = GateObject ? GateObject->getComponent<TweenPosition>() : nullptr;
  if (!ends) return;
  Transform& gate = GateObject->transform();
  // A speed of 2 over a 0.05 s frame moves at most 0.1 units.
  gate.setLocalPosition(moveTowards(gate.localPosition(), open ? ends->to : ends->from, GateSpeed * Time::deltaTime()));
}

}  // namespace ob::game
