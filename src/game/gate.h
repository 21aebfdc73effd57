// Gate: on a trigger volume, slides its gate open while the player stands inside and closed
// when the player leaves, reversing midway when the player turns back. After the bridge fight
// has been won, entering no longer opens a gate (leaving still closes it).
// The closed and open positions are the start and end local positions of the position tweener
// on GateObject; that tweener is never played.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class Gate : public Component {
 public:
  Ref<GameObject> GateObject;   // The moving part; carries the position tweener
  float GateSpeed = 1.0f;       // Local units per second; 0 never moves

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void update() override;

  void OpenGate();    // One step towards the open position
  void CloseGate();   // One step towards the closed position

 private:
  void MoveTowards(bool open);

  bool Open = false;    // Moving towards the open position
  bool Close = false;   // Moving towards the closed position
};

}  // namespace ob::game
