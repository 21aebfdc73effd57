// The window build: one SDL window, every service that exists, and the frame loop.
//
//   poll SDL events -> input (and focus / background changes -> app events)
//   measure the real frame time -> engine.step(dt)
//   on the last frame (or the --screenshot-at one), write the screenshot before the buffers swap
//   -> swap -> the frame-rate cap
// The browser build runs the same frame from the browser's frame loop (runInBrowser, below).
#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/autoplay.h"
#include "app/menu_trips.h"
#include "app/replay.h"
#include "app/services.h"
#include "platform/core/engine.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/capture.h"
#include "platform/render/window.h"
#include "game/shared_types.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstring>

#include "app/shown_label.h"
#include "platform/navigation/navigation.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#endif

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

// One run in the window: everything the frame loop holds, and one frame of it. The desktop's
// loop calls frame() until it says the run is over; the browser calls it once a frame from its
// own loop (emscripten_set_main_loop), as a blocking loop would freeze the page.
class WindowedRun {
 public:
  WindowedRun(const Options& options, Window& window)
      : options_(options), window_(window), engine_(EngineConfig{Time::kDefaultFixedStep, options.seed}),
        services_(engine_, options, &window), input_(services_.input()) {}

  bool dataFolderInUse() const { return services_.dataFolderInUse(); }
  std::string inUseMessage() const { return services_.inUseMessage(); }
  Engine& engine() { return engine_; }

  void start() {
    input_.startControllers();   // Controllers plugged in now or later arrive as events
    engine_.addSystem(&pacer_);  // The game sets its cap from the player's settings
    registerScenes(options_);
    startFirstScene(options_);
    if (options_.autoplay) {
      Skill skill = Skill::Expert;
      parseSkill(options_.autoplaySkill, skill);
      bot_ = std::make_unique<Autoplay>(input_, options_.autoplayMissions, options_.autoplayEndless, skill);
    }
    replay_ = std::make_unique<Replay>(options_, engine_, input_, &window_);
    if (options_.menuTrips > 0) trips_ = std::make_unique<MenuTrips>(input_, options_.menuTrips);
    if (!options_.frameLog.empty()) {
      frameLog_ = std::fopen(options_.frameLog.c_str(), "w");
      if (frameLog_) std::fputs(kFrameLogHeader, frameLog_);
      else log::warning("window: cannot write the frame log %s", options_.frameLog.c_str());
    }
    last_ = first_ = lastStats_ = SDL_GetPerformanceCounter();
  }

  // One frame; false once the run is over (the window closed, the game quit, the frames done).
  bool frame() {
    if (!open_ || engine_.quitRequested() || replay_->done() || (options_.frames >= 0 && frames_ >= options_.frames))
      return false;
#ifdef __EMSCRIPTEN__
    // The browser calls once a display refresh and cannot be slept in: under a frame-rate cap
    // the refreshes between slots are let pass (the canvas keeps the last frame shown).
    if (!pacer_.frameDue()) return true;
#endif
    const Uint64 began = SDL_GetPerformanceCounter();
    SDL_Event e;
    while (SDL_PollEvent(&e))   // A replay takes the recorded input instead of the window's
      open_ = (replay_->replaying() ? e.type != SDL_QUIT : handleEvent(e, engine_, input_, window_)) && open_;
    if (!replay_->replaying()) input_.pollControllers();
    const Uint64 now = SDL_GetPerformanceCounter();
    const float dt = static_cast<float>(static_cast<double>(now - last_) / ticksPerSecond_);
    last_ = now;

    if (bot_) bot_->beforeFrame();
    if (trips_) trips_->beforeFrame();
    const bool loading = frames_ == 0 || engine_.sceneLoadPending();   // This frame is a scene's first
    const bool building = engine_.sceneLoadPending() || engine_.sceneBuilding();   // It loads or builds a scene
    const Uint64 stepBegan = SDL_GetPerformanceCounter();
    engine_.step(replay_->frameTime(dt));
    const Uint64 stepEnded = SDL_GetPerformanceCounter();
    ++frames_;
    if (!options_.menuShots.empty() && loading && engine_.activeScene() == game::kMenuScene)
      screenshotOk_ = writePng(options_.menuShots + "/menu-" + std::to_string(menusShot_++) + ".png", captureFrame()) && screenshotOk_;
    if (options_.stats && static_cast<double>(now - lastStats_) >= ticksPerSecond_) {
      lastStats_ = now;
      const FrameReport& r = services_.render().lastFrame();
      log::info("render: %d draw calls, %d instances, %lld triangles, %.2f ms submitting (%.2f ms in draw calls)",
                r.drawCalls, r.instances, r.triangles, r.submitMilliseconds, r.driverDrawMilliseconds);
    }
    if ((bot_ && bot_->finished()) || (trips_ && trips_->finished()) || replay_->done()) open_ = false;
    const bool lastFrame = !open_ || engine_.quitRequested() || (options_.frames >= 0 && frames_ >= options_.frames);
    const bool shotDue = options_.screenshotAt >= 0.0 ? Time::realTime() >= options_.screenshotAt : lastFrame;
    if (!options_.screenshot.empty() && !screenshotTaken_ && (shotDue || lastFrame)) {
      screenshotOk_ = writePng(options_.screenshot, captureFrame());
      screenshotTaken_ = true;
    }
    const Uint64 swapBegan = SDL_GetPerformanceCounter();
    busySeconds_ += static_cast<double>(swapBegan - now) / ticksPerSecond_;
    window_.swap();
    const Uint64 swapEnded = SDL_GetPerformanceCounter();
    if (frames_ == 1) log::info("start: the first frame drawn, %.1f ms after the program started", millisecondsSinceStart());
#ifndef __EMSCRIPTEN__
    pacer_.waitForNextFrame();   // The browser's loop asked frameDue() at the frame's start instead
#endif
    if (frameLog_) logFrame(building, began, stepBegan, stepEnded, swapBegan, swapEnded);
    return true;
  }

