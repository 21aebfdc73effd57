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

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "support/engine_fixture.h"

namespace {
std::atomic<long long> g_allocations{0};
}

// Every allocation of this program is counted. (GCC takes the replaced operators for a mismatched
// pair once they are inlined; they are not.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace ob;

constexpr float kMapHalf = 100.0f;     // [metres]
constexpr int kBlocks = 15;            // Street grid: kBlocks x kBlocks blocks
constexpr float kBlock = 2.0f * kMapHalf / kBlocks;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmupFrames = 180;
constexpr int kMeasuredFrames = 900;

// A repeatable stream of numbers in [0, 1), independent of the game's random generator.
struct Lcg {
  std::uint32_t state = 12345;
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

void box(const char* name, Vec3 centre, Vec3 size) {
  GameObject* o = createObject(name);
  o->transform().setPosition(centre);
  o->addComponent<BoxCollider>(size);
}

// Ground, four walls and a building in most blocks, each kept 2 m or more off the streets.
int buildMap() {
  box("Ground", {0, -0.5f, 0}, {2 * kMapHalf, 1, 2 * kMapHalf});
  box("WallN", {0, 1.5f, kMapHalf}, {2 * kMapHalf, 3, 1});
  box("WallS", {0, 1.5f, -kMapHalf}, {2 * kMapHalf, 3, 1});
  box("WallE", {kMapHalf, 1.5f, 0}, {1, 3, 2 * kMapHalf});
  box("WallW", {-kMapHalf, 1.5f, 0}, {1, 3, 2 * kMapHalf});
  Lcg rng;
  int buildings = 0;
  for (int gx = 0; gx < kBlocks; ++gx)
    for (int gz = 0; gz < kBlocks; ++gz) {
      if (rng.next() < 0.12f) continue;   // An open square
      const float hx = 2.0f + 2.5f * rng.next();
      const float hz = 2.0f + 2.5f * rng.next();
      const float height = 3.0f + 8.0f * rng.next();
      const float cx = -kMapHalf + (static_cast<float>(gx) + 0.5f) * kBlock + (rng.next() - 0.5f) * (kBlock / 2 - hx - 2);
      const float cz = -kMapHalf + (static_cast<float>(gz) + 0.5f) * kBlock + (rng.next() - 0.5f) * (kBlock / 2 - hz - 2);
      box("Building", {cx, height / 2, cz}, {2 * hx, height, 2 * hz});
      ++buildings;
    }
  return buildings;
}

// The chased player: walks a loop of streets, the fifth from each wall, at 4 m/s.
class Runner : public Component {
 public:
  void update() override {
    const float c = kMapHalf - 4.0f * kBlock;
    const float side = 2.0f * c;
    travelled_ += 4.0f * Time::deltaTime();
    const float s = std::fmod(travelled_, 4.0f * side);
    const int leg = static_cast<int>(s / side);
    const Vec3 corners[] = {{-c, 0, -c}, {c, 0, -c}, {c, 0, c}, {-c, 0, c}};
    transform().setPosition(lerp(corners[leg], corners[(leg + 1) % 4], (s - side * static_cast<float>(leg)) / side));
  }

 private:
  float travelled_ = 0.0f;
};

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
    buildings = buildMap();
    GameObject* player = createObject("Player");
    player->addComponent<Runner>();
    Lcg rng{777};
    for (int i = 0; i < agents; ++i) {
      // At a street crossing, a little apart from others that start there.
      const int gx = static_cast<int>(rng.next() * kBlocks);
      const int gz = static_cast<int>(rng.next() * kBlocks);
      GameObject* o = createObject("Zombie");
      o->transform().setPosition({-kMapHalf + kBlock * static_cast<float>(gx) + rng.next() - 0.5f, 0,
                                  -kMapHalf + kBlock * static_cast<float>(gz) + rng.next() - 0.5f});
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
  engine.registerScene(1, [] { buildMap(); });
  for (auto _ : state) engine.loadSceneNow(1);
  state.counters["polygons"] = nav.meshInfo().polygons;
}
BENCHMARK(BM_BakeGameMap)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
