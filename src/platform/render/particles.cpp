/*
 * Runs a particle effect on the CPU: each update ages and moves the live particles, removes the
 * expired ones, then emits new ones for the time that passed. Emitting and playing are separate
 * states, so an effect that has run out stays playing until its last particle dies. Spawning draws
 * from a private random sequence, seeded on first use, with 0 meaning not seeded yet. Positions
 * and velocities are in world or object space depending on settings.worldSpace, which spawning,
 * gravity and worldPosition() must agree on.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/time.h"

namespace ob {
namespace {

constexpr float kGravity = 9.81f;   // m/s^2

// Each effect's own sequence starts from the engine's effects stream, so the engine's seed decides
// it while the game's generator is left alone.
std::uint64_t nextSeed() {
  const std::uint64_t s = Engine::current().effectsRandom().bits();
  // A seed of 0 would look unseeded, and the next play() or emit() would draw another.
  return s != 0 ? s : 1;
}

// A unit vector inside the cone of half-angle spread (degrees) around axis; u, v uniform in [0, 1).
Vec3 coneDirection(Vec3 axis, float spreadDegrees, float u, float v) {
  const Vec3 a = axis.sqrLength() > kEpsilon ? axis.normalized() : Vec3::forward();
  const float cosMax = std::cos(clamp(spreadDegrees, 0.0f, 180.0f) * kDeg2Rad);
  // Cap area grows evenly with the cosine, so picking the cosine avoids crowding at the axis. With
  // a spread of 90 degrees cosMax is 0, and u = 0.5 gives a direction 60 degrees off the axis.
  const float cosT = 1.0f - u * (1.0f - cosMax);   // Uniform over the spherical cap
  const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
  const float phi = 2.0f * kPi * v;
  // The helper must not be parallel to the axis, or the cross product would vanish and leave no
  // basis to spin phi around.
  const Vec3 helper = std::fabs(a.y) < 0.99f ? Vec3::up() : Vec3::right();
  const Vec3 b1 = cross(helper, a).normalized();
  const Vec3 b2 = cross(a, b1);
  return a * cosT + (b1 * std::cos(phi) + b2 * std::sin(phi)) * sinT;
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void ParticleSystem::play() {
  if (rng_ == 0) rng_ = nextSeed();
  playing_ = true;
  emitting_ = true;
  // Restarts the emission clock but keeps particles still alive from an earlier run; they count
  // towards maxParticles.
  elapsed_ = 0.0f;
  rateDebt_ = 0.0f;
  emit(settings.burstCount);
}

void ParticleSystem::stop(bool clearParticles) {
  emitting_ = false;
  if (clearParticles) particles_.clear();
  playing_ = false;
}

void ParticleSystem::emit(int count) {
  if (rng_ == 0) rng_ = nextSeed();
  // Particles beyond the cap are dropped, not held back for later.
  const int room = std::max(settings.maxParticles - particleCount(), 0);
  for (int i = 0; i < std::min(count, room); ++i) particles_.push_back(spawn());
}

float ParticleSystem::random01() {
  // splitmix64: small and fast, from a seed drawn once from the engine's effects stream.
  rng_ += 0x9e3779b97f4a7c15ull;
  std::uint64_t z = rng_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1 instead of
  // rounding up to it.
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

Particle ParticleSystem::spawn() {
  Particle p;
  const float u = random01();
  const float v = random01();
  const Vec3 localDir = coneDirection(settings.axis, settings.spreadDegrees, u, v);
  const float speed = settings.speedMin + (settings.speedMax - settings.speedMin) * random01();
  Vec3 offset;
  if (settings.radius > 0.0f) {
    const Vec3 d = coneDirection(Vec3::up(), 180.0f, random01(), random01());
    // The cube root spreads points evenly through the ball's volume: a draw of 0.125 lands at half
    // the radius, inside which lies an eighth of the volume.
    offset = d * (settings.radius * std::cbrt(random01()));
  }
  // The floor keeps age / lifetime from dividing by zero.
  p.lifetime = std::max(settings.lifetimeMin + (settings.lifetimeMax - settings.lifetimeMin) * random01(), 1e-3f);
  p.sizeScale = 1.0f + clamp01(settings.sizeJitter) * (random01() * 2.0f - 1.0f);
  if (settings.worldSpace) {
    const Transform& t = transform();
    Vec3 dir = t.rotation() * localDir;
    if (!finite(dir) || dir.sqrLength() < 1e-6f) dir = localDir;   // A degenerate rotation emits unturned
    p.position = t.position() + offset;
    p.velocity = dir.normalized() * speed;
  } else {
    p.position = offset;
    p.velocity = localDir * speed;
  }
  return p;
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0.0f) return;
  Vec3 gravity = Vec3::down() * (kGravity * settings.gravity);
  if (!settings.worldSpace) {
    // Object-space particles turn with the object, so world gravity is converted to keep pulling
    // down in the world.
    const Vec3 local = transform().inverseTransformDirection(gravity);
    gravity = finite(local) ? local : gravity;
  }
  // The share of velocity left after drag: drag 2 over 0.1 s keeps 0.8. Long steps stop at 0
  // rather than reversing the motion.
  const float keep = std::max(0.0f, 1.0f - clamp(settings.drag, 0.0f, 20.0f) * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (emitting_) {
    const float duration = std::max(settings.duration, 1e-3f);
    float remaining = dt;
    // Splits the step where a cycle ends, so a loop's burst is not lost in a long frame. With
    // duration 1, elapsed 0.9 and dt 0.3, it emits for 0.1 s, bursts, then emits for 0.2 s.
    while (emitting_ && remaining > 0.0f) {
      const float step = std::min(remaining, duration - elapsed_);
      rateDebt_ += settings.ratePerSecond * step;
      // Carries fractions over between steps: 25 per second for 0.1 s is 2.5, so 2 are emitted now
      // and 0.5 waits.
      const int due = static_cast<int>(rateDebt_);
      rateDebt_ -= static_cast<float>(due);
      emit(due);
      elapsed_ += step;
      remaining -= step;
      if (elapsed_ >= duration) {
        if (settings.looping) {
          elapsed_ = 0.0f;
          emit(settings.burstCount);
        } else {
          emitting_ = false;
        }
      }
    }
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::onEnable() {
  if (settings.playOnAwake) play();
}

void ParticleSystem::update() {
  // After stop(false) playing_ is already false, yet the remaining particles must still move and
  // expire.
  if (playing_ || !particles_.empty()) simulate(Time::deltaTime());
}

void ParticleSystem::onDisable() { stop(true); }

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  return settings.worldSpace ? p.position : transform().transformPoint(p.position);
}

float ParticleSystem::size(const Particle& p) const {
  const float t = clamp01(p.age / p.lifetime);
  return lerpUnclamped(settings.sizeStart, settings.sizeEnd, t) * p.sizeScale;
}

Color ParticleSystem::color(const Particle& p) const { return lerp(settings.colorStart, settings.colorEnd, p.age / p.lifetime); }

}  // namespace ob