  // After the last frame: the summary, and the exit status.
  int finish() {
    if (frameLog_) std::fclose(frameLog_);
    frameLog_ = nullptr;
    // No frame at all: the picture as it stands, as the headless run writes it.
    if (frames_ == 0 && !options_.screenshot.empty()) screenshotOk_ = writePng(options_.screenshot, captureFrame());
    const double loopSeconds = static_cast<double>(SDL_GetPerformanceCounter() - first_) / ticksPerSecond_;
    const int replayStatus = replay_->finish();
    engine_.sendAppEvent(AppEvent::Quit);
    if (frames_ > 0) {
      const Vec2 size = window_.drawableSize();
      log::info("window: %d frames at %dx%d, %.2f ms a frame (%.2f ms of it before the swap) on %s", frames_,
                static_cast<int>(size.x), static_cast<int>(size.y), 1000.0 * loopSeconds / frames_,
                1000.0 * busySeconds_ / frames_, window_.glDescription().c_str());
    }
    if (bot_) bot_->printSummary(stdout);
    const bool unsaved = services_.reportUnsaved();
    if (const int refused = refusedSceneStatus(); refused != 0) return refused;
    if (replayStatus != 0) return replayStatus;
    if (!screenshotOk_) return 1;
    if (bot_ && !bot_->finished()) return 3;   // Closed or out of frames before its missions were played
    if (trips_ && !trips_->finished()) return 3;
    if (bot_ && bot_->exitStatus() != 0) return bot_->exitStatus();
    return unsaved ? kProgressNotSaved : 0;
  }

 private:
  // A line of the frame log for the frame just shown: the engine's frame number and scene, whether
  // it loaded or built a scene, its wall time (events to the end of the pacer's wait), the work
  // before the swap, of it the engine's step and of that the renderer's draw phase (and of that
  // the uploads and the draw calls), then the buffer swap, where a software renderer fills the
  // pixels, and how many meshes and textures the frame uploaded.
  static constexpr const char* kFrameLogHeader =
      "frame,scene,building,wall_ms,work_ms,step_ms,draw_ms,upload_ms,gl_draw_ms,swap_ms,mesh_uploads,texture_uploads\n";
  void logFrame(bool building, Uint64 began, Uint64 stepBegan, Uint64 stepEnded, Uint64 swapBegan, Uint64 swapEnded) {
    const auto ms = [this](Uint64 from, Uint64 to) { return 1000.0 * static_cast<double>(to - from) / ticksPerSecond_; };
    const FrameReport& r = services_.render().lastFrame();
    std::fprintf(frameLog_, "%lld,%d,%d,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d,%d\n", Time::frameCount(), engine_.activeScene(),
                 building ? 1 : 0, ms(began, SDL_GetPerformanceCounter()), ms(began, swapBegan), ms(stepBegan, stepEnded), r.submitMilliseconds,
                 r.uploadMilliseconds, r.driverDrawMilliseconds, ms(swapBegan, swapEnded), r.meshUploads, r.textureUploads);
  }

