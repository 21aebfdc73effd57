// Particle effects: short bursts of camera-facing quads, simulated on the game clock whether or
// not anything is drawn. The game's own effects (muzzle flash, blood, sparks...) are its content.
//
// Lifecycle:
//   onEnable()  plays the effect when `settings.playOnAwake` is set (so an effect created from a
//               template starts at once, and a re-activated one starts again).
//   update()    advances every particle by the scaled frame time (paused at time scale 0), ends
//               dead particles, emits over the duration and loops or ends the effect.
//   onDisable() stops the effect and clears its particles.
// play() emits its burst at once, so a shot's flash shows in the frame it was fired.
// Particles draw blended after the opaque scene; each effect draws as one batch.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/scene.h"
#include "platform/render/effect_textures.h"

namespace ob {

enum class ParticleBlend { Alpha, Additive };

struct ParticleSettings {
  float duration = 1.0f;            // Seconds of emission per play (and per loop), > 0
  bool looping = false;             // Start over after each duration
  bool playOnAwake = true;          // Play when the component is enabled
  int burstCount = 10;              // Particles emitted at the start of each play or loop, >= 0
  float ratePerSecond = 0.0f;       // Further particles per second during the duration, >= 0
  float lifetimeMin = 0.5f;         // Seconds each particle lives, a random value in [min, max]
  float lifetimeMax = 1.0f;
  float speedMin = 1.0f;            // Metres per second at emission, random in [min, max]
  float speedMax = 2.0f;
  Vec3 axis = Vec3::forward();      // Emission direction in the object's space
  float spreadDegrees = 25.0f;      // Half-angle of the emission cone, 0..180 (180: every direction)
  float radius = 0.0f;              // Particles start inside a sphere of this radius, metres
  float sizeStart = 0.1f;           // Edge length in metres at birth and at death (linear between)
  float sizeEnd = 0.1f;
  float sizeJitter = 0.0f;          // Each particle's size is scaled by a random 1 +- jitter, 0..1
  Color colorStart = Color::white();   // Colour over life: from start to end (linear)
  Color colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
  float gravity = 0.0f;             // Multiple of 9.81 m/s^2 downward; negative rises
  float drag = 0.0f;                // Per second: the share of velocity lost each second, 0..20
  float stretch = 0.0f;             // Seconds of travel a quad is stretched along its velocity (0: square)
  bool worldSpace = true;           // Particles stay where emitted when the object moves
  int maxParticles = 200;           // Emission beyond this many living particles is dropped
  ParticleBlend blend = ParticleBlend::Alpha;
  EffectTexture texture = EffectTexture::SoftDot;
  TextureId customTexture = 0;      // From the registry; 0: use `texture`
};

struct Particle {
  Vec3 position;        // World space, or the object's space when not settings.worldSpace
  Vec3 velocity;        // Metres per second, same space
  float age = 0.0f;     // Seconds
  float lifetime = 1.0f;
  float sizeScale = 1.0f;
};

class ParticleSystem : public Component {
 public:
  ParticleSystem() = default;
  explicit ParticleSystem(ParticleSettings s) : settings(s) {}
  ParticleSettings settings;

  void play();                       // Start (or restart) emission and emit the burst now
  void stop(bool clearParticles = false);   // End emission; living particles finish unless cleared
  void emit(int count);              // Emit this many particles now, playing or not
  bool isPlaying() const { return playing_; }     // From play() until stopped, or until over and every particle gone
  bool isEmitting() const { return emitting_; }   // Within the emission duration
  int particleCount() const { return static_cast<int>(particles_.size()); }
  std::span<const Particle> particles() const { return particles_; }
  Vec3 worldPosition(const Particle& p) const;    // Where a particle is, in world space
  float size(const Particle& p) const;            // Its edge length now, metres
  Color color(const Particle& p) const;           // Its colour now

  void onEnable() override;
  void update() override;
  void onDisable() override;

 private:
  void simulate(float dt);
  Particle spawn();
  float random01();
  std::vector<Particle> particles_;
  float elapsed_ = 0.0f;             // Seconds into the current duration
  float rateDebt_ = 0.0f;            // Fractional particles owed by the rate
  bool playing_ = false;
  bool emitting_ = false;
  std::uint64_t rng_ = 0;            // Own sequence: effects never disturb the game's random numbers
};

}  // namespace ob
