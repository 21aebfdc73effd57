// Decals and billboards: flat quads for marks on surfaces (bullet holes) and camera-facing
// sprites in the world.
//
// Decal: a square in its object's x-y plane, facing the object's forward axis (+z), so an
// object turned with its forward along a surface normal shows the mark on that surface. With a
// lifetime, it fades out over its last `fadeSeconds` and then destroys its object.
// Billboard: a quad centred on its object that always faces the camera drawing it.
// Both draw blended after the opaque scene; both are values only (no drawing state).
#pragma once
#include "platform/core/scene.h"
#include "platform/render/effect_textures.h"
#include "platform/render/particles.h"

namespace ob {

class Decal : public Component {
 public:
  float size = 0.08f;               // Edge length, metres (multiplied by the object's scale x and y)
  Color color = Color::white();
  float lifetime = 0.0f;            // Seconds until the object is destroyed; 0 keeps it
  float fadeSeconds = 1.0f;         // Fade to clear over the end of the lifetime
  TextureId texture = 0;            // From the registry; 0: a bullet hole

  float age() const { return age_; }   // Seconds since the decal was enabled
  Color currentColor() const;          // Colour with the fade applied
  void onEnable() override { age_ = 0.0f; }
  void update() override;

 private:
  float age_ = 0.0f;
};

class Billboard : public Component {
 public:
  Vec2 size{1.0f, 1.0f};            // Metres (multiplied by the object's scale x and y)
  Color color = Color::white();
  TextureId texture = 0;            // From the registry; 0: a soft dot
  ParticleBlend blend = ParticleBlend::Alpha;
};

// A bullet hole (or any mark) at a surface point, turned to face along the normal and lifted a
// hair off the surface; under `parent` when given, so it moves with a moving body.
GameObject* spawnDecal(Vec3 point, Vec3 normal, float size, float lifetimeSeconds, GameObject* parent = nullptr);

}  // namespace ob
