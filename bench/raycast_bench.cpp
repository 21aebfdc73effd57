// Cost of physics queries and of following moved colliders in a game-sized scene: a walled map
// of 200 x 200 m with 300 static boxes (60 buildings, 240 props), 300 enemy capsules moved every
// step as navigation moves them, a few loose crates, trigger volumes and the player's capsule.
// Goals: one ray cast at most 4 microseconds on one core; the per-step sync of 300 moved
// capsules small beside a 20 ms step. A second scene packs a crowd of 50, 1,000 or 3,000
// capsules round the player's target: a sight ray into it must cost at most 1.5 microseconds at
// any density, since it stops at the first capsule it meets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"   // For the count of colliders a sync moved

namespace {

using ob::Vec3;

struct Ray {
  Vec3 origin;
  Vec3 direction;
};

class GameScene {
 public:
  GameScene() {
    engine_.addSystem(&physics_);
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto box = [](const char* name, Vec3 p, Vec3 size, float yaw) {
      ob::GameObject* o = ob::createObject(name);
      o->transform().setPosition(p);
      o->transform().setRotation(ob::Quat::euler(0, yaw, 0));
      o->addComponent<ob::BoxCollider>(size);
      return o;
    };
    box("Floor", {0, -0.5f, 0}, {200, 1, 200}, 0);
    box("WallN", {0, 5, 100}, {200, 10, 1}, 0);
    box("WallS", {0, 5, -100}, {200, 10, 1}, 0);
    box("WallE", {100, 5, 0}, {1, 10, 200}, 0);
    box("WallW", {-100, 5, 0}, {1, 10, 200}, 0);
    for (int i = 0; i < 60; ++i) {
      const Vec3 size{uniform(4, 20), uniform(3, 12), uniform(4, 20)};
      box("Building", {uniform(-90, 90), size.y * 0.5f, uniform(-90, 90)}, size, uniform(0, 90));
    }
    for (int i = 0; i < 240; ++i) {
      const Vec3 size{uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)};
      box("Prop", {uniform(-95, 95), size.y * 0.5f, uniform(-95, 95)}, size, uniform(0, 90));
    }
    for (int i = 0; i < 300; ++i) {
      ob::GameObject* e = ob::createObject("Zombie");
      e->tag = "Enemy";
      e->transform().setPosition({uniform(-95, 95), 0.9f, uniform(-95, 95)});
      e->addComponent<ob::CapsuleCollider>(0.4f, 1.8f);
      enemies_.push_back(e);
      headings_.push_back(uniform(0, 2 * ob::kPi));
    }
    for (int i = 0; i < 10; ++i) {
      ob::GameObject* crate = box("Crate", {uniform(-50, 50), 0.5f, uniform(-50, 50)}, {1, 1, 1}, 0);
      crate->addComponent<ob::Rigidbody>();
    }
    for (int i = 0; i < 12; ++i) {
      box("Shop", {uniform(-80, 80), 1, uniform(-80, 80)}, {2, 2, 2}, 0)->getComponent<ob::Collider>()->setTrigger(true);
    }
    ob::GameObject* player = ob::createObject("Player");
    player->transform().setPosition({0, 1.1f, 0});
    player_ = player->addComponent<ob::CharacterController>(0.5f, 2.0f);
    for (int i = 0; i < 50; ++i) engine_.step(ob::Time::kDefaultFixedStep);   // Crates settle

    for (int i = 0; i < 1024; ++i) {
      const float yaw = uniform(0, 360);
      const float pitch = uniform(-10, 10);
      const Vec3 eye{uniform(-90, 90), 1.6f, uniform(-90, 90)};
      sightRays_.push_back({eye, ob::Quat::euler(pitch, yaw, 0) * Vec3::forward()});
      const Vec3 target = enemies_[std::size_t(i) % enemies_.size()]->transform().position();
      aimedRays_.push_back({eye, target - eye});
    }
  }

  // One step of navigation-like movement: every enemy walks 2 m/s along its heading, turning at the walls.
  void moveEnemies() {
    for (std::size_t i = 0; i < enemies_.size(); ++i) {
      ob::Transform& t = enemies_[i]->transform();
      Vec3 p = t.position() + Vec3{std::cos(headings_[i]), 0, std::sin(headings_[i])} * (2.0f * ob::Time::kDefaultFixedStep);
      if (std::fabs(p.x) > 95 || std::fabs(p.z) > 95) {
        headings_[i] += ob::kPi;
        p = t.position();
      }
      t.setPosition(p);
    }
  }

  ob::Engine& engine() { return engine_; }
  ob::PhysicsSystem& physics() { return physics_; }
  ob::CharacterController& player() { return *player_; }
  const std::vector<Ray>& sightRays() const { return sightRays_; }
  const std::vector<Ray>& aimedRays() const { return aimedRays_; }

 private:
  ob::Engine engine_;
  ob::PhysicsSystem physics_;
  ob::CharacterController* player_ = nullptr;
  std::vector<ob::GameObject*> enemies_;
  std::vector<float> headings_;
  std::vector<Ray> sightRays_;
  std::vector<Ray> aimedRays_;
};

void runRays(benchmark::State& state, const std::vector<Ray>& rays, float maxDistance) {
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 1023];
    ob::RaycastHit hit;
    hits += ob::Physics::raycast(r.origin, r.direction, hit, maxDistance);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_share"] = double(hits) / double(state.iterations());
}

// The gun's sight ray: unlimited length, in any direction over the map.
void BM_RaycastSight(benchmark::State& state) {
  GameScene scene;
  runRays(state, scene.sightRays(), ob::Physics::kInfinity);
}
BENCHMARK(BM_RaycastSight);

