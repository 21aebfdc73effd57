// The engine: time, the frame loop, scenes by number, and the services plugged in as systems.
//
// One frame, in this order (Engine::step):
//   0. A scene load asked for during the previous frame happens here, at the frame boundary;
//      or, while a scene is built over several frames, its next step.
//   1. Input: systems' onInput() (touches, keys, pointer events to the interface).
//   2. As many fixed steps as scaled time allows; each runs fixedUpdate() hooks, then the
//      systems' onFixedStep() (the physics step, with trigger and contact hooks), then the
//      routines waiting for a fixed step.
//   3. start() for components on their first active frame, then update() hooks.
//   4. Scheduled calls whose time has come, then routines whose waits are over.
//   5. Systems' onUpdate() (navigation agents, animation and its events).
//   6. lateUpdate() hooks.
//   7. Systems' onDraw() (drawing, interface, audio mixing hand-off).
//   8. Routines waiting for the end of the frame.
//   9. Systems' onFrameEnd() (the settings store commits the frame's writes here).
//  10. Objects and components destroyed during the frame are freed.
// Only one Engine exists at a time; the free functions of scene.h and time.h act on it.
//
// The hold. While a service puts a page of its own in front of the game (a full-screen
// advertisement: System::holdsGame), the game does not advance at all. A held frame runs only
// the systems' onInput, the onUpdate of the systems that run the page (System::runsWhileHeld),
// onDraw and onFrameEnd, then frees what was destroyed: no hook, fixed step, scheduled call or
// routine runs, no scene load happens, and neither scaled nor unscaled time moves (only
// Time::realTime does, the outside services' clock). The frame is still drawn, so the held
// scene stands as a still behind the page. Whether a frame is held is settled at its start,
// from what the services report after the previous frame; systems hear of each change through
// onHoldChanged first. Components hear of focus and background changes made during the hold
// only when it ends, and then only where the app stands.
//
// The wait. A system may finish a scene's load on a thread of its own (the navigation mesh baked
// when none was made with the game: System::stillLoading). The frame in which the scene is
// loaded then stops right after the load and waits for it: each further call of step() only
// draws the frame again (the loading panel stays on screen) until the work is done, and then runs
// the rest of that one frame with the frame time it was given. A waiting call counts no frame,
// moves no clock and reads no input, so the game goes exactly as if the work had been done in
// the frame itself: replays and recordings do not depend on how long it took. loadSceneNow
// waits for the work before it returns.
//
// What the engine owns, so that two engines one after another (or two tests in one process)
// start clean: the world of objects, the clock, the seeded random generators, the texture
// registry, and the state its services keep between frames (serial numbers, "said once"
// warnings, render settings). Nothing of a run lives in the process beyond the engine.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace ob {

enum class AppEvent { FocusLost, FocusGained, EnteringBackground, EnteredForeground, Quit };

// A service plugged into the frame loop. Every hook is optional. A system that is destroyed
// while the engine runs takes itself out of the loop; components must then find it missing.
class System {
 public:
  virtual ~System();
  virtual void onInput() {}
  virtual void onFixedStep(float /*dtSeconds*/) {}
  virtual void onUpdate(float /*dtSeconds*/) {}
  virtual void onDraw() {}
  virtual void onFrameEnd() {}
  virtual void onSceneUnloading() {}     // Before the old scene's objects are destroyed
  virtual void onSceneLoaded(int /*index*/) {}   // After the new scene is built and awoken
  virtual void onAppEvent(AppEvent) {}
  // The hold (top of this file): true while this service shows a page of its own in front of
  // the game; the engine then holds the game's frames.
  virtual bool holdsGame() const { return false; }
  virtual bool runsWhileHeld() const { return false; }   // Its onUpdate runs in held frames too
  virtual void onHoldChanged(bool /*held*/) {}   // At the start of the first held frame, and of the first after
  // The wait (top of this file): true while the scene just loaded waits for work this service
  // does on a thread of its own. Asked at least once a frame while it waits; the service takes
  // the finished work on the call that returns false.
  virtual bool stillLoading() { return false; }
};

using SceneBuilder = std::function<void()>;   // Creates the scene's objects with createObject()

struct EngineConfig {
  float fixedStep = Time::kDefaultFixedStep;
  std::uint64_t seed = 12345;
};

