// Object lifetime: weak references, destruction, routines ending with their object,
// the singleton rule, and what survives a scene load.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

// Counts its hooks and routine steps in its own members, so they can be read only while the
// component lives. Tests that destroy it check a Ref instead.
class Ticker : public Component {
 public:
  int ticks = 0;
  int destroyed = 0;
  int disabled = 0;
  bool finished = false;
  Routine TickForever() {
    for (;;) {
      ++ticks;
      // Hands control back until the next frame; without it the loop would never return.
      co_await nextFrame();
    }
  }
  Routine WaitThenFinish(float seconds) {
    co_await waitSeconds(seconds);
    // Reached only if the routine is resumed after its wait, so a false value after enough time
    // means it was ended.
    finished = true;
  }
  void onDisable() override { ++disabled; }
  void onDestroy() override { ++destroyed; }
};

using LifetimeTest = test::EngineTest;

TEST_F(LifetimeTest, DestroyedObjectReadsEmptyAfterTheFrame) {
  GameObject* o = createObject("Victim");
  Ticker* t = o->addComponent<Ticker>();
  Ref<GameObject> objRef = o;
  Ref<Ticker> compRef = t;
  frame();
  destroy(o);
  EXPECT_TRUE(objRef) << "a destroyed object stays until the end of the frame";
  // After this frame o and t point at freed objects, so the checks below go through the weak
  // references alone.
  frame();
  EXPECT_FALSE(objRef);
  EXPECT_FALSE(compRef);
  EXPECT_EQ(objRef.get(), nullptr);
  EXPECT_EQ(findObject("Victim"), nullptr);
}

TEST_F(LifetimeTest, DestroyImmediateAndDelayedDestroy) {
  GameObject* now = createObject("Now");
  Ref<GameObject> nowRef = now;
  destroyImmediate(now);
  // No frame has run: an immediate destroy empties references at once.
  EXPECT_FALSE(nowRef);

  GameObject* later = createObject("Later");
  later->addComponent<Ticker>();
  Ref<GameObject> laterRef = later;
  // The delay is one second: the object is still there after 0.9 and gone after 1.1.
  destroy(later, 1.0f);
  advance(0.9f);
  EXPECT_TRUE(laterRef);
  advance(0.2f);
  EXPECT_FALSE(laterRef);
}

// Counts hooks in a place that outlives the destroyed objects.
struct HookCounts {
  int disabled = 0;
  int destroyed = 0;
};
class Counted : public Component {
 public:
  // Must be set before a hook can run, since both hooks use it without a check.
  HookCounts* counts = nullptr;
  void onDisable() override { counts->disabled++; }
  void onDestroy() override { counts->destroyed++; }
};

TEST_F(LifetimeTest, ChildrenGoWithTheirParentAndEachHookRunsOnce) {
  HookCounts parentCounts;
  HookCounts childCounts;
  GameObject* parent = createObject("Parent");
  GameObject* child = createObject("Child", parent);
  parent->addComponent<Counted>()->counts = &parentCounts;
  child->addComponent<Counted>()->counts = &childCounts;
  Ref<GameObject> childRef = child;
  frame();
  destroy(child);   // Destroyed twice over: directly and through its parent
  // The child is already marked for destruction when its parent is, and the parent is marked
  // twice. The counts of 1 below show that repeated requests do not run the hooks again.
  destroy(parent);
  destroy(parent);
  frame();
  EXPECT_FALSE(childRef);
  EXPECT_EQ(parentCounts.disabled, 1);
  EXPECT_EQ(parentCounts.destroyed, 1);
  EXPECT_EQ(childCounts.disabled, 1);
  EXPECT_EQ(childCounts.destroyed, 1);
}

struct DeactivateCase {
  const char* name;
  // Has no effect when destroyInstead is set, because that branch destroys the object itself.
  bool deactivateParent;   // Switch off the parent rather than the object itself
  bool destroyInstead;
};

class RoutineEndTest : public LifetimeTest, public ::testing::WithParamInterface<DeactivateCase> {};

TEST_P(RoutineEndTest, RoutineEndsWhenItsObjectGoes) {
  const DeactivateCase& c = GetParam();
  GameObject* parent = createObject("Parent");
  GameObject* o = createObject("Runner", parent);
  Ticker* t = o->addComponent<Ticker>();
  t->startRoutine(t->TickForever());
  t->startRoutine(t->WaitThenFinish(0.5f));
  frames(3);
  const int ticksBefore = t->ticks;
  EXPECT_GT(ticksBefore, 0);
  // In the destroyed case t dangles after the wait, so that case is checked through this reference
  // and returns before t is read again.
  Ref<Ticker> ref = t;
  if (c.destroyInstead) destroy(o);
  else (c.deactivateParent ? parent : o)->setActive(false);
  // Longer than the 0.5 s wait, so a routine that was still alive would have set finished by now.
  advance(1.0f);
  if (c.destroyInstead) {
    EXPECT_FALSE(ref);
    return;
  }
  EXPECT_EQ(t->ticks, ticksBefore);
  EXPECT_FALSE(t->finished);
  // Switching off the parent must reach the child's hook too, and just once.
  EXPECT_EQ(t->disabled, 1);
  // Switching the object back on does not revive the routines.
  (c.deactivateParent ? parent : o)->setActive(true);
  advance(1.0f);
  EXPECT_EQ(t->ticks, ticksBefore);
  EXPECT_FALSE(t->finished);
}

