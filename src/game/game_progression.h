// Declared for callers; its own issue fills it in.
#pragma once
#include "game/singleton.h"
#include "platform/core/scene.h"

namespace ob::game {

class GameProgression : public ob::Component, public Singleton<GameProgression> {
 public:
  Ref<GameObject> Arrow;          // A direction arrow handed over by the player

  void awake() override { registerInstance(this); }
  void BridgeSpawnSequence() {}

  // ---- Mission shop and gun unlocks ----
  Ref<GameObject> ShopPop;        // The shop pop-up
};

}  // namespace ob::game
