// UIDragObject: the pointer pressed on the object's 2D collider drags it in the world x-y plane
// (with an optional offset), and every frame it can be kept inside a box of local positions.
// The 2D collider is the SpriteRenderer on the same object with raycastTarget set; while it is
// disabled the object is not dragged.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

enum class ClampType { X = 0, Y = 1, XY = 2 };

// v limited to lo..hi: lo when v < lo, else hi when v > hi, else v (so lo wins below, hi above,
// even when lo > hi).
constexpr float clampLoHi(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

class UIDragObject : public ob::Component {
 public:
  bool UseOffset = false;             // Add offset to the dragged position
  Vec2 offset;                        // World-space offset from the pointer
  bool isClamped = false;             // Keep the object inside the box
  ClampType clampType = ClampType::X; // Which axes are limited
  float Min_X = 0.0f, Max_X = 0.0f;   // Limits of the local x position
  float Min_Y = 0.0f, Max_Y = 0.0f;   // Limits of the local y position

  void update() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;

  bool dragging() const { return dragPointer_ >= 0; }

 private:
  void Drag();
  void Clamp();
  bool ColliderEnabled() const;
  int dragPointer_ = -1;   // The pointer pressed on the collider, while it stays pressed
};

}  // namespace ob::game
