// BridgeTriggerArming: switches the bridge's trigger on whenever the mission is the bridge fight
// (GameProgression::kBridgeMission) and it has not been fought, so mission 5 can be played
// straight after mission 4 in the same load. Once armed it does nothing more.
//
// Lifecycle: each frame until armed; the game scene puts it beside GameProgression with the
// trigger volume.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class BridgeTriggerArming : public Component {
 public:
  Ref<GameObject> trigger;   // The bridge's trigger volume (GameProgression::BridgeTrigger)

  void update() override;

 private:
  bool armed_ = false;
};

}  // namespace ob::game
