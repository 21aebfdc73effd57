// Random numbers from seeded generators that the engine owns (Engine::random()).
//
// The generator is the standard 64-bit Mersenne twister, whose output the C++ standard fixes
// bit for bit; the distributions are our own, so the same seed gives the same numbers with any
// standard library, on the desktop and on phones alike.
#pragma once
#include <cstdint>
#include <random>

#include "platform/core/math.h"

namespace ob {

class Rng {
 public:
  explicit Rng(std::uint64_t seed = 12345) : engine_(seed) {}
  void seed(std::uint64_t s) { engine_.seed(s); }
  std::uint64_t bits() { return engine_(); }              // 64 uniform random bits

  int range(int minInclusive, int maxExclusive);          // Integer in [min, max); min when max <= min
  float range(float minInclusive, float maxInclusive);    // min when max <= min
  float value();                                          // Float in [0, 1]
  float unit();                                           // Float in [0, 1)
  Vec3 onUnitSphere();                                    // Unit-length direction
  Vec3 insideUnitSphere();                                // Point with length <= 1
  Vec2 insideUnitCircle();                                // Point with length <= 1

 private:
  std::mt19937_64 engine_;
};

// The running engine's game generator.
namespace Random {

void seed(std::uint64_t s);                 // Restart the sequence; the same seed gives the same game
int range(int minInclusive, int maxExclusive);    // Integer in [min, max); returns min when max <= min
float range(float minInclusive, float maxInclusive);
float value();                              // Float in [0, 1]
Vec3 onUnitSphere();                        // Unit-length direction
Vec3 insideUnitSphere();                    // Point with length <= 1
Vec2 insideUnitCircle();                    // Point with length <= 1

}  // namespace Random

}  // namespace ob
