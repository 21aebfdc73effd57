// The window build: one SDL window, every service that exists, and the frame loop.
//
//   poll SDL events -> input (and focus / background changes -> app events)
//   measure the real frame time -> engine.step(dt)
//   on the last frame (or the --screenshot-at one), write the screenshot before the buffers swap
//   -> swap -> the frame-rate cap
#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/autoplay.h"
#include "app/replay.h"
#include "app/services.h"
#include "platform/core/engine.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/log.h"
#include "platform/render/capture.h"
#include "platform/render/window.h"

namespace ob::app {
namespace {

// Passes one SDL event to the services; false when the window was closed.
bool handleEvent(const SDL_Event& e, Engine& engine, InputSystem& input, Window& window) {
  input.handleEvent(e);
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) engine.sendAppEvent(AppEvent::FocusGained);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) engine.sendAppEvent(AppEvent::FocusLost);
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) input.setScreenSize(window.drawableSize());
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      engine.sendAppEvent(AppEvent::EnteringBackground);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      engine.sendAppEvent(AppEvent::EnteredForeground);
      break;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) toggleFullscreen(&window);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

int runWindowed(const Options& options) {
  Window window;
  WindowConfig config;
  config.width = options.width;
  config.height = options.height;
  if (!window.open(config)) {
    log::warning("window: no window could be opened; running headless");
    return runHeadless(options);
  }

  Engine engine(EngineConfig{Time::kDefaultFixedStep, options.seed});
  Services services(engine, options, &window);
  if (services.dataFolderInUse()) {
    std::fprintf(stderr, "outbreak: %s\n", services.inUseMessage().c_str());
    return 1;
  }
  InputSystem& input = services.input();
  input.startControllers();   // Controllers plugged in now or later arrive as events
  FramePacer pacer;   // The game sets its cap from the player's settings
  engine.addSystem(&pacer);

  registerScenes(options);
  startFirstScene(options);
  std::unique_ptr<Autoplay> bot = options.autoplay ? std::make_unique<Autoplay>(input, options.autoplayMissions, options.autoplayEndless) : nullptr;
  Replay replay(options, engine, input, &window);

  const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  const Uint64 first = last;
  Uint64 lastStats = last;
  double busySeconds = 0.0;   // Stepping and drawing, before the swap (a software renderer draws in the swap)
  int frames = 0;
  bool screenshotOk = true;
  bool screenshotTaken = false;   // --screenshot-at takes it once, in the middle of the run
  bool open = true;
  while (open && !engine.quitRequested() && !replay.done() && (options.frames < 0 || frames < options.frames)) {
    SDL_Event e;
    while (SDL_PollEvent(&e))   // A replay takes the recorded input instead of the window's
      open = (replay.replaying() ? e.type != SDL_QUIT : handleEvent(e, engine, input, window)) && open;
    const Uint64 now = SDL_GetPerformanceCounter();
    const float dt = static_cast<float>(static_cast<double>(now - last) / ticksPerSecond);
    last = now;

    if (bot) bot->beforeFrame();
    engine.step(replay.frameTime(dt));
    ++frames;
    if (options.stats && static_cast<double>(now - lastStats) >= ticksPerSecond) {
      lastStats = now;
      const FrameReport& r = services.render().lastFrame();
      log::info("render: %d draw calls, %d instances, %lld triangles, %.2f ms submitting (%.2f ms in draw calls)",
                r.drawCalls, r.instances, r.triangles, r.submitMilliseconds, r.driverDrawMilliseconds);
    }
    if ((bot && bot->finished()) || replay.done()) open = false;
    const bool lastFrame = !open || engine.quitRequested() || (options.frames >= 0 && frames >= options.frames);
    const bool shotDue = options.screenshotAt >= 0.0 ? Time::unscaledTime() >= options.screenshotAt : lastFrame;
    if (!options.screenshot.empty() && !screenshotTaken && (shotDue || lastFrame)) {
      screenshotOk = writePng(options.screenshot, captureFrame());
      screenshotTaken = true;
    }
    busySeconds += static_cast<double>(SDL_GetPerformanceCounter() - now) / ticksPerSecond;
    window.swap();
    pacer.waitForNextFrame();
  }
  // No frame at all: the picture as it stands, as the headless run writes it.
  if (frames == 0 && !options.screenshot.empty()) screenshotOk = writePng(options.screenshot, captureFrame());
  const double loopSeconds = static_cast<double>(SDL_GetPerformanceCounter() - first) / ticksPerSecond;
  const int replayStatus = replay.finish();
  engine.sendAppEvent(AppEvent::Quit);
  if (frames > 0) {
    const Vec2 size = window.drawableSize();
    log::info("window: %d frames at %dx%d, %.2f ms a frame (%.2f ms of it before the swap) on %s", frames,
              static_cast<int>(size.x), static_cast<int>(size.y), 1000.0 * loopSeconds / frames,
              1000.0 * busySeconds / frames, window.glDescription().c_str());
  }
  if (bot) bot->printSummary(stdout);
  if (const int refused = refusedSceneStatus(); refused != 0) return refused;
  if (replayStatus != 0) return replayStatus;
  if (!screenshotOk) return 1;
  if (bot && !bot->finished()) return 3;   // Closed or out of frames before its missions were played
  return bot ? bot->exitStatus() : 0;
}

}  // namespace ob::app
