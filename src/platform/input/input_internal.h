// Internals of the input service, shared by its source files. No promise of stability.
//
// Both backends turn what happened between two frames into a queue of InputEvents (the
// "gathering" side keeps just enough state to do that: which mouse finger is down, which SDL
// finger has which small id). Once per frame, Impl::applyFrame() replays the queue into this
// frame's touches, keys and buttons. An event that would make a finger, key or button change
// twice in one frame (a press and its release between the same two frames) is held over to the
// next frame, together with everything after it on the same finger, key or button.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/input_record.h"

namespace ob {

struct InputEvent {
  enum class Kind { TouchDown, TouchMove, TouchUp, KeyDown, KeyUp, ButtonDown, ButtonUp, PadDown, PadUp, MouseMotion, CancelAll };
  Kind kind = Kind::CancelAll;
  int id = 0;                  // Finger id, Key index, mouse button (0 left, 1 right, 2 middle) or PadButton
  Vec2 position;               // Pixels, origin lower left (touches, mouse motion)
  Vec2 delta;                  // MouseMotion: relative motion; TouchMove: used when explicitDelta
  bool explicitDelta = false;  // TouchMove: delta is given (the captured mouse), not the position change
};

constexpr int kKeyCount = static_cast<int>(Key::Count);
constexpr int kMouseButtons = 3;
constexpr int kMouseFinger = 0;           // The mouse's finger id
constexpr int kPadButtons = static_cast<int>(PadButton::Count);
constexpr int kPadAxes = static_cast<int>(PadAxis::Count);
constexpr int kScriptedPad = -1;          // The scripted backend's controller
constexpr float kTriggerDown = 0.5f;      // A trigger counts as pressed from here ...
constexpr float kTriggerUp = 0.3f;        // ... until it falls below this

// One plugged-in controller, as the gathering side last heard from it.
struct PadState {
  void* controller = nullptr;             // SDL_GameController; null for the scripted one
  std::array<bool, kPadButtons> held{};
  std::array<float, kPadAxes> axes{};
};

// A stick's two axes with the radial dead zone: 0 inside it, rescaled to reach 1 at the rim.
Vec2 deadZoned(Vec2 stick);

struct InputSystem::Impl {
  Vec2 screen;
  bool captured = false;
  bool lookOnLeft = false;    // Left-handed layout: the look fingers drag on the left half
  InputBindings bindings;

  // ---- Gathering: events since the last frame, and what the backends need to produce them ----
  std::vector<InputEvent> queue;
  bool mouseFinger = false;   // The left button is down and acting as finger 0
  bool dragFinger = false;    // The captured mouse is dragging finger 0
  Vec2 dragPosition;          // Where the captured mouse's finger is
  Vec2 lastMouse;             // Last pointer position reported (pixels)
  std::map<std::pair<std::int64_t, std::int64_t>, int> sdlFingers;   // (touch device, finger) -> id
  std::map<int, PadState> pads;      // By SDL joystick instance id (kScriptedPad for the script)
  bool controllersStarted = false;   // This service started SDL's game controller interface
  int padFinger = -1;                // The look stick's own finger, -1 while none
  Vec2 padFingerPosition;

  InputRecorder* recorder = nullptr;

  // Every input from outside arrives here (input_record.h): recorded, then applied.
  void take(InputRecord r);
  void applyRecord(const InputRecord& r);
  void sdlFinger(const InputRecord& r);               // The SDL finger's small id, then the touch

  void push(InputEvent e) { queue.push_back(e); }
  void touchDown(int id, Vec2 p) { push({InputEvent::Kind::TouchDown, id, p, {}, false}); }
  void touchMove(int id, Vec2 p) { push({InputEvent::Kind::TouchMove, id, p, {}, false}); }
  void touchUp(int id) { push({InputEvent::Kind::TouchUp, id, {}, {}, false}); }
  void key(Key k, bool down);
  void mouseMotion(Vec2 position, Vec2 rel);          // Both backends' pointer motion
  void mouseButton(int button, bool down, Vec2 position);
  void setCaptured(bool on);
  void focusLost();
  Vec2 dragAnchor() const { return {screen.x * (lookOnLeft ? 0.25f : 0.75f), screen.y * 0.5f}; }
  bool onLookHalf(Vec2 p) const;                      // The half the look fingers drag on
  int freeFingerId(int from = 0) const;               // Smallest id from `from` on that no finger holds now
  // Controllers: each change of a button held on any of them goes into the queue.
  void padAdded(int pad, void* controller);
  void padRemoved(int pad);                            // Lets go what it held
  void padButton(int pad, PadButton b, bool down);
  void padAxis(int pad, PadAxis a, float value);       // Triggers also press and release their buttons
  bool padHolds(PadButton b) const;                    // On any controller
  float combinedAxis(PadAxis a) const;                 // The controller pushing it furthest
  void dragLook(Vec2 pixels);                          // The look stick's drag for this frame
  void lookStickFrame();                               // Once a frame, before applyFrame()
  void closeControllers();                             // Real backend (input_sdl.cpp)

  // ---- This frame's state ----
  struct TouchSlot {
    Touch touch;
    bool moved = false;       // Some motion this frame
    bool began = false;       // Landed this frame
    bool ended = false;       // Lifted or cancelled this frame
  };
  std::vector<TouchSlot> touches;    // In landing order
  std::vector<Touch> touchList;      // What Input::touches() returns
  std::array<bool, kKeyCount> keyHeld{};
  std::array<bool, kKeyCount> keyWentDown{};
  std::array<bool, kKeyCount> keyWentUp{};
  std::array<bool, kMouseButtons> buttonHeld{};
  std::array<bool, kMouseButtons> buttonWentDown{};
  std::array<bool, kMouseButtons> buttonWentUp{};
  std::array<bool, kPadButtons> padHeld{};
  std::array<bool, kPadButtons> padWentDown{};
  std::array<bool, kPadButtons> padWentUp{};
  std::array<float, kPadAxes> padAxes{};   // Combined over the controllers, raw
  int padCount = 0;                        // Controllers plugged in
  Vec2 mousePosition;
  Vec2 mouseDelta;                   // This frame's motion, pixels, y up

  void applyFrame();

 private:
  // Applies one event; false if it has to wait for the next frame.
  bool apply(const InputEvent& e, std::vector<InputEvent>& carried);
  TouchSlot* slot(int id);
};

}  // namespace ob