  const Options options_;
  Window& window_;
  Engine engine_;
  Services services_;
  InputSystem& input_;
  FramePacer pacer_;
  std::unique_ptr<Autoplay> bot_;
  std::unique_ptr<Replay> replay_;
  std::unique_ptr<MenuTrips> trips_;
  int menusShot_ = 0;
  const double ticksPerSecond_ = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last_ = 0;
  Uint64 first_ = 0;
  Uint64 lastStats_ = 0;
  double busySeconds_ = 0.0;   // Stepping and drawing, before the swap (a software renderer draws in the swap)
  int frames_ = 0;
  bool screenshotOk_ = true;
  bool screenshotTaken_ = false;   // --screenshot-at takes it once, in the middle of the run
  bool open_ = true;
  std::FILE* frameLog_ = nullptr;
};

#ifdef __EMSCRIPTEN__
// The page hidden (another tab or app, the lock screen) is the game going to the background, at
// once: a hidden page draws no frames, so the event would wait in the queue until it is shown.
int onPageShownOrHidden(void* engine, SDL_Event* e) {
  if (e->type != SDL_WINDOWEVENT) return 0;
  if (e->window.event == SDL_WINDOWEVENT_HIDDEN) static_cast<Engine*>(engine)->sendAppEvent(AppEvent::EnteringBackground);
  if (e->window.event == SDL_WINDOWEVENT_SHOWN) static_cast<Engine*>(engine)->sendAppEvent(AppEvent::EnteredForeground);
  return 0;
}

// The browser calls the frame until the run is over; the run then ends as on the desktop, and
// its status is printed, as a page has no exit status.
void runInBrowser(std::unique_ptr<Window> window, std::unique_ptr<WindowedRun> run) {
  struct InBrowser {
    std::unique_ptr<Window> window;
    std::unique_ptr<WindowedRun> run;
  };
  auto* page = new InBrowser{std::move(window), std::move(run)};
  SDL_AddEventWatch(onPageShownOrHidden, &page->run->engine());
  emscripten_set_main_loop_arg(
      [](void* p) {
        auto* page = static_cast<InBrowser*>(p);
        if (page->run->frame()) return;
        emscripten_cancel_main_loop();
        SDL_DelEventWatch(onPageShownOrHidden, &page->run->engine());
        const int status = page->run->finish();
        std::printf("outbreak: the run ended with status %d\n", status);
        std::fflush(stdout);
        delete page;
      },
      page, 0, false);
}
#endif

}  // namespace

int runWindowed(const Options& options) {
  auto window = std::make_unique<Window>();
  WindowConfig config;
  config.width = options.width;
  config.height = options.height;
  if (!window->open(config)) {
    log::warning("window: no window could be opened; running headless");
    return runHeadless(options);
  }
  auto run = std::make_unique<WindowedRun>(options, *window);
  if (run->dataFolderInUse()) {
    std::fprintf(stderr, "outbreak: %s\n", run->inUseMessage().c_str());
    return 1;
  }
  run->start();
#ifdef __EMSCRIPTEN__
  runInBrowser(std::move(window), std::move(run));
  return 0;
#else
  while (run->frame()) {
  }
  return run->finish();
#endif
}

}  // namespace ob::app

#ifdef __EMSCRIPTEN__
// What the page's tests read of the game (window.outbreak.view()): the main camera's position and
// the way it looks, "x y z fx fy fz"; empty without a camera.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ob_view() {
  static char text[160] = "";
  text[0] = '\0';
  if (const ob::Camera* cam = ob::Camera::main()) {
    const ob::Vec3 p = cam->transform().position();
    const ob::Vec3 f = cam->transform().forward();
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.4f %.4f %.4f", p.x, p.y, p.z, f.x, f.y, f.z);
  }
  return text;
}

