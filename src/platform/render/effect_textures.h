// Small textures made in code for effects, kept in the shared texture registry (draw2d.h).
// Each is made once, on first request, and lives for the run; requests need no window.
#pragma once
#include "platform/core/draw2d.h"

namespace ob {

enum class EffectTexture {
  SoftDot,     // White disc fading to clear at the rim: sparks, blood drops, flashes
  Puff,        // Larger, softer and slightly mottled disc: smoke
  Star,        // A bright centre with four rays: muzzle flashes
  BulletHole,  // Dark hole with a lighter scorched ring and a clear outside
};

TextureId effectTexture(EffectTexture which);

}  // namespace ob
