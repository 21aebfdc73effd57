// Cost of a frame with N agents chasing one moving target on a game-sized map: 200 x 200 m,
// walled, with about 200 box buildings on a street grid. Every agent's object also carries a
// CapsuleCollider, so the physics step moving the capsules after the agents is counted too; a
// frame is Engine::step (fixed physics steps, the chasers' update() hooks that set destinations,
// the crowd step). The goal: at most 6 us per agent per frame at 300 agents, and a per-agent
// cost from 50 to 800 agents that grows little (near-linear total).
//
// Counters: us_per_frame and us_per_agent (per agent per frame), averaged over 15 s of play
// after 3 s of warm-up; allocs_per_frame, the heap allocations made through operator new during
// those frames (by anyone); pending_at_end, agents still waiting for a plan when it ends. The
// mesh is baked once and read from a cache folder afterwards.
#include <benchmark/benchmark.h>

#include <string>

#include "crowd_fixture.h"

#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "support/engine_fixture.h"

namespace {

using namespace ob;
using bench::g_allocations;
using bench::Lcg;

constexpr bench::StreetMap kMap{.half = 100.0f, .blocks = 15, .buildingGrowth = 2.5f};
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmupFrames = 180;
constexpr int kMeasuredFrames = 900;

// Sets its agent's destination to the player (or a point at a fixed offset from it) every frame.
class Chaser : public Component {
 public:
  Ref<GameObject> target;
  Vec3 offset;
  void start() override { agent_ = gameObject().getComponent<NavMeshAgent>(); }
  void update() override { agent_->setDestination(target->transform().position() + offset); }

 private:
  NavMeshAgent* agent_ = nullptr;
};

const std::string& cacheFolder() {
  static const std::string folder = test::makeTempDir() + "/navcache";
  return folder;
}

// spread: each agent heads for its own point, up to 30 m from the player, so the crowd never packs
// together (the cost without neighbours to steer round).
void runChase(benchmark::State& state, bool capsules, NavAvoidance avoidance, bool spread = false) {
  const int agents = static_cast<int>(state.range(0));
  Engine engine;
  PhysicsSystem physics;
  NavigationOptions options;
  options.cacheFolder = cacheFolder();
  options.initialAgentCapacity = 1024;
  NavigationSystem nav(options);
  engine.addSystem(&physics);
  engine.addSystem(&nav);
  int buildings = 0;
  engine.registerScene(1, [&] {
    buildings = bench::buildStreetMap(kMap);
    GameObject* player = createObject("Player");
    bench::StreetRunner* runner = player->addComponent<bench::StreetRunner>();
    runner->map = kMap;
    runner->street = 4;
    Lcg rng{777};
    for (int i = 0; i < agents; ++i) {
      GameObject* o = createObject("Zombie");
      o->transform().setPosition(kMap.crossing(rng, 0.5f));   // A little apart from others starting there
      if (capsules) o->addComponent<CapsuleCollider>(0.4f, 1.8f, Vec3{0, 0.9f, 0});
      NavMeshAgent* agent = o->addComponent<NavMeshAgent>();
      agent->speed = 3.0f + rng.next();
      agent->radius = 0.4f;
      agent->avoidance = avoidance;
      Chaser* chaser = o->addComponent<Chaser>();
      chaser->target = player;
      if (spread) chaser->offset = {60.0f * (rng.next() - 0.5f), 0, 60.0f * (rng.next() - 0.5f)};
    }
  });
  engine.loadSceneNow(1);
  if (!nav.hasMesh() || nav.agentCount() != agents) {
    state.SkipWithError("the map did not bake or the agents did not join");
    return;
  }
  engine.runFrames(kWarmupFrames, kFrame);
  const long long allocationsBefore = g_allocations.load();
  for (auto _ : state) engine.step(kFrame);
  const long long allocations = g_allocations.load() - allocationsBefore;

  int pending = 0;
  for (NavMeshAgent* a : findComponents<NavMeshAgent>()) pending += a->pathPending() ? 1 : 0;
  state.counters["us_per_frame"] =
      benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["us_per_agent"] = benchmark::Counter(
      1e-6 * agents, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["buildings"] = buildings;
  state.counters["polygons"] = nav.meshInfo().polygons;
  state.counters["pending_at_end"] = pending;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_ChaseWithCapsules(benchmark::State& state) { runChase(state, true, NavAvoidance::Low); }
void BM_ChaseNavigationOnly(benchmark::State& state) { runChase(state, false, NavAvoidance::Low); }
void BM_ChaseMediumAvoidance(benchmark::State& state) { runChase(state, true, NavAvoidance::Medium); }
void BM_ChaseSpreadOut(benchmark::State& state) { runChase(state, true, NavAvoidance::Low, true); }

BENCHMARK(BM_ChaseWithCapsules)->Arg(50)->Arg(200)->Arg(300)->Arg(800)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChaseNavigationOnly)->Arg(300)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChaseMediumAvoidance)->Arg(300)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChaseSpreadOut)->Arg(50)->Arg(800)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

// The bake of the game-sized map (no cache), for the record.
void BM_BakeGameMap(benchmark::State& state) {
  Engine engine;
  PhysicsSystem physics;
  NavigationSystem nav;
  engine.addSystem(&physics);
  engine.addSystem(&nav);
  engine.registerScene(1, [] { bench::buildStreetMap(kMap); });
  for (auto _ : state) engine.loadSceneNow(1);
  state.counters["polygons"] = nav.meshInfo().polygons;
}
BENCHMARK(BM_BakeGameMap)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
