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

namespace ob {

struct InputEvent {
  enum class Kind { TouchDown, TouchMove, TouchUp, KeyDown, KeyUp, ButtonDown, ButtonUp, MouseMotion, CancelAll };
  Kind kind = Kind::CancelAll;
  int id = 0;                  // Finger id, Key index or mouse button (0 left, 1 right, 2 middle)
  Vec2 position;               // Pixels, origin lower left (touches, mouse motion)
  Vec2 delta;                  // MouseMotion: relative motion; TouchMove: used when explicitDelta
  bool explicitDelta = false;  // TouchMove: delta is given (the captured mouse), not the position change
};

constexpr int kKeyCount = static_cast<int>(Key::Count);
constexpr int kMouseButtons = 3;
constexpr int kMouseFinger = 0;           // The mouse's finger id

struct InputSystem::Impl {
  Vec2 screen;
  bool captured = false;
  InputBindings bindings;

  // ---- Gathering: events since the last frame, and what the backends need to produce them ----
  std::vector<InputEvent> queue;
  bool mouseFinger = false;   // The left button is down and acting as finger 0
  bool dragFinger = false;    // The captured mouse is dragging finger 0
  Vec2 dragPosition;          // Where the captured mouse's finger is
  Vec2 lastMouse;             // Last pointer position reported (pixels)
  std::map<std::pair<std::int64_t, std::int64_t>, int> sdlFingers;   // (touch device, finger) -> id

  void push(InputEvent e) { queue.push_back(e); }
  void touchDown(int id, Vec2 p) { push({InputEvent::Kind::TouchDown, id, p, {}, false}); }
  void touchMove(int id, Vec2 p) { push({InputEvent::Kind::TouchMove, id, p, {}, false}); }
  void touchUp(int id) { push({InputEvent::Kind::TouchUp, id, {}, {}, false}); }
  void key(Key k, bool down);
  void mouseMotion(Vec2 position, Vec2 rel);          // Both backends' pointer motion
  void mouseButton(int button, bool down, Vec2 position);
  void setCaptured(bool on);
  void focusLost();
  Vec2 dragAnchor() const { return {screen.x * 0.75f, screen.y * 0.5f}; }
  bool onRightHalf(Vec2 p) const;
  int freeFingerId() const;                           // Smallest id no finger holds now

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
  Vec2 mousePosition;
  Vec2 mouseDelta;                   // This frame's motion, pixels, y up

  void applyFrame();

 private:
  // Applies one event; false if it has to wait for the next frame.
  bool apply(const InputEvent& e, std::vector<InputEvent>& carried);
  TouchSlot* slot(int id);
};

}  // namespace ob
