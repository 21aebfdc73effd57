// The hold: while a service puts a page of its own in front of the game, nothing of the game moves
// (hooks, fixed steps, scheduled calls, routines, scene loads, scaled and unscaled time), while the
// page's services, the drawing and the end of the frame go on; afterwards everything resumes where
// it stood. Focus and background changes behind the page reach the components when it closes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace ob {
namespace {

// Counts every kind of work the game does, one counter each.
class Probe : public Component {
 public:
  int starts = 0;
  int updates = 0;
  int lateUpdates = 0;
  int fixedUpdates = 0;
  int scheduledCalls = 0;
  int secondsWaits = 0;     // Rounds of a routine waiting 0.1 s
  int frameWaits = 0;       // ... waiting for the next frame
  int endOfFrameWaits = 0;  // ... waiting for the end of the frame
  int fixedStepWaits = 0;   // ... waiting for the next fixed step
  std::vector<std::string> appHooks;

  void start() override { ++starts; }
  void update() override { ++updates; }
  void lateUpdate() override { ++lateUpdates; }
  void fixedUpdate() override { ++fixedUpdates; }
  void onApplicationFocus(bool focused) override { appHooks.push_back(focused ? "focus" : "unfocus"); }
  void onApplicationPause(bool paused) override { appHooks.push_back(paused ? "pause" : "unpause"); }
  MessageTable messages() const override {
    static constexpr MessageEntry table[] = {message<&Probe::Ring>("Ring")};
    return table;
  }
  void Ring() { ++scheduledCalls; }
  Routine EverySoOften() {
    for (;;) {
      co_await waitSeconds(0.1f);
      ++secondsWaits;
    }
  }
  Routine EveryFrame() {
    for (;;) {
      co_await nextFrame();
      ++frameWaits;
    }
  }
  Routine EveryEndOfFrame() {
    for (;;) {
      co_await waitEndOfFrame();
      ++endOfFrameWaits;
    }
  }
  Routine EveryFixedStep() {
    for (;;) {
      co_await waitFixedStep();
      ++fixedStepWaits;
    }
  }
};

// A service of the game's own (as navigation and animation are): its onUpdate is the game's.
class GameService : public System {
 public:
  int updates = 0;
  void onUpdate(float) override { ++updates; }
};

// A service that can put a page up, as the advertising services do.
class PageService : public System {
 public:
  bool pageUp = false;
  int inputs = 0;
  int updates = 0;
  int draws = 0;
  int frameEnds = 0;
  std::vector<bool> holdChanges;
  bool holdsGame() const override { return pageUp; }
  bool runsWhileHeld() const override { return true; }
  void onInput() override { ++inputs; }
  void onUpdate(float) override { ++updates; }
  void onDraw() override { ++draws; }
  void onFrameEnd() override { ++frameEnds; }
  void onHoldChanged(bool held) override { holdChanges.push_back(held); }
};

class HoldTest : public test::EngineTest {
 protected:
  Probe* probe = nullptr;
  GameService game;
  PageService page;
  int scenesBuilt = 0;

