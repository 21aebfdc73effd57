// Uniform random numbers from one seedable generator shared by the whole game.
#pragma once
#include <cstdint>

#include "platform/core/math.h"

namespace ob::Random {

void seed(std::uint64_t s);                 // Restart the sequence; the same seed gives the same game
int range(int minInclusive, int maxExclusive);    // Integer in [min, max); returns min when max <= min
float range(float minInclusive, float maxInclusive);
float value();                              // Float in [0, 1]
Vec3 onUnitSphere();                        // Unit-length direction
Vec3 insideUnitSphere();                    // Point with length <= 1
Vec2 insideUnitCircle();                    // Point with length <= 1

}  // namespace ob::Random
