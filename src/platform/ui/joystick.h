// The on-screen joystick.
//
// The joystick's own element rectangle is its touch area (for the movement stick, the left half
// of the screen): a finger that lands there, on no element drawn above it, takes the stick until
// it lifts; other fingers are ignored meanwhile. It is drawn by two Images on other elements:
// `background` (the ring, usually a child of the joystick) and `handle` (the knob, a child of
// the background anchored at its centre).
//   Fixed     the ring stays where the layout puts it; the value is the finger's offset from it.
//   Variable  the ring jumps to where the finger lands and stays there while it is held.
//   Dynamic   like Variable, and the ring follows a finger that goes past moveThreshold.
// On release the value returns to 0, the knob to the centre and the ring to its rest place.
// While no finger holds it, the input axes the game names (UiSystem::setJoystickAxes: W/A/S/D and
// the arrows in this game) drive it, so the desktop build moves with the same code.
// Values are refreshed in the input phase, so every update() of the frame sees the same ones.
// setMirrored(true) flips the touch area and the ring's place across the screen's vertical centre
// line (a left-handed layout puts the movement stick on the right); the layout places them there
// from the next layout on.
#pragma once
#include "platform/core/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"

namespace ob {

// Swaps left and right of a rectangle's place inside its parent (anchors, pivot, offset); twice is
// where it started. Layouts that mirror other controls with the stick use it too.
void mirrorLeftToRight(RectTransform& r);

enum class JoystickKind { Fixed, Variable, Dynamic };

class Joystick : public Selectable {
 public:
  UiRole uiRole() const override { return UiRole::Joystick; }
  JoystickKind kind = JoystickKind::Variable;
  Ref<RectTransform> background;   // The ring; its half size is the stick's radius
  Ref<RectTransform> handle;       // The knob, a child of the background
  float handleRange = 1.0f;        // Knob travel for a full deflection, in ring radii (> 0)
  float deadZone = 0.0f;           // Deflections shorter than this (0..1 of full) read 0
  float moveThreshold = 1.0f;      // Dynamic kind: the ring follows beyond this deflection (>= 1 of full)
  bool snapX = false;              // Horizontal reads -1, 0 or 1 (0 within 22.5 degrees of vertical)
  bool snapY = false;              // Vertical reads -1, 0 or 1 (0 within 22.5 degrees of horizontal)
  bool useKeys = true;             // The input axes drive it while no finger holds it

  float horizontal() const { return value().x; }   // -1..1, positive to the right
  float vertical() const { return value().y; }     // -1..1, positive up (forward)
  Vec2 value() const;                              // Both, after the dead zone and snapping
  Vec2 rawValue() const { return raw_; }           // The deflection as held, length <= 1
  bool held() const { return finger_ >= 0; }       // A finger holds it
  int finger() const { return finger_; }           // The holding finger's id, -1 when none

  void awake() override;
  void onDisable() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerDrag(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void applyKeys(Vec2 axes);       // Called by the UiSystem each frame with the input axes
  void setMirrored(bool on);       // Mirrored left to right, or back; a held stick is let go first
  bool mirrored() const { return mirrored_; }

 private:
  void follow(Vec2 screen);
  void release();
  void placeHandle();
  Vec2 radiusPixels() const;       // The ring's half size on screen times handleRange

  Vec2 raw_;
  Vec2 center_;                    // Screen pixels: the ring's centre while held
  Vec2 rest_;                      // The ring's anchored position from the layout
  bool restKnown_ = false;
  int finger_ = -1;
  bool mirrored_ = false;
};

}  // namespace ob
