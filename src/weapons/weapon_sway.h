// WeaponSway: lets the gun trail behind the look input in its local space, at most maxAmount on
// each axis, and settle back to its rest position when the look input stops.
//
// Lifecycle: start() takes the rest local position; update() eases toward this frame's target.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

// The local target for a frame's look input ("Mouse X", "Mouse Y"), as a formula.
Vec3 swayTarget(Vec3 initPos, float mouseX, float mouseY, float amount, float maxAmount);

class WeaponSway : public Component {
 public:
  float amount = 0.1f;         // Offset per unit of look input
  float maxAmount = 0.3f;      // Largest offset on each axis
  float smoothAmount = 6.0f;   // Easing rate, per second

  void start() override { initPos = transform().localPosition(); }
  void update() override;

 private:
  Vec3 initPos;                // Rest local position
};

}  // namespace ob::game
