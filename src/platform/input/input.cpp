// The input service's per-frame state, the scripted backend and the Input:: queries.
// The SDL backend is in input_sdl.cpp; both feed the same queue (input_internal.h).
#include <algorithm>
#include <cmath>
#include <cassert>
#include <set>
#include <string>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/engine_internal.h"
#include "platform/input/input_internal.h"

namespace ob {

// ---- Gathering ----

void InputSystem::Impl::key(Key k, bool down) {
  // Queues the change and no more: the flags the queries read move when applyFrame works through
  // the queue.
  push({down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, static_cast<int>(k), {}, {}, false});
}

// Tells whether a point lies on the half of the screen used for looking. On a screen 1280 wide the
// left half is 0 <= x < 640 and the right half 640 < x < 1280, so x = 640 belongs to neither when
// looking is on the right.
bool InputSystem::Impl::onLookHalf(Vec2 p) const {
  const float half = static_cast<float>(static_cast<int>(screen.x) / 2);
  const bool across = lookOnLeft ? p.x >= 0.0f && p.x < half : p.x > half && p.x < screen.x;
  return across && p.y >= 0.0f && p.y < screen.y;
}

// Finds the lowest id from the given one up that no finger source uses. With 0, 1 and 3 taken, a
// search from 0 gives 2.
int InputSystem::Impl::freeFingerId(int from) const {
  std::set<int> used;
  for (const auto& [sdl, id] : sdlFingers) used.insert(id);
  if (mouseFinger || dragFinger) used.insert(kMouseFinger);
  if (padFinger >= 0) used.insert(padFinger);
  int id = from;
  while (used.count(id)) ++id;
  return id;
}

namespace {
// Tells whether a real finger owns the id. The mouse must not land a finger with an id in use:
// apply would take the landing as a move of the touch already there.
bool sdlFingerHolds(const std::map<std::pair<std::int64_t, std::int64_t>, int>& fingers, int id) {
  return std::any_of(fingers.begin(), fingers.end(), [id](const auto& f) { return f.second == id; });
}
}  // namespace

// Feeds the mouse position and delta, and also plays a finger: a relative drag while the pointer
// is captured, or a touch that follows the cursor while button 0 is down.
void InputSystem::Impl::mouseMotion(Vec2 position, Vec2 rel) {
  push({InputEvent::Kind::MouseMotion, 0, position, rel, false});
  lastMouse = position;
  if (captured) {
    // The drag finger can be missing during capture, after a focus loss or because a real finger
    // held the id when the capture began. The next motion lands it again.
    if (!dragFinger && !sdlFingerHolds(sdlFingers, kMouseFinger)) {
      dragFinger = true;
      dragPosition = dragAnchor();
      touchDown(kMouseFinger, dragPosition);
    }
    // A real finger still has the id, so this motion moves no touch.
    if (!dragFinger) return;
    dragPosition += rel;
    // A drag that leaves the look half starts again from the anchor. The event carries its own
    // delta, so the jump back is not seen as movement: at x = 1278 on a 1280 screen, a motion of 5
    // returns the finger to the anchor and still reports 5.
    if (!onLookHalf(dragPosition)) dragPosition = dragAnchor();
    push({InputEvent::Kind::TouchMove, kMouseFinger, dragPosition, rel, true});
  } else if (mouseFinger) {
    touchMove(kMouseFinger, position);
  }
}

void InputSystem::Impl::mouseButton(int button, bool down, Vec2 position) {
  if (button < 0 || button >= kMouseButtons) return;
  // Moves the cursor to the place of the click with a zero delta, so that a click does not turn an
  // axis bound to the mouse.
  push({InputEvent::Kind::MouseMotion, 0, position, {}, false});
  lastMouse = position;
  push({down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp, button, {}, {}, false});
  // The other buttons give no touch, and during capture the finger belongs to the drag.
  if (button != 0 || captured) return;
  if (down && !mouseFinger && !sdlFingerHolds(sdlFingers, kMouseFinger)) {
    mouseFinger = true;
    touchDown(kMouseFinger, position);
  } else if (!down && mouseFinger) {
    mouseFinger = false;
    // A release event carries no position, so the move before it puts the touch where the button
    // came up.
    touchMove(kMouseFinger, position);
    touchUp(kMouseFinger);
  }
}

// Hands the mouse's finger id from the click touch to the drag touch, or lifts the drag. On
// capture the release and the new landing share one id; applyFrame holds the landing back for a
// later frame, so a reader sees the first touch end before the second begins.
void InputSystem::Impl::setCaptured(bool on) {
  if (on == captured) return;
  captured = on;
  if (on) {
    if (mouseFinger) {
      mouseFinger = false;
      touchUp(kMouseFinger);
    }
    if (!sdlFingerHolds(sdlFingers, kMouseFinger)) {
      dragFinger = true;
      dragPosition = dragAnchor();
      touchDown(kMouseFinger, dragPosition);
    }
  } else if (dragFinger) {
    dragFinger = false;
    touchUp(kMouseFinger);
  }
}

// Queues one cancel for what the queries show and forgets the finger sources at once. Later moves
// or lifts of a forgotten SDL finger are ignored until it lands again. Controllers stay connected
// and keep their axis values.
void InputSystem::Impl::focusLost() {
  push({InputEvent::Kind::CancelAll, 0, {}, {}, false});
  mouseFinger = false;
  dragFinger = false;
  padFinger = -1;
  sdlFingers.clear();
  for (auto& [id, pad] : pads) pad.held.fill(false);   // Pressed again by the next press
}

// ---- What comes from outside: recorded, then applied ----

void InputSystem::Impl::take(InputRecord r) {
  if (!r.takenByInput()) return;   // The app's own records are the app's to act on
  // Recorded before it is applied, stamped with the current frame, or with 0 when there is no
  // engine.
  if (recorder) {
    const Engine* engine = Engine::currentOrNull();
    r.frame = engine ? engine->clock().frame : 0;
    recorder->add(r);
  }
  applyRecord(r);
}

// Turns a record into queued events or direct state. Codes and ids come from outside, so they are
// range-checked before they become enumerators that index the flag arrays.
void InputSystem::Impl::applyRecord(const InputRecord& r) {
  using K = InputRecord::Kind;
  switch (r.kind) {
    case K::Finger: sdlFinger(r); return;
    case K::TouchDown: touchDown(r.id, r.a); return;
    case K::TouchMove: touchMove(r.id, r.a); return;
    case K::TouchUp: touchUp(r.id); return;
    case K::MouseMotion: mouseMotion(r.a, r.b); return;
    case K::MouseButton: mouseButton(r.id, r.down, r.a); return;
    case K::Key:
      if (r.id >= 0 && r.id < kKeyCount) key(static_cast<Key>(r.id), r.down);
      return;
    case K::FocusLost: focusLost(); return;
    case K::PadAdded:
      // Adding a known pad again with a null controller would overwrite the handle it already has.
      if (!pads.count(r.id)) padAdded(r.id, nullptr);   // The SDL backend hands its controller in afterwards
      return;
    case K::PadRemoved: padRemoved(r.id); return;
    case K::PadButton:
      if (r.code >= 0 && r.code < kPadButtons) padButton(r.id, static_cast<PadButton>(r.code), r.down);
      return;
    case K::PadAxis:
      if (r.code > 0 && r.code < kPadAxes) padAxis(r.id, static_cast<PadAxis>(r.code), r.a.x);
      return;
    // Takes effect at once, while events already queued keep the pixel positions worked out from
    // the old size.
    case K::ScreenSize: screen = r.a; return;
    default: return;
  }
}

// An SDL finger (normalised, y down) as a touch with a small stable id.
void InputSystem::Impl::sdlFinger(const InputRecord& r) {
  const std::pair<std::int64_t, std::int64_t> key{r.device, r.finger};
  // Scales to pixels and turns y upwards: on a 1280 by 720 screen, (0.25, 0.25) becomes (320,
  // 540).
  const Vec2 p{r.a.x * screen.x, (1.0f - r.a.y) * screen.y};
  const auto it = sdlFingers.find(key);
  // Code 0 is a landing, 1 a move and 2 a lift.
  switch (r.code) {
    case 0: {
      // A second landing of a finger that is already down moves it and keeps its id.
      if (it != sdlFingers.end()) {
        touchMove(it->second, p);
        return;
      }
      const int id = freeFingerId();
      sdlFingers[key] = id;
      touchDown(id, p);
      return;
    }
    case 1:
      if (it != sdlFingers.end()) touchMove(it->second, p);
      return;
    case 2:
      if (it == sdlFingers.end()) return;   // Cancelled by a focus loss meanwhile
      touchMove(it->second, p);
      touchUp(it->second);
      // The id is free for a new finger at once. Should that finger land in the same frame, its
      // landing waits in the queue until the old touch has been shown as ended.
      sdlFingers.erase(it);
      return;
    default: return;
  }
}

// ---- Controllers ----

Vec2 deadZoned(Vec2 stick) {
  // The dead zone is measured on the stick's length, not per axis, and the rest is stretched to
  // run from 0 to 1. Were the zone 0.2, a stick at (0.6, 0) would give (0.6 - 0.2) / 0.8 = 0.5, so
  // motion starts gently at the edge of the zone.
  const float len = stick.length();
  // Written as a negation so that a NaN length also gives zero; a returned stick at rest never
  // reaches the division by len.
  if (!(len > kPadDeadZone)) return {};
  // A diagonal push can be longer than 1, for example 1.41 at (1, 1); the cap brings the result
  // back to length 1.
  const float scaled = std::min(1.0f, (len - kPadDeadZone) / (1.0f - kPadDeadZone));
  return stick * (scaled / len);
}

// Creates the pad's entry when it is new; for a known pad it replaces the controller and leaves
// buttons and axes as they are.
void InputSystem::Impl::padAdded(int pad, void* controller) { pads[pad].controller = controller; }

void InputSystem::Impl::padRemoved(int pad) {
  const auto it = pads.find(pad);
  if (it == pads.end()) return;
  // Buttons are released while the pad is still in the map, since padButton ignores unknown pads.
  // Without this a button held at unplugging would stay down for the queries.
  for (int b = 0; b < kPadButtons; ++b) padButton(pad, static_cast<PadButton>(b), false);
  pads.erase(pad);
}

bool InputSystem::Impl::padHolds(PadButton b) const {
  return std::any_of(pads.begin(), pads.end(), [b](const auto& p) { return p.second.held[static_cast<int>(b)]; });
}

// Merges the pads into one set of buttons: an event goes out when the first pad presses a button
// and when the last one lets it go. With two pads holding the same button, releasing one queues
// nothing.
void InputSystem::Impl::padButton(int pad, PadButton b, bool down) {
  const auto it = pads.find(pad);
  if (it == pads.end() || b == PadButton::Count) return;
  bool& held = it->second.held[static_cast<int>(b)];
  if (held == down) return;
  // Has to be read before this pad's flag changes, or the comparison below could not see a change.
  const bool before = padHolds(b);
  held = down;
  if (padHolds(b) != before)
    push({down ? InputEvent::Kind::PadDown : InputEvent::Kind::PadUp, static_cast<int>(b), {}, {}, false});
}

void InputSystem::Impl::padAxis(int pad, PadAxis a, float value) {
  const auto it = pads.find(pad);
  if (it == pads.end() || a == PadAxis::None || a == PadAxis::Count) return;
  const bool trigger = a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
  // A NaN fails every comparison, so it is replaced before the clamp and the trigger thresholds.
  if (std::isnan(value)) value = 0.0f;
  value = trigger ? clamp(value, 0.0f, 1.0f) : clamp(value, -1.0f, 1.0f);
  it->second.axes[static_cast<int>(a)] = value;
  if (!trigger) return;
  const PadButton b = a == PadAxis::LeftTrigger ? PadButton::LeftTrigger : PadButton::RightTrigger;
  const bool held = it->second.held[static_cast<int>(b)];
  // Two thresholds keep the trigger from flickering: between kTriggerUp and kTriggerDown it stays
  // as it was.
  if (!held && value >= kTriggerDown) padButton(pad, b, true);
  else if (held && value < kTriggerUp) padButton(pad, b, false);
}

// Picks the value furthest from zero over the connected pads, with its sign: 0.3 and -0.8 give
// -0.8. Without pads it is 0.
float InputSystem::Impl::combinedAxis(PadAxis a) const {
  float best = 0.0f;
  for (const auto& [id, pad] : pads) {
    const float v = pad.axes[static_cast<int>(a)];
    if (std::abs(v) > std::abs(best)) best = v;
  }
  return best;
}

// The captured mouse's finger takes the stick's drag while it is down; otherwise the stick
// has a finger of its own, never the mouse's id.
void InputSystem::Impl::dragLook(Vec2 pixels) {
  if (dragFinger) {
    // The stick's own finger is lifted first, so that the look is not driven by two touches at
    // once.
    if (padFinger >= 0) touchUp(padFinger);
    padFinger = -1;
    dragPosition += pixels;
    if (!onLookHalf(dragPosition)) dragPosition = dragAnchor();
    push({InputEvent::Kind::TouchMove, kMouseFinger, dragPosition, pixels, true});
    return;
  }
  if (padFinger < 0) {
    padFinger = freeFingerId(kMouseFinger + 1);
    padFingerPosition = dragAnchor();
    touchDown(padFinger, padFingerPosition);
  }
  padFingerPosition += pixels;
  if (!onLookHalf(padFingerPosition)) padFingerPosition = dragAnchor();
  // On the first frame this follows the landing in the same queue, so the touch shows as Began and
  // already carries the movement.
  push({InputEvent::Kind::TouchMove, padFinger, padFingerPosition, pixels, true});
}

// Turns the look stick into a drag for this frame. At one screen per second, a height of 720 and a
// frame of 1/60 s, full deflection moves 720 / 60 = 12 pixels. With no stick bound the vector
// stays zero.
void InputSystem::Impl::lookStickFrame() {
  Vec2 stick;
  if (bindings.lookStick == PadStick::Left) stick = {combinedAxis(PadAxis::LeftX), combinedAxis(PadAxis::LeftY)};
  if (bindings.lookStick == PadStick::Right) stick = {combinedAxis(PadAxis::RightX), combinedAxis(PadAxis::RightY)};
  const float speed = bindings.lookScreensPerSecond > 0.0f ? bindings.lookScreensPerSecond : 0.0f;   // NaN and below 0: off
  const float pixels = speed * screen.y * Time::unscaledDeltaTime();
  const Vec2 look = deadZoned(stick) * pixels;
  if (look != Vec2{}) {
    dragLook(look);
  } else if (padFinger >= 0) {
    touchUp(padFinger);
    padFinger = -1;
  }
}

// ---- The frame ----

InputSystem::Impl::TouchSlot* InputSystem::Impl::slot(int id) {
  // Also finds a touch that ended this frame, since it stays in the list until the next
  // applyFrame. The pointer goes stale when touches grows or shrinks.
  for (TouchSlot& s : touches)
    if (s.touch.fingerId == id) return &s;
  return nullptr;
}

namespace {
// The unit within which events must keep their order: one finger, key, mouse button or pad button.
// Events of kind None are never held back.
enum class Channel { None, Finger, Key, Button, Pad };

std::pair<Channel, int> channelOf(const InputEvent& e) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::TouchDown:
    case K::TouchMove:
    case K::TouchUp: return {Channel::Finger, e.id};
    case K::KeyDown:
    case K::KeyUp: return {Channel::Key, e.id};
    case K::ButtonDown:
    case K::ButtonUp: return {Channel::Button, e.id};
    case K::PadDown:
    case K::PadUp: return {Channel::Pad, e.id};
    case K::MouseMotion:
    case K::CancelAll: return {Channel::None, 0};
  }
  return {Channel::None, 0};
}

