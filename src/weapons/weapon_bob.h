// WeaponBob: swings the gun along a short diagonal in its local space while the player walks or runs.
//
// Lifecycle: start() takes the rest local x and y as the centre of the bob; update() eases the
// gun toward this frame's bob target, only while the movement controller is on the ground. The
// phase advances by a fixed step per frame, so the bob's frequency follows the frame rate.
#pragma once
#include "platform/core/scene.h"
#include "player/player_motor.h"

namespace ob::game {

// One frame of the bob, as a formula: the phase after the step and the local x, y target.
struct BobStep {
  float timer = 0.0f;     // Phase after this frame, radians, 0..2 pi
  float targetX = 0.0f;
  float targetY = 0.0f;
};
// h, v: the "Horizontal" and "Vertical" axes; runningNotAiming: the larger, faster running swing.
BobStep bobStep(float timer, float h, float v, bool runningNotAiming, float bobbingSpeed, float bobbingAmount,
                float xOffset, float yOffset);

class WeaponBob : public Component {
 public:
  float xOffset = 0.0f;          // Current centre x of the bob (first frame: the rest x)
  float yOffset = 0.0f;          // Current centre y of the bob
  Ref<PlayerMotor> controller;   // Grounded, running and aiming state

  void start() override;
  void update() override;

  void Reset();                  // Centre back on the rest position

 private:
  float timer = 0.0f;            // Phase, radians, kept in 0..2 pi
  float bobbingSpeed = 0.1f;     // Phase step per frame
  float bobbingAmount = 0.3f;    // Amplitude scale
  float xInit = 0.0f;            // Rest local x
  float yInit = 0.0f;            // Rest local y
};

}  // namespace ob::game
