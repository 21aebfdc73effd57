/*
 * Builds sprites from whole textures or pixel regions, and works out the quad a world sprite is
 * drawn on. localCorners(), worldCorners() and uvCorners() fill their arrays in one shared order,
 * so entry i of each describes the same corner; a change to one order must be made in all three.
 */
#include "platform/ui/sprite.h"

#include <utility>

namespace ob {

Sprite Sprite::fromTexture(TextureId texture, float pixelsPerUnit) {
  Sprite s;
  s.texture = texture;
  s.pixelsPerUnit = pixelsPerUnit;
  const TextureSize size = textureSize(texture);   // A picture drawn on first use stays undrawn
  s.pixelSize = {static_cast<float>(size.width), static_cast<float>(size.height)};
  return s;
}

Sprite Sprite::fromRegion(TextureId texture, Rect pixelRect, float pixelsPerUnit) {
  Sprite s;
  s.texture = texture;
  s.pixelsPerUnit = pixelsPerUnit;
  s.pixelSize = {pixelRect.width, pixelRect.height};
  const TextureSize size = textureSize(texture);
  // A texture without a size leaves uv at the whole texture instead of dividing by zero. A 32x32
  // region at (64, 0) of a 256x128 texture gives uv (0.25, 0, 0.125, 0.25).
  if (size.width > 0 && size.height > 0) {
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    s.uv = {pixelRect.x / w, pixelRect.y / h, pixelRect.width / w, pixelRect.height / h};
  }
  return s;
}

Vec2 SpriteRenderer::drawSize() const {
  // One positive component is enough to replace the sprite's own size: (2, 0) is returned as it
  // stands, and drawable() then refuses it.
  if (size.x > 0.0f || size.y > 0.0f) return size;
  return sprite.worldSize();
}

bool SpriteRenderer::drawable() const {
  const Vec2 s = drawSize();
  return s.x > 0.0f && s.y > 0.0f && isActiveAndEnabled();
}

void SpriteRenderer::localCorners(Vec2 out[4]) const {
  const Vec2 s = drawSize();
  const float left = -sprite.pivot.x * s.x;
  const float bottom = -sprite.pivot.y * s.y;
  out[0] = {left, bottom};
  out[1] = {left + s.x, bottom};
  out[2] = {left + s.x, bottom + s.y};
  out[3] = {left, bottom + s.y};
}

void SpriteRenderer::worldCorners(Vec3 out[4]) const {
  Vec2 local[4];
  localCorners(local);
  for (int i = 0; i < 4; ++i) out[i] = transform().transformPoint({local[i].x, local[i].y, 0.0f});
}

void SpriteRenderer::uvCorners(Vec2 out[4]) const {
  float u0 = sprite.uv.x;
  float u1 = sprite.uv.x + sprite.uv.width;
  // v grows down while the quad's y grows up, so the lower corners take the larger v.
  float vTop = sprite.uv.y;
  float vBottom = sprite.uv.y + sprite.uv.height;
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(vTop, vBottom);
  out[0] = {u0, vBottom};
  out[1] = {u1, vBottom};
  out[2] = {u1, vTop};
  out[3] = {u0, vTop};
}

}  // namespace ob
