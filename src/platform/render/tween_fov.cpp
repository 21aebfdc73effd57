#include "platform/render/tween_fov.h"

namespace ob {

void TweenFov::resolveTarget() {
  if (!target) target = gameObject().getComponent<Camera>();
}

void TweenFov::onTween(float eased) {
  resolveTarget();
  // Eased curves may overshoot; the field of view still stays a valid angle.
  if (target) target->fieldOfView = clamp(lerpUnclamped(from, to, eased), 1.0f, 179.0f);
}

}  // namespace ob
