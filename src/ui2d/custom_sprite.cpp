/*
 * update() keeps the measured size current and ScaleTo() divides the wanted pixels by it, so
 * PixelPerfect() gives a scale of about 1.
 */
#include "ui2d/custom_sprite.h"

namespace ob::game {

void CustomSprite::start() { _sp = Ref<SpriteRenderer>(gameObject().getComponent<SpriteRenderer>()); }

void CustomSprite::update() {
  const Vec2 native = BoundsPixels();
  s_width = native.x;
  s_height = native.y;
}

void CustomSprite::PixelPerfect() {
  const Vec2 native = BoundsPixels();
  height = native.y;
  width = native.x;
  // Replaces any custom size, so a later CustomPixel() repeats the native size until another value
  // is set.
  customPixelVector = {width, height};
  ScaleTo({width, height});
}

void CustomSprite::CustomPixel() { ScaleTo(customPixelVector); }

Vec2 CustomSprite::BoundsPixels() const {
  const SpriteRenderer* sp = _sp.get();
  if (!sp) return {};
  return sp->sprite.worldSize() * pixel_per_unit;
}

void CustomSprite::ScaleTo(Vec2 pixels) {
  if (s_width <= 0.0f || s_height <= 0.0f) return;   // No native size yet
  // A 200 x 100 sprite asked for 100 x 100 gets the scale (0.5, 1, 1).
  transform().setLocalScale({pixels.x / s_width, pixels.y / s_height, 1.0f});
}

MessageTable CustomSprite::messages() const {
  static constexpr MessageEntry table[] = {message<&CustomSprite::PixelPerfect>("PixelPerfect"),
                                           message<&CustomSprite::CustomPixel>("CustomPixel")};
  return table;
}

}  // namespace ob::game