  void SetUp() override {
    engine.addSystem(&game);
    engine.addSystem(&page);
    engine.registerScene(1, [this] { ++scenesBuilt; });
    probe = createObject("Probe")->addComponent<Probe>();
    frame();
    probe->invokeRepeating("Ring", 0.1f, 0.1f);
    for (Routine (Probe::*r)() : {&Probe::EverySoOften, &Probe::EveryFrame, &Probe::EveryEndOfFrame, &Probe::EveryFixedStep})
      probe->startRoutine((probe->*r)());
    frame();
  }
};

struct Work {
  const char* name;
  std::function<double(const HoldTest&, const Probe&, const GameService&, const PageService&)> read;
  bool goesOnWhileHeld;
};
void PrintTo(const Work& w, std::ostream* os) { *os << w.name; }

class HoldWorkTest : public HoldTest, public ::testing::WithParamInterface<Work> {
 public:
  double read() const { return GetParam().read(*this, *probe, game, page); }
};

// Two seconds behind the page, then one second after it closed.
TEST_P(HoldWorkTest, StandsStillBehindThePageAndGoesOnAfter) {
  const double before = read();
  page.pageUp = true;
  advance(2.0f);
  const double held = read();
  page.pageUp = false;
  advance(1.0f);
  const double after = read();
  if (GetParam().goesOnWhileHeld) {
    EXPECT_GT(held, before) << "goes on while the page is up";
  } else {
    EXPECT_EQ(held, before) << "moved while the game was held";
    EXPECT_GT(after, held) << "did not go on after the page closed";
  }
}

const Work kWork[] = {
    {"Update", [](const HoldTest&, const Probe& p, const GameService&, const PageService&) { return p.updates; }, false},
    {"LateUpdate", [](const HoldTest&, const Probe& p, const GameService&, const PageService&) { return p.lateUpdates; }, false},
    {"FixedUpdate", [](const HoldTest&, const Probe& p, const GameService&, const PageService&) { return p.fixedUpdates; }, false},
    {"ScheduledCall", [](const HoldTest&, const Probe& p, const GameService&, const PageService&) { return p.scheduledCalls; }, false},
    {"RoutineWaitingSeconds", [](const HoldTest&, const Probe& p, const GameService&, const PageService&) { return p.secondsWaits; }, false},
    {"RoutineWaitingTheNextFrame", [](const HoldTest&, const Probe& p, const GameService&, const PageService&) { return p.frameWaits; }, false},
    {"RoutineWaitingTheEndOfTheFrame", [](const HoldTest&, const Probe& p, const GameService&, const PageService&) { return p.endOfFrameWaits; }, false},
    {"RoutineWaitingAFixedStep", [](const HoldTest&, const Probe& p, const GameService&, const PageService&) { return p.fixedStepWaits; }, false},
    {"TheGamesOwnService", [](const HoldTest&, const Probe&, const GameService& g, const PageService&) { return g.updates; }, false},
    {"ScaledTime", [](const HoldTest&, const Probe&, const GameService&, const PageService&) { return Time::time(); }, false},
    {"UnscaledTime", [](const HoldTest&, const Probe&, const GameService&, const PageService&) { return Time::unscaledTime(); }, false},
    {"RealTime", [](const HoldTest&, const Probe&, const GameService&, const PageService&) { return Time::realTime(); }, true},
    {"FrameCount", [](const HoldTest&, const Probe&, const GameService&, const PageService&) { return double(Time::frameCount()); }, true},
    {"ThePagesInput", [](const HoldTest&, const Probe&, const GameService&, const PageService& s) { return s.inputs; }, true},
    {"ThePagesUpdate", [](const HoldTest&, const Probe&, const GameService&, const PageService& s) { return s.updates; }, true},
    {"Drawing", [](const HoldTest&, const Probe&, const GameService&, const PageService& s) { return s.draws; }, true},
    {"TheEndOfTheFrame", [](const HoldTest&, const Probe&, const GameService&, const PageService& s) { return s.frameEnds; }, true},
};

INSTANTIATE_TEST_SUITE_P(Work, HoldWorkTest, ::testing::ValuesIn(kWork), [](const auto& info) { return std::string(info.param.name); });

TEST_F(HoldTest, TheHoldBeginsAndEndsAtFrameBoundariesAndServicesHearOfIt) {
  page.pageUp = true;   // As a service opens its page during a frame
  EXPECT_FALSE(engine.gameHeld()) << "the frame under way is not held";
  frame();
  EXPECT_TRUE(engine.gameHeld());
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_EQ(Time::unscaledDeltaTime(), 0.0f);
  frames(10);
  page.pageUp = false;
  const int updates = probe->updates;
  frame();
  EXPECT_FALSE(engine.gameHeld());
  EXPECT_EQ(probe->updates, updates + 1) << "the first frame after the page is the game's";
  EXPECT_EQ(page.holdChanges, (std::vector<bool>{true, false}));
}

TEST_F(HoldTest, ASceneLoadAskedForBeforeThePageWaitsForIt) {
  engine.loadScene(1);
  page.pageUp = true;
  advance(1.0f);
  EXPECT_EQ(scenesBuilt, 0);
  EXPECT_TRUE(engine.sceneLoadPending());
  page.pageUp = false;
  frame();
  EXPECT_EQ(scenesBuilt, 1);
}

TEST_F(HoldTest, AComponentMadeBehindThePageStartsAfterIt) {
  page.pageUp = true;
  frame();
  Probe* late = createObject("Late")->addComponent<Probe>();
  advance(1.0f);
  EXPECT_EQ(late->starts, 0);
  page.pageUp = false;
  frame();
  EXPECT_EQ(late->starts, 1);
}

// What the app went through behind the page, and what the components hear as it closes: where
// the app stands then, nothing while the page is up.
struct AppCase {
  const char* name;
  std::vector<AppEvent> behindThePage;
  std::vector<std::string> heardAfter;
};
void PrintTo(const AppCase& c, std::ostream* os) { *os << c.name; }

class HoldAppEventTest : public HoldTest, public ::testing::WithParamInterface<AppCase> {};

TEST_P(HoldAppEventTest, ComponentsHearWhereTheAppStandsWhenThePageCloses) {
  page.pageUp = true;
  frame();
  for (const AppEvent e : GetParam().behindThePage) {
    engine.sendAppEvent(e);
    frame();
  }
  EXPECT_TRUE(probe->appHooks.empty()) << "a hook ran behind the page";
  page.pageUp = false;
  frame();
  EXPECT_EQ(probe->appHooks, GetParam().heardAfter);
  engine.sendAppEvent(AppEvent::FocusGained);
  EXPECT_EQ(probe->appHooks.size(), GetParam().heardAfter.size() + 1) << "after the page they are heard at once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldAppEventTest,
    ::testing::Values(AppCase{"Nothing", {}, {}},
                      AppCase{"FocusLost", {AppEvent::FocusLost}, {"unfocus"}},
                      AppCase{"FocusLostAndRegained", {AppEvent::FocusLost, AppEvent::FocusGained}, {}},
                      AppCase{"ToTheBackground", {AppEvent::FocusLost, AppEvent::EnteringBackground}, {"unfocus", "pause"}},
                      AppCase{"ToTheBackgroundAndBack",
                              {AppEvent::FocusLost, AppEvent::EnteringBackground, AppEvent::EnteredForeground, AppEvent::FocusGained},
                              {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob
