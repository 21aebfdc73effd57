/*
 * Ages decals each frame, fades them near the end of their lifetime and destroys their objects,
 * and builds new ones on a surface.
 */
#include "platform/render/decal.h"

#include "platform/core/time.h"

namespace ob {

Color Decal::currentColor() const {
  Color c = color;
  // With lifetime 10 and fadeSeconds 2, alpha is full until age 8 and half at age 9.
  if (lifetime > 0.0f && fadeSeconds > 0.0f) c.a *= clamp01((lifetime - age_) / fadeSeconds);
  return c;
}

void Decal::update() {
  age_ += Time::deltaTime();
  if (lifetime > 0.0f && age_ >= lifetime) destroy(&gameObject());
}

GameObject* spawnDecal(Vec3 point, Vec3 normal, float size, float lifetimeSeconds, GameObject* parent) {
  constexpr float kLift = 0.003f;   // Metres off the surface, so the mark never sinks into it
  // A normal too short to give a direction falls back to up.
  const Vec3 n = normal.sqrLength() > kEpsilon ? normal.normalized() : Vec3::up();
  GameObject* o = createObject("Decal");
  o->transform().setPositionAndRotation(point + n * kLift, Quat::lookRotation(n));
  if (parent) o->transform().setParent(&parent->transform(), true);
  Decal* d = o->addComponent<Decal>();
  d->size = size;
  d->lifetime = lifetimeSeconds;
  return o;
}

}  // namespace ob
