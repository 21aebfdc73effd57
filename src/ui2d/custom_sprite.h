// CustomSprite: scales a sprite object to its native pixel size (PixelPerfect) or to a chosen
// size in pixels (CustomPixel). The native size is refreshed every frame; before the first
// per-frame pass it is 0, and both operations then leave the scale as it is.
#pragma once
#include "platform/core/scene.h"
#include "platform/ui/sprite.h"

namespace ob::game {

class CustomSprite : public ob::Component {
 public:
  float width = 0.0f;                 // Target width in pixels, written by PixelPerfect
  float height = 0.0f;                // Target height in pixels, written by PixelPerfect
  Vec2 customPixelVector;             // Target size in pixels for CustomPixel

  void start() override;
  void update() override;
  void PixelPerfect();
  void CustomPixel();

  float nativeWidth() const { return s_width; }
  float nativeHeight() const { return s_height; }
  MessageTable messages() const override;

 private:
  Vec2 BoundsPixels() const;          // The sprite's size at scale 1, in pixels
  void ScaleTo(Vec2 pixels);
  float pixel_per_unit = 100.0f;      // Pixels per world unit
  Ref<SpriteRenderer> _sp;            // The sprite renderer on the same object
  float s_width = 0.0f;               // Native width in pixels, refreshed every frame
  float s_height = 0.0f;              // Native height in pixels, refreshed every frame
};

}  // namespace ob::game
