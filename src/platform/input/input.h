// Input: touches, the mouse as one finger, named axes and buttons, keys, screen size.
//
// Read during the frame; the input system refreshes everything once per frame in onInput(),
// before any hook runs. Positions are screen pixels with the origin at the lower left.
// Backends: the real one turns SDL events into touches and keys (InputSystem::handleEvent);
// the scripted one lets tests and the autoplay feed touches, keys and axes frame by frame.
// Both queue what happened between two frames and end in the same per-frame state.
//
// Touch phases, per frame: Began only on the frame the finger lands, Ended only on the frame it
// lifts, Moved or Stationary in between, Canceled when the window loses focus. A press and a
// release that both arrive between two frames are never lost: the finger (or key, or mouse
// button) shows Began (went down) on one frame and Ended (went up) on the next. A touch that
// ended or was cancelled is listed on that one frame and gone on the next.
//
// The mouse on a desktop: the left button held is finger 0 at the pointer. With the pointer
// captured (relative mouse mode) the left button is no finger; instead finger 0 lands at the
// middle of the right half when the capture starts and mouse motion drags it, so looking with
// the mouse goes through the same path as looking with a thumb. That finger's deltaPosition is
// the mouse motion; its position stays inside the right half (it jumps back to the middle of
// the right half when motion would carry it out). In the left-handed layout
// (setLookOnLeft(true)) the left half takes the right half's place, here and for the look stick.
//
// Game controllers (SDL's game controller interface, started with startControllers()) come and
// go at any time; each is opened when it is plugged in and closed when it is pulled out, and
// what it held is let go. Their buttons and axes reach the game only through the bindings: a
// named axis may add a stick, a named button may list controller buttons, a controller button
// may hold a key (InputBindings::padKeys), and the look stick drags a finger on the right half
// exactly as the captured mouse does (landing in the middle of the right half when the stick
// leaves its dead zone, lifting when it returns; with the pointer captured it drags the mouse's
// finger instead), by its deflection times lookScreensPerSecond times the frame's real time. With several controllers plugged in, a button is held while any holds it
// and each axis reads the controller that pushes it furthest.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

union SDL_Event;

namespace ob {

struct InputRecord;
class InputRecorder;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;          // Stable while the finger is down; the mouse is finger 0
  Vec2 position;             // Pixels, origin lower left
  Vec2 deltaPosition;        // Movement since the previous frame (since landing on the Began frame), pixels
  TouchPhase phase = TouchPhase::Began;
};

// Keys by their place on the keyboard (SDL scancodes), so W/A/S/D stay put on any layout.
// Enter is either Return key; Num1 and Num2 are the top-row 1 and 2.
enum class Key {
  A, D, S, W, F, P, R, Num1, Num2, Space, LeftShift, Escape, Enter, Up, Down, Left, Right, F11, Count
};

