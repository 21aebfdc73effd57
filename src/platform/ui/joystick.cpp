/*
 * Turns a finger's position, or the input axes, into a deflection of length at most 1 and moves
 * the ring and knob to match. A press records the finger and the ring's centre, then each drag
 * recomputes the deflection from that centre. Release clears it and restores a ring that was
 * moved. Keys write the same raw_ value, but only while no finger holds the stick.
 */
#include "platform/ui/joystick.h"

#include <cmath>

namespace ob {
namespace {

constexpr float kSnapDegrees = 22.5f;

Vec2 clampToCircle(Vec2 v) {
  const float len = v.length();
  // Diagonal keys (1, 1) become about (0.71, 0.71), so diagonals are no stronger than one axis.
  return len > 1.0f ? v / len : v;
}

}  // namespace

Vec2 Joystick::value() const {
  const float len = raw_.length();
  if (len <= 0.0f || len < deadZone) return {};
  Vec2 v = raw_;
  if (snapX || snapY) {
    // Angle away from the vertical axis, 0..90 degrees.
    const float fromVertical = std::atan2(std::fabs(raw_.x), std::fabs(raw_.y)) * kRad2Deg;
    // The snap windows do not overlap: raw (0.3, 0.4) lies about 37 degrees from vertical, so with
    // both snaps on it reads (1, 1).
    if (snapX) v.x = fromVertical < kSnapDegrees ? 0.0f : sign(raw_.x);
    if (snapY) v.y = fromVertical > 90.0f - kSnapDegrees ? 0.0f : sign(raw_.y);
  }
  return v;
}

void Joystick::awake() {
  if (RectTransform* bg = background.get()) {
    rest_ = bg->anchoredPosition;
    restKnown_ = true;
  }
}

void Joystick::onDisable() { release(); }

Vec2 Joystick::radiusPixels() const {
  const RectTransform* bg = background.get();
  if (!bg) return {};
  const Rect r = bg->screenRect();
  const float range = handleRange > 0.0f ? handleRange : 1.0f;
  return {r.width * 0.5f * range, r.height * 0.5f * range};
}

void Joystick::onPointerDown(const PointerEvent& e) {
  if (!isInteractable() || held()) return;
  RectTransform* bg = background.get();
  if (!bg) return;
  // Covers a background assigned after awake; the rest place must be stored before the ring moves.
  if (!restKnown_) {
    rest_ = bg->anchoredPosition;
    restKnown_ = true;
  }
  finger_ = e.pointerId;
  if (kind == JoystickKind::Fixed) {
    center_ = bg->pivotScreenPosition();
  } else {
    bg->setScreenPosition(e.position);
    center_ = e.position;
  }
  follow(e.position);
}

void Joystick::onPointerDrag(const PointerEvent& e) {
  if (e.pointerId == finger_) follow(e.position);
}

void Joystick::onPointerUp(const PointerEvent& e) {
  if (e.pointerId == finger_) release();
}

void Joystick::follow(Vec2 screen) {
  const Vec2 radius = radiusPixels();
  // A ring without a size yet would divide by zero, so the deflection stays as it was.
  if (radius.x <= 0.0f || radius.y <= 0.0f) return;
  Vec2 v{(screen.x - center_.x) / radius.x, (screen.y - center_.y) / radius.y};
  const float len = v.length();
  const float threshold = std::max(moveThreshold, 1.0f);
  if (kind == JoystickKind::Dynamic && len > threshold) {
    // Drag the ring along so the finger stays threshold away from its centre.
    const Vec2 excess = v * ((len - threshold) / len);
    // At length 1.5 with threshold 1, the centre moves 0.5 radii towards the finger and the
    // deflection becomes 1.
    center_ += Vec2{excess.x * radius.x, excess.y * radius.y};
    if (RectTransform* bg = background.get()) bg->setScreenPosition(center_);
    v = v * (threshold / len);
  }
  raw_ = clampToCircle(v);
  placeHandle();
}

void Joystick::release() {
  finger_ = -1;
  raw_ = {};
  // raw_ must be cleared first, because placeHandle positions the knob from it.
  placeHandle();
  if (kind != JoystickKind::Fixed && restKnown_)
    if (RectTransform* bg = background.get()) bg->anchoredPosition = rest_;
}

// The same rectangle with left and right swapped inside its parent.
void mirrorLeftToRight(RectTransform& r) {
  // Anchors 0 to 0.5 become 0.5 to 1; the old minimum is saved because it is overwritten first.
  const float left = r.anchorMin.x;
  r.anchorMin.x = 1.0f - r.anchorMax.x;
  r.anchorMax.x = 1.0f - left;
  r.pivot.x = 1.0f - r.pivot.x;
  r.anchoredPosition.x = -r.anchoredPosition.x;
}

// The area mirrors inside its parent and the ring inside the area, so together they mirror across
// the screen as long as the area's parent spans it.
void Joystick::setMirrored(bool on) {
  if (on == mirrored_) return;
  // Letting go first returns the ring to its old rest place, so its position and rest_ are then
  // negated together.
  release();
  mirrored_ = on;
  RectTransform* area = gameObject().getComponent<RectTransform>();
  if (area) mirrorLeftToRight(*area);
  if (RectTransform* bg = background.get()) {
    if (bg != area) mirrorLeftToRight(*bg);   // A ring that is its own touch area mirrors once
    if (restKnown_) rest_.x = -rest_.x;
  }
}

void Joystick::placeHandle() {
  RectTransform* knob = handle.get();
  const RectTransform* bg = background.get();
  if (!knob || !bg) return;
  const Rect r = bg->rect();
  // Canvas units, not pixels: a 200 wide ring at deflection 0.5 and range 1 moves the knob 50.
  knob->anchoredPosition = {raw_.x * r.width * 0.5f * handleRange, raw_.y * r.height * 0.5f * handleRange};
}

void Joystick::applyKeys(Vec2 axes) {
  if (held() || !useKeys || !isInteractable()) return;
  const Vec2 next = clampToCircle(axes);
  if (next == raw_) return;
  raw_ = next;
  placeHandle();
}

}  // namespace ob
