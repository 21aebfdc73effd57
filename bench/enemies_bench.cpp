// Cost of the enemies in one frame of a game-sized map: 120 x 120 m, walled, with box buildings on
// a street grid; N chasing enemies of the five kinds (zombie, spider, special zombie, mutant, dog)
// and 10 drones, all after the player, who walks a loop of streets. Each enemy is what the game
// makes: capsule, navigation agent, animator, sound source, health manager, kill reward, marker
// and its chase or drone logic; each drone has its pool of 20 bullets.
//
// The goal: the whole enemy frame at most 7 us per enemy at 300 chasers, and a cost per enemy that
// does not grow from 50 to 800 (a total no worse than linear).
//
// Counters, averaged over 15 s of play after 3 s of warm-up, per frame and per enemy (the N
// chasers and the 10 drones): the whole frame (Engine::step); the enemies' own logic (every
// update() hook, then the frame's scheduled calls and routines: strikes, refresh routines, barks,
// bursts); navigation (the crowd step); physics (collider sync and fixed steps with triggers);
// animation. What is left of the frame is the engine's bookkeeping, sound and settings.
// allocs_per_frame counts heap allocations by anyone during the measured frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "crowd_fixture.h"

#include "enemies/bullet.h"
#include "enemies/chasing.h"
#include "enemies/drone.h"
#include "enemies/enemy_type.h"
#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/global_sound_manager.h"
#include "game/kill_reward.h"
#include "game/shared_types.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/tweeners.h"
#include "player/player.h"
#include "support/engine_fixture.h"

namespace {

using namespace ob;
using namespace ob::game;
using bench::g_allocations;
using bench::Lcg;
using Clock = std::chrono::steady_clock;

constexpr bench::StreetMap kMap{.half = 60.0f, .blocks = 9, .buildingGrowth = 2.0f};
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmupFrames = 180;
constexpr int kMeasuredFrames = 900;
constexpr int kDrones = 10;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Time spent in each service's hooks, and the mark where the frame's logic ends.
struct Split {
  double nav = 0.0;
  double physics = 0.0;
  double animation = 0.0;
  double logic = 0.0;
  Clock::time_point logicStart;
  bool inFrame = false;
};
Split g_split;

class TimedNavigation : public NavigationSystem {
 public:
  using NavigationSystem::NavigationSystem;
  void onUpdate(float dt) override {
    const auto t = Clock::now();
    if (g_split.inFrame) g_split.logic += seconds(t - g_split.logicStart);
    g_split.inFrame = false;
    NavigationSystem::onUpdate(dt);
    g_split.nav += seconds(Clock::now() - t);
  }
};
class TimedPhysics : public PhysicsSystem {
 public:
  void onInput() override {
    const auto t = Clock::now();
    PhysicsSystem::onInput();
    g_split.physics += seconds(Clock::now() - t);
  }
  void onFixedStep(float dt) override {
    const auto t = Clock::now();
    PhysicsSystem::onFixedStep(dt);
    g_split.physics += seconds(Clock::now() - t);
  }
};
class TimedAnimation : public AnimationSystem {
 public:
  void onUpdate(float dt) override {
    const auto t = Clock::now();
    AnimationSystem::onUpdate(dt);
    g_split.animation += seconds(Clock::now() - t);
  }
};

// The first object of the scene: its update() is the first of the frame.
class FrameMark : public Component {
 public:
  void update() override {
    g_split.logicStart = Clock::now();
    g_split.inFrame = true;
  }
};

std::shared_ptr<const AnimatorController> enemyController() {
  static const auto controller = AnimatorControllerBuilder("Enemy")
                                     .triggerParameter("Dead")
                                     .triggerParameter("Attack")
                                     .floatParameter("SpeedMultiplier", 1.0f)
                                     .state("Walk", 1.0f).looping().speedParameter("SpeedMultiplier")
                                     .state("Attack", 0.8f).transitionTo("Walk").exitTime(1.0f).fade(0.1f)
                                     .state("Death", 1.5f)
                                     .anyStateTo("Attack").when("Attack").fade(0.1f)
                                     .anyStateTo("Death").when("Dead").fade(0.1f)
                                     .defaultState("Walk")
                                     .build();
  return controller;
}

template <class T>
GameObject* chaserTemplate(const char* key, float speed, const ClipPtr& sound) {
  GameObject* t = createTemplate(key);
  t->tag = std::string(tags::kEnemy);
  t->addComponent<CapsuleCollider>(0.4f, 1.8f, Vec3{0, 0.9f, 0});
  NavMeshAgent* agent = t->addComponent<NavMeshAgent>();
  agent->speed = speed;
  agent->radius = 0.4f;
  t->addComponent<Animator>(enemyController());
  t->addComponent<AudioSource>()->playOnAwake = false;
  t->addComponent<HealthManager>()->removeColliderOnDeath = true;
  t->addComponent<KillReward>();
  t->addComponent<EnemyType>();
  T* chase = t->addComponent<T>();
  chase->attackSound = sound;
  chase->deathSound = sound;
  return t;
}

GameObject* droneTemplate() {
  GameObject* bullet = createTemplate("DroneBullet");
  bullet->addComponent<SphereCollider>(0.1f)->setTrigger(true);
  bullet->addComponent<Rigidbody>()->setKinematic(true);
  bullet->addComponent<Bullet>()->Speed = 12.0f;
  GameObject* t = createTemplate("Drone");
  t->tag = std::string(tags::kEnemy);
  t->addComponent<SphereCollider>(0.4f, Vec3{0, 1.5f, 0});
  NavMeshAgent* agent = t->addComponent<NavMeshAgent>();
  agent->radius = 0.4f;
  t->addComponent<HealthManager>()->health = 100.0f;
  t->addComponent<EnemyType>()->type = EnemyType::Type::MECH;
  GameObject* ship = createObject("Ship", t);
  ship->transform().setLocalPosition({0, 1.5f, 0});
  GameObject* muzzle = createObject("Muzzle", t);
  muzzle->transform().setLocalPosition({0, 1.5f, 0.6f});
  Drone* drone = t->addComponent<Drone>();
  drone->ShipModel = ship;
  drone->BulletPos = muzzle;
  drone->TurnSpeed = 3.0f;
  drone->bullet = bullet;
  return t;
}

const std::string& dataFolder() {
  static const std::string folder = test::makeTempDir();
  return folder;
}

void BM_EnemyFrame(benchmark::State& state) {
  const int chasers = static_cast<int>(state.range(0));
  const int enemies = chasers + kDrones;
  log::setEnabled(false);   // Developer lines (barks, sounds) are off in a release build
  Engine engine;
  SettingsSystem settings(dataFolder());
  TimedPhysics physics;
  NavigationOptions options;
  options.cacheFolder = dataFolder() + "/navcache";
  options.initialAgentCapacity = 1024;
  TimedNavigation nav(options);
  TimedAnimation animation;
  AudioSystem audio(AudioBackend::Headless);
  engine.addSystem(&settings);
  engine.addSystem(&physics);
  engine.addSystem(&nav);
  engine.addSystem(&animation);
  engine.addSystem(&audio);
  int buildings = 0;
  engine.registerScene(1, [&] {
    createObject("FrameMark")->addComponent<FrameMark>();
    buildings = bench::buildStreetMap(kMap);
    GameManager* gm = createObject("GameManager")->addComponent<GameManager>();
    gm->setEnabled(false);
    GameObject* flash = createObject("DamageEffect");
    flash->addComponent<TweenColor>()->setEnabled(false);
    gm->DamageEffect = flash;
    gm->BulletHitSpark = createTemplate("Spark");
    gm->DroneDeadEffect = createTemplate("DroneBlast");
    createObject("GameProgression")->addComponent<GameProgression>()->setEnabled(false);
    createObject("GlobalSoundManager")->addComponent<GlobalSoundManager>()->setEnabled(false);
    GameObject* player = createObject("Player");
    player->tag = std::string(tags::kPlayer);
    player->addComponent<CharacterController>(0.4f, 1.8f, Vec3{0, 0.9f, 0});
    bench::StreetRunner* runner = player->addComponent<bench::StreetRunner>();
    runner->map = kMap;
    runner->street = 3;
    player->addComponent<Player>()->noDamage = true;   // Strikes land, the player never dies
    const ClipPtr growl = AudioClip::silence("Growl", 0.3f);
    GameObject* kinds[] = {chaserTemplate<Chasing>("Zombie", 1.4f, growl), chaserTemplate<Chasing>("Spider", 2.2f, growl),
                           chaserTemplate<Chasing>("ZombieNew", 1.8f, growl), chaserTemplate<Mutant>("Mutant", 3.0f, growl),
                           chaserTemplate<Dog>("ZombieDog", 4.0f, growl)};
    for (GameObject* k : {kinds[0], kinds[1], kinds[2]}) k->getComponent<Chasing>()->target = player;
    GameObject* drone = droneTemplate();
    Lcg rng{777};
    auto crossing = [&] { return kMap.crossing(rng, 1.0f); };
    for (int i = 0; i < chasers; ++i) instantiate(*kinds[i % 5], crossing(), Quat::identity());
    for (int i = 0; i < kDrones; ++i) instantiate(*drone, crossing(), Quat::identity());
  });
  engine.loadSceneNow(1);
  if (!nav.hasMesh() || nav.agentCount() != enemies) {
    state.SkipWithError("the map did not bake or the enemies did not join");
    return;
  }
  engine.runFrames(kWarmupFrames, kFrame);
  g_split = {};
  const long long allocationsBefore = g_allocations.load();
  for (auto _ : state) engine.step(kFrame);
  const long long allocations = g_allocations.load() - allocationsBefore;

  // Where the crowd stands at the end: within the every-frame band, and striking.
  int near = 0;
  int striking = 0;
  const Vec3 at = findWithTag(tags::kPlayer)->transform().position();
  for (Chasing* c : findComponents<Chasing>()) {
    near += distance(c->transform().position(), at) <= Chasing::kNearDistance;
    striking += c->isAttacking;
  }
  state.counters["near_at_end"] = near;
  state.counters["striking_at_end"] = striking;
  const double frames = static_cast<double>(state.iterations());
  const double perEnemy = 1e6 / (frames * enemies);
  state.counters["us_per_frame"] =
      benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["us_per_enemy"] = benchmark::Counter(
      1e-6 * enemies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["logic_us_per_enemy"] = g_split.logic * perEnemy;
  state.counters["nav_us_per_enemy"] = g_split.nav * perEnemy;
  state.counters["physics_us_per_enemy"] = g_split.physics * perEnemy;
  state.counters["anim_us_per_enemy"] = g_split.animation * perEnemy;
  state.counters["logic_us_per_frame"] = g_split.logic * 1e6 / frames;
  state.counters["nav_us_per_frame"] = g_split.nav * 1e6 / frames;
  state.counters["physics_us_per_frame"] = g_split.physics * 1e6 / frames;
  state.counters["anim_us_per_frame"] = g_split.animation * 1e6 / frames;
  state.counters["buildings"] = buildings;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
}

BENCHMARK(BM_EnemyFrame)->Arg(50)->Arg(200)->Arg(300)->Arg(800)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
