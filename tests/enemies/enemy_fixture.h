// Fixture for the enemy tests: a headless engine with the real settings store (in a temporary
// folder), physics, navigation, animation and sound, and builders for a small walled yard, the
// game's singletons, the player and the enemies.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enemies/bullet.h"
#include "enemies/chasing.h"
#include "enemies/drone.h"
#include "enemies/enemy_spawner.h"
#include "enemies/enemy_type.h"
#include "enemies/health_manager.h"
#include "enemies/prefab_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/global_sound_manager.h"
#include "game/kill_reward.h"
#include "game/saved_progress.h"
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
#include "support/gameplay_content.h"

namespace ob::game::test {

using ob::test::kFrame;

// The enemies' animation controller: the triggers and the float the enemies set, and a state for
// each trigger so that a test sees which ones fired.
inline std::shared_ptr<const AnimatorController> enemyController() {
  static const auto controller = AnimatorControllerBuilder("Enemy")
                                     .triggerParameter("Dead")
                                     .triggerParameter("Attack")
                                     .floatParameter("SpeedMultiplier", 1.0f)
                                     .state("Walk", 1.0f).looping()
                                     .state("Attack", 0.5f).transitionTo("Walk").exitTime(1.0f)
                                     .state("Death", 1.0f)
                                     .anyStateTo("Attack").when("Attack")
                                     .anyStateTo("Death").when("Dead")
                                     .defaultState("Walk")
                                     .build();
  return controller;
}

// Keeps the debug log lines written while it lives in a file of its own.
class LogCapture {
 public:
  // The log writes the lines it kept from before a file was open into the new file first; those
  // are skipped, so only lines written from now on count.
  LogCapture() : path_(ob::test::makeTempDir() + "/log.txt") {
    log::setFile(path_);
    skip_ = lines().size();
  }
  ~LogCapture() { log::setFile(""); }
  LogCapture(const LogCapture&) = delete;
  // How often `line` was written: a run of identical lines counts by its "(repeated N times)".
  int count(const std::string& line) const {
    log::endRepeats();
    const std::vector<std::string> all = lines();
    int n = 0;
    for (std::size_t i = skip_; i < all.size(); ++i) {
      if (all[i] != line) continue;
      int more = 0;
      if (i + 1 < all.size() && std::sscanf(all[i + 1].c_str(), "(repeated %d times)", &more) == 1) ++i;
      n += 1 + more;
    }
    return n;
  }

 private:
  std::vector<std::string> lines() const {
    std::ifstream in(path_);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);) all.push_back(l);
    return all;
  }
  std::string path_;
  std::size_t skip_ = 0;
};

inline ClipPtr namedClip(const std::string& name) { return AudioClip::silence(name, 0.2f); }

class EnemyTest : public ob::test::EngineTest {
 protected:
  SettingsSystem settings{ob::test::makeTempDir()};
  PhysicsSystem physics;
  NavigationSystem nav{navOptions()};
  AnimationSystem animation;
  AudioSystem audio{AudioBackend::Headless};

  GameManager* gm = nullptr;
  GameProgression* gp = nullptr;
  GlobalSoundManager* sounds = nullptr;
  GameObject* damageFlash = nullptr;   // GameManager's DamageEffect, with its colour tweener

  EnemyTest() {
    engine.addSystem(&settings);
    engine.addSystem(&physics);
    engine.addSystem(&nav);
    engine.addSystem(&animation);
    engine.addSystem(&audio);
  }

  static NavigationOptions navOptions() {
    NavigationOptions o;
    o.bake.cellSize = 0.3f;
    o.bake.cellHeight = 0.15f;
    return o;
  }

  // Loads a scene of a flat yard (2 x halfSize square, walled) with the singletons, then `content`.
  void buildScene(const std::function<void()>& content, float halfSize = 30.0f) {
    engine.registerScene(1, [this, content, halfSize] {
      box("Ground", {0, -0.5f, 0}, {2 * halfSize, 1, 2 * halfSize});
      box("WallN", {0, 1.5f, halfSize}, {2 * halfSize, 3, 1});
      box("WallS", {0, 1.5f, -halfSize}, {2 * halfSize, 3, 1});
      box("WallE", {halfSize, 1.5f, 0}, {1, 3, 2 * halfSize});
      box("WallW", {-halfSize, 1.5f, 0}, {1, 3, 2 * halfSize});
      makeSingletons();
      content();
    });
    engine.loadSceneNow(1);
  }

  static GameObject* box(const std::string& name, Vec3 centre, Vec3 size) {
    GameObject* o = createObject(name);
    o->transform().setPosition(centre);
    o->addComponent<BoxCollider>(size);
    return o;
  }

