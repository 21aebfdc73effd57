// Drawn interface elements: the Graphic base and the Image.
//
// A Graphic draws into the element's rectangle (its RectTransform, canvas.h) when the UiSystem
// builds the frame's 2D draw list. Its colour multiplies the picture; a Button on the element
// tints it further while pressed or disabled without touching `color`, so code that colours an
// image (a completed mission in green) keeps its colour through presses.
// raycastTarget decides whether the element catches the pointer: the topmost raycast target
// under a finger receives its press, release and click, and blocks everything below it, even
// when fully transparent.
#pragma once
#include <vector>

#include "platform/core/draw2d.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/sprite.h"

namespace ob {

class Graphic : public UiComponent {
 public:
  UiRole uiRole() const override { return UiRole::Graphic; }
  Color color = Color::white();
  bool raycastTarget = true;

  Color drawColor() const { return color * stateTint_; }   // What is drawn: colour times the button tint
  void setStateTint(Color tint) { stateTint_ = tint; }      // Set by a Button targeting this graphic
  Color stateTint() const { return stateTint_; }

  // Append this graphic's quads for an element rectangle (canvas units) mapped by toScreen.
  virtual void draw(DrawList2D& list, Rect rect, const Affine2& toScreen) const = 0;

 private:
  Color stateTint_ = Color::white();
};

enum class FillMethod {
  None,         // The whole picture
  Horizontal,   // Revealed from the left (fillOrigin 0) or the right (1)
  Vertical,     // Revealed from the bottom (fillOrigin 0) or the top (1)
  Radial360,    // A sweep about the centre starting at the bottom (0), right (1), top (2) or left (3)
};

// One quad of an element's geometry, before mapping to the screen.
struct UiQuad {
  Vec2 corners[4];   // Lower left, lower right, upper right, upper left (a triangle repeats its last corner)
  Vec2 uvs[4];       // Texture coordinates of the corners, (0, 0) top left of the texture
};

// The quads that draw a sprite into rect with a fill. fillAmount 0..1 (0 draws nothing);
// clockwise is the radial sweep's direction as seen on screen. Texture coordinates follow the
// position linearly, so a partly filled picture is cut, not squeezed.
std::vector<UiQuad> imageGeometry(Rect rect, const Sprite& sprite, FillMethod method, float fillAmount,
                                  int fillOrigin = 0, bool clockwise = true);

// The quads that draw a sprite into rect in three parts across: its first and last endPixels
// columns at the picture's own scale (its height fitted to the rectangle's, the ends never wider
// than half the rectangle), the columns between stretched over the rest. A picture whose middle
// columns are all alike (a rounded box with a vertical gradient) is then drawn from a narrow
// texture exactly as from one of the full width. endPixels 0 or less: one quad, as imageGeometry.
std::vector<UiQuad> slicedAcrossGeometry(Rect rect, const Sprite& sprite, float endPixels);

// The rectangle a sprite of that pixel size fills when its aspect ratio is kept, centred in rect.
Rect fitAspect(Rect rect, Vec2 pixelSize);

class Image : public Graphic {
 public:
  Sprite sprite;                          // An empty sprite draws plain colour
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;                // 0..1, used by every method but None
  int fillOrigin = 0;                     // Where the fill starts; meaning per method (above)
  bool fillClockwise = true;              // Radial sweep direction
  bool preserveAspect = false;            // Fit the sprite's aspect ratio inside the rectangle
  // Drawn in three parts across (slicedAcrossGeometry) when above 0 and without a fill: the
  // sprite's pixels kept at each end.
  float slicedEndPixels = 0.0f;

  void setNativeSize();                   // Size the RectTransform to the sprite's pixel size (canvas units)
  void draw(DrawList2D& list, Rect rect, const Affine2& toScreen) const override;
};

}  // namespace ob