// A pellet ray of a 100 m range.
void BM_RaycastPellet(benchmark::State& state) {
  GameScene scene;
  runRays(state, scene.sightRays(), 100.0f);
}
BENCHMARK(BM_RaycastPellet);

// Rays aimed at enemies across the map.
void BM_RaycastAtEnemy(benchmark::State& state) {
  GameScene scene;
  runRays(state, scene.aimedRays(), ob::Physics::kInfinity);
}
BENCHMARK(BM_RaycastAtEnemy);

// The movement controller's ground probe: a sphere of the capsule's radius, half its height down.
void BM_SphereCastGroundProbe(benchmark::State& state) {
  GameScene scene;
  for (auto _ : state) {
    ob::RaycastHit hit;
    benchmark::DoNotOptimize(ob::Physics::sphereCast({0, 1.1f, 0}, 0.5f, {0, -1, 0}, hit, 1.0f, ob::TriggerMode::Ignore));
  }
}
BENCHMARK(BM_SphereCastGroundProbe);

// The player's shop test: every collider within 2 m.
void BM_OverlapSphereShopTest(benchmark::State& state) {
  GameScene scene;
  for (auto _ : state) benchmark::DoNotOptimize(ob::Physics::overlapSphere({0, 1.1f, 0}, 2.0f));
}
BENCHMARK(BM_OverlapSphereShopTest);

// Bringing the world up to date after all 300 enemies moved (the part done before each step).
void BM_SyncAfter300CapsulesMoved(benchmark::State& state) {
  GameScene scene;
  for (auto _ : state) {
    state.PauseTiming();
    scene.moveEnemies();
    state.ResumeTiming();
    ob::Physics::syncTransforms();
  }
  state.counters["moved"] = ob::detail::worldOf(scene.physics()).lastSyncMoves();
}
BENCHMARK(BM_SyncAfter300CapsulesMoved)->Unit(benchmark::kMicrosecond);

// The same look when nothing moved: one comparison per collider.
void BM_SyncNothingMoved(benchmark::State& state) {
  GameScene scene;
  for (auto _ : state) ob::Physics::syncTransforms();
}
BENCHMARK(BM_SyncNothingMoved)->Unit(benchmark::kMicrosecond);

// A whole fixed step: sync, Bullet's step, write-back and trigger pairs, with 300 enemies moved.
void BM_FixedStepWith300MovingCapsules(benchmark::State& state) {
  GameScene scene;
  for (auto _ : state) {
    state.PauseTiming();
    scene.moveEnemies();
    state.ResumeTiming();
    scene.physics().onFixedStep(ob::Time::kDefaultFixedStep);
  }
}
BENCHMARK(BM_FixedStepWith300MovingCapsules)->Unit(benchmark::kMicrosecond);

// A crowd packed round a target 30 m in front of the player, on the same walled floor: capsules
// on a 0.9 m grid, nearest the target first, so a ray into the crowd crosses many of them.
class CrowdScene {
 public:
  static constexpr float kSpacing = 0.9f;

  explicit CrowdScene(int chasers) {
    engine_.addSystem(&physics_);
    auto box = [](Vec3 p, Vec3 size) { ob::createObject("Wall")->addComponent<ob::BoxCollider>(size)->transform().setPosition(p); };
    box({0, -0.5f, 0}, {200, 1, 200});
    box({0, 5, 100}, {200, 10, 1});
    box({0, 5, -100}, {200, 10, 1});
    box({100, 5, 0}, {1, 10, 200});
    box({-100, 5, 0}, {1, 10, 200});
    std::vector<Vec3> spots;
    const int side = 80;
    for (int x = -side; x <= side; ++x)
      for (int z = -side; z <= side; ++z) spots.push_back(target_ + Vec3{x * kSpacing, 0, z * kSpacing});
    std::sort(spots.begin(), spots.end(), [&](Vec3 a, Vec3 b) { return ob::distance(a, target_) < ob::distance(b, target_); });
    for (int i = 0; i < chasers; ++i) {
      ob::GameObject* e = ob::createObject("Chaser");
      e->transform().setPosition(spots[std::size_t(i)]);
      e->addComponent<ob::CapsuleCollider>(0.4f, 1.8f);
    }
    for (int i = 0; i < 50; ++i) engine_.step(ob::Time::kDefaultFixedStep);   // As the game scene settles
    std::mt19937 rng(11);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int i = 0; i < 1024; ++i) {
      const Vec3 eye{uniform(-2, 2), 1.6f, 0.0f};
      const Vec3 aim = target_ + Vec3{uniform(-3, 3), uniform(-0.5f, 0.3f), uniform(-3, 3)};
      rays_.push_back({eye, aim - eye});
    }
  }
  const std::vector<Ray>& rays() const { return rays_; }

 private:
  Vec3 target_{0, 0.9f, 30};
  ob::Engine engine_;
  ob::PhysicsSystem physics_;
  std::vector<Ray> rays_;
};

// The gun's sight ray into the crowd, by the crowd's size.
void BM_RaycastSightIntoCrowd(benchmark::State& state) {
  CrowdScene scene(static_cast<int>(state.range(0)));
  runRays(state, scene.rays(), ob::Physics::kInfinity);
}
BENCHMARK(BM_RaycastSightIntoCrowd)->Arg(50)->Arg(1000)->Arg(3000);

// One step of the player's capsule walking across the map.
void BM_CharacterMove(benchmark::State& state) {
  GameScene scene;
  ob::CharacterController& cc = scene.player();
  int i = 0;
  for (auto _ : state) {
    const float yaw = float(i++ % 360);
    cc.move(ob::Quat::euler(0, yaw, 0) * Vec3::forward() * 0.1f + Vec3{0, -0.2f, 0});
  }
}
BENCHMARK(BM_CharacterMove);

}  // namespace

BENCHMARK_MAIN();
