/*
 * Press and release only record which pointer holds the object; update() does the moving. Clamp()
 * runs after Drag() so that the position written in this frame is limited too, and it also runs
 * while nothing is dragged.
 */
#include "ui2d/ui_drag_object.h"

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/sprite.h"

namespace ob::game {
namespace {

// Where that pointer is now: its touch, or the mouse.
Vec2 pointerPosition(int pointerId) {
  for (const Touch& t : Input::touches())
    if (t.fingerId == pointerId) return t.position;
  return Input::mousePosition();
}

}  // namespace

void UIDragObject::update() {
  if (dragging()) Drag();
  Clamp();
}

// A second press takes the drag over from the first pointer.
void UIDragObject::onPointerDown(const PointerEvent& e) { dragPointer_ = e.pointerId; }

void UIDragObject::onPointerUp(const PointerEvent& e) {
  // Lifting another finger does not end the drag.
  if (e.pointerId == dragPointer_) dragPointer_ = -1;
}

void UIDragObject::Drag() {
  const Camera* cam = Camera::main();
  if (!ColliderEnabled() || !cam) return;
  const Vec3 now = transform().position();
  const Vec2 screen = pointerPosition(dragPointer_);
  const float depth = cam->worldToScreenPoint(now).z;   // The pointer taken at the object's distance
  const Vec3 p = cam->screenToWorldPoint({screen.x, screen.y, depth});
  Vec3 target{p.x, p.y, now.z};
  if (UseOffset) {
    target.x += offset.x;
    target.y += offset.y;
  }
  transform().setPosition(target);
}

void UIDragObject::Clamp() {
  if (!isClamped) return;
  const Vec3 p = transform().localPosition();
  const bool x = clampType == ClampType::X || clampType == ClampType::XY;
  const bool y = clampType == ClampType::Y || clampType == ClampType::XY;
  // An axis that is not limited keeps its value, but local z becomes 0 in every mode. With X and
  // limits -2 to 2, (3, 5, 1) becomes (2, 5, 0).
  transform().setLocalPosition({x ? clampLoHi(p.x, Min_X, Max_X) : p.x, y ? clampLoHi(p.y, Min_Y, Max_Y) : p.y, 0.0f});
}

bool UIDragObject::ColliderEnabled() const {
  const auto* collider = gameObject().getComponent<SpriteRenderer>();
  return collider && collider->raycastTarget && collider->enabled();
}

}  // namespace ob::game
