/*
 * Builds the settings of five short particle bursts, each function filling a fresh
 * ParticleSettings and returning it by value. Nothing is shared between them, so tuning one leaves
 * the others alone. A field that a function does not set keeps its default from ParticleSettings,
 * so a change to those defaults reaches these effects too.
 */
#include "content/effects.h"

namespace ob::content {

ParticleSettings muzzleFlash() {
  ParticleSettings s;
  s.duration = 0.06f;
  // The only effect here that turns this off: the flash waits to be played instead of starting
  // with its object.
  s.playOnAwake = false;
  s.burstCount = 6;
  s.lifetimeMin = 0.04f;
  s.lifetimeMax = 0.06f;
  s.speedMin = 0.5f;
  s.speedMax = 3.0f;
  s.spreadDegrees = 12.0f;
  s.sizeStart = 0.22f;
  s.sizeEnd = 0.08f;
  s.sizeJitter = 0.4f;
  s.colorStart = {1.0f, 0.9f, 0.55f, 1.0f};
  s.colorEnd = {1.0f, 0.45f, 0.1f, 0.0f};
  s.worldSpace = false;   // It stays on the muzzle while the gun moves
  s.blend = ParticleBlend::Additive;
  s.texture = EffectTexture::Star;
  return s;
}

ParticleSettings blood() {
  ParticleSettings s;
  s.duration = 0.1f;
  s.burstCount = 18;
  s.lifetimeMin = 0.35f;
  s.lifetimeMax = 0.8f;
  s.speedMin = 0.6f;
  s.speedMax = 2.4f;
  s.spreadDegrees = 180.0f;
  s.radius = 0.05f;
  s.sizeStart = 0.09f;
  s.sizeEnd = 0.04f;
  s.sizeJitter = 0.5f;
  s.colorStart = {0.55f, 0.02f, 0.02f, 0.95f};
  s.colorEnd = {0.3f, 0.0f, 0.0f, 0.0f};
  s.gravity = 1.0f;
  s.drag = 1.5f;
  return s;
}

ParticleSettings sparks() {
  ParticleSettings s;
  s.duration = 0.1f;
  s.burstCount = 12;
  s.lifetimeMin = 0.15f;
  s.lifetimeMax = 0.4f;
  s.speedMin = 2.5f;
  s.speedMax = 7.0f;
  s.axis = Vec3::up();
  s.spreadDegrees = 55.0f;
  s.sizeStart = 0.03f;
  s.sizeEnd = 0.015f;
  s.colorStart = {1.0f, 0.85f, 0.4f, 1.0f};
  s.colorEnd = {1.0f, 0.35f, 0.05f, 0.0f};
  s.gravity = 1.0f;
  s.stretch = 0.02f;
  s.blend = ParticleBlend::Additive;
  return s;
}

ParticleSettings smoke() {
  ParticleSettings s;
  s.duration = 0.3f;
  s.burstCount = 4;
  // Adds a short stream to the burst: 12 per second over 0.3 s is about 3.6 puffs on top of the
  // first 4.
  s.ratePerSecond = 12.0f;
  s.lifetimeMin = 1.2f;
  s.lifetimeMax = 2.0f;
  s.speedMin = 0.2f;
  s.speedMax = 0.6f;
  s.spreadDegrees = 30.0f;
  s.radius = 0.03f;
  s.sizeStart = 0.08f;
  s.sizeEnd = 0.45f;
  s.sizeJitter = 0.3f;
  s.colorStart = {0.75f, 0.75f, 0.75f, 0.35f};
  s.colorEnd = {0.6f, 0.6f, 0.6f, 0.0f};
  s.gravity = -0.03f;
  s.drag = 1.0f;
  s.texture = EffectTexture::Puff;
  return s;
}

ParticleSettings shellCases() {
  ParticleSettings s;
  s.duration = 0.05f;
  s.burstCount = 1;
  s.lifetimeMin = 0.8f;
  s.lifetimeMax = 1.0f;
  s.speedMin = 1.8f;
  s.speedMax = 2.6f;
  s.axis = Vec3{1.0f, 0.6f, -0.2f};
  s.spreadDegrees = 12.0f;
  s.sizeStart = 0.025f;
  // Equal sizes and an end alpha of 1 keep the case solid until it vanishes; the other four
  // effects fade to alpha 0.
  s.sizeEnd = 0.025f;
  s.colorStart = {0.85f, 0.65f, 0.25f, 1.0f};
  s.colorEnd = {0.75f, 0.55f, 0.2f, 1.0f};
  s.gravity = 1.0f;
  s.stretch = 0.012f;
  s.texture = EffectTexture::SoftDot;
  return s;
}

}  // namespace ob::content
