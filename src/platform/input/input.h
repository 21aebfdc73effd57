// Input: touches, the mouse as one finger, named axes and buttons, keys, screen size.
//
// Read during the frame; the input system refreshes everything once per frame in onInput(),
// before any hook runs. Positions are screen pixels with the origin at the lower left.
// Backends: the real one turns SDL events into touches and keys (InputSystem::handleEvent);
// the scripted one lets tests and the autoplay feed touches, keys and axes frame by frame.
#pragma once
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

union SDL_Event;

namespace ob {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;          // Stable while the finger is down; the mouse is finger 0
  Vec2 position;             // Pixels, origin lower left
  Vec2 deltaPosition;        // Movement since the previous frame, pixels
  TouchPhase phase = TouchPhase::Began;
};

enum class Key {
  A, D, S, W, F, P, R, Num1, Num2, Space, LeftShift, Escape, Enter, Up, Down, Left, Right, F11, Count
};

namespace Input {

int touchCount();                          // Touches this frame, including those that ended this frame
const Touch& touch(int index);             // 0 <= index < touchCount()
const std::vector<Touch>& touches();

float axis(std::string_view name);         // "Horizontal", "Vertical" (-1..1, keys), "Mouse X", "Mouse Y" (mouse movement, pixels * 0.1)
bool button(std::string_view name);        // "Fire2" (right mouse), "Jump" (space): held
bool buttonDown(std::string_view name);    // Went down this frame
bool key(Key k);                           // Held
bool keyDown(Key k);                       // Went down this frame
bool keyUp(Key k);                         // Went up this frame
Vec2 mousePosition();                      // Pixels, origin lower left
bool mouseButton(int button);              // 0 left, 1 right, 2 middle: held
bool mouseButtonDown(int button);
Vec2 screenSize();                         // Pixels
bool pointerCaptured();                    // Desktop: mouse captured for looking

}  // namespace Input

// The input service. Add it first, so every other system sees this frame's input.
class InputSystem : public System {
 public:
  explicit InputSystem(Vec2 screenSizePixels = {1280, 720});
  ~InputSystem() override;

  void onInput() override;                 // Turns the events gathered since the last frame into this frame's state
  void handleEvent(const SDL_Event& e);    // Real backend: the window loop passes every SDL event here
  void setScreenSize(Vec2 pixels);
  void setPointerCaptured(bool captured);  // With the pointer captured, mouse motion drags a finger on the right half

  // Scripted backend: what a test or the autoplay feeds for the next frame.
  void scriptTouchDown(int fingerId, Vec2 position);
  void scriptTouchMove(int fingerId, Vec2 position);
  void scriptTouchUp(int fingerId);
  void scriptKey(Key k, bool down);
  void scriptMouseButton(int button, bool down, Vec2 position);
  void scriptMouseMove(Vec2 position);

  static InputSystem* current();           // The running engine's input system, or null

 private:
  struct State;
  State* state_ = nullptr;                 // Owned; kept out of the header
};

}  // namespace ob