// Controller buttons by their place on the pad (South is A on an Xbox pad, Cross on a
// PlayStation one). The triggers count as buttons while pulled past half way.
enum class PadButton {
  South, East, West, North, Back, Start, LeftShoulder, RightShoulder, LeftStick, RightStick,
  DpadUp, DpadDown, DpadLeft, DpadRight, LeftTrigger, RightTrigger, Count
};
// Controller axes: the sticks -1..1 with right and up positive, the triggers 0..1.
enum class PadAxis { None, LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class PadStick { None, Left, Right };
inline constexpr float kPadDeadZone = 0.2f;   // Stick deflections shorter than this read 0 (radial, rescaled)

// Named axes and buttons belong to the game: it binds each name to keys, mouse buttons or the
// mouse's motion (InputSystem::setBindings). A name that nothing binds reads 0 / false, with one
// warning per name.
enum class MouseAxis { None, X, Y };

struct AxisBinding {
  std::string name;
  std::vector<Key> negative;             // Any of them held: -1 (both sides held: 0); no smoothing
  std::vector<Key> positive;             // Any of them held: +1
  MouseAxis mouse = MouseAxis::None;     // Or this frame's mouse motion along x or y (right and up positive) ...
  float mouseScale = 0.1f;               // ... in pixels times this
  PadAxis pad = PadAxis::None;           // And a controller axis, added to the keys' value (held to -1..1)
};

struct ButtonBinding {
  std::string name;
  std::vector<Key> keys;                 // Held while any of these keys or mouse buttons is held
  std::vector<int> mouseButtons;         // 0 left, 1 right, 2 middle
  std::vector<PadButton> padButtons;     // Or any of these controller buttons
};

struct PadKeyBinding {
  PadButton button = PadButton::Count;   // While held, the key reads as held (and went down and up with it)
  Key key = Key::Count;
};

struct InputBindings {
  std::vector<AxisBinding> axes;
  std::vector<ButtonBinding> buttons;
  std::vector<PadKeyBinding> padKeys;
  PadStick lookStick = PadStick::None;   // The stick that drags the look finger
  // Its drag at full deflection, in screen heights a second: a stick is a rate, so the finger it
  // drags covers the same share of the screen in a second at any frame rate and screen size.
  float lookScreensPerSecond = 0.0f;
};

namespace Input {

int touchCount();                          // Touches this frame, including those that ended this frame
const Touch& touch(int index);             // 0 <= index < touchCount()
const std::vector<Touch>& touches();

float axis(std::string_view name);         // A bound axis (see InputBindings); an unbound name reads 0
bool button(std::string_view name);        // A bound button held; an unbound name reads false
bool buttonDown(std::string_view name);    // Went down this frame
bool buttonUp(std::string_view name);      // Went up this frame
bool key(Key k);                           // Held
bool keyDown(Key k);                       // Went down this frame
bool keyUp(Key k);                         // Went up this frame
Vec2 mousePosition();                      // Pixels, origin lower left
bool mouseButton(int button);              // 0 left, 1 right, 2 middle: held
bool mouseButtonDown(int button);          // Went down this frame
bool mouseButtonUp(int button);            // Went up this frame
Vec2 screenSize();                         // Pixels
bool pointerCaptured();                    // Desktop: mouse captured for looking
bool padButton(PadButton b);               // Held on some controller
bool padButtonDown(PadButton b);           // Went down this frame
bool padButtonUp(PadButton b);             // Went up this frame
float padAxis(PadAxis a);                  // Raw, without the dead zone; 0 with no controller
int controllerCount();                     // Controllers plugged in and opened

}  // namespace Input

// The input service. Add it first, so every other system sees this frame's input.
class InputSystem : public System {
 public:
  explicit InputSystem(Vec2 screenSizePixels = {1280, 720});
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  void onInput() override;                 // Turns the events gathered since the last frame into this frame's state
  void onAppEvent(AppEvent e) override;    // Focus lost or going to the background: cancels touches, releases keys
  void onHoldChanged(bool held) override;  // A page in front of the game (engine.h) cancels and releases the same way
  // Real backend: the window loop passes every SDL event here. Finger events (normalised
  // coordinates) become touches with small stable ids; mouse events that SDL made from touches
  // (which == SDL_TOUCH_MOUSEID) and touches made from the mouse are ignored; key repeats are
  // ignored; losing window focus cancels. Mouse coordinates are scaled from window points to
  // drawable pixels when the window is high-DPI.
  void handleEvent(const SDL_Event& e);
  void setScreenSize(Vec2 pixels);         // The drawable's size; fingers are scaled to it
  void setLookOnLeft(bool left);           // The look fingers (captured mouse, look stick) drag on the left half
  void setBindings(InputBindings bindings);   // The game's named axes and buttons (none at first)
  const InputBindings& bindings() const;
  // With the pointer captured, mouse motion drags finger 0 on the right half (see the top of
  // this file). Also switches SDL's relative mouse mode when a window is up.
  void setPointerCaptured(bool captured);
  // Real backend: starts SDL's game controller interface; the controllers already plugged in
  // then arrive as SDL_CONTROLLERDEVICEADDED events like those plugged in later. One warning and
  // false when it cannot start. The service closes them and stops the interface when it ends.
  bool startControllers();
  // Real backend, after each frame's events: brings the controllers' axes up to SDL's state
  // where its events missed a change (a stick's first push in the browser).
  void pollControllers();
  // Rumbles every opened controller (both motors at strength 0..1); false when none could.
  bool rumble(float strength, int milliseconds);

  // Scripted backend: what a test or the autoplay feeds for the next frame.
  void scriptTouchDown(int fingerId, Vec2 position);
  void scriptTouchMove(int fingerId, Vec2 position);
  void scriptTouchUp(int fingerId);
  void scriptKey(Key k, bool down);
  void scriptMouseButton(int button, bool down, Vec2 position);
  void scriptMouseMove(Vec2 position);     // Pointer to this position (motion is the difference)
  void scriptMouseDelta(Vec2 pixels);      // Relative motion as the captured mouse reports it (y up)
  void scriptFocusLost();                  // As when the window loses focus
  void scriptPadButton(PadButton b, bool down);   // On a scripted controller, plugged in on first use
  void scriptPadAxis(PadAxis a, float value);     // The same controller's axis

  // Recording and replay (input_record.h): everything above that comes from outside (SDL events,
  // the scripted calls, screen sizes) goes through take() and on to the recorder, when one is set;
  // a replay feeds the recorded records back through take() on their frames.
  void setRecorder(InputRecorder* recorder);   // Not owned; null stops recording
  void take(const InputRecord& record);

  struct Impl;                             // Internals (input_internal.h)
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ob
