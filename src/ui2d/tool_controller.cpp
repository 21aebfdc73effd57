/*
 * Records a local start position, at once or after a delay, then pulls x and y towards it each
 * frame while z stays untouched.
 */
#include "ui2d/tool_controller.h"

#include <algorithm>

namespace ob::game {
namespace {

float lerp01(float a, float b, float f) { return a + (b - a) * std::clamp(f, 0.0f, 1.0f); }

}  // namespace

void ToolController::start() {
  if (Delayed_Position) {
    // No start position exists during the wait, so the spring stays off.
    BounceBack = false;
    invoke("SetStartPosition", Delay_Timer);
    return;
  }
  SetStartPosition();
}

void ToolController::update() {
  if (!BounceBack) return;
  const Vec3 p = transform().localPosition();
  // An object 100 away is 92 away after one frame and 84.64 after two.
  transform().setLocalPosition({lerp01(p.x, startPos.x, kSpringPerFrame), lerp01(p.y, startPos.y, kSpringPerFrame), p.z});
}

void ToolController::SetStartPosition() {
  BounceBack = true;
  startPos = transform().localPosition();
}

MessageTable ToolController::messages() const {
  static constexpr MessageEntry table[] = {message<&ToolController::SetStartPosition>("SetStartPosition")};
  return table;
}

}  // namespace ob::game