INSTANTIATE_TEST_SUITE_P(Ways, RoutineEndTest,
                         ::testing::Values(DeactivateCase{"ObjectOff", false, false},
                                           DeactivateCase{"ParentOff", true, false},
                                           DeactivateCase{"Destroyed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifetimeTest, DisablingAComponentStopsItsHooksButNotItsRoutines) {
  GameObject* o = createObject("Runner");
  Ticker* t = o->addComponent<Ticker>();
  t->startRoutine(t->WaitThenFinish(0.2f));
  t->setEnabled(false);
  // The hook runs inside setEnabled(), with no frame in between.
  EXPECT_EQ(t->disabled, 1);
  advance(0.5f);
  EXPECT_TRUE(t->finished);
}

// The game's singleton pattern: the first live instance registers; a second removes its own object.
class Manager : public Component {
 public:
  // A static reference outlives every scene, but it is weak and reads empty once its object is
  // destroyed. That lets a reloaded scene register a new instance without anyone clearing it.
  static Ref<Manager> Instance;
  // Never reset, so tests should compare serials with each other and not with fixed numbers.
  static int created;
  int id = 0;
  int serial = 0;   // Which creation this is, counting from 1
  void awake() override {
    serial = ++created;
    if (Instance) {
      // Removes the whole object, not just this component. It stays until the end of the frame, so
      // a test must run one before expecting it to be gone.
      destroy(&gameObject());
      return;
    }
    Instance = this;
  }
};
Ref<Manager> Manager::Instance;
int Manager::created = 0;

TEST_F(LifetimeTest, SingletonRuleAcrossInstancesAndSceneLoads) {
  // The static may still hold something from an earlier test, and then neither manager below would
  // register.
  Manager::Instance = nullptr;
  engine.registerScene(1, [] {
    // Order decides the winner: the first one made registers and the second removes itself.
    createObject("GameManager")->addComponent<Manager>()->id = 1;
    createObject("Impostor")->addComponent<Manager>()->id = 2;
  });
  engine.loadSceneNow(1);
  ASSERT_TRUE(Manager::Instance);
  EXPECT_EQ(Manager::Instance->id, 1);
  frame();
  EXPECT_EQ(findObject("Impostor"), nullptr) << "the second instance removes its own object";
  EXPECT_NE(findObject("GameManager"), nullptr);

  // Copied out because the old instance will not survive the reload. The id is 1 in both loads, so
  // the serial is what tells them apart: starting from zero, the first load uses 1 and 2 and the
  // reload registers 3.
  const int oldSerial = Manager::Instance->serial;
  Ref<Manager> old = Manager::Instance;
  engine.loadScene(1);   // A reload: the old scene's instance is gone, so the new one registers
  frame();
  ASSERT_TRUE(Manager::Instance);
  // The old object has to be gone before the new scene is built, or the new manager would find it
  // alive and remove itself.
  EXPECT_FALSE(old) << "the old scene's instance was destroyed";
  EXPECT_GT(Manager::Instance->serial, oldSerial);
  EXPECT_EQ(Manager::Instance->id, 1);
  Manager::Instance = nullptr;
}

TEST_F(LifetimeTest, SceneLoadKeepsOnlyObjectsKeptAcrossLoads) {
  engine.registerScene(0, [] {
    createObject("MenuThing");
    GameObject* ads = createObject("AdManager");
    createObject("AdChild", ads);
    // Only the parent is marked, yet its child must survive with it.
    keepAcrossLoads(ads);
  });
  engine.registerScene(1, [] { createObject("GameThing"); });
  engine.loadSceneNow(0);
  Ref<GameObject> menuThing = findObject("MenuThing");
  Ref<GameObject> ads = findObject("AdManager");
  engine.loadScene(1);
  EXPECT_EQ(engine.activeScene(), 0) << "the switch waits for the frame boundary";
  EXPECT_TRUE(menuThing);
  frame();
  EXPECT_EQ(engine.activeScene(), 1);
  EXPECT_FALSE(menuThing);
  EXPECT_TRUE(ads);
  EXPECT_NE(findObject("AdManager/AdChild"), nullptr);
  EXPECT_NE(findObject("GameThing"), nullptr);
}

TEST_F(LifetimeTest, UnknownSceneNumberIsRefusedWithAWarning) {
  const int warnings = log::warningCount();
  engine.loadScene(42);
  // The refusal happens in the call itself: nothing is left pending and the warning is already
  // counted, without a frame.
  EXPECT_FALSE(engine.sceneLoadPending());
  EXPECT_EQ(log::warningCount(), warnings + 1);
}

}  // namespace
}  // namespace ob
