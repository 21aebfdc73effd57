/*
 * Moves the figure toward smaller z by speed each frame, jumps it from nearZ to farZ, then poses
 * its first child, if any, from phase.
 */
#include "content/shambler.h"

#include "content/models.h"
#include "platform/core/time.h"

namespace ob::content {

void Shambler::update() {
  phase += Time::deltaTime() * speed * 0.9f;
  Vec3 p = transform().position();
  p.z -= speed * Time::deltaTime();
  if (p.z < nearZ) p.z = farZ;
  transform().setPosition(p);
  if (GameObject* model = transform().childCount() > 0 ? &transform().child(0).gameObject() : nullptr)
    models::poseWalker(*model, phase, 0.0f, 0.0f);
}

}  // namespace ob::content
