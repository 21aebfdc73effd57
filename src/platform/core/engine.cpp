/*
 * Drives a game frame by frame through step(), which takes one of three paths: redraw while a
 * load's work is awaited, a held frame, or a full frame with a scene load or build step before it.
 * loadScene() only leaves a number in pendingScene_; doLoadScene() acts on it at the next step
 * that is neither waiting nor held. A builder may queue further steps, which runBuildStep() takes
 * one per frame until finishBuild() tells the systems. The free functions and Time reach all this
 * through g_engine, set while an Engine lives.
 */
#include "platform/core/engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <iterator>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace ob {
namespace {
Engine* g_engine = nullptr;

// The effects' stream is a different sequence from the same seed.
constexpr std::uint64_t kEffectsStream = 0x9e3779b97f4a7c15ull;

// __cxa_demangle allocates its result with malloc, so it is copied and then freed here; free
// accepts the null of a failed call, which falls back to the raw type name.
std::string readableName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}
}  // namespace

namespace detail {
// Each slot leaves the vector before its object dies at the end of the pass, so a destructor that
// calls get() finds the vector whole, and anything it adds is taken by a later pass. said_ goes
// last because destructors may still call once().
void EngineStore::clear() {
  while (!slots_.empty()) {
    const Slot last = std::move(slots_.back());
    slots_.pop_back();
  }
  said_.clear();
}

bool EngineStore::once(std::string_view key) {
  if (said_.find(key) != said_.end()) return false;
  said_.emplace(key);
  return true;
}
}  // namespace detail

bool firstTime(std::string_view key) {
  Engine* e = Engine::currentOrNull();
  return e && e->store().once(key);
}

System::~System() {
  if (g_engine) g_engine->removeSystem(this);
}

Engine::Engine(EngineConfig config)
    : store_(std::make_unique<detail::EngineStore>()),
      world_(std::make_unique<World>()),
      seed_(config.seed),
      random_(config.seed),
      effectsRandom_(config.seed ^ kEffectsStream) {
  assert(!g_engine && "only one Engine at a time");
  g_engine = this;
  clock_.fixedDelta = config.fixedStep;
}

// g_engine is cleared last, so components and stored objects can still reach the engine as they
// are destroyed.
Engine::~Engine() {
  world_->unloadAll(true);
  world_.reset();
  store_->clear();
  store_.reset();
  g_engine = nullptr;
}

void Engine::warnMissing(const std::type_info& type) const {
  const std::string name = readableName(type);
  if (store_->once("no service " + name)) log::warning("%s is not running; the call does nothing", name.c_str());
}

Engine& Engine::current() {
  assert(g_engine && "no Engine is running");
  return *g_engine;
}
Engine* Engine::currentOrNull() { return g_engine; }

// Adding a system twice has no effect. The order of adding is the order in which every hook is
// called.
void Engine::addSystem(System* s) {
  if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}
void Engine::removeSystem(System* s) { std::erase(systems_, s); }

void Engine::registerScene(int index, SceneBuilder builder) { scenes_[index] = std::move(builder); }

// The last valid request before the boundary wins: loadScene(2) then loadScene(3) loads only 3. An
// unknown number leaves an earlier request standing.
void Engine::loadScene(int index) {
  if (!scenes_.count(index)) {
    log::warning("loadScene: no scene number %d", index);
    return;
  }
  pendingScene_ = index;
}

void Engine::loadSceneNow(int index) {
  if (!scenes_.count(index)) {
    log::warning("loadScene: no scene number %d", index);
    return;
  }
  doLoadScene(index);
  while (sceneBuilding()) runBuildStep();
  // The condition does the work: each call lets the systems take what they have finished.
  while (systemsStillLoading()) {
  }
}

// The request is cleared first, so a loadScene() made by an unloading hook or by the builder
// survives for a later frame. Textures are released after the old objects go and before the
// builder can register new ones.
void Engine::doLoadScene(int index) {
  pendingScene_ = -1;
  if (sceneBuilding()) {   // The scene before was still being built: what its steps made never woke
    buildSteps_.clear();
    addedByStep_.clear();
    world_->abandonBuild();
  }
  for (System* s : systems_) s->onSceneUnloading();
  world_->unloadScene();
  detail::releaseSceneTextures();
  activeScene_ = index;
  buildStepsDone_ = 0;
  world_->beginBuild();
  inBuild_ = true;
  scenes_[index]();
  inBuild_ = false;
  world_->endBuild();
  // Any quit request drops the queued steps here, not only a refusal. On the early return
  // onSceneLoaded is left to finishBuild().
  if (sceneBuilding() && !quitRequested_) {
    world_->beginBuild();   // Held open until the last step: what the steps make stays dormant
    return;
  }
  buildSteps_.clear();   // A refused scene builds no further
  for (System* s : systems_) s->onSceneLoaded(index);
}

