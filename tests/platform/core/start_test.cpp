// start() runs once, on the first frame a component runs, before its first update(), however it
// came to run: the engine skips its start pass on frames after nothing in the scene changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/world_internal.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

struct Counted : Component {
  long long startFrame = -1;
  int starts = 0;
  int updatesBeforeStart = 0;
  int updates = 0;
  void start() override {
    ++starts;
    startFrame = Time::frameCount();
  }
  void update() override {
    if (starts == 0) ++updatesBeforeStart;
    ++updates;
  }
};

// Adds a Counted to another object from its own update, once.
struct AddsInUpdate : Component {
  Ref<GameObject> target;
  Counted* added = nullptr;
  void update() override {
    if (!added && target) added = target->addComponent<Counted>();
  }
};

// Switches another object on from its own start.
struct ActivatesInStart : Component {
  Ref<GameObject> target;
  void start() override {
    if (target) target->setActive(true);
  }
};

struct StartCase {
  const char* name;
  // Sets things up, runs frames until the component should run, and returns it with the frame
  // it should start on.
  std::function<Counted*(const std::function<void(int)>& runFrames, long long& startsOn)> play;
};

class StartTest : public test::EngineTest, public ::testing::WithParamInterface<StartCase> {};

const StartCase kCases[] = {
    {"CreatedBetweenFrames",
     [](const std::function<void(int)>&, long long& on) {
       on = Time::frameCount() + 1;
       return createObject("A")->addComponent<Counted>();
     }},
    {"EnabledLater",
     [](const std::function<void(int)>& runFrames, long long& on) {
       Counted* c = createObject("A")->addComponent<Counted>();
       c->setEnabled(false);
       runFrames(5);
       c->setEnabled(true);
       on = Time::frameCount() + 1;
       return c;
     }},
    {"ObjectSwitchedOnLater",
     [](const std::function<void(int)>& runFrames, long long& on) {
       GameObject* o = createObject("A");
       Counted* c = o->addComponent<Counted>();
       o->setActive(false);
       runFrames(5);
       o->setActive(true);
       on = Time::frameCount() + 1;
       return c;
     }},
    {"AddedDuringAnUpdate",
     [](const std::function<void(int)>& runFrames, long long& on) {
       GameObject* target = createObject("Target");
       auto* adder = createObject("Adder")->addComponent<AddsInUpdate>();
       adder->target = target;
       on = Time::frameCount() + 2;   // Added during the next frame's update, it starts on the frame after
       runFrames(3);
       return adder->added;
     }},
    {"SwitchedOnByAnotherStartEarlierInTheScene",
     [](const std::function<void(int)>& runFrames, long long& on) {
       GameObject* first = createObject("First");
       Counted* c = first->addComponent<Counted>();
       first->setActive(false);
       runFrames(4);
       createObject("Second")->addComponent<ActivatesInStart>()->target = first;
       runFrames(1);   // Second starts here and switches First on, already passed
       on = Time::frameCount() + 1;
       return c;
     }},
    {"BuiltOverSeveralFrames",
     [](const std::function<void(int)>& runFrames, long long& on) {
       World& w = World::current();
       w.beginBuild();
       Counted* c = createObject("A")->addComponent<Counted>();
       runFrames(3);   // Not awoken yet, so not started
       w.endBuild();
       on = Time::frameCount() + 1;
       return c;
     }},
};

TEST_P(StartTest, StartsOnItsFirstRunningFrameBeforeAnyUpdate) {
  frames(2);   // The scene settles: later frames skip the start pass until something changes
  long long startsOn = -1;
  Counted* c = GetParam().play([this](int n) { frames(n); }, startsOn);
  ASSERT_NE(c, nullptr);
  frames(3);
  EXPECT_EQ(c->starts, 1);
  EXPECT_EQ(c->startFrame, startsOn);
  EXPECT_EQ(c->updatesBeforeStart, 0);
  EXPECT_EQ(c->updates, static_cast<int>(Time::frameCount() - startsOn + 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob
