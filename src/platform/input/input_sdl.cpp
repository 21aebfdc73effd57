// The real input backend: SDL events into the input queue (input_internal.h).
#include <SDL.h>

#include "platform/core/log.h"
#include "platform/input/input_internal.h"

namespace ob {
namespace {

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
  if (points[0] <= 0 || points[1] <= 0 || pixels[0] <= 0 || pixels[1] <= 0) return {1.0f, 1.0f};
  return {static_cast<float>(pixels[0]) / static_cast<float>(points[0]),
          static_cast<float>(pixels[1]) / static_cast<float>(points[1])};
}

// A window-point position (origin upper left) in pixels with the origin at the lower left.
Vec2 mousePixels(const InputSystem::Impl& s, Uint32 windowId, int x, int y) {
  const Vec2 k = pixelsPerPoint(windowId);
  return {static_cast<float>(x) * k.x, s.screen.y - static_cast<float>(y) * k.y};
}

void finger(InputSystem::Impl& s, const SDL_TouchFingerEvent& f) {
  if (f.touchId == SDL_MOUSE_TOUCHID) return;   // Made from the mouse; the mouse arrives by itself
  const std::pair<std::int64_t, std::int64_t> key{f.touchId, f.fingerId};
  const Vec2 p{f.x * s.screen.x, (1.0f - f.y) * s.screen.y};
  const auto it = s.sdlFingers.find(key);
  switch (f.type) {
    case SDL_FINGERDOWN: {
      if (it != s.sdlFingers.end()) {
        s.touchMove(it->second, p);
        return;
      }
      const int id = s.freeFingerId();
      s.sdlFingers[key] = id;
      s.touchDown(id, p);
      return;
    }
    case SDL_FINGERMOTION:
      if (it != s.sdlFingers.end()) s.touchMove(it->second, p);
      return;
    case SDL_FINGERUP:
      if (it == s.sdlFingers.end()) return;   // Cancelled by a focus loss meanwhile
      s.touchMove(it->second, p);
      s.touchUp(it->second);
      s.sdlFingers.erase(it);
      return;
    default: return;
  }
}

}  // namespace

void InputSystem::handleEvent(const SDL_Event& e) {
  Impl& s = *impl_;
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: finger(s, e.tfinger); break;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      const Vec2 k = pixelsPerPoint(e.motion.windowID);
      const Vec2 rel{static_cast<float>(e.motion.xrel) * k.x, -static_cast<float>(e.motion.yrel) * k.y};
      s.mouseMotion(mousePixels(s, e.motion.windowID, e.motion.x, e.motion.y), rel);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const int b = buttonIndex(e.button.button);
      if (b < 0) break;
      s.mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, mousePixels(s, e.button.windowID, e.button.x, e.button.y));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      Key k = Key::Count;
      if (keyFromScancode(e.key.keysym.scancode, k)) s.key(k, e.type == SDL_KEYDOWN);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.focusLost();
      break;
    case SDL_APP_WILLENTERBACKGROUND: s.focusLost(); break;
    default: break;
  }
}

void InputSystem::setPointerCaptured(bool captured) {
  if (captured == impl_->captured) return;
  impl_->setCaptured(captured);
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;   // No window: the scripted backend
  if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0)
    log::warning("input: relative mouse mode unavailable (%s)", SDL_GetError());
}

}  // namespace ob
