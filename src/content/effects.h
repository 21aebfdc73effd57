// The game's particle effects: settings for the engine's ParticleSystem.
#pragma once
#include "platform/render/particles.h"

namespace ob::content {

ParticleSettings muzzleFlash();   // A 60 ms additive star and sparks along +z
ParticleSettings blood();         // Dark red drops in every direction, falling
ParticleSettings sparks();        // Fast yellow streaks along +y (a surface normal), falling
ParticleSettings smoke();         // Slow grey puffs that grow, rise and fade over 2 s
ParticleSettings shellCases();    // One brass case thrown along +x, falling

}  // namespace ob::content
