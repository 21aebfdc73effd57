// The real input backend: SDL events into the input queue (input_internal.h).
#include <SDL.h>

#include <algorithm>

#include "platform/core/log.h"
#include "platform/input/input_internal.h"

namespace ob {
namespace {

// Scancodes name a key's place on the keyboard, not its letter, so W, A, S and D stay together on
// other layouts. For a key without a counterpart `out` is left alone and the result is false. The
// main and keypad Enter both become Key::Enter and cannot be told apart afterwards.
bool keyFromScancode(SDL_Scancode code, Key& out) {
  switch (code) {
    case SDL_SCANCODE_A: out = Key::A; return true;
    case SDL_SCANCODE_D: out = Key::D; return true;
    case SDL_SCANCODE_S: out = Key::S; return true;
    case SDL_SCANCODE_W: out = Key::W; return true;
    case SDL_SCANCODE_F: out = Key::F; return true;
    case SDL_SCANCODE_P: out = Key::P; return true;
    case SDL_SCANCODE_R: out = Key::R; return true;
    case SDL_SCANCODE_1: out = Key::Num1; return true;
    case SDL_SCANCODE_2: out = Key::Num2; return true;
    case SDL_SCANCODE_SPACE: out = Key::Space; return true;
    case SDL_SCANCODE_LSHIFT: out = Key::LeftShift; return true;
    case SDL_SCANCODE_ESCAPE: out = Key::Escape; return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: out = Key::Enter; return true;
    case SDL_SCANCODE_UP: out = Key::Up; return true;
    case SDL_SCANCODE_DOWN: out = Key::Down; return true;
    case SDL_SCANCODE_LEFT: out = Key::Left; return true;
    case SDL_SCANCODE_RIGHT: out = Key::Right; return true;
    case SDL_SCANCODE_F11: out = Key::F11; return true;
    default: return false;
  }
}

// The extra side buttons give -1, which handleEvent drops before a record is made.
int buttonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// Drawable pixels per window point (high-DPI windows); 1 without a window.
Vec2 pixelsPerPoint(Uint32 windowId) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return {1.0f, 1.0f};
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  if (!w) return {1.0f, 1.0f};
  int points[2] = {0, 0};
  int pixels[2] = {0, 0};
  SDL_GetWindowSize(w, &points[0], &points[1]);
  SDL_GetWindowSizeInPixels(w, &pixels[0], &pixels[1]);
  // A window can report a zero size; this avoids dividing by it.
  if (points[0] <= 0 || points[1] <= 0 || pixels[0] <= 0 || pixels[1] <= 0) return {1.0f, 1.0f};
  // A window 1280 points wide with 2560 drawable pixels gives 2. Each axis has its own ratio.
  return {static_cast<float>(pixels[0]) / static_cast<float>(points[0]),
          static_cast<float>(pixels[1]) / static_cast<float>(points[1])};
}

// A window-point position (origin upper left) in pixels with the origin at the lower left.
Vec2 mousePixels(const InputSystem::Impl& s, Uint32 windowId, int x, int y) {
  const Vec2 k = pixelsPerPoint(windowId);
  // y is scaled to pixels first and only then turned over, since s.screen is in pixels. With a
  // screen height of 1440 and a ratio of 2, y = 100 becomes 1440 - 200 = 1240.
  return {static_cast<float>(x) * k.x, s.screen.y - static_cast<float>(y) * k.y};
}

void finger(InputSystem::Impl& s, const SDL_TouchFingerEvent& f) {
  if (f.touchId == SDL_MOUSE_TOUCHID) return;   // Made from the mouse; the mouse arrives by itself
  // Anything that is neither down nor motion counts as up, so only the three finger events may be
  // passed in, as handleEvent does.
  const int code = f.type == SDL_FINGERDOWN ? 0 : f.type == SDL_FINGERMOTION ? 1 : 2;
  s.take(InputRecord{.kind = InputRecord::Kind::Finger, .code = code, .device = f.touchId, .finger = f.fingerId, .a = {f.x, f.y}});
}

// Buttons without a counterpart, such as the guide button, return false and leave `out` unchanged.
bool padButtonFrom(Uint8 sdlButton, PadButton& out) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: out = PadButton::South; return true;
    case SDL_CONTROLLER_BUTTON_B: out = PadButton::East; return true;
    case SDL_CONTROLLER_BUTTON_X: out = PadButton::West; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = PadButton::North; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = PadButton::RightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = PadButton::LeftStick; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = PadButton::RightStick; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DpadRight; return true;
    default: return false;
  }
}