// A press or release on a held/released flag: false when it must wait for the next frame.
bool press(bool& held, bool& wentDown) {
  // A press has nothing to wait for; a repeat while held leaves wentDown unset, so it is not
  // reported as a new press.
  if (!held) held = wentDown = true;
  return true;
}
bool release(bool& held, bool wentDownThisFrame, bool& wentUp) {
  if (!held) return true;
  // A press and release within one frame would otherwise leave held false before a query could see
  // it. The release waits, so the press shows for a full frame and the release in the next.
  if (wentDownThisFrame) return false;
  held = false;
  wentUp = true;
  return true;
}
}  // namespace

// Applies one event to the state the queries read, or returns false when it must wait for the next
// frame. Carried is passed in because a cancel removes events from it.
bool InputSystem::Impl::apply(const InputEvent& e, std::vector<InputEvent>& carried) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::TouchDown: {
      if (TouchSlot* s = slot(e.id)) {   // Already down: a duplicate landing moves it
        // The slot still shows the old touch's end, so the new landing waits until applyFrame has
        // removed it.
        if (s->ended) return false;
        const Vec2 d = e.position - s->touch.position;
        s->touch.position = e.position;
        s->touch.deltaPosition += d;
        s->moved = s->moved || d != Vec2{};
        return true;
      }
      TouchSlot s;
      s.touch = Touch{e.id, e.position, {}, TouchPhase::Began};
      s.began = true;
      touches.push_back(s);
      return true;
    }
    case K::TouchMove: {
      TouchSlot* s = slot(e.id);
      if (!s) return true;             // Not down: nothing to move
      if (s->ended) return false;
      // Drags of the captured mouse and of the stick bring their own delta, because their position
      // may have jumped to the anchor.
      const Vec2 d = e.explicitDelta ? e.delta : e.position - s->touch.position;
      s->touch.position = e.position;
      // Deltas add up, so several moves in one frame are reported as their sum.
      s->touch.deltaPosition += d;
      s->moved = s->moved || d != Vec2{};
      return true;
    }
    case K::TouchUp: {
      TouchSlot* s = slot(e.id);
      if (!s) return true;
      // A touch that landed this frame cannot end in it, so even the quickest tap is seen as Began
      // in one frame and Ended in a later one.
      if (s->began || s->ended) return false;
      s->ended = true;
      s->touch.phase = TouchPhase::Ended;
      return true;
    }
    case K::KeyDown: return press(keyHeld[e.id], keyWentDown[e.id]);
    case K::KeyUp: return release(keyHeld[e.id], keyWentDown[e.id], keyWentUp[e.id]);
    case K::ButtonDown: return press(buttonHeld[e.id], buttonWentDown[e.id]);
    case K::ButtonUp: return release(buttonHeld[e.id], buttonWentDown[e.id], buttonWentUp[e.id]);
    case K::PadDown: return press(padHeld[e.id], padWentDown[e.id]);
    case K::PadUp: return release(padHeld[e.id], padWentDown[e.id], padWentUp[e.id]);
    case K::MouseMotion:
      mousePosition = e.position;
      mouseDelta += e.delta;
      return true;
    case K::CancelAll:
      for (TouchSlot& s : touches)
        if (!s.ended) {
          s.ended = true;
          // Cleared because the final pass of applyFrame would otherwise write Began over
          // Canceled.
          s.began = false;
          s.touch.phase = TouchPhase::Canceled;
        }
      for (int k = 0; k < kKeyCount; ++k) {
        // Keeps a release already reported this frame and adds one for what is still held. A key
        // pressed and cancelled in the same frame reports both down and up.
        keyWentUp[k] = keyWentUp[k] || keyHeld[k];
        keyHeld[k] = false;
      }
      for (int b = 0; b < kMouseButtons; ++b) {
        buttonWentUp[b] = buttonWentUp[b] || buttonHeld[b];
        buttonHeld[b] = false;
      }
      for (int b = 0; b < kPadButtons; ++b) {
        padWentUp[b] = padWentUp[b] || padHeld[b];
        padHeld[b] = false;
      }
      // What was held over from before the cancel belongs to fingers and keys that are gone.
      std::erase_if(carried, [](const InputEvent& c) { return channelOf(c).first != Channel::None; });
      return true;
  }
  return true;
}

