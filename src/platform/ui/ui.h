// The interface service: lays canvases out, routes the pointer, builds the 2D draw list.
//
// Add it to the engine after the InputSystem. Each frame:
//   onInput  turns this frame's touches (Input::touches(); the mouse is finger 0) into pointer
//            events against the layout last drawn, so a finger hits what was on screen (it lays
//            out afresh first when there is none or the screen size changed), then feeds the
//            input axes to the joysticks. Hooks run here, before any update().
//   onDraw   lays out again (gameplay may have moved things) and refills frameDrawList2D()
//            with every visible element, in drawing order. The renderer draws the list later
//            in the same frame, so it is added after this system.
//
// Routing, per finger. A press goes to the topmost raycast target under it (interface elements
// on top, then world sprites with raycastTarget); when that object has no Selectable the
// nearest ancestor with one takes it (widgets.h). Every enabled component of that object gets
// onPointerDown; while the finger moves, its Selectables get onPointerDrag; on lifting it gets
// onPointerUp, and onPointerClick as well when the finger lifts over the same object. A
// cancelled touch releases without a click.
//
// Interface elements are hit where they were in the latest layout.
//
// The safe area. A phone's notch, rounded corners and the browser's bars cover the screen's edges:
// each canvas's children are laid out inside the screen less those insets (the canvas itself still
// fills the screen), so no control sits under them. The insets come from the device (the browser
// build's page reports the CSS safe-area insets; elsewhere none) unless set with setSafeArea.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/tweeners.h"
#include "platform/ui/widgets.h"

namespace ob {

// Pixels kept clear along each edge of the screen.
struct ScreenInsets {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  constexpr bool operator==(const ScreenInsets&) const = default;
};

// The insets the device reports: the browser page's safe area, in the canvas's pixels; none elsewhere.
ScreenInsets deviceSafeArea();

class UiSystem : public System {
 public:
  // A ray into the world through a screen point (pixels), for world sprites; false when none.
  using WorldPointerRay = std::function<bool(Vec2 screen, Vec3& origin, Vec3& direction)>;

  UiSystem();
  ~UiSystem() override;

  void onInput() override;
  void onDraw() override;
  void onSceneUnloading() override;          // Forgets held fingers and the layout
  // While the game is held (engine.h) only canvases with answersWhileHeld take presses, input
  // buttons press nothing and the joysticks take no keys; as the hold begins every finger and
  // input button pressed lets go, without a click.
  void onHoldChanged(bool held) override;


  // Queries (latest layout).
  bool isPointerOverUi(Vec2 screen) const;   // An interface raycast target is under the point
  bool isFingerOnUi(int fingerId) const;     // That finger landed on an interface element; true until the frame after it lifts
  GameObject* raycast(Vec2 screen) const;    // The topmost interface raycast target under the point, or null
  GameObject* raycastWorld(Vec2 screen) const;   // The top world sprite with raycastTarget, or null
  GameObject* pressedObject(int fingerId) const; // What that finger's press went to, or null

  // Pointer events fed directly, for builds and tools without an InputSystem. Fingers read
  // from the InputSystem use the same paths.
  void pointerDown(int pointerId, Vec2 screen);
  void pointerMove(int pointerId, Vec2 screen);
  void pointerUp(int pointerId, Vec2 screen);
  void pointerCancel(int pointerId);

  void layout();                             // Lay every canvas out now
  Vec2 screenSize() const;                   // Input::screenSize(), or the fallback without an InputSystem
  void setFallbackScreenSize(Vec2 pixels);
  void setSafeArea(ScreenInsets pixels);     // Replaces the device's insets (tests); negative or not finite counts as 0
  ScreenInsets safeArea() const;             // The insets the layout keeps clear
  void setWorldPointerRay(WorldPointerRay ray);
  // The named input axes that drive joysticks while no finger holds them (none by default).
  void setJoystickAxes(std::string horizontal, std::string vertical);
  int elementCount() const;                  // Laid-out elements

  struct Impl;                               // Internals (ui_internal.h)
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ob
