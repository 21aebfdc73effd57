// TweenFov: glides a camera's vertical field of view from `from` to `to` (degrees), with the
// timing every tweener shares (platform/ui/tween.h: duration, curve, style, delay, play forward
// or backward, restart from the beginning, unscaled time by default).
// It drives the Camera on its own object unless `target` names another.
#pragma once
#include "platform/render/camera.h"
#include "platform/ui/tween.h"

namespace ob {

class TweenFov : public Tweener {
 public:
  float from = 60.0f;            // Degrees, 1..179
  float to = 40.0f;              // Degrees, 1..179
  Ref<Camera> target;            // Found on the same object when empty

 protected:
  void onTween(float eased) override;
  void resolveTarget() override;
};

}  // namespace ob
