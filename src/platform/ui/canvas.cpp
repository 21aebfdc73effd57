/*
 * Places UI rectangles and scales the canvas they sit on. computeRect turns anchors, pivot and
 * offsets into a rectangle in the parent's units, and Affine2, a scale and an offset per axis
 * without rotation, carries it to the screen. setLayout stores the results that screenRect and
 * setScreenPosition read, so a layout has to come first.
 */
#include "platform/ui/canvas.h"

#include <cmath>

namespace ob {

Rect Affine2::apply(Rect r) const {
  const Vec2 a = apply(Vec2{r.x, r.y});
  const Vec2 b = apply(Vec2{r.x + r.width, r.y + r.height});
  // A negative scale swaps the corners; min and fabs keep the size positive.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Vec2 Affine2::inverse(Vec2 screen) const {
  // An axis scaled to zero can't be inverted, so it gives 0 instead of dividing by zero.
  const float x = scale.x != 0.0f ? (screen.x - offset.x) / scale.x : 0.0f;
  const float y = scale.y != 0.0f ? (screen.y - offset.y) / scale.y : 0.0f;
  return {x, y};
}

Affine2 Affine2::then(Affine2 inner) const {
  // apply(inner(p)) = offset + scale * (inner.offset + inner.scale * p)
  return {ob::scale(scale, inner.scale), apply(inner.offset)};
}

Affine2 Affine2::scaleAbout(Vec2 pivot, Vec2 s) {
  // pivot + s * (p - pivot) = (pivot - s * pivot) + s * p
  return {s, pivot - ob::scale(s, pivot)};
}

float Canvas::computeScale(Vec2 screen) const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScale > 0.0f ? constantScale : 1.0f;
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
  const float byWidth = std::log2(screen.x / referenceResolution.x);
  const float byHeight = std::log2(screen.y / referenceResolution.y);
  // Blending logarithms balances opposite ratios: width x2 and height x0.5 at match 0.5 give 1,
  // not 1.25.
  return std::exp2(lerp(byWidth, byHeight, clamp01(matchWidthOrHeight)));
}

void RectTransform::setFixed(Vec2 anchor, Vec2 position, Vec2 size) {
  anchorMin = anchor;
  anchorMax = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

void RectTransform::stretch(float inset) {
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {};
  sizeDelta = {-2.0f * inset, -2.0f * inset};
}

Rect RectTransform::screenRect() const { return toScreen_.apply(rect_); }

Vec2 RectTransform::pivotPoint() const {
  return {rect_.x + rect_.width * pivot.x, rect_.y + rect_.height * pivot.y};
}

// Scaling about the pivot leaves it in place, so the parent's map is enough.
Vec2 RectTransform::pivotScreenPosition() const { return parentToScreen_.apply(pivotPoint()); }

void RectTransform::setScreenPosition(Vec2 screenPixels) {
  const Vec2 target = parentToScreen_.inverse(screenPixels);
  const Vec2 delta = target - pivotPoint();
  anchoredPosition += delta;
  // Keep this frame's results in step until the next layout.
  const Vec3 ls = transform().localScale();
  rect_.x += delta.x;
  rect_.y += delta.y;
  // Needs the moved rect_, since pivotPoint() reads it.
  toScreen_ = parentToScreen_.then(Affine2::scaleAbout(pivotPoint(), {ls.x, ls.y}));
}

Rect RectTransform::computeRect(Rect parent, Vec2 aMin, Vec2 aMax, Vec2 pv, Vec2 pos, Vec2 delta) {
  const Vec2 lo{parent.x + parent.width * aMin.x, parent.y + parent.height * aMin.y};
  const Vec2 hi{parent.x + parent.width * aMax.x, parent.y + parent.height * aMax.y};
  // With stretched anchors delta adjusts the parent's span: 200 wide with delta -20 gives 180.
  const Vec2 size = (hi - lo) + delta;
  const Vec2 pivotAt = Vec2{lo.x + (hi.x - lo.x) * pv.x, lo.y + (hi.y - lo.y) * pv.y} + pos;
  return {pivotAt.x - size.x * pv.x, pivotAt.y - size.y * pv.y, size.x, size.y};
}

void RectTransform::setLayout(Rect rect, Affine2 parentToScreen, Affine2 toScreen) {
  rect_ = rect;
  parentToScreen_ = parentToScreen;
  toScreen_ = toScreen;
  laidOut_ = true;
}

}  // namespace ob
