// Sprites: a picture cut from a registered texture, and the world 2D sprite renderer.
//
// A Sprite is a plain value: which texture, which member of it, how big it is in pixels and how
// many pixels make one world unit. Interface Images draw sprites in screen space; a
// SpriteRenderer draws one in the world as a flat quad. The renderer (platform/render) reads
// SpriteRenderer components directly; everything it needs is in the public fields and the two
// corner helpers below, so the data stays plain.
#pragma once
#include "platform/core/draw2d.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace ob {

struct Sprite {
  TextureId texture = 0;                 // 0: plain white
  Rect uv{0.0f, 0.0f, 1.0f, 1.0f};       // Region of the texture: x, y of the top-left corner, width, height (0..1, v grows down)
  Vec2 pixelSize;                        // Size in pixels; (0, 0) for an empty sprite
  float pixelsPerUnit = 100.0f;          // Pixels per world unit, > 0
  Vec2 pivot{0.5f, 0.5f};                // Origin inside the sprite, 0..1 from the lower left

  static Sprite fromTexture(TextureId texture, float pixelsPerUnit = 100.0f);   // The whole texture at its pixel size
  static Sprite fromRegion(TextureId texture, Rect pixelRect, float pixelsPerUnit = 100.0f);   // pixelRect: top-left origin, pixels
  Vec2 worldSize() const { return pixelSize / pixelsPerUnit; }   // Bounds at scale 1, world units
  bool empty() const { return pixelSize.x <= 0.0f || pixelSize.y <= 0.0f; }
  bool operator==(const Sprite&) const = default;
};

// A sprite drawn in the world, in the object's local x-y plane, seen from -z (a camera looking
// along +z sees +x to the right and +y up). The quad is size world units before the object's
// scale, placed around the sprite's pivot at the object's origin.
// Drawing order among sprites: lower sortingOrder first, then farther first.
// With raycastTarget set, the interface routes pointer events to the object as it does for
// interface elements, below every canvas (see UiSystem::setWorldPointerRay).
class SpriteRenderer : public Component {
 public:
  Sprite sprite;
  Color color = Color::white();          // Multiplies the texture
  Vec2 size;                             // World units; (0, 0) uses the sprite's worldSize()
  bool flipX = false;                    // Mirror the picture left-right (the quad stays put)
  bool flipY = false;                    // Mirror the picture top-bottom
  int sortingOrder = 0;                  // Higher draws on top
  bool raycastTarget = false;            // Receives pointer events (stands in for a 2D collider)

  Vec2 drawSize() const;                       // World units before the object's scale
  void localCorners(Vec2 out[4]) const;        // In the object's x-y plane: lower left, lower right, upper right, upper left
  void worldCorners(Vec3 out[4]) const;        // The same corners in world space (object transform applied)
  void uvCorners(Vec2 out[4]) const;           // Texture coordinates of those corners, flips applied
  bool drawable() const;                       // Active, enabled and of a size above zero
};

}  // namespace ob