// SDL's axis value as ours: sticks -1..1 with up positive (SDL's y grows downwards), triggers 0..1.
bool padAxisFrom(Uint8 sdlAxis, Sint16 raw, PadAxis& out, float& value) {
  // The raw range is lopsided: -32768 / 32767 is slightly below -1, so it is held at -1. A stick
  // pushed fully up on the y axis reads -32768 and comes out as exactly 1 after the sign change.
  const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
  switch (sdlAxis) {
    case SDL_CONTROLLER_AXIS_LEFTX: out = PadAxis::LeftX; value = v; return true;
    case SDL_CONTROLLER_AXIS_LEFTY: out = PadAxis::LeftY; value = -v; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: out = PadAxis::RightX; value = v; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: out = PadAxis::RightY; value = -v; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = PadAxis::LeftTrigger; value = std::max(0.0f, v); return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = PadAxis::RightTrigger; value = std::max(0.0f, v); return true;
    default: return false;
  }
}

// A controller plugged in (or there when the interface started): opened, once.
void controllerAdded(InputSystem::Impl& s, int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  // A device index shifts as controllers come and go; the instance id stays with one controller
  // while it is plugged in. Button, axis and removal events carry that id, so it is the key of
  // s.pads.
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // A negative id means SDL no longer knows the device. A known id is skipped because SDL counts
  // opens, and a second open would need a second close.
  if (id < 0 || s.pads.count(id)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    log::warning("input: a game controller could not be opened (%s)", SDL_GetError());
    return;
  }
  s.take(InputRecord{.kind = InputRecord::Kind::PadAdded, .id = id});
  // The handle is not part of the record, so a pad known only from a replayed PadAdded has none;
  // that is why the other functions test the pointer before using it. It is stored after take(),
  // so it survives even if applying the record sets up the entry afresh.
  s.pads[id].controller = pad;
  const char* name = SDL_GameControllerName(pad);
  log::info("input: game controller \"%s\" plugged in", name ? name : "?");
}

void controllerRemoved(InputSystem::Impl& s, int instanceId) {
  const auto it = s.pads.find(instanceId);
  if (it == s.pads.end() || !it->second.controller) return;
  // Closed before take(), because applying PadRemoved may drop the entry and `it` with it. Nothing
  // below uses `it` again.
  SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.controller));
  s.take(InputRecord{.kind = InputRecord::Kind::PadRemoved, .id = instanceId});
  log::info("input: game controller pulled out");
}

}  // namespace

// Handles are closed before the subsystem that owns them is shut down. No PadRemoved records are
// made here. A second call finds no pads and a cleared flag, so it does nothing.
void InputSystem::Impl::closeControllers() {
  for (auto& [id, pad] : pads)
    if (pad.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
  pads.clear();
  if (controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  controllersStarted = false;
}

bool InputSystem::startControllers() {
  // SDL counts subsystem starts, so the flag pairs one start with the one quit in
  // closeControllers. After a failure it stays false, and a later call tries again.
  if (impl_->controllersStarted) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log::warning("input: game controllers unavailable (%s)", SDL_GetError());
    return false;
  }
  impl_->controllersStarted = true;
  return true;
}

// SDL takes an axis's first report as the stick's resting place and sends no event for it: the
// browser's backend reports an axis only when it changes, so a stick pushed all the way at once
// (and held) would reach the game only when it next moved. SDL's own state for the axis is right
// all along; what the events missed is taken from it.
void InputSystem::pollControllers() {
  Impl& s = *impl_;
  // take() runs inside this walk over s.pads, so applying a PadAxis record must not remove the pad
  // being visited.
  for (const auto& [id, pad] : s.pads) {
    if (!pad.controller) continue;
    auto* controller = static_cast<SDL_GameController*>(pad.controller);
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
      PadAxis axis = PadAxis::None;
      float value = 0.0f;
      const Sint16 raw = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a));
      // padAxisFrom must succeed before `axis` is used as an index. Only a value that differs from
      // the one held becomes a record, so a resting stick does not fill the recording. A centred y
      // axis gives -0.0, which compares equal to 0.0.
      if (padAxisFrom(static_cast<Uint8>(a), raw, axis, value) && value != pad.axes[static_cast<int>(axis)])
        s.take(InputRecord{.kind = InputRecord::Kind::PadAxis, .id = id, .code = static_cast<int>(axis), .a = {value, 0.0f}});
    }
  }
}

