// A scene built over several frames: the builder's own objects run while the steps go on, one a
// frame; what the steps make stays dormant until the last has run, then wakes as one scene.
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

// Notes its hooks under its object's name.
class Noter : public Component {
 public:
  void awake() override { journal().push_back(gameObject().name + " awake"); }
  void start() override { journal().push_back(gameObject().name + " start"); }
  void update() override { journal().push_back(gameObject().name + " update"); }
};

class LoadListener : public System {
 public:
  int loads = 0;
  void onSceneLoaded(int) override {
    ++loads;
    journal().push_back("loaded");
  }
};

int count(const std::string& line) {
  int n = 0;
  for (const std::string& l : journal()) n += l == line ? 1 : 0;
  return n;
}

class BuildStepsTest : public test::EngineTest {
 protected:
  BuildStepsTest() {
    journal().clear();
    engine.addSystem(&listener);
    engine.registerScene(0, [] {});
    engine.registerScene(1, [] {
      createObject("Panel")->addComponent<Noter>();
      buildInLaterFrame([] { createObject("First")->addComponent<Noter>(); });
      buildInLaterFrame([] {
        createObject("Second")->addComponent<Noter>();
        buildInLaterFrame([] { createObject("Third")->addComponent<Noter>(); });   // A step may add more: next
      });
      buildInLaterFrame([] { createObject("Fourth")->addComponent<Noter>(); });
    });
  }
  LoadListener listener;
};

TEST_F(BuildStepsTest, StepsRunAFrameEachAndWakeTogether) {
  engine.loadScene(1);
  frame();   // The load: the panel wakes and runs
  EXPECT_EQ(count("Panel awake"), 1);
  EXPECT_EQ(count("Panel update"), 1);
  EXPECT_TRUE(engine.sceneBuilding());
  EXPECT_EQ(listener.loads, 0);
  EXPECT_FLOAT_EQ(sceneBuildProgress(), 0.0f);

  frame();   // First step: made, dormant
  EXPECT_NE(findObject("First"), nullptr);
  EXPECT_EQ(count("First awake"), 0);
  EXPECT_NEAR(sceneBuildProgress(), 1.0f / 3.0f, 1e-6f);
  frame();   // Second, which adds the third
  EXPECT_EQ(count("Second awake"), 0);
  EXPECT_FLOAT_EQ(sceneBuildProgress(), 0.5f);
  EXPECT_EQ(listener.loads, 0);
  EXPECT_EQ(count("Panel update"), 3);
  frame();   // The third, before the fourth
  EXPECT_NE(findObject("Third"), nullptr);
  EXPECT_EQ(findObject("Fourth"), nullptr);

  frame();   // The fourth, then the whole scene wakes in creation order and the systems hear of it
  EXPECT_FALSE(engine.sceneBuilding());
  EXPECT_FLOAT_EQ(sceneBuildProgress(), 1.0f);
  EXPECT_EQ(listener.loads, 1);
  const std::vector<std::string> woke = [] {
    std::vector<std::string> w;
    for (const std::string& l : journal())
      if (l.ends_with(" awake") || l == "loaded") w.push_back(l);
    return w;
  }();
  EXPECT_EQ(woke, (std::vector<std::string>{"Panel awake", "First awake", "Second awake", "Third awake", "Fourth awake", "loaded"}));
  EXPECT_EQ(count("First start"), 1);
  EXPECT_EQ(count("Third update"), 1);
}

TEST_F(BuildStepsTest, LoadSceneNowBuildsEveryStepAtOnce) {
  engine.loadSceneNow(1);
  EXPECT_FALSE(engine.sceneBuilding());
  EXPECT_EQ(listener.loads, 1);
  EXPECT_EQ(count("Fourth awake"), 1);
}

TEST_F(BuildStepsTest, ALoadMeanwhileDropsTheStepsLeft) {
  engine.loadScene(1);
  frames(2);   // The load and the first step
  engine.loadScene(0);
  frame();
  EXPECT_FALSE(engine.sceneBuilding());
  EXPECT_EQ(findObject("First"), nullptr);
  EXPECT_EQ(findObject("Panel"), nullptr);
  EXPECT_EQ(count("First awake"), 0);
  EXPECT_EQ(listener.loads, 1);   // The menu's load only
  frames(3);
  EXPECT_EQ(count("Second awake") + count("Third awake") + count("Fourth awake"), 0);
}

TEST_F(BuildStepsTest, AHeldFrameRunsNoStep) {
  class Page : public System {
   public:
    bool up = false;
    bool holdsGame() const override { return up; }
  } page;
  engine.addSystem(&page);
  engine.loadScene(1);
  frame();
  page.up = true;
  frames(5);
  EXPECT_EQ(findObject("First"), nullptr);
  page.up = false;
  frames(3);
  EXPECT_EQ(listener.loads, 0) << "four steps, a frame each";
  frame();
  EXPECT_EQ(listener.loads, 1);
  engine.removeSystem(&page);
}

}  // namespace
}  // namespace ob
