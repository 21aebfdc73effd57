// Cost of one shot of each gun in a game-sized scene: a walled yard with 300 enemies (a body
// capsule and a head zone each, with health, kind and reward), 60 props, and the player's four
// guns aimed at an enemy 10 m ahead. One iteration is one Fire(): the pellet rays, the hit
// handling (damage, blood, ricochets, bullet holes), the smoke, the recoil, the fire animation and
// the ammunition label. Debug log lines are off, as in a release build; the gun has no sound
// manager here, so no audio source is made.
// Goal: an 8-pellet shot under 50 microseconds on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "enemies/enemy_type.h"
#include "enemies/health_manager.h"
#include "enemies/prefab_manager.h"
#include "game/kill_reward.h"
#include "platform/animation/animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/ui/text.h"
#include "weapons/weapon_base.h"

namespace {

using ob::Vec3;
using namespace ob::game;

std::shared_ptr<const ob::AnimatorController> gunController() {
  return ob::AnimatorControllerBuilder("Gun")
      .floatParameter("ReloadSpeed", 1.0f)
      .boolParameter("IsEmpty")
      .state("FPSHand|Stand", 1.0f).looping()
      .state("FPSHand|Fire", 0.25f).transitionTo("FPSHand|Stand").exitTime(1.0f)
      .state("FPSHand|FireLast", 0.25f).transitionTo("FPSHand|Stand").exitTime(1.0f)
      .build();
}

struct GunSpec {
  const char* name;
  int pellets;
  float spread;
};

class ShootingYard {
 public:
  ShootingYard() {
    ob::log::setEnabled(false);
    engine_.addSystem(&physics_);
    engine_.addSystem(&animation_);
    std::mt19937 rng(11);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    box("Floor", {0, -0.5f, 0}, {200, 1, 200});
    box("WallN", {0, 5, 100}, {200, 10, 1});
    box("WallS", {0, 5, -100}, {200, 10, 1});
    box("WallE", {100, 5, 0}, {1, 10, 200});
    box("WallW", {-100, 5, 0}, {1, 10, 200});
    for (int i = 0; i < 60; ++i) box("Prop", {uniform(-90, 90), 1, uniform(-90, 90)}, {2, 2, 2});
    enemy({0, 0.9f, 10});   // The one in the sight line
    for (int i = 1; i < 300; ++i) enemy({uniform(-95, 95), 0.9f, uniform(-95, 95)});

    GameObject* prefabs = ob::createObject("PrefabManager");
    blood_ = ob::createTemplate("Blood");
    prefabs->addComponent<PrefabManager>()->prefabs.push_back({"BloodEffect", blood_});
    GameObject* ui = ob::createObject("UI");
    GameObject* status = ob::createObject("WeaponStatus", ob::createObject("InGameUI", ui));
    ob::createObject("WeaponNameText", status)->addComponent<ob::Text>();
    ob::createObject("AmmoText", status)->addComponent<ob::Text>();
    ricochet_ = ob::createTemplate("Ricochet");
    hole_ = ob::createTemplate("BulletHole");
    smoke_ = ob::createTemplate("Smoke");
    engine_.step(1.0f / 60.0f);
  }

  WeaponBase* gun(const GunSpec& spec) {
    GameObject* o = ob::createObject(spec.name);
    o->transform().setPosition({0, 0.9f, 0});
    o->addComponent<ob::Animator>(gunController());
    WeaponBase* g = o->addComponent<WeaponBase>();
    g->pellets = spec.pellets;
    g->spread = spec.spread;
    g->hitParticle = ricochet_;
    g->bulletImpact = hole_;
    g->gunSmoke = smoke_;
    g->shootPoint = ob::createObject("ShootPoint", o);
    g->muzzlePoint = ob::createObject("MuzzlePoint", o);
    engine_.step(1.0f / 60.0f);
    g->setEnabled(false);   // Fired by hand below
    return g;
  }

  // Let the effects' removal times pass, so the scene does not fill up across iterations.
  void clearEffects() {
    for (int i = 0; i < 33; ++i) engine_.step(1.0f / 3.0f);
  }

 private:
  using GameObject = ob::GameObject;
  static GameObject* box(const char* name, Vec3 p, Vec3 size) {
    GameObject* o = ob::createObject(name);
    o->transform().setPosition(p);
    o->addComponent<ob::BoxCollider>(size);
    return o;
  }
  static void enemy(Vec3 at) {
    GameObject* e = ob::createObject("Zombie");
    e->tag = "Enemy";
    e->transform().setPosition(at);
    e->addComponent<ob::CapsuleCollider>(0.4f, 1.8f);
    HealthManager* health = e->addComponent<HealthManager>();
    health->health = 1e12f;   // Nobody dies: every iteration costs the same
    e->addComponent<EnemyType>();
    e->addComponent<KillReward>();
    GameObject* head = ob::createObject("Head", e);
    head->tag = "Head";
    head->transform().setLocalPosition({0, 1.1f, 0});
    head->addComponent<ob::SphereCollider>(0.2f);
    head->addComponent<HealthManager>()->referer = health;
    head->addComponent<EnemyType>();
  }

  ob::Engine engine_;
  ob::PhysicsSystem physics_;
  ob::AnimationSystem animation_;
  GameObject* blood_ = nullptr;
  GameObject* ricochet_ = nullptr;
  GameObject* hole_ = nullptr;
  GameObject* smoke_ = nullptr;
};

void BM_Shot(benchmark::State& state, GunSpec spec) {
  ShootingYard yard;
  WeaponBase* g = yard.gun(spec);
  g->fireTimer = g->fireRate;
  g->Fire();
  if (!ob::findObject("Blood(Clone)")) state.SkipWithError("the shot hit no enemy");
  long long shots = 0;
  for (auto _ : state) {
    g->fireTimer = g->fireRate;
    g->loadedBullets = 30;
    g->Fire();
    if (++shots % 512 == 0) {
      state.PauseTiming();
      yard.clearEffects();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * spec.pellets);
}

BENCHMARK_CAPTURE(BM_Shot, Glock, GunSpec{"Glock", 1, 0.01f})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Shot, MP5K, GunSpec{"MP5K", 1, 0.02f})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Shot, AKM, GunSpec{"AKM", 1, 0.015f})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Shot, M870_8Pellets, GunSpec{"M870", 8, 0.05f})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
