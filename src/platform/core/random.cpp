/*
 * Turns raw 64-bit draws into bounded integers, floats and points, and forwards the Random
 * functions to the current engine's generator. Callers of those functions share one sequence, so
 * an extra draw anywhere shifts the results that follow.
 */
#include "platform/core/random.h"

#include "platform/core/engine.h"

namespace ob {

int Rng::range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widening before the subtraction avoids int overflow: INT_MIN to INT_MAX gives a span of
  // 4294967295.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Draws below the largest multiple of span are spread evenly over it; the rest are drawn again.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r = bits();
  while (r >= limit) r = bits();
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(r % span));
}

float Rng::value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 reaches 1 itself.
  return static_cast<float>(bits() >> 40) / 16777215.0f;
}

float Rng::unit() { return static_cast<float>(bits() >> 40) / 16777216.0f; }

float Rng::range(float minInclusive, float maxInclusive) {
  // Written as a negation so that a NaN bound also returns the minimum.
  if (!(maxInclusive > minInclusive)) return minInclusive;
  const float v = minInclusive + (maxInclusive - minInclusive) * value();
  // Rounding in the line above can land just past the maximum.
  return v < maxInclusive ? v : maxInclusive;
}

Vec3 Rng::onUnitSphere() {
  for (;;) {
    const Vec3 p = insideUnitSphere();
    const float len = p.length();
    // Dividing by a tiny length would magnify rounding error, or divide by zero, so such points
    // are drawn again.
    if (len > 1e-3f) return p / len;
  }
}

Vec3 Rng::insideUnitSphere() {
  for (;;) {
    const Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    // Cube corners such as (1, 1, 1), squared length 3, are rejected; about 52% of tries pass.
    if (p.sqrLength() <= 1.0f) return p;
  }
}

Vec2 Rng::insideUnitCircle() {
  for (;;) {
    const Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.sqrLength() <= 1.0f) return p;
  }
}

namespace Random {
namespace {
Rng& game() { return Engine::current().random(); }
}  // namespace

void seed(std::uint64_t s) { game().seed(s); }
int range(int minInclusive, int maxExclusive) { return game().range(minInclusive, maxExclusive); }
float range(float minInclusive, float maxInclusive) { return game().range(minInclusive, maxInclusive); }
float value() { return game().value(); }
Vec3 onUnitSphere() { return game().onUnitSphere(); }
Vec3 insideUnitSphere() { return game().insideUnitSphere(); }
Vec2 insideUnitCircle() { return game().insideUnitCircle(); }

}  // namespace Random
}  // namespace ob
