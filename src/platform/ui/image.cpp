/*
 * Turns an image's rectangle and fill settings into textured quads and appends them to the frame's
 * draw list. Image::draw picks the area, asks slicedAcrossGeometry or imageGeometry for quads in
 * canvas units, then maps their corners to pixels. The geometry functions keep no state and work
 * with y up, while texture v grows down; uvAt is where the two meet. An empty result means there
 * is nothing to draw.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace ob {
namespace {

// Texture coordinates of a point of rect, following the sprite's uv rectangle (v grows down).
Vec2 uvAt(Rect rect, const Sprite& sprite, Vec2 p) {
  // A rectangle with no width or height would divide by zero here, so its points take the left or
  // bottom edge of the picture instead.
  const float fx = rect.width != 0.0f ? (p.x - rect.x) / rect.width : 0.0f;
  const float fy = rect.height != 0.0f ? (p.y - rect.y) / rect.height : 0.0f;
  return {sprite.uv.x + fx * sprite.uv.width, sprite.uv.y + (1.0f - fy) * sprite.uv.height};
}

// Corners come from rect but texture coordinates are measured against full. A rect that is part of
// full shows just that part of the picture; passing the same rectangle twice shows all of it.
UiQuad quadOf(Rect rect, Rect full, const Sprite& sprite) {
  UiQuad q;
  q.corners[0] = {rect.x, rect.y};
  q.corners[1] = {rect.x + rect.width, rect.y};
  q.corners[2] = {rect.x + rect.width, rect.y + rect.height};
  q.corners[3] = {rect.x, rect.y + rect.height};
  for (int i = 0; i < 4; ++i) q.uvs[i] = uvAt(full, sprite, q.corners[i]);
  return q;
}

// Where a ray from the centre at angleRad (counter-clockwise from +x) leaves the rectangle.
Vec2 boundaryPoint(Rect rect, float angleRad) {
  const Vec2 c = rect.center();
  const float dx = std::cos(angleRad);
  const float dy = std::sin(angleRad);
  const float hx = rect.width * 0.5f;
  const float hy = rect.height * 0.5f;
  // t is the distance along the ray to the nearer of the side lines it heads for. A component
  // close to zero is skipped because its side is never reached: straight up, cos gives a tiny
  // rounding residue rather than 0.
  float t = 1e30f;
  if (std::fabs(dx) > 1e-7f) t = std::min(t, hx / std::fabs(dx));
  if (std::fabs(dy) > 1e-7f) t = std::min(t, hy / std::fabs(dy));
  return {c.x + dx * t, c.y + dy * t};
}

float wrapTurn(float a) {   // Into [0, 2 pi)
  const float turn = 2.0f * kPi;
  a = std::fmod(a, turn);
  // fmod keeps the sign of its argument, so a negative angle needs one more turn.
  return a < 0.0f ? a + turn : a;
}

std::vector<UiQuad> radialGeometry(Rect rect, const Sprite& sprite, float amount, int origin, bool clockwise) {
  static constexpr float kOriginAngle[4] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi};   // bottom, right, top, left
  const float start = kOriginAngle[clamp(origin, 0, 3)];
  const float sweep = amount * 2.0f * kPi;
  const float dir = clockwise ? -1.0f : 1.0f;   // Clockwise on screen (y up) turns the angle down

  // The filled region is a fan about the centre: the start point, the corners passed, the end point.
  struct Stop {
    float along;   // Radians swept from the start
    Vec2 point;
  };
  std::vector<Stop> stops;
  stops.push_back({0.0f, boundaryPoint(rect, start)});
  const float hx = rect.width * 0.5f;
  const float hy = rect.height * 0.5f;
  const Vec2 c = rect.center();
  const Vec2 corners[4] = {{c.x - hx, c.y - hy}, {c.x + hx, c.y - hy}, {c.x + hx, c.y + hy}, {c.x - hx, c.y + hy}};
  for (const Vec2& corner : corners) {
    const float a = std::atan2(corner.y - c.y, corner.x - c.x);
    const float along = wrapTurn(dir * (a - start));
    // Strict bounds keep a corner that coincides with the start or the end from being listed
    // twice.
    if (along > 0.0f && along < sweep) stops.push_back({along, corner});
  }
  // Corners were gathered in a fixed order, but the sweep may start at any side and run either
  // way. The start point stays first.
  std::sort(stops.begin() + 1, stops.end(), [](const Stop& l, const Stop& r) { return l.along < r.along; });
  stops.push_back({sweep, boundaryPoint(rect, start + dir * sweep)});

  std::vector<UiQuad> out;
  // Each quad covers two fan triangles, so the step is 2 and neighbours share a stop. Half a
  // square, clockwise from the bottom, has stops bottom middle, lower left, upper left, top
  // middle: the first quad takes stops 0 to 2, the second takes 2 and 3 and repeats 3.
  for (std::size_t i = 0; i + 1 < stops.size(); i += 2) {
    UiQuad q;
    q.corners[0] = c;
    q.corners[1] = stops[i].point;
    q.corners[2] = stops[i + 1].point;
    q.corners[3] = i + 2 < stops.size() ? stops[i + 2].point : stops[i + 1].point;
    for (int k = 0; k < 4; ++k) q.uvs[k] = uvAt(rect, sprite, q.corners[k]);
    out.push_back(q);
  }
  return out;
}

}  // namespace

std::vector<UiQuad> imageGeometry(Rect rect, const Sprite& sprite, FillMethod method, float fillAmount, int fillOrigin,
                                  bool clockwise) {
  const float amount = method == FillMethod::None ? 1.0f : clamp01(fillAmount);
  if (amount <= 0.0f || rect.width <= 0.0f || rect.height <= 0.0f) return {};
  if (amount >= 1.0f) return {quadOf(rect, rect, sprite)};
  switch (method) {
    case FillMethod::Horizontal: {
      Rect member = rect;
      member.width = rect.width * amount;
      // With x 10, width 200 and amount 0.25, the strip is 50 wide and starts at 160, so uvAt
      // gives it the last quarter of the picture.
      if (fillOrigin == 1) member.x = rect.x + rect.width - member.width;
      return {quadOf(member, rect, sprite)};
    }
    case FillMethod::Vertical: {
      Rect member = rect;
      member.height = rect.height * amount;
      if (fillOrigin == 1) member.y = rect.y + rect.height - member.height;
      return {quadOf(member, rect, sprite)};
    }
    case FillMethod::Radial360:
      return radialGeometry(rect, sprite, amount, fillOrigin, clockwise);
    case FillMethod::None:
      break;
  }
  return {quadOf(rect, rect, sprite)};
}

std::vector<UiQuad> slicedAcrossGeometry(Rect rect, const Sprite& sprite, float endPixels) {
  if (rect.width <= 0.0f || rect.height <= 0.0f) return {};
  if (endPixels <= 0.0f || sprite.empty() || 2.0f * endPixels >= sprite.pixelSize.x) return {quadOf(rect, rect, sprite)};
  // A 64 by 32 pixel sprite with 8 end pixels in a 300 by 64 rectangle gets ends 16 wide and a
  // middle of 268. In a rectangle 20 wide the cap makes each end 10, and the empty middle is
  // skipped below.
  const float end = std::min(endPixels * rect.height / sprite.pixelSize.y, 0.5f * rect.width);   // Canvas units
  const float uEnd = endPixels / sprite.pixelSize.x * sprite.uv.width;
  struct Part {
    float x, width, u, uWidth;
  };
  const Part parts[3] = {{rect.x, end, sprite.uv.x, uEnd},
                         {rect.x + end, rect.width - 2.0f * end, sprite.uv.x + uEnd, sprite.uv.width - 2.0f * uEnd},
                         {rect.x + rect.width - end, end, sprite.uv.x + sprite.uv.width - uEnd, uEnd}};
  std::vector<UiQuad> out;
  for (const Part& p : parts) {
    if (p.width <= 0.0f) continue;
    Sprite part = sprite;
    part.uv.x = p.u;
    part.uv.width = p.uWidth;
    const Rect member{p.x, rect.y, p.width, rect.height};
    // The part carries its own narrowed uv range, so member serves as both rectangles and the
    // range is stretched across it.
    out.push_back(quadOf(member, member, part));
  }
  return out;
}

Rect fitAspect(Rect rect, Vec2 pixelSize) {
  if (pixelSize.x <= 0.0f || pixelSize.y <= 0.0f || rect.width <= 0.0f || rect.height <= 0.0f) return rect;
  // The smaller ratio is the one at which both sides fit: 100 by 50 pixels in a 200 by 200
  // rectangle scales by 2, to 200 by 100.
  const float s = std::min(rect.width / pixelSize.x, rect.height / pixelSize.y);
  const Vec2 size = pixelSize * s;
  const Vec2 c = rect.center();
  return {c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
}

void Image::setNativeSize() {
  // sizeDelta is the whole size only while the two anchors coincide; with stretched anchors it is
  // added to their span.
  if (auto* rt = gameObject().getComponent<RectTransform>()) rt->sizeDelta = sprite.pixelSize;
}

void Image::draw(DrawList2D& list, Rect rect, const Affine2& toScreen) const {
  const Color c = drawColor();
  if (c.a <= 0.0f) return;
  const Rect area = preserveAspect && !sprite.empty() ? fitAspect(rect, sprite.pixelSize) : rect;
  // A fill takes precedence over slicing, so slicedEndPixels has no effect while a fill method is
  // set.
  const std::vector<UiQuad> quads = slicedEndPixels > 0.0f && fillMethod == FillMethod::None
                                        ? slicedAcrossGeometry(area, sprite, slicedEndPixels)
                                        : imageGeometry(area, sprite, fillMethod, fillAmount, fillOrigin, fillClockwise);
  for (const UiQuad& q : quads) {
    Vec2 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = toScreen.apply(q.corners[i]);
    list.addQuad(corners, q.uvs, c, sprite.texture);
  }
}

}  // namespace ob