namespace {
// An object by its path from a root ("UI/InGameUI/PausePop"), shown or not; null when there is none.
ob::GameObject* objectAt(const char* path) {
  const char* slash = std::strchr(path, '/');
  ob::GameObject* root = ob::findObject(slash ? std::string_view(path, static_cast<std::size_t>(slash - path)) : std::string_view(path));
  if (!root || !slash) return root;
  ob::Transform* found = root->transform().find(slash + 1);
  return found ? &found->gameObject() : nullptr;
}
}  // namespace

// What a player sees of the screen, for the page's tests: whether the object at a path is shown
// (1 or 0), and a shown label's text (empty when hidden).
extern "C" EMSCRIPTEN_KEEPALIVE int ob_shown(const char* path) {
  const ob::GameObject* o = objectAt(path);
  return o && o->activeInHierarchy() ? 1 : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* ob_label(const char* path) {
  static std::string text;
  const ob::Text* t = ob::app::shownLabel(objectAt(path));
  text = t ? t->text : std::string();
  return text.c_str();
}

// The enemies about and the one nearest the main camera: "count x y z" (where the nearest
// stands), "0" when none is about.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ob_enemies() {
  static char text[96] = "";
  const ob::Camera* cam = ob::Camera::main();
  const ob::Vec3 eye = cam ? cam->transform().position() : ob::Vec3{};
  int count = 0;
  float nearest = 1e9f;
  ob::Vec3 at{};
  for (const ob::GameObject* e : ob::findAllWithTag(ob::game::tags::kEnemy)) {
    if (!e->activeInHierarchy()) continue;
    ++count;
    const ob::Vec3 p = e->transform().position();
    if (const float d = (p - eye).length(); d < nearest) nearest = d, at = p;
  }
  if (count > 0) std::snprintf(text, sizeof text, "%d %.3f %.3f %.3f", count, at.x, at.y, at.z);
  else std::snprintf(text, sizeof text, "0");
  return text;
}

// Where the scene's navigation mesh came from, for the page's tests: "source bakes shipped cached"
// (source: none, baked, cache or shipped; then the meshes baked, read from those shipped with the
// game and read from the cache since the start); empty without the navigation service.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ob_navigation() {
  static char text[64] = "";
  text[0] = '\0';
  const ob::Engine* engine = ob::Engine::currentOrNull();
  const ob::NavigationSystem* nav = engine ? engine->findSystem<ob::NavigationSystem>() : nullptr;
  if (!nav) return text;
  static constexpr const char* kSources[] = {"none", "baked", "cache", "shipped"};
  const ob::NavStats& stats = nav->stats();
  std::snprintf(text, sizeof text, "%s %d %d %d", kSources[static_cast<int>(nav->meshInfo().source)], stats.bakes,
                stats.shippedLoads, stats.cacheLoads);
  return text;
}
#endif

#ifdef __EMSCRIPTEN__
namespace {
// The first active object of that name, anywhere in the scene ("Row/Switch": the child of it).
ob::GameObject* activeObjectNamed(ob::Transform& t, std::string_view name, std::string_view rest) {
  ob::GameObject& o = t.gameObject();
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name == name) {
    if (rest.empty()) return &o;
    if (ob::Transform* found = t.find(rest); found && found->gameObject().activeInHierarchy()) return &found->gameObject();
  }
  for (int i = 0; i < t.childCount(); ++i)
    if (ob::GameObject* hit = activeObjectNamed(t.child(i), name, rest)) return hit;
  return nullptr;
}
}  // namespace

// Where the page's tests find an interface element to tap (window.outbreak.where(name)): its
// rectangle on the canvas as "x y width height" in the canvas's pixels, from the top left; empty
// when no active element has that name ("Vibration/Switch": the child of the one named first).
extern "C" EMSCRIPTEN_KEEPALIVE const char* ob_where(const char* name) {
  static char text[96] = "";
  text[0] = '\0';
  const std::string_view path(name);
  const std::size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  const ob::Vec2 screen = ob::Input::screenSize();
  for (ob::GameObject* root : ob::rootObjects()) {
    ob::GameObject* o = activeObjectNamed(root->transform(), first, rest);
    const ob::RectTransform* rt = o ? o->getComponent<ob::RectTransform>() : nullptr;
    if (!rt) continue;
    const ob::Rect r = rt->screenRect();
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", r.x, screen.y - r.y - r.height, r.width, r.height);
    break;
  }
  return text;
}
#endif