// Builds the state for one frame: drops touches shown as ended last time, clears the one-frame
// flags, applies the queue, and publishes the result. Events that would hide a change from the
// queries stay queued for the next frame.
void InputSystem::Impl::applyFrame() {
  std::erase_if(touches, [](const TouchSlot& s) { return s.ended; });
  for (TouchSlot& s : touches) {
    s.touch.deltaPosition = {};
    s.moved = false;
    s.began = false;
  }
  keyWentDown.fill(false);
  keyWentUp.fill(false);
  buttonWentDown.fill(false);
  buttonWentUp.fill(false);
  padWentDown.fill(false);
  padWentUp.fill(false);
  mouseDelta = {};

  std::vector<InputEvent> events;
  events.swap(queue);
  std::vector<InputEvent> carried;
  std::set<std::pair<Channel, int>> waiting;   // Channels whose next event waits for the next frame
  // A key's down, up, down, up arriving together spreads over four frames: the first down is
  // applied and its up must wait, then the up is applied and blocks the next down, and so on.
  // Other channels go ahead meanwhile.
  for (const InputEvent& e : events) {
    const auto channel = channelOf(e);
    // Once one event of a channel waits, the later ones must wait behind it, or a move or press
    // could overtake its release.
    if (channel.first != Channel::None && waiting.count(channel)) {
      carried.push_back(e);
      continue;
    }
    if (!apply(e, carried)) {
      carried.push_back(e);
      waiting.insert(channel);
      continue;
    }
    // A release ends the channel's changes for this frame.
    const bool released = e.kind == InputEvent::Kind::TouchUp || e.kind == InputEvent::Kind::KeyUp ||
                          e.kind == InputEvent::Kind::ButtonUp || e.kind == InputEvent::Kind::PadUp;
    if (released) waiting.insert(channel);
    // What the cancel ended is closed for this frame, so a landing or press queued after it starts
    // in the next and the cancellation stays visible.
    if (e.kind == InputEvent::Kind::CancelAll) {
      for (const TouchSlot& s : touches) waiting.insert({Channel::Finger, s.touch.fingerId});
      for (int k = 0; k < kKeyCount; ++k)
        if (keyWentUp[k]) waiting.insert({Channel::Key, k});
      for (int b = 0; b < kMouseButtons; ++b)
        if (buttonWentUp[b]) waiting.insert({Channel::Button, b});
      for (int b = 0; b < kPadButtons; ++b)
        if (padWentUp[b]) waiting.insert({Channel::Pad, b});
    }
  }
  // The carried events become the head of the queue, ahead of whatever arrives before the next
  // frame.
  queue = std::move(carried);
  // The queries read this copy, so an axis keeps one value between two calls of applyFrame even
  // when the device reports in between.
  for (int a = 0; a < kPadAxes; ++a) padAxes[static_cast<std::size_t>(a)] = combinedAxis(static_cast<PadAxis>(a));
  padCount = static_cast<int>(pads.size());

  // Phases are settled after the whole queue is applied. Began wins over Moved, and Ended or
  // Canceled stay as apply set them.
  touchList.clear();
  for (TouchSlot& s : touches) {
    if (s.began) s.touch.phase = TouchPhase::Began;
    else if (!s.ended) s.touch.phase = s.moved ? TouchPhase::Moved : TouchPhase::Stationary;
    touchList.push_back(s.touch);
  }
}

