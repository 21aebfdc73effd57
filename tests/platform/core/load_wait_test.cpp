// The frame that loads a scene waits for a service's work (System::stillLoading): the waiting
// calls of step() only draw, and the game goes the same however long the work takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace ob {
namespace {

std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

// Where the clock stood when the load was asked for.
struct LoadAskedAt {
  std::int64_t frame = 0;
  double real = 0.0;
} loadAskedAt;

// Notes each update with the frame's number and times, counted from the load.
class Clockwatcher : public Component {
 public:
  void update() override {
    journal().push_back("update frame " + std::to_string(Time::frameCount() - loadAskedAt.frame) + " dt " +
                        std::to_string(Time::deltaTime()) + " real " + std::to_string(Time::realTime() - loadAskedAt.real));
  }
};

// Says it is still loading for a set number of calls after each load, and notes what it is asked.
class SlowLoader : public System {
 public:
  int callsToWait = 0;
  int waitsLeft = 0;
  int draws = 0;
  int inputs = 0;
  void onSceneLoaded(int) override { waitsLeft = callsToWait; }
  bool stillLoading() override {
    if (waitsLeft == 0) return false;
    --waitsLeft;
    return true;
  }
  void onDraw() override { ++draws; }
  void onInput() override { ++inputs; }
};

class LoadWaitTest : public test::EngineTest {
 protected:
  LoadWaitTest() {
    journal().clear();
    engine.addSystem(&loader);
    engine.registerScene(0, [] { createObject("Menu"); });
    engine.registerScene(1, [] {
      createObject("Panel")->addComponent<Clockwatcher>();
      buildInLaterFrame([] { createObject("Town"); });
    });
  }
  // Loads scene 1 and plays on with frames of the given lengths (a replay's recorded times):
  // the journal of what the game saw.
  std::vector<std::string> playWithWait(int calls) {
    journal().clear();
    loader.callsToWait = calls;
    engine.loadSceneNow(0);
    loadAskedAt = {Time::frameCount(), Time::realTime()};
    loadScene(1);
    const float times[] = {0.010f, 0.020f, 0.030f, 0.040f, 0.050f, 0.060f};
    for (const float t : times) {
      engine.step(t);
      while (engine.waitingForLoad()) engine.step(0.5f);   // A slow wait's calls: their time never counts
    }
    return journal();
  }
  SlowLoader loader;
};

TEST_F(LoadWaitTest, TheGameGoesTheSameHoweverLongTheWait) {
  struct Case {
    const char* name;
    int calls;
  };
  const std::vector<std::string> without = playWithWait(0);
  ASSERT_FALSE(without.empty());
  for (const Case c : {Case{"one call", 1}, Case{"many calls", 40}}) {
    EXPECT_EQ(playWithWait(c.calls), without) << c.name;
  }
}

TEST_F(LoadWaitTest, AWaitingCallDrawsAndDoesNothingElse) {
  loader.callsToWait = 3;
  engine.loadSceneNow(0);
  loadScene(1);
  frame();   // The load: the builder's objects, a step to come
  frame();   // The last step: the scene loads, and its frame waits
  ASSERT_TRUE(engine.waitingForLoad());
  const std::int64_t frameBefore = Time::frameCount();
  const double realBefore = Time::realTime();
  const int inputsBefore = loader.inputs;
  const int drawsBefore = loader.draws;
  const std::size_t updatesBefore = journal().size();
  engine.step(test::kFrame);
  engine.step(test::kFrame);
  EXPECT_TRUE(engine.waitingForLoad());
  EXPECT_EQ(Time::frameCount(), frameBefore);
  EXPECT_EQ(Time::realTime(), realBefore);
  EXPECT_EQ(loader.inputs, inputsBefore) << "no input is read while the frame waits";
  EXPECT_EQ(loader.draws, drawsBefore + 2) << "each waiting call draws the frame again";
  EXPECT_EQ(journal().size(), updatesBefore) << "no hook runs";
  engine.step(test::kFrame);   // The work is done: the rest of the frame runs
  EXPECT_FALSE(engine.waitingForLoad());
  EXPECT_EQ(Time::frameCount(), frameBefore + 1);
  EXPECT_EQ(loader.inputs, inputsBefore + 1);
}

TEST_F(LoadWaitTest, LoadSceneNowReturnsWithTheWorkDone) {
  loader.callsToWait = 5;
  engine.loadSceneNow(1);
  EXPECT_EQ(loader.waitsLeft, 0);
  EXPECT_FALSE(engine.waitingForLoad());
}

}  // namespace
}  // namespace ob
