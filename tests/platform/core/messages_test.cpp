// Messages by name, and the order of one frame's hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace ob {
namespace {

// Tests delivery of messages by name, the order of hooks within a frame, and how routines nest and
// stop. Components and a system append a word to this one log from each hook, and the tests
// compare the whole list, so a missing, extra or misplaced call fails. The log outlives each test,
// so a test clears it before relying on it. The routine tests keep their own records inside the
// component instead.
std::vector<std::string> g_log;

class Listener : public Component {
 public:
  std::string label;
  MessageTable messages() const override {
    // Each entry ties a name to a member function. The string is what sendMessage is matched
    // against, so renaming the method alone does not change the message.
    static constexpr MessageEntry table[] = {message<&Listener::Reload>("Reload"), message<&Listener::Fire>("Fire")};
    return table;
  }
  void Reload() { g_log.push_back(label + ".Reload"); }
  void Fire() { g_log.push_back(label + ".Fire"); }
};

// Stands between two Listeners to show that a component without a handler does not stop the
// message from reaching the next one.
class Deaf : public Component {};

using MessagesTest = test::EngineTest;

// Handlers run in the order the components were added. The result says whether at least one
// component handled the name, and an unknown name leaves the log at two entries.
TEST_F(MessagesTest, NamedMessageReachesEveryHandlingComponent) {
  g_log.clear();
  GameObject* o = createObject("Gun");
  o->addComponent<Listener>()->label = "a";
  o->addComponent<Deaf>();
  o->addComponent<Listener>()->label = "b";
  EXPECT_TRUE(o->sendMessage("Reload"));
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Reload", "b.Reload"}));
  EXPECT_FALSE(o->sendMessage("Jump")) << "no component handles it";
  EXPECT_EQ(g_log.size(), 2u);
}

// Records every hook into one shared log, to check the frame order.
class Recorder : public Component {
 public:
  void awake() override { g_log.push_back("awake"); }
  void onEnable() override { g_log.push_back("onEnable"); }
  // Each of these fires once, so "scheduled", "endOfFrame" and "afterFixedStep" appear in one
  // frame only. The call with delay 0 still waits until after update() of the same frame.
  void start() override {
    g_log.push_back("start");
    invoke("Call", 0.0f);
    startRoutine(EndOfFrame());
    startRoutine(FixedStep());
  }
  void fixedUpdate() override { g_log.push_back("fixedUpdate"); }
  void update() override { g_log.push_back("update"); }
  void lateUpdate() override { g_log.push_back("lateUpdate"); }
  MessageTable messages() const override {
    static constexpr MessageEntry table[] = {message<&Recorder::Call>("Call")};
    return table;
  }
  void Call() { g_log.push_back("scheduled"); }
  Routine EndOfFrame() {
    co_await waitEndOfFrame();
    g_log.push_back("endOfFrame");
  }
  Routine FixedStep() {
    co_await waitFixedStep();
    g_log.push_back("afterFixedStep");
  }
};

class SystemRecorder : public System {
 public:
  void onInput() override { g_log.push_back("input"); }
  void onFixedStep(float) override { g_log.push_back("physics"); }
  void onUpdate(float) override { g_log.push_back("animate"); }
  void onDraw() override { g_log.push_back("draw"); }
  void onFrameEnd() override { g_log.push_back("commit"); }
};

TEST_F(MessagesTest, OneFrameRunsItsPhasesInOrder) {
  SystemRecorder sys;
  engine.addSystem(&sys);
  g_log.clear();
  createObject("R")->addComponent<Recorder>();
  EXPECT_EQ(g_log, (std::vector<std::string>{"awake", "onEnable"}));
  g_log.clear();
  // The first frame has "physics" but no "fixedUpdate": the fixed step comes before the
  // component's start, and hooks wait for start.
  engine.step(Time::fixedDeltaTime());   // Exactly one fixed step
  // Started this frame, so its fixed-step routine waits for the next frame's step.
  EXPECT_EQ(g_log, (std::vector<std::string>{"input", "physics", "start", "update", "scheduled", "animate",
                                              "lateUpdate", "draw", "endOfFrame", "commit"}));
  g_log.clear();
  engine.step(Time::fixedDeltaTime());
  EXPECT_EQ(g_log, (std::vector<std::string>{"input", "fixedUpdate", "physics", "afterFixedStep", "update",
                                              "animate", "lateUpdate", "draw", "commit"}));
  // The engine was given a pointer to a local, which must be taken back before the local goes out
  // of scope.
  engine.removeSystem(&sys);
}

// Starting the parent runs it at once into the child's first wait, so both "begin" entries exist
// before any frame. After 0.3 s the 0.5 s wait still holds; at 0.6 s the child ends and the parent
// goes on within the same advance.
TEST_F(MessagesTest, RoutineAwaitingAnotherResumesWhenTheChildEnds) {
  class Nest : public Component {
   public:
    std::vector<std::string> steps;
    Routine Child() {
      steps.push_back("child-begin");
      co_await waitSeconds(0.5f);
      steps.push_back("child-end");
    }
    Routine Parent() {
      steps.push_back("parent-begin");
      co_await Child();
      steps.push_back("parent-end");
    }
  };
  Nest* n = createObject("N")->addComponent<Nest>();
  n->startRoutine(n->Parent());
  EXPECT_EQ(n->steps, (std::vector<std::string>{"parent-begin", "child-begin"}));
  advance(0.3f);
  EXPECT_EQ(n->steps.size(), 2u);
  advance(0.3f);
  EXPECT_EQ(n->steps, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
}

// Switching the object off does not cut the current step: the routine runs on to its next co_await
// and is never resumed. The first ++after therefore counts and the second does not, however many
// frames follow.
TEST_F(MessagesTest, RoutineStoppingItselfMidStepIsSafe) {
  class Quitter : public Component {
   public:
    int after = 0;
    Routine Run() {
      co_await nextFrame();
      gameObject().setActive(false);   // Ends this very routine while it runs
      ++after;
      co_await nextFrame();
      ++after;
    }
  };
  Quitter* q = createObject("Q")->addComponent<Quitter>();
  q->startRoutine(q->Run());
  frames(5);
  EXPECT_EQ(q->after, 1);
}

}  // namespace
}  // namespace ob
