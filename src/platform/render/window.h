// The game window: an SDL2 window with an OpenGL ES 3.0 context (OpenGL 3.3 core where ES is
// not offered), resizable, vsync on by default, F11 for fullscreen (the window loop switches it
// through the render service, as the game's fullscreen setting does). Touch and mouse are kept
// apart: SDL synthesises no mouse events from touches and no touches from the mouse, so each
// press arrives exactly once.
#pragma once
#include <string>

#include "platform/core/math.h"

struct SDL_Window;

namespace ob {

struct WindowConfig {
  std::string title = "Outbreak";
  int width = 1280;                 // Pixels, >= 16
  int height = 720;
  bool resizable = true;
  bool vsync = true;
  bool hidden = false;              // No visible window; needs no display (tests, benchmarks)
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Starts SDL video (once; it stays up until the process ends); false with a warning on failure.
  bool open(const WindowConfig& config);
  void close();                            // Also done by the destructor
  bool isOpen() const { return window_ != nullptr; }

  void swap();                             // Shows the frame drawn since the last swap
  Vec2 drawableSize() const;               // Pixels of the drawing surface
  void toggleFullscreen();                 // Desktop-sized borderless fullscreen and back
  bool fullscreen() const;
  void setVsync(bool on);
  bool isGles() const { return gles_; }    // True for an OpenGL ES context
  const std::string& glDescription() const { return description_; }   // Version and renderer
  SDL_Window* sdlWindow() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
  std::string description_;
};

}  // namespace ob
