/*
 * Swings the gun around its rest position while the movement axes are held. The free formula turns
 * a phase and the axes into a target and the next phase; the component stores that phase between
 * frames and eases the gun toward the target.
 */
#include "weapons/weapon_bob.h"

#include <cmath>

#include "platform/input/input.h"

namespace ob::game {

BobStep bobStep(float timer, float h, float v, bool runningNotAiming, float bobbingSpeed, float bobbingAmount,
                float xOffset, float yOffset) {
  // No input resets the phase to 0, where both sines are 0, so the next swing starts from the
  // centre.
  if (h == 0.0f && v == 0.0f) return {0.0f, xOffset, yOffset};
  const float w = clamp01(std::fabs(h) + std::fabs(v));
  float sx = 0.5f * std::sin(timer);
  float sy = std::sin(timer);
  // At phase pi/2, w 1 and amount 0.3, walking offsets the target by (0.15, -0.3) and running by
  // (0.225, -0.45).
  if (runningNotAiming) {
    timer += bobbingSpeed * 1.2f;
    sx *= 1.5f;
    sy *= -1.5f;
  } else {
    timer += bobbingSpeed;
    sy = -sy;
  }
  if (timer > 2.0f * kPi) timer -= 2.0f * kPi;
  return {timer, xOffset + w * sx * bobbingAmount, yOffset + w * sy * bobbingAmount};
}

void WeaponBob::start() {
  const Vec3 p = transform().localPosition();
  xInit = p.x;
  yInit = p.y;
  xOffset = xInit;
  yOffset = yInit;
}

void WeaponBob::update() {
  if (!controller || !controller->IsGrounded()) return;
  const Vec3 old = transform().localPosition();
  const bool running = controller->IsRunning() && !controller->m_IsAiming;
  const BobStep step = bobStep(timer, Input::axis("Horizontal"), Input::axis("Vertical"), running, bobbingSpeed,
                               bobbingAmount, xOffset, yOffset);
  timer = step.timer;
  transform().setLocalPosition(lerp(old, Vec3{step.targetX, step.targetY, old.z}, Time::deltaTime()));
}

void WeaponBob::Reset() {
  xOffset = xInit;
  yOffset = yInit;
}

}  // namespace ob::game
