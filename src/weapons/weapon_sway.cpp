/*
 * Offsets the gun against the look input and eases it there a fraction of the way per frame.
 */
#include "weapons/weapon_sway.h"

#include "platform/input/input.h"

namespace ob::game {

Vec3 swayTarget(Vec3 initPos, float mouseX, float mouseY, float amount, float maxAmount) {
  // With amount 0.1 and maxAmount 0.3, mouseX 5 gives -0.5, clamped to -0.3; mouseX -2 gives 0.2.
  const float mx = clamp(-(mouseX * amount), -maxAmount, maxAmount);
  const float my = clamp(-(mouseY * amount), -maxAmount, maxAmount);
  return {initPos.x + mx, initPos.y + my, initPos.z};
}

void WeaponSway::update() {
  const Vec3 target = swayTarget(initPos, Input::axis("Mouse X"), Input::axis("Mouse Y"), amount, maxAmount);
  transform().setLocalPosition(lerp(transform().localPosition(), target, Time::deltaTime() * smoothAmount));
}

}  // namespace ob::game
