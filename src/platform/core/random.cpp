#include "platform/core/random.h"

#include <random>

namespace ob::Random {
namespace {
std::mt19937_64& generator() {
  static std::mt19937_64 g{12345};
  return g;
}
}  // namespace

void seed(std::uint64_t s) { generator().seed(s); }

int range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(generator());
}

float range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
  return d(generator());
}

float value() { return range(0.0f, 1.0f); }

Vec3 onUnitSphere() {
  for (;;) {
    const Vec3 p = insideUnitSphere();
    const float len = p.length();
    if (len > 1e-3f) return p / len;
  }
}

Vec3 insideUnitSphere() {
  for (;;) {
    const Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.sqrLength() <= 1.0f) return p;
  }
}

Vec2 insideUnitCircle() {
  for (;;) {
    const Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.sqrLength() <= 1.0f) return p;
  }
}

}  // namespace ob::Random