bool InputSystem::rumble(float strength, int milliseconds) {
  const float s = strength > 0.0f ? std::min(strength, 1.0f) : 0.0f;   // NaN: none
  // The strength has to be within 0..1 by now: converting a float beyond Uint16's range is
  // undefined. 0.5 gives 32767, and a strength of 1.5 was cut to 1 and gives 65535.
  const auto level = static_cast<Uint16>(s * 65535.0f);
  // Without the lower limit, -1 would turn into about 4.29 billion milliseconds.
  const auto ms = static_cast<Uint32>(std::max(milliseconds, 0));
  bool any = false;
  // Every open controller is tried, with both motors at the same level; one success is enough for
  // true. A strength or time of 0 is still sent, which stops a running rumble.
  for (auto& [id, pad] : impl_->pads)
    if (pad.controller && SDL_GameControllerRumble(static_cast<SDL_GameController*>(pad.controller), level, level, ms) == 0)
      any = true;
  return any;
}

// Turns one SDL event into at most one record and passes it to take(), the same way in that a
// replay uses. Events with no meaning here fall through without a record.
void InputSystem::handleEvent(const SDL_Event& e) {
  Impl& s = *impl_;
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: finger(s, e.tfinger); break;
    case SDL_MOUSEMOTION: {
      // SDL also makes mouse events out of touches. The touch already arrives as finger events, so
      // letting these through would count it twice; finger() drops the opposite case.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      const Vec2 k = pixelsPerPoint(e.motion.windowID);
      // A motion is a difference, so y only changes sign and the screen height plays no part: 3
      // points down at a ratio of 2 is -6.
      const Vec2 rel{static_cast<float>(e.motion.xrel) * k.x, -static_cast<float>(e.motion.yrel) * k.y};
      s.take(InputRecord{.kind = InputRecord::Kind::MouseMotion, .a = mousePixels(s, e.motion.windowID, e.motion.x, e.motion.y), .b = rel});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const int b = buttonIndex(e.button.button);
      if (b < 0) break;
      s.take(InputRecord{.kind = InputRecord::Kind::MouseButton, .id = b, .down = e.type == SDL_MOUSEBUTTONDOWN,
                         .a = mousePixels(s, e.button.windowID, e.button.x, e.button.y)});
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key makes SDL repeat its down event; dropping the repeats leaves one press and one
      // release.
      if (e.key.repeat) break;
      Key k = Key::Count;
      if (keyFromScancode(e.key.keysym.scancode, k))
        s.take(InputRecord{.kind = InputRecord::Kind::Key, .id = static_cast<int>(k), .down = e.type == SDL_KEYDOWN});
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.take(InputRecord{.kind = InputRecord::Kind::FocusLost});
      break;
    // Mobile systems send this as the app leaves the foreground. It becomes the same record as a
    // lost window focus, so a recording needs no separate kind for it.
    case SDL_APP_WILLENTERBACKGROUND: s.take(InputRecord{.kind = InputRecord::Kind::FocusLost}); break;
    // `which` means two things: a device index when a controller is added, an instance id when it
    // is removed. The two must not be swapped.
    case SDL_CONTROLLERDEVICEADDED: controllerAdded(s, e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: controllerRemoved(s, e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      PadButton b = PadButton::Count;
      if (padButtonFrom(e.cbutton.button, b))
        s.take(InputRecord{.kind = InputRecord::Kind::PadButton, .id = e.cbutton.which, .code = static_cast<int>(b),
                           .down = e.type == SDL_CONTROLLERBUTTONDOWN});
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      PadAxis a = PadAxis::None;
      float v = 0.0f;
      // Uses the same conversion as pollControllers, so a value from an event and one read
      // directly agree in sign and scale.
      if (padAxisFrom(e.caxis.axis, e.caxis.value, a, v))
        s.take(InputRecord{.kind = InputRecord::Kind::PadAxis, .id = e.caxis.which, .code = static_cast<int>(a), .a = {v, 0.0f}});
      break;
    }
    default: break;
  }
}

void InputSystem::setPointerCaptured(bool captured) {
  if (captured == impl_->captured) return;
  // Set before SDL is asked, so the service's own state changes even without a window or when
  // relative mode is refused; a refusal is only logged.
  impl_->setCaptured(captured);
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;   // No window: the scripted backend
  if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0)
    log::warning("input: relative mouse mode unavailable (%s)", SDL_GetError());
}

}  // namespace ob