// ---- The service ----

InputSystem::InputSystem(Vec2 screenSizePixels) : impl_(std::make_unique<Impl>()) { impl_->screen = screenSizePixels; }

InputSystem::~InputSystem() { impl_->closeControllers(); }

void InputSystem::onInput() {
  // Goes first so that the stick's touch events are in the queue this frame applies.
  impl_->lookStickFrame();
  impl_->applyFrame();
}

void InputSystem::onAppEvent(AppEvent e) {
  // Calls focusLost directly, not through take, so no record is made here, unlike scriptFocusLost.
  if (e == AppEvent::FocusLost || e == AppEvent::EnteringBackground) impl_->focusLost();
}

void InputSystem::onHoldChanged(bool held) {
  // Releases whatever was down as the hold begins; its end changes nothing here.
  if (held) impl_->focusLost();
}

void InputSystem::setScreenSize(Vec2 pixels) { take(InputRecord{.kind = InputRecord::Kind::ScreenSize, .a = pixels}); }
// Set directly rather than as a record, so a recording holds neither this choice nor the bindings.
void InputSystem::setLookOnLeft(bool left) { impl_->lookOnLeft = left; }
void InputSystem::setBindings(InputBindings bindings) { impl_->bindings = std::move(bindings); }
const InputBindings& InputSystem::bindings() const { return impl_->bindings; }