namespace detail {
class EngineStore;   // State the services keep per engine (engine_internal.h)
}

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  static Engine& current();
  static Engine* currentOrNull();

  World& world() { return *world_; }       // Engine internals (world_internal.h)
  void addSystem(System* system);          // Not owned; must outlive the engine or be removed
  void removeSystem(System* system);
  // The one way to find a service: the plugged-in system of that kind, or null (with one
  // warning per kind and engine) when there is none.
  template <class T> T* system() const {
    if (T* t = findSystem<T>()) return t;
    warnMissing(typeid(T));
    return nullptr;
  }
  // The same without the warning, for callers to whom a missing service is an ordinary case.
  template <class T> T* findSystem() const {
    for (System* s : systems_)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }

  // Scenes by number.
  void registerScene(int index, SceneBuilder builder);
  void loadScene(int index);               // Asynchronous: happens at the next frame boundary
  void loadSceneNow(int index);            // At once (start-up and tests)
  int activeScene() const { return activeScene_; }
  bool sceneLoadPending() const { return pendingScene_ >= 0; }
  // A scene built over several frames (buildInLaterFrame in scene.h): the steps still to run, and
  // the share of them done (0 .. 1; 1 when no scene is being built).
  bool sceneBuilding() const { return !buildSteps_.empty(); }
  float sceneBuildProgress() const;
  void addBuildStep(std::function<void()> step);   // The scene's builder, or a step of it, only

  // One frame of realSeconds (capped at Time::kMaxFrameSeconds). The headless runner and the
  // window loop both drive the game through this.
  void step(float realSeconds);
  void advance(float seconds, float frameSeconds = 1.0f / 60.0f);   // Frames until that much real time has run
  void runFrames(int frames, float frameSeconds = 1.0f / 60.0f);

  void sendAppEvent(AppEvent e);            // Lifecycle: to components' hooks (after a hold), then to systems
  bool gameHeld() const { return held_; }   // This frame is held (top of this file)
  bool waitingForLoad() const { return waiting_; }   // The frame waits for a load's work (top of this file)
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // A scene refused by its builder (refuseScene in scene.h): the engine quits, keeping the reason.
  void refuseScene(std::string_view why) {
    if (refusal_.empty()) refusal_ = why.empty() ? std::string_view("a scene was refused") : why;
    quitRequested_ = true;
  }
  const std::string& refusal() const { return refusal_; }   // Empty unless a scene was refused

  // Random numbers. random() is the game's generator (ob::Random draws from it); effects (particles)
  // draw from their own stream so that they never shift the game's numbers. Both start from the
  // engine's seed, so the seed decides every random number of a run.
  Rng& random() { return random_; }
  Rng& effectsRandom() { return effectsRandom_; }
  std::uint64_t seed() const { return seed_; }

  // Time state (read through ob::Time; set through Time::setTimeScale and friends).
  struct Clock {
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float fixedDelta = Time::kDefaultFixedStep;
    double time = 0.0;
    double unscaledTime = 0.0;
    double realTime = 0.0;      // Every frame's real time, held frames included
    double fixedTime = 0.0;
    double accumulator = 0.0;
    float scale = 1.0f;
    long long frame = 0;
    bool inFixed = false;
  };
  const Clock& clock() const { return clock_; }

  detail::EngineStore& store() { return *store_; }   // Engine internals (engine_internal.h)

 private:
  friend void Time::setFixedDeltaTime(float);
  friend void Time::setTimeScale(float);
  // Where the app stands (focused, in the background), as it is and as the components last heard.
  struct AppState {
    bool focused = true;
    bool background = false;
  };
  void doLoadScene(int index);
  void runBuildStep();
  void finishBuild();
  void heldStep(float realSeconds);
  void runFrame(float realSeconds);
  bool systemsStillLoading();
  void waitingStep();
  void updateHold();
  void tellComponents(AppEvent e);
  void warnMissing(const std::type_info& type) const;
  std::unique_ptr<detail::EngineStore> store_;   // Made first, gone last: the world's components use it
  std::unique_ptr<World> world_;
  Clock clock_;
  std::uint64_t seed_ = 0;
  Rng random_;
  Rng effectsRandom_;
  std::vector<System*> systems_;
  std::map<int, SceneBuilder> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  std::deque<std::function<void()>> buildSteps_;   // Of the scene being built over frames
  int buildStepsDone_ = 0;
  std::vector<std::function<void()>> addedByStep_;   // By the running step: they run next
  bool inBuild_ = false;                           // The builder or one of its steps is running
  bool inStep_ = false;                            // One of its steps
  bool quitRequested_ = false;
  bool held_ = false;
  bool waiting_ = false;                           // The frame waits for a load's work
  float waitingFrameSeconds_ = 0.0f;               // The real time the waiting frame was given
  AppState app_;
  AppState told_;
  std::string refusal_;
};

void loadScene(int index);    // Asynchronous scene load by number
int activeScene();            // Number of the active scene

// True the first time this key is asked for in the running engine (false without one): the
// engine's "said once" store, for a warning or content error given once a run.
bool firstTime(std::string_view key);

}  // namespace ob