  // GameManager and GameProgression hold state here; their own frame logic is not under test.
  void makeSingletons() {
    GameObject* holder = createObject("GameManager");
    gm = holder->addComponent<GameManager>();
    gm->setEnabled(false);
    damageFlash = createObject("DamageEffect");
    auto* tween = damageFlash->addComponent<TweenColor>();
    tween->setEnabled(false);
    gm->DamageEffect = damageFlash;
    gp = createObject("GameProgression")->addComponent<GameProgression>();
    gp->setEnabled(false);
    gp->Level = 1;
    gp->EnemySpawnAmount = {5, 10, 15, 20, 25, 30, 35, 40, 45, 50};
    gp->Objectives = ob::test::fixtureObjectives();
    ob::test::giveShopTables(*gp);
    sounds = createObject("GlobalSoundManager")->addComponent<GlobalSoundManager>();
    sounds->setEnabled(false);
    sounds->DogBark = namedClip("DogBark");
  }

  bool flashed() const { return damageFlash->getComponent<TweenColor>()->isPlaying(); }

  // The player: tagged "Player", a character capsule, a health manager and the player component
  // (its own frame logic switched off; only its noDamage flag is read).
  GameObject* makePlayer(Vec3 feet, GameObject* parent = nullptr) {
    World::current().beginBuild();   // The player checks its footsteps when it wakes
    GameObject* p = createObject("Player", parent);
    p->tag = std::string(tags::kPlayer);
    p->transform().setPosition(feet);
    p->addComponent<CharacterController>(0.4f, 1.8f, Vec3{0, 0.9f, 0});
    p->addComponent<HealthManager>();
    Player* player = p->addComponent<Player>();
    ob::test::giveFootsteps(*player);
    player->setEnabled(false);
    World::current().endBuild();
    return p;
  }

  // A chasing enemy of kind T: tagged "Enemy", a capsule, an agent, an animator, a sound source,
  // a health manager, a kill reward and the BIO marker.
  template <class T = Chasing>
  static T* addChaserParts(GameObject* e) {
    e->tag = std::string(tags::kEnemy);
    e->addComponent<CapsuleCollider>(0.4f, 1.8f, Vec3{0, 0.9f, 0});
    NavMeshAgent* agent = e->addComponent<NavMeshAgent>();
    agent->speed = 1.0f;
    agent->radius = 0.4f;
    e->addComponent<Animator>(enemyController());
    e->addComponent<AudioSource>()->playOnAwake = false;
    e->addComponent<HealthManager>()->removeColliderOnDeath = true;
    e->addComponent<KillReward>();
    e->addComponent<EnemyType>();
    T* chase = e->addComponent<T>();
    chase->attackSound = namedClip("Attack");
    chase->deathSound = namedClip("Death");
    return chase;
  }

  template <class T = Chasing>
  static GameObject* makeChaser(const std::string& name, Vec3 at) {
    GameObject* e = createObject(name);
    e->transform().setPosition(at);
    addChaserParts<T>(e);
    return e;
  }

  // A template under one of the game's enemy keys, built as a live chaser is.
  template <class T = Chasing>
  static GameObject* chaserTemplate(const std::string& key) {
    GameObject* t = createTemplate(key);
    addChaserParts<T>(t);
    return t;
  }

  // A flying drone with a muzzle, a ship model and its bullet template.
  GameObject* makeDrone(const std::string& name, Vec3 at, float bulletSpeed = 0.0f) {
    GameObject* d = createObject(name);
    d->tag = std::string(tags::kEnemy);
    d->transform().setPosition(at);
    d->addComponent<SphereCollider>(0.3f, Vec3{0, 1.5f, 0});
    NavMeshAgent* agent = d->addComponent<NavMeshAgent>();
    agent->baseOffset = 0.0f;
    agent->updateRotation = false;
    d->addComponent<HealthManager>()->health = 50.0f;
    d->addComponent<EnemyType>()->type = EnemyType::Type::MECH;
    GameObject* ship = createObject("Ship", d);
    ship->transform().setLocalPosition({0, 1.5f, 0});
    GameObject* muzzle = createObject("Muzzle", d);
    muzzle->transform().setLocalPosition({0, 1.5f, 0.6f});
    Drone* drone = d->addComponent<Drone>();
    drone->ShipModel = ship;
    drone->BulletPos = muzzle;
    drone->TurnSpeed = 0.0f;
    drone->bullet = bulletTemplate(bulletSpeed);
    return d;
  }

  static GameObject* bulletTemplate(float speed) {
    GameObject* t = createTemplate("DroneBullet");
    t->addComponent<SphereCollider>(0.1f)->setTrigger(true);
    t->addComponent<Rigidbody>()->setKinematic(true);
    t->addComponent<Bullet>()->Speed = speed;
    return t;
  }

  int voicesOf(const std::string& clip) const {
    int n = 0;
    for (const VoiceRecord& r : audio.record()) n += r.clip == clip;
    return n;
  }

  static int countNamed(const std::string& name) {
    int n = 0;
    for (const auto& o : World::current().objects()) n += o && o->alive() && o->name == name;
    return n;
  }
};

}  // namespace ob::game::test