// The recorder is not owned and must outlive its use here; null ends the recording.
void InputSystem::setRecorder(InputRecorder* recorder) { impl_->recorder = recorder; }
void InputSystem::take(const InputRecord& record) { impl_->take(record); }

using RecordKind = InputRecord::Kind;

// The script calls build records and pass them through take, so scripted input is recorded and
// applied as any other record.
void InputSystem::scriptTouchDown(int fingerId, Vec2 position) {
  take(InputRecord{.kind = RecordKind::TouchDown, .id = fingerId, .a = position});
}
void InputSystem::scriptTouchMove(int fingerId, Vec2 position) {
  take(InputRecord{.kind = RecordKind::TouchMove, .id = fingerId, .a = position});
}
void InputSystem::scriptTouchUp(int fingerId) { take(InputRecord{.kind = RecordKind::TouchUp, .id = fingerId}); }
void InputSystem::scriptKey(Key k, bool down) {
  assert(k != Key::Count && "Key::Count is no key");
  take(InputRecord{.kind = RecordKind::Key, .id = static_cast<int>(k), .down = down});
}
void InputSystem::scriptMouseButton(int button, bool down, Vec2 position) {
  take(InputRecord{.kind = RecordKind::MouseButton, .id = button, .down = down, .a = position});
}
void InputSystem::scriptMouseMove(Vec2 position) {
  // lastMouse moves with each call, not with the frame, so moves to x = 100 and then 130 give the
  // second a delta of 30 even within one frame.
  take(InputRecord{.kind = RecordKind::MouseMotion, .a = position, .b = position - impl_->lastMouse});
}
void InputSystem::scriptMouseDelta(Vec2 pixels) {
  // Leaves the cursor where it is and reports movement alone, as a captured mouse does.
  take(InputRecord{.kind = RecordKind::MouseMotion, .a = impl_->lastMouse, .b = pixels});
}
void InputSystem::scriptFocusLost() { take(InputRecord{.kind = RecordKind::FocusLost}); }
void InputSystem::scriptPadButton(PadButton b, bool down) {
  // padButton ignores unknown pads, so the scripted pad is connected on first use. This goes
  // through take, which puts the connection into a recording before the button.
  if (!impl_->pads.count(kScriptedPad)) take(InputRecord{.kind = RecordKind::PadAdded, .id = kScriptedPad});
  take(InputRecord{.kind = RecordKind::PadButton, .id = kScriptedPad, .code = static_cast<int>(b), .down = down});
}
void InputSystem::scriptPadAxis(PadAxis a, float value) {
  if (!impl_->pads.count(kScriptedPad)) take(InputRecord{.kind = RecordKind::PadAdded, .id = kScriptedPad});
  // The axis value travels in the x of the record's vector.
  take(InputRecord{.kind = RecordKind::PadAxis, .id = kScriptedPad, .code = static_cast<int>(a), .a = {value, 0.0f}});
}

