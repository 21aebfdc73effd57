// Interface layout: screen canvases and rectangle transforms.
//
// Units. A Canvas covers the whole screen and measures it in canvas units: screen pixels divided
// by the canvas's scale factor, so a layout made for the reference resolution keeps its look on
// any screen. Every interface element below a canvas has a RectTransform that places a rectangle
// inside its parent's rectangle by anchors, a pivot, an anchored position and a size delta, all
// in canvas units. The object's Transform local scale (x, y) scales the element and everything
// below it about the element's pivot (scale tweeners and pop-ups use this); its local position
// and rotation are not used under a canvas. An object without a RectTransform fills its parent.
//
// Order. Elements draw in hierarchy order: a parent before its children, earlier siblings before
// later ones, so later siblings are on top. Canvases draw by sortingOrder, then creation order.
//
// Lifetime of the computed values: the UiSystem lays every canvas out at the start of the frame
// (input) and again when drawing; rect(), screenRect() and the conversions below use the latest
// layout and read zero before the first one.
#pragma once
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace ob {

class UiSystem;
namespace detail {
struct UiLayout;   // The interface service's layout pass (ui.cpp)
}

// What an interface component is, so the layout sorts an element's components with one look each.
enum class UiRole { Canvas, RectTransform, Graphic, Button, Slider, Joystick, OtherSelectable };

// Base of the interface's own components that take member in layout, drawing or routing.
class UiComponent : public Component {
 public:
  virtual UiRole uiRole() const = 0;
};

// screen = offset + scale * p, per axis: how a layout space maps to screen pixels.
struct Affine2 {
  Vec2 scale{1.0f, 1.0f};
  Vec2 offset;

  constexpr Vec2 apply(Vec2 p) const { return {offset.x + scale.x * p.x, offset.y + scale.y * p.y}; }
  Rect apply(Rect r) const;                              // Corners mapped; a negative scale keeps width and height positive
  Vec2 inverse(Vec2 screen) const;                       // Back to the layout space (a zero scale maps to 0)
  Affine2 then(Affine2 inner) const;                     // This after inner: p -> apply(inner.apply(p))
  static Affine2 scaleAbout(Vec2 pivot, Vec2 scale);     // Scale about a point
};

enum class CanvasScaleMode {
  ConstantPixelSize,     // One canvas unit is constantScale pixels
  ScaleWithScreenSize,   // Scale so the reference resolution fits the screen (see matchWidthOrHeight)
};

// A screen-space canvas: the root of an interface tree. Put it on a root object; its children
// are the interface. A canvas below another canvas acts as a plain element of the outer one.
class Canvas : public UiComponent {
 public:
  UiRole uiRole() const override { return UiRole::Canvas; }
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1280.0f, 720.0f};   // Pixels the layout was made for, both > 0
  float matchWidthOrHeight = 0.0f;             // 0 scales by width, 1 by height, between blends (in log space)
  float constantScale = 1.0f;                  // Pixels per canvas unit for ConstantPixelSize, > 0
  int sortingOrder = 0;                        // Higher canvases draw on top and are hit first
  bool answersWhileHeld = false;               // Takes presses while the game is held (a service's own page)

  float scaleFactor() const { return scaleFactor_; }   // Pixels per canvas unit, from the latest layout
  Vec2 size() const { return size_; }                  // Canvas units, from the latest layout
  float computeScale(Vec2 screenPixels) const;         // The scale factor this canvas uses on that screen

 private:
  friend struct detail::UiLayout;
  float scaleFactor_ = 1.0f;
  Vec2 size_;
};

// The placement of one interface element inside its parent's rectangle.
//   size         = (anchorMax - anchorMin) * parent size + sizeDelta
//   pivot point  = parent point at lerp(anchorMin, anchorMax, pivot) + anchoredPosition
// With anchorMin == anchorMax the element has a fixed size (sizeDelta) and sits at the anchor;
// with anchors 0 and 1 it stretches with its parent, sizeDelta then growing or shrinking it.
class RectTransform : public UiComponent {
 public:
  UiRole uiRole() const override { return UiRole::RectTransform; }
  Vec2 anchorMin{0.5f, 0.5f};        // 0..1 of the parent rectangle, from its lower left
  Vec2 anchorMax{0.5f, 0.5f};        // 0..1, >= anchorMin
  Vec2 pivot{0.5f, 0.5f};            // 0..1 of this rectangle: the point it is placed and scaled by
  Vec2 anchoredPosition;             // Canvas units from the anchor reference point to the pivot
  Vec2 sizeDelta{100.0f, 100.0f};    // Canvas units added to the anchors' span

  // Convenience setters for common shapes.
  void setFixed(Vec2 anchor, Vec2 position, Vec2 size);   // Anchored at one point, fixed size
  void stretch(float inset = 0.0f);                       // Fill the parent, inset on every side (canvas units)

  // Results of the latest layout.
  Rect rect() const { return rect_; }                      // Canvas units, in the parent's layout space
  Rect screenRect() const;                                 // Pixels, origin lower left, scales applied
  Vec2 pivotPoint() const;                                 // Canvas units, parent's layout space
  Vec2 pivotScreenPosition() const;                        // Pixels
  const Affine2& toScreen() const { return toScreen_; }    // This element's layout space to pixels (children use it)
  Vec2 screenToLocal(Vec2 screenPixels) const { return toScreen_.inverse(screenPixels); }
  void setScreenPosition(Vec2 screenPixels);               // Move anchoredPosition so the pivot lands there
  bool laidOut() const { return laidOut_; }

  // The rectangle for a parent rectangle, both in the same layout space.
  static Rect computeRect(Rect parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta);
  Rect computeRect(Rect parent) const { return computeRect(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta); }

 private:
  friend struct detail::UiLayout;
  void setLayout(Rect rect, Affine2 parentToScreen, Affine2 toScreen);
  Rect rect_;
  Affine2 parentToScreen_;
  Affine2 toScreen_;
  bool laidOut_ = false;
};

}  // namespace ob
