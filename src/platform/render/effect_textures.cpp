/*
 * Computes the effect images pixel by pixel and registers them as textures. effectTexture() looks
 * in a per-engine map first; on a miss, build() picks a shading function, makeImage() runs it over
 * the square, and the registered id is stored for later requests. The shapes use only coordinates
 * and a fixed hash, so a rebuilt image has the same pixels.
 */
#include "platform/render/effect_textures.h"

#include <cmath>
#include <cstdint>
#include <map>

#include "platform/core/engine_internal.h"

namespace ob {
namespace {

constexpr int kSize = 64;   // Pixels per side

// Adding 0.5 rounds to the nearest byte instead of cutting down: 0.5 gives 128, and 1 gives 255.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f); }

// A square image whose pixel (x, y) gets the colour and alpha that `shade` gives for its centre,
// in coordinates -1..1 across the image.
template <class Shade>
Image2D makeImage(Shade shade) {
  Image2D img{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Half a pixel is added to sample at the centre, which keeps the image symmetric: columns 0
      // and 63 give -0.984 and 0.984.
      const float u = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
      const Color c = shade(u, v);
      std::uint8_t* p = &img.rgba[(y * kSize + x) * 4];
      p[0] = toByte(c.r);
      p[1] = toByte(c.g);
      p[2] = toByte(c.b);
      p[3] = toByte(c.a);
    }
  return img;
}

// A cheap deterministic value noise in 0..1.
float hashNoise(int x, int y) {
  // Unsigned arithmetic matters here, because these products are meant to wrap around.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

Image2D build(EffectTexture which) {
  switch (which) {
    case EffectTexture::SoftDot:
      return makeImage([](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        const float a = clamp01(1.0f - r);
        // Smoothstep, flat at both the centre and the rim so no edge shows; halfway out, a = 0.5
        // gives alpha 0.5.
        return Color{1, 1, 1, a * a * (3.0f - 2.0f * a)};
      });
    case EffectTexture::Puff:
      return makeImage([](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        // u and v map to cells 0..11, so the mottling is a 12 by 12 grid of patches, each scaling
        // alpha by 0.75 to 1.
        const float n = 0.75f + 0.25f * hashNoise(static_cast<int>((u + 1) * 6), static_cast<int>((v + 1) * 6));
        const float a = clamp01(1.0f - r);
        return Color{1, 1, 1, a * a * n};
      });
    case EffectTexture::Star:
      return makeImage([](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        const float core = clamp01(1.0f - r * 2.2f);
        // Each product is one thin bar, clear beyond 1/12 from its axis and fading towards its
        // ends; the two bars cross to make four rays.
        const float rays = clamp01(1.0f - std::fabs(u) * 12.0f) * clamp01(1.0f - std::fabs(v)) +
                           clamp01(1.0f - std::fabs(v) * 12.0f) * clamp01(1.0f - std::fabs(u));
        return Color{1, 1, 1, clamp01(core + rays * 0.8f)};
      });
    case EffectTexture::BulletHole:
      return makeImage([](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        if (r < 0.32f) return Color{0.03f, 0.03f, 0.03f, 1.0f};
        // Falls from 1 at the hole's edge, radius 0.32, to 0 at radius 0.92, so the mark ends
        // inside the square.
        const float ring = clamp01(1.0f - (r - 0.32f) / 0.6f);
        const float g = 0.12f + 0.1f * hashNoise(static_cast<int>((u + 1) * 20), static_cast<int>((v + 1) * 20));
        return Color{g, g, g, ring * ring * 0.85f};
      });
  }
  // Reached only for a value outside the enumeration; gives one opaque white pixel.
  return Image2D{1, 1, {255, 255, 255, 255}};
}

// Made once per engine, on first use, and kept for the engine's life.
struct MadeEffectTextures {
  std::map<EffectTexture, TextureId> ids;
};

}  // namespace

TextureId effectTexture(EffectTexture which) {
  auto& made = detail::engineState<MadeEffectTextures>().ids;
  auto it = made.find(which);
  if (it != made.end()) return it->second;
  const TextureId id = registerTexture(build(which), TextureLifetime::Engine);
  made[which] = id;
  return id;
}

}  // namespace ob