// ---- Queries ----

namespace Input {
namespace {
// Null when the engine has no input system; the queries then answer with zero, false or an empty
// list, except touch(), which needs a valid index.
const InputSystem::Impl* state() {
  const InputSystem* s = Engine::current().system<InputSystem>();
  return s ? &s->impl() : nullptr;
}

void warnUnknown(const char* what, std::string_view name) {
  // Queries are repeated frame after frame, so the warning is gated by a text made of the kind and
  // the name.
  if (!firstTime("input: unknown " + std::string(what) + " " + std::string(name))) return;
  // A string_view need not end in a null character, hence the explicit length.
  log::warning("input: no %s named \"%.*s\"", what, static_cast<int>(name.size()), name.data());
}

const AxisBinding* boundAxis(const InputSystem::Impl& s, std::string_view name) {
  for (const AxisBinding& a : s.bindings.axes)
    if (a.name == name) return &a;
  warnUnknown("axis", name);
  return nullptr;
}

// Count is the size of the flag arrays, so as an index it would be one past the end.
bool validKey(Key k) { return k != Key::Count; }
bool validButton(int b) { return b >= 0 && b < kMouseButtons; }
bool validPad(PadButton b) { return b != PadButton::Count; }

// Held lasts as long as the press; Down and Up are true for the one frame in which the change was
// applied.
enum class Flag { Held, Down, Up };

const std::array<bool, kPadButtons>& padFlags(const InputSystem::Impl& s, Flag f) {
  return f == Flag::Held ? s.padHeld : f == Flag::Down ? s.padWentDown : s.padWentUp;
}

bool padFlag(const InputSystem::Impl& s, PadButton b, Flag f) {
  // The check has to come first, because it keeps an invalid button from indexing the array.
  return validPad(b) && padFlags(s, f)[static_cast<int>(b)];
}

// A key's flag: the keyboard's, or a controller button's that holds the key.
bool keyFlag(const InputSystem::Impl& s, Key k, Flag f) {
  if (!validKey(k)) return false;
  const auto& keys = f == Flag::Held ? s.keyHeld : f == Flag::Down ? s.keyWentDown : s.keyWentUp;
  // The sources are combined per flag: a key let go on the keyboard reads as Up even while a
  // controller button bound to it is held.
  if (keys[static_cast<int>(k)]) return true;
  return std::any_of(s.bindings.padKeys.begin(), s.bindings.padKeys.end(),
                     [&](const PadKeyBinding& p) { return p.key == k && padFlag(s, p.button, f); });
}

// The flag of a named button: any of its keys, mouse buttons or controller buttons.
bool buttonFlag(const InputSystem::Impl& s, std::string_view name, Flag f) {
  const auto& mouse = f == Flag::Held ? s.buttonHeld : f == Flag::Down ? s.buttonWentDown : s.buttonWentUp;
  // The first binding with the name decides; a second one of the same name is not looked at.
  for (const ButtonBinding& b : s.bindings.buttons) {
    if (b.name != name) continue;
    for (Key k : b.keys)
      if (keyFlag(s, k, f)) return true;
    for (int m : b.mouseButtons)
      if (validButton(m) && mouse[m]) return true;
    for (PadButton p : b.padButtons)
      if (padFlag(s, p, f)) return true;
    return false;
  }
  warnUnknown("button", name);
  return false;
}

// A controller axis as the bindings read it: the sticks through the dead zone, triggers raw.
float boundPadAxis(const InputSystem::Impl& s, PadAxis a) {
  const auto raw = [&s](PadAxis x) { return s.padAxes[static_cast<std::size_t>(x)]; };
  // A stick axis needs both components, since the dead zone depends on the length: a small y
  // counts when x is pushed far enough.
  switch (a) {
    case PadAxis::LeftX: return deadZoned({raw(PadAxis::LeftX), raw(PadAxis::LeftY)}).x;
    case PadAxis::LeftY: return deadZoned({raw(PadAxis::LeftX), raw(PadAxis::LeftY)}).y;
    case PadAxis::RightX: return deadZoned({raw(PadAxis::RightX), raw(PadAxis::RightY)}).x;
    case PadAxis::RightY: return deadZoned({raw(PadAxis::RightX), raw(PadAxis::RightY)}).y;
    case PadAxis::LeftTrigger:
    case PadAxis::RightTrigger: return raw(a);
    case PadAxis::None:
    case PadAxis::Count: return 0.0f;
  }
  return 0.0f;
}
}  // namespace

int touchCount() {
  const auto* s = state();
  return s ? static_cast<int>(s->touchList.size()) : 0;
}

const Touch& touch(int index) {
  // The index must come from the current frame's touchCount(). The reference lasts until
  // applyFrame rebuilds the list.
  assert(index >= 0 && index < touchCount() && "touch index out of range");
  return state()->touchList[static_cast<std::size_t>(index)];
}

const std::vector<Touch>& touches() {
  // Gives the returned reference something to refer to when there is no input system.
  static const std::vector<Touch> none;
  const auto* s = state();
  return s ? s->touchList : none;
}

float axis(std::string_view name) {
  const auto* s = state();
  if (!s) return 0.0f;
  const AxisBinding* a = boundAxis(*s, name);
  if (!a) return 0.0f;
  // An axis bound to the mouse returns the frame's scaled movement unclamped, and its keys and pad
  // axis are not read.
  if (a->mouse == MouseAxis::X) return s->mouseDelta.x * a->mouseScale;
  if (a->mouse == MouseAxis::Y) return s->mouseDelta.y * a->mouseScale;
  const auto anyHeld = [s](const std::vector<Key>& keys) {
    return std::any_of(keys.begin(), keys.end(), [s](Key k) { return keyFlag(*s, k, Flag::Held); }) ? 1.0f : 0.0f;
  };
  // Opposite keys cancel out and the controller is added: both keys held with the stick at 0.4
  // gives 0.4, while one key with 0.6 is clamped from 1.6 to 1.
  return clamp(anyHeld(a->positive) - anyHeld(a->negative) + boundPadAxis(*s, a->pad), -1.0f, 1.0f);
}

bool button(std::string_view name) {
  const auto* s = state();
  return s && buttonFlag(*s, name, Flag::Held);
}
bool buttonDown(std::string_view name) {
  const auto* s = state();
  return s && buttonFlag(*s, name, Flag::Down);
}
bool buttonUp(std::string_view name) {
  const auto* s = state();
  return s && buttonFlag(*s, name, Flag::Up);
}

bool key(Key k) {
  const auto* s = state();
  return s && keyFlag(*s, k, Flag::Held);
}
bool keyDown(Key k) {
  const auto* s = state();
  return s && keyFlag(*s, k, Flag::Down);
}
bool keyUp(Key k) {
  const auto* s = state();
  return s && keyFlag(*s, k, Flag::Up);
}

Vec2 mousePosition() {
  const auto* s = state();
  return s ? s->mousePosition : Vec2{};
}
bool mouseButton(int b) {
  const auto* s = state();
  return s && validButton(b) && s->buttonHeld[b];
}
bool mouseButtonDown(int b) {
  const auto* s = state();
  return s && validButton(b) && s->buttonWentDown[b];
}
bool mouseButtonUp(int b) {
  const auto* s = state();
  return s && validButton(b) && s->buttonWentUp[b];
}

Vec2 screenSize() {
  const auto* s = state();
  return s ? s->screen : Vec2{};
}

bool pointerCaptured() {
  const auto* s = state();
  return s && s->captured;
}

bool padButton(PadButton b) {
  const auto* s = state();
  return s && padFlag(*s, b, Flag::Held);
}
bool padButtonDown(PadButton b) {
  const auto* s = state();
  return s && padFlag(*s, b, Flag::Down);
}
bool padButtonUp(PadButton b) {
  const auto* s = state();
  return s && padFlag(*s, b, Flag::Up);
}
float padAxis(PadAxis a) {
  const auto* s = state();
  // The raw value without the dead zone, unlike axis(), so a resting stick may read slightly off
  // zero.
  return s && a != PadAxis::None && a != PadAxis::Count ? s->padAxes[static_cast<std::size_t>(a)] : 0.0f;
}
int controllerCount() {
  const auto* s = state();
  // Counted in applyFrame, so a controller plugged in between frames shows from the next one.
  return s ? s->padCount : 0;
}

}  // namespace Input
}  // namespace ob