void Engine::addBuildStep(std::function<void()> step) {
  assert(inBuild_ && "build steps are added by a scene's builder or its steps");
  if (inStep_) addedByStep_.push_back(std::move(step));
  else buildSteps_.push_back(std::move(step));
}

// Progress can fall when a step adds steps: 1 done and 1 left gives 0.5, but if that last one adds
// 4, 2 done and 4 left gives 0.33. The empty case also avoids dividing 0 by 0.
float Engine::sceneBuildProgress() const {
  const auto total = static_cast<float>(buildStepsDone_) + static_cast<float>(buildSteps_.size());
  return buildSteps_.empty() ? 1.0f : static_cast<float>(buildStepsDone_) / total;
}

// Needs a non-empty queue. Steps added by the running one wait in addedByStep_ and then go to the
// front in their own order: with A and B queued, an A that adds A1 and A2 leaves A1, A2, B.
void Engine::runBuildStep() {
  std::function<void()> next = std::move(buildSteps_.front());
  buildSteps_.pop_front();
  inBuild_ = true;
  inStep_ = true;
  next();
  inStep_ = false;
  inBuild_ = false;
  ++buildStepsDone_;
  buildSteps_.insert(buildSteps_.begin(), std::make_move_iterator(addedByStep_.begin()),
                     std::make_move_iterator(addedByStep_.end()));   // A step's own steps come next
  addedByStep_.clear();
  if (quitRequested_ && !refusal_.empty()) buildSteps_.clear();   // Refused: nothing more is built
  if (buildSteps_.empty()) finishBuild();
}

// Closes the build that doLoadScene() left open; a refusal during a step ends here too.
void Engine::finishBuild() {
  world_->endBuild();
  for (System* s : systems_) s->onSceneLoaded(activeScene_);
}

void Engine::step(float realSeconds) {
  Clock& c = clock_;
  if (waiting_) {   // The frame that loaded a scene goes on once the load's work is done
    if (systemsStillLoading()) return waitingStep();
    waiting_ = false;
    return runFrame(waitingFrameSeconds_);
  }
  const float real = std::clamp(realSeconds, 0.0f, Time::kMaxFrameSeconds);
  c.realTime += real;
  // Settled before any load, so a pending scene stays pending through a hold.
  updateHold();
  if (held_) {
    heldStep(real);
    return;
  }
  // Noted beforehand, since the load resets pendingScene_ and a build step may empty the queue. A
  // pending load goes before a build step and so abandons the unfinished scene.
  const bool loads = pendingScene_ >= 0 || sceneBuilding();
  if (pendingScene_ >= 0) doLoadScene(pendingScene_);
  else if (sceneBuilding()) runBuildStep();
  if (loads && systemsStillLoading()) {
    waiting_ = true;
    // realTime already includes this frame, so resuming calls runFrame() directly and does not add
    // it again.
    waitingFrameSeconds_ = real;
    return waitingStep();
  }
  runFrame(real);
}

bool Engine::systemsStillLoading() {
  bool still = false;
  for (System* s : systems_) still = s->stillLoading() || still;   // Each asked, so each takes its finished work
  return still;
}

// A call of step() while the frame waits for a load's work: the frame as it stands is drawn again.
void Engine::waitingStep() {
  Clock& c = clock_;
  const float unscaled = c.unscaledDelta;
  const float scaled = c.delta;
  c.unscaledDelta = 0.0f;
  c.delta = 0.0f;
  for (System* s : systems_) s->onDraw();
  c.unscaledDelta = unscaled;
  c.delta = scaled;
}

// One frame after its load, if any (the steps of the top of engine.h from 1 on).
void Engine::runFrame(float real) {
  Clock& c = clock_;
  c.frame++;
  c.unscaledDelta = real;
  c.delta = c.unscaledDelta * c.scale;
  c.unscaledTime += c.unscaledDelta;
  c.time += c.delta;

  for (System* s : systems_) s->onInput();

  c.accumulator += c.delta;
  // With a fixedDelta of 0.02, a delta of 0.05 runs two steps and carries 0.01 over. The factor
  // keeps rounding from putting a due step off: 0.019999 still runs one, leaving the accumulator
  // slightly below zero.
  while (c.accumulator >= c.fixedDelta * 0.9999) {
    c.accumulator -= c.fixedDelta;
    c.fixedTime += c.fixedDelta;
    c.inFixed = true;
    world_->runFixedUpdate();
    for (System* s : systems_) s->onFixedStep(c.fixedDelta);
    world_->runFixedStepRoutines();
    c.inFixed = false;
  }

  world_->runStartAndUpdate();
  world_->runScheduledCalls();
  for (System* s : systems_) s->onUpdate(c.delta);
  world_->runLateUpdate();
  for (System* s : systems_) s->onDraw();
  world_->runEndOfFrameRoutines();
  for (System* s : systems_) s->onFrameEnd();
  world_->flushDestroyed();
}

