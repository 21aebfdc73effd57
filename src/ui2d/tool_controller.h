// ToolController: springs an object back to its start position, covering 8 % of the remaining
// x-y distance every frame (a rate per frame, not per second), also while something else moves it.
// Inactive until the start position is recorded: on the first frame, or Delay_Timer seconds of
// game time later with Delayed_Position.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class ToolController : public ob::Component {
 public:
  static constexpr float kSpringPerFrame = 0.08f;

  bool Delayed_Position = false;      // Record the start position only after a delay
  float Delay_Timer = 0.0f;           // That delay, seconds

  void start() override;
  void update() override;
  void SetStartPosition();

  bool bouncingBack() const { return BounceBack; }
  Vec3 startPosition() const { return startPos; }
  MessageTable messages() const override;

 private:
  Vec3 startPos;                      // Local position to spring back to
  bool BounceBack = false;            // Springing back is active
};

}  // namespace ob::game
