// A scene whose mesh is baked on the worker thread while its load's frame waits: the agents walk
// exactly as they do when the mesh is baked in the frame or read from the cache, frame for frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;   // A page without threads bakes in the frame: nothing waits
#else
constexpr bool kThreads = true;
#endif

// Sets off for the far side of the wall on its first frame.
class Traveller : public Component {
 public:
  void start() override { gameObject().getComponent<NavMeshAgent>()->setDestination({0, 0, 25}); }
};

class WorkerBakeTest : public test::EngineTest {
 protected:
  WorkerBakeTest() {
    engine.addSystem(&physics);
    engine.registerScene(0, [] {});
    engine.registerScene(1, [] {
      createObject("Ground")->addComponent<BoxCollider>(Vec3{60, 0.2f, 60}, Vec3{0, -0.1f, 0});
      for (int i = 0; i < 6; ++i) {   // A street of blocks, so that the bake takes a while
        GameObject* block = createObject("Block");
        block->transform().setPosition({-20.0f + 8.0f * static_cast<float>(i), 1, 10.0f + 3.0f * static_cast<float>(i % 2)});
        block->addComponent<BoxCollider>(Vec3{5, 2, 2});
      }
      buildInLaterFrame([] {   // The walker comes with the scene's last step, as the game's enemies do
        GameObject* walker = createObject("Walker");
        walker->transform().setPosition({2, 0, -20});
        walker->addComponent<CapsuleCollider>(0.4f, 1.8f, Vec3{0, 0.9f, 0});
        walker->addComponent<NavMeshAgent>();
        walker->addComponent<Traveller>();
      });
    });
  }

  struct Journey {
    std::vector<Vec3> steps;   // Where the walker stood after each frame from the load on
    int waitingCalls = 0;      // Calls of step() the load's frame waited through
  };

  // Loads the scene and walks for five seconds of frames.
  Journey walk(NavigationSystem& nav) {
    engine.addSystem(&nav);
    engine.loadSceneNow(0);
    loadScene(1);
    Journey j;
    for (int f = 0; f < 300; ++f) {
      frame();
      for (; engine.waitingForLoad(); ++j.waitingCalls) frame();
      GameObject* walker = findObject("Walker");
      j.steps.push_back(walker ? walker->transform().position() : Vec3{});
    }
    engine.removeSystem(&nav);
    return j;
  }

  PhysicsSystem physics;
  std::string cache = test::makeTempDir();
};

TEST_F(WorkerBakeTest, TheWalkIsTheSameWhereverTheMeshComesFrom) {
  NavigationSystem inTheFrame(NavigationOptions{});
  const Journey baseline = walk(inTheFrame);
  ASSERT_EQ(inTheFrame.stats().bakes, 1);
  ASSERT_GT(distance(baseline.steps.back(), Vec3{2, 0, -20}), 5.0f) << "the walker walks";
  EXPECT_EQ(baseline.waitingCalls, 0);

  struct Case {
    const char* name;
    NavMeshSource source;
    bool waits;
  };
  NavigationSystem worker(NavigationOptions{.cacheFolder = cache, .bakeOnWorker = true});
  for (const Case& c : {Case{"baked on the worker", NavMeshSource::Baked, true},
                        Case{"read from the cache the worker's bake was kept in", NavMeshSource::Cache, false}}) {
    const Journey j = walk(worker);
    EXPECT_EQ(worker.meshInfo().source, c.source) << c.name;
    EXPECT_EQ(j.waitingCalls > 0, c.waits && kThreads) << c.name;
    EXPECT_EQ(j.steps, baseline.steps) << c.name << ": the walk went otherwise";
  }
  EXPECT_EQ(worker.stats().bakes, 1);
  EXPECT_EQ(worker.stats().cacheWrites, 1);
}

TEST_F(WorkerBakeTest, TheServiceGoneMidBakeLeavesNothingWaiting) {
  if (!kThreads) GTEST_SKIP() << "no worker threads here";
  auto nav = std::make_unique<NavigationSystem>(NavigationOptions{.cacheFolder = {}, .bakeOnWorker = true});
  engine.addSystem(nav.get());
  loadScene(1);
  for (int f = 0; f < 10 && !engine.waitingForLoad(); ++f) frame();
  ASSERT_TRUE(engine.waitingForLoad());
  nav.reset();   // Waits for its worker and drops the mesh
  frame();
  EXPECT_FALSE(engine.waitingForLoad());
  frame();
  EXPECT_NE(findObject("Walker"), nullptr);
}

}  // namespace
}  // namespace ob