// A frame behind a service's page: the page runs and the frame is drawn; nothing of the game moves.
void Engine::heldStep(float realSeconds) {
  Clock& c = clock_;
  c.frame++;
  c.unscaledDelta = 0.0f;
  c.delta = 0.0f;
  for (System* s : systems_) s->onInput();
  // The page's systems get real time as an argument, because the clock's deltas are zero in this
  // frame.
  for (System* s : systems_)
    if (s->runsWhileHeld()) s->onUpdate(realSeconds);
  for (System* s : systems_) s->onDraw();
  for (System* s : systems_) s->onFrameEnd();
  world_->flushDestroyed();
}

// Comparing app_ with told_ reduces the hold to its net change: focus lost and regained tells
// components nothing, focus lost alone tells them once.
void Engine::updateHold() {
  const bool held = std::any_of(systems_.begin(), systems_.end(), [](const System* s) { return s->holdsGame(); });
  if (held == held_) return;
  held_ = held;
  for (System* s : systems_) s->onHoldChanged(held);
  if (held) return;
  // What changed behind the page, as it stands now.
  if (app_.focused != told_.focused) tellComponents(app_.focused ? AppEvent::FocusGained : AppEvent::FocusLost);
  if (app_.background != told_.background)
    tellComponents(app_.background ? AppEvent::EnteringBackground : AppEvent::EnteredForeground);
}

// Rounds to the nearest whole frame, at least one: 0.04 s at 1/60 gives 2 frames.
void Engine::advance(float seconds, float frameSeconds) {
  const int frames = std::max(1, static_cast<int>(seconds / frameSeconds + 0.5f));
  runFrames(frames, frameSeconds);
}

// Counts calls of step(), so those spent waiting for a load use up the number too.
void Engine::runFrames(int frames, float frameSeconds) {
  for (int i = 0; i < frames; ++i) step(frameSeconds);
}

// app_ follows the events even during a hold, while told_ stays behind until updateHold() catches
// it up.
void Engine::sendAppEvent(AppEvent e) {
  switch (e) {
    case AppEvent::FocusLost: app_.focused = false; break;
    case AppEvent::FocusGained: app_.focused = true; break;
    case AppEvent::EnteringBackground: app_.background = true; break;
    case AppEvent::EnteredForeground: app_.background = false; break;
    case AppEvent::Quit: break;
  }
  // Components first, so what they save on the way out is in the commit the systems make.
  if (!held_) tellComponents(e);
  for (System* s : systems_) s->onAppEvent(e);
  if (e == AppEvent::Quit) quitRequested_ = true;
}

void Engine::tellComponents(AppEvent e) {
  if (e == AppEvent::FocusLost || e == AppEvent::FocusGained) told_.focused = e == AppEvent::FocusGained;
  if (e == AppEvent::EnteringBackground || e == AppEvent::EnteredForeground) told_.background = e == AppEvent::EnteringBackground;
  world_->forEachRunning([e](Component& c) {
    switch (e) {
      case AppEvent::FocusLost: c.onApplicationFocus(false); break;
      case AppEvent::FocusGained: c.onApplicationFocus(true); break;
      case AppEvent::EnteringBackground: c.onApplicationPause(true); break;
      case AppEvent::EnteredForeground: c.onApplicationPause(false); break;
      case AppEvent::Quit: break;
    }
  });
}

void loadScene(int index) { Engine::current().loadScene(index); }
void buildInLaterFrame(std::function<void()> step) { Engine::current().addBuildStep(std::move(step)); }
float sceneBuildProgress() {
  const Engine* e = Engine::currentOrNull();
  return e ? e->sceneBuildProgress() : 1.0f;
}
int activeScene() { return Engine::current().activeScene(); }

// ---- Time ----
namespace Time {
// Inside a fixed step this is the fixed length, so the same movement code works in fixedUpdate()
// and update().
float deltaTime() {
  const auto& c = Engine::current().clock();
  return c.inFixed ? c.fixedDelta : c.delta;
}
float unscaledDeltaTime() { return Engine::current().clock().unscaledDelta; }
float fixedDeltaTime() { return Engine::current().clock().fixedDelta; }
// The lower bound matters to the loop in runFrame(): a step of zero would never use up the
// accumulator.
void setFixedDeltaTime(float s) { Engine::current().clock_.fixedDelta = std::clamp(s, 0.001f, 1.0f); }
double time() { return Engine::current().clock().time; }
double unscaledTime() { return Engine::current().clock().unscaledTime; }
double realTime() { return Engine::current().clock().realTime; }
float timeScale() { return Engine::current().clock().scale; }
// Negative scales become 0, which stops scaled time and fixed steps while unscaled time runs on.
void setTimeScale(float s) { Engine::current().clock_.scale = std::max(0.0f, s); }
long long frameCount() { return Engine::current().clock().frame; }
bool inFixedStep() { return Engine::current().clock().inFixed; }
}  // namespace Time

}  // namespace ob
