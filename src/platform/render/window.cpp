#include "platform/render/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/render/gl_internal.h"

namespace ob {

namespace gl {
bool load() {
  bool ok = true;
#define OB_GL_LOAD(type, name, symbol)                                     \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress(symbol));           \
  if (!name) {                                                             \
    log::warning("render: OpenGL function %s is missing", symbol);         \
    ok = false;                                                            \
  }
  OB_GL_FUNCTIONS(OB_GL_LOAD)
#undef OB_GL_LOAD
#define OB_GL_LOAD_OPTIONAL(type, name, symbol) name = reinterpret_cast<type>(SDL_GL_GetProcAddress(symbol));
  OB_GL_OPTIONAL_FUNCTIONS(OB_GL_LOAD_OPTIONAL)
#undef OB_GL_LOAD_OPTIONAL
  return ok;
}
}  // namespace gl

namespace {

// Context attributes to try, best first.
struct ContextKind {
  int profile = 0;
  int major = 0;
  int minor = 0;
  bool gles = false;
};
constexpr ContextKind kContextKinds[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true},
                                         {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}};

// SDL video and the OpenGL library are set up once and kept until the process ends: unloading
// the driver in the middle of a run gains nothing, and Mesa leaves allocations behind when it
// is unloaded.
bool startVideo() {
  // The static runs this once and keeps the result, so a failed start is not retried by later
  // calls.
  static const bool ok = [] {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      log::warning("render: no video (%s)", SDL_GetError());
      return false;
    }
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
      log::warning("render: no OpenGL library (%s)", SDL_GetError());
      return false;
    }
    return true;
  }();
  return ok;
}

}  // namespace

Window::~Window() { close(); }

bool Window::open(const WindowConfig& config) {
  close();
  // Each finger or mouse press must arrive exactly once, as itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A hidden window needs no screen: without a display, SDL's offscreen driver draws through EGL
  // (an SDL_VIDEODRIVER set in the environment still wins).
  if (config.hidden && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (!startVideo()) return false;
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
#ifdef __EMSCRIPTEN__
  // In the browser the page sizes the canvas (the whole screen) and the window follows it, at the
  // device's pixel ratio (which the page caps).
  flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  const int w = std::max(config.width, 16);
  const int h = std::max(config.height, 16);
  for (const ContextKind& kind : kContextKinds) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) continue;
    context_ = SDL_GL_CreateContext(window_);
    if (context_) {
      gles_ = kind.gles;
      break;
    }
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!window_) {
    log::warning("render: no OpenGL ES 3.0 or OpenGL 3.3 window (%s)", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  if (!gl::load()) {
    close();
    return false;
  }
  setVsync(config.vsync);
  description_ = std::string(reinterpret_cast<const char*>(gl::GetString(GL_VERSION))) + " | " +
                 reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
  log::info("render: %s", description_.c_str());
  return true;
}

void Window::close() {
  if (!window_) return;
  // The context goes before the window it was created for.
  if (context_) SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

Vec2 Window::drawableSize() const {
  if (!window_) return {};
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::toggleFullscreen() {
  if (!window_) return;
  // Desktop fullscreen keeps the display's own mode and stretches the window over it; 0 returns to
  // windowed.
  if (SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    log::warning("render: fullscreen switch failed (%s)", SDL_GetError());
}

bool Window::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void Window::setVsync(bool on) {
  if (!window_) return;
  // Only a failed request to turn vsync on is logged.
  if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on) log::info("render: vsync not available (%s)", SDL_GetError());
}

}  // namespace ob
