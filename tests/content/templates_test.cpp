// The game's templates on a small walled yard with real physics, navigation, animation and
// headless sound: each one stamps cleanly, the guns shoot and reload through their animation
// events, the enemies walk the mesh and strike, and the effects go away.
#include "content/templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/synth.h"
#include "content/tuning.h"
#include "enemies/chasing.h"
#include "enemies/drone.h"
#include "enemies/enemy_type.h"
#include "enemies/health_manager.h"
#include "enemies/prefab_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/global_sound_manager.h"
#include "game/kill_reward.h"
#include "game/reward_text.h"
#include "game/shared_types.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/tweeners.h"
#include "player/player.h"
#include "support/engine_fixture.h"
#include "support/gameplay_content.h"
#include "support/test_bindings.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace ob::content {
namespace {

using namespace ob::game;

// Synthesised on the first call and kept until the program ends, because the fixture is built anew
// for each test and would otherwise make the sounds again each time.
const Sounds& sharedSounds() {
  static const Sounds sounds = makeSounds();
  return sounds;
}

const Tuning& sharedTuning() {
  static const Tuning tuning = [] {
    Tuning t;
    std::string error;
    // An assertion cannot be used here, since it returns nothing from a lambda that must return a
    // Tuning. As the static is set once, a load failure is reported only in the test that asks
    // first.
    EXPECT_TRUE(loadTuning(tuningPath(), t, error)) << error;
    return t;
  }();
  return tuning;
}

// Builds a small world for each test: the systems are members, the constructor hands them to the
// engine, and loading scene 1 runs buildYard(), which fills templates and gm. Tests then stamp
// copies with instantiate(), move time on with frame(), frames() or advance(), and finish by
// checking for content errors and new warnings.
class TemplatesTest : public test::EngineTest {
 protected:
  InputSystem input;
  SettingsSystem settings{test::makeTempDir()};
  PhysicsSystem physics;
  NavigationSystem nav{navOptions()};
  AnimationSystem animation;
  AudioSystem audio{AudioBackend::Headless};
  DeviceSystem device{{.headless = true, .dataFolder = test::makeTempDir(), .cacheFolder = {}}};
  GameTemplates templates;
  GameManager* gm = nullptr;
  int warningsBefore = 0;

  TemplatesTest() {
    input.setBindings(test::testBindings());
    engine.addSystem(&input);
    engine.addSystem(&settings);
    engine.addSystem(&physics);
    engine.addSystem(&nav);
    engine.addSystem(&animation);
    engine.addSystem(&audio);
    engine.addSystem(&device);
    test::storeFirstMission();
    engine.registerScene(1, [this] { buildYard(); });
    engine.loadSceneNow(1);
    // Read last, so warnings logged while the yard was being set up do not count against the test.
    warningsBefore = log::warningCount();
  }

  // Static because it supplies the initialiser of the nav member. With cells of 0.3, the 40 unit
  // yard is about 133 cells across.
  static NavigationOptions navOptions() {
    NavigationOptions o;
    o.bake.cellSize = 0.3f;
    o.bake.cellHeight = 0.15f;
    return o;
  }

  static GameObject* box(const char* name, Vec3 centre, Vec3 size) {
    GameObject* o = createObject(name);
    o->transform().setPosition(centre);
    o->addComponent<BoxCollider>(size);
    return o;
  }

  static GameObject* flash(const char* name) {
    GameObject* o = createObject(name);
    // Disabled at first, so the tween is there to be referred to but does not run until something
    // enables it.
    o->addComponent<TweenColor>()->setEnabled(false);
    return o;
  }

  // A 40 x 40 yard with walls, the singletons the templates' components talk to, and the templates.
  void buildYard() {
    constexpr float h = 20.0f;
    // The box is 1 high and centred at -0.5, which puts its top at height 0, where the tests place
    // feet. The walls are centred at 1.5 and 3 high, so they stand on it, with their inner faces
    // at 19.5.
    box("Ground", {0, -0.5f, 0}, {2 * h, 1, 2 * h});
    box("WallN", {0, 1.5f, h}, {2 * h, 3, 1});
    box("WallS", {0, 1.5f, -h}, {2 * h, 3, 1});
    box("WallE", {h, 1.5f, 0}, {1, 3, 2 * h});
    box("WallW", {-h, 1.5f, 0}, {1, 3, 2 * h});
    // Must come before the managers below, which take their effects and enemy prefabs from it.
    templates = buildGameTemplates(sharedTuning(), sharedSounds());

    gm = createObject("GameManager")->addComponent<GameManager>();
    // Switched off but still present: components can reach it and its references while it does not
    // run its own updates. The progression and sound managers below are treated alike.
    gm->setEnabled(false);
    gm->HeadShotImage = flash("HeadShotImage");
    gm->DamageCrosshair = flash("DamageCrosshair");
    gm->DamageEffect = flash("DamageEffect");
    gm->BulletHitSpark = templates.bulletSpark;
    gm->DroneDeadEffect = templates.droneDeath;
    GameProgression* gp = createObject("GameProgression")->addComponent<GameProgression>();
    gp->setEnabled(false);
    gp->Level = 1;
    test::giveMissionTables(*gp);
    test::giveShopTables(*gp);
    GlobalSoundManager* sounds = createObject("GlobalSoundManager")->addComponent<GlobalSoundManager>();
    sounds->setEnabled(false);
    sounds->DogBark = sharedSounds().DogBark;
    sounds->LowAmmo = sharedSounds().Beep;
    PrefabManager* prefabs = createObject(std::string(names::kPrefabManager))->addComponent<PrefabManager>();
    // Each enemy is listed under its key in kEnemyKinds, and the blood effect is added under its
    // own key, so code that asks the manager by key finds these same templates.
    for (const std::string_view key : kEnemyKinds) prefabs->prefabs.push_back({std::string(key), templates.enemy(key)});
    prefabs->prefabs.push_back({std::string(kBloodEffectKey), templates.blood});
  }

  int contentErrors() { return engine.world().contentErrorCount(); }
  // Counts from the level saved by the constructor, while contentErrors() gives the world's whole
  // count, so errors made during set-up do show there.
  int newWarnings() const { return log::warningCount() - warningsBefore; }

  // The player standing at `feet`, looking along +z.
  GameObject* spawnPlayer(Vec3 feet = {}) {
    GameObject* p = instantiate(*templates.player, feet, Quat::identity());
    // Points the game manager at the copy just made, not at the template. A test that spawned
    // twice would leave it holding the second player.
    gm->Player = p;
    return p;
  }

  // Goes by position, not name: the player's first child is the eyes, and the eyes' second child
  // is the weapon holder. PlayerCarriesTheFourGunsInTheWeaponHolder checks this layout, and a
  // reordering of the children breaks the gun tests.
  static GameObject* holderOf(GameObject& player) { return &player.transform().child(0).child(1).gameObject(); }

  // Gives null when the holder has no child of that name, so callers assert on the result before
  // using it.
  static WeaponBase* gunOf(GameObject& player, std::string_view name) {
    Transform* gun = holderOf(player)->transform().find(name);
    return gun ? gun->gameObject().getComponent<WeaponBase>() : nullptr;
  }

  // A zombie that stands still: its legs and its agent switched off, its body and head zones on.
  GameObject* standingZombie(Vec3 at, float health) {
    GameObject* z = instantiate(*templates.zombie, at, Quat::identity());
    z->getComponent<Chasing>()->setEnabled(false);
    z->getComponent<NavMeshAgent>()->setEnabled(false);
    // Set on the copy after stamping, so the template keeps its own health for later copies.
    z->getComponent<HealthManager>()->health = health;
    return z;
  }

  static int countAlive(std::string_view name) {
    int n = 0;
    // Entries in the object list can be null, so that is tested first. The whole condition is a
    // bool and adds 0 or 1.
    for (const auto& o : World::current().objects()) n += o && o->alive() && o->name == name;
    return n;
  }
};

// ---- Every template stamps cleanly ----

TEST_F(TemplatesTest, EveryTemplateInstantiatesWithNoContentErrorOrWarning) {
  // Without a baked mesh the enemies' agents would have nothing to stand on, so the rest of the
  // test would tell little.
  ASSERT_TRUE(nav.hasMesh());
  GameObject* player = spawnPlayer({0, 0, 0});
  // Enemies behind the player and out of its sight line, so nobody shoots in this test.
  const std::pair<GameObject*, Vec3> enemies[] = {
      {templates.zombie, {-8, 0, -12}}, {templates.spider, {-4, 0, -12}}, {templates.zombieNew, {0, 0, -12}},
      {templates.mutant, {4, 0, -12}},  {templates.zombieDog, {8, 0, -12}}, {templates.drone, {12, 0, -12}}};
  for (const auto& [t, at] : enemies) ASSERT_NE(instantiate(*t, at, Quat::identity()), nullptr) << t->name;
  for (GameObject* fx : {templates.blood, templates.ricochet, templates.bulletHole, templates.smoke,
                         templates.bulletCase, templates.droneDeath, templates.bulletSpark})
    ASSERT_NE(instantiate(*fx, {0, 1, 5}, Quat::identity()), nullptr) << fx->name;
  // Gives the components time to start and run, so trouble that shows only in their updates is
  // counted as well as trouble from the stamping itself.
  advance(2.0f);
  EXPECT_EQ(contentErrors(), 0);
  EXPECT_EQ(newWarnings(), 0);
  EXPECT_TRUE(player->activeInHierarchy());
}

TEST_F(TemplatesTest, PlayerCarriesTheFourGunsInTheWeaponHolder) {
  // Reads the template itself, not a copy, so a wrong value here is one that every player stamped
  // from it would start with.
  const GameObject& p = *templates.player;
  EXPECT_TRUE(p.compareTag(tags::kPlayer));
  for (const bool present : {p.getComponent<CharacterController>() != nullptr, p.getComponent<PlayerMotor>() != nullptr,
                             p.getComponent<Player>() != nullptr, p.getComponent<HealthManager>() != nullptr})
    EXPECT_TRUE(present);
  EXPECT_TRUE(p.getComponent<HealthManager>()->isPlayer);
  ASSERT_GE(p.transform().childCount(), 1);
  const Transform& eyes = p.transform().child(0);
  EXPECT_TRUE(eyes.gameObject().compareTag("MainCamera"));
  ASSERT_GE(eyes.childCount(), 2);
  const Transform& holder = eyes.child(1);
  EXPECT_EQ(holder.gameObject().name, names::kWeaponHolder);
  ASSERT_NE(holder.gameObject().getComponent<WeaponManager>(), nullptr);
  ASSERT_EQ(holder.childCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const GameObject& gun = holder.child(i).gameObject();
    EXPECT_EQ(gun.name, kGunOrder[static_cast<std::size_t>(i)]);
    const WeaponBase* base = gun.getComponent<WeaponBase>();
    ASSERT_NE(base, nullptr) << gun.name;
    // Looked up by the object's name, so the names in the weapon holder must match those in the
    // tuning data.
    const GunTuning* tuned = sharedTuning().gun(gun.name);
    ASSERT_NE(tuned, nullptr) << gun.name;
    EXPECT_EQ(base->bulletsPerMag, tuned->bulletsPerMag) << gun.name;
    EXPECT_EQ(base->pellets, tuned->pellets) << gun.name;
    EXPECT_FLOAT_EQ(base->damage, tuned->damage) << gun.name;
    const Animator* animator = gun.getComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    // A state or parameter is looked up by name and must give an index of zero or more. A spelling
    // that differs between the controller and these constants fails here.
    for (const std::string_view state : {gunanim::kStand, gunanim::kDraw, gunanim::kFire})
      EXPECT_GE(animator->controller()->stateIndex(state), 0) << gun.name << " " << state;
    EXPECT_GE(animator->controller()->parameterIndex(gunanim::kReloadSpeed), 0);
    EXPECT_GE(animator->controller()->parameterIndex(gunanim::kIsEmpty), 0);
  }
  RewardText* notice = createObject("RewardText")->addComponent<RewardText>();
  giveRewardText(*templates.player, notice);
  // The notice was handed to the player as a whole, and this confirms it reached the gun in each
  // of the four places.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(holder.child(i).gameObject().getComponent<WeaponBase>()->rewardText.get(), notice);
}

TEST_F(TemplatesTest, EnemyZonesForwardToTheBodyAndLoseTheirCollidersAtDeath) {
  // Kills each kind through its head alone. The head has its own HealthManager whose referer is
  // the body's, so damage given to the one must show as death in the other.
  for (const std::string_view key : kEnemyKinds) {
    SCOPED_TRACE(std::string(key));
    GameObject* e = instantiate(*templates.enemy(key), {0, 0, -10}, Quat::identity());
    frame();
    EXPECT_TRUE(e->compareTag(tags::kEnemy));
    HealthManager* body = e->getComponent<HealthManager>();
    Transform* headT = e->transform().find(tags::kHead);
    ASSERT_NE(headT, nullptr);
    GameObject& head = headT->gameObject();
    EXPECT_TRUE(head.compareTag(tags::kHead));
    ASSERT_NE(head.getComponent<EnemyType>(), nullptr);
    EXPECT_EQ(head.getComponent<EnemyType>()->type, EnemyType::Type::BIO);
    HealthManager* headHealth = head.getComponent<HealthManager>();
    ASSERT_NE(headHealth, nullptr);
    EXPECT_EQ(headHealth->referer.get(), body);
    EXPECT_NE(e->getComponent<KillReward>(), nullptr);
    EXPECT_NE(e->getComponent<NavMeshAgent>(), nullptr);
    const AnimatorController* c = e->getComponent<Animator>()->controller();
    EXPECT_GE(c->parameterIndex(kDeadTrigger), 0);
    if (key != "Drone") {
      EXPECT_GE(c->parameterIndex(kSpeedMultiplierFloat), 0);
      EXPECT_GE(c->parameterIndex(kAttackTrigger), 0);
    }
    headHealth->ApplyDamage(100000.0f);
    // Checked with no frame in between, so the damage has to be passed on within the call itself.
    EXPECT_TRUE(body->IsDead());
    if (key == "ZombieNew") continue;   // Removed at once, with its death effect
    frame();
    std::vector<Collider*> colliders;
    // Searches the children too, since the head zone carries its own collider. The check comes one
    // frame after the death, which leaves the enemy's components time to react.
    e->getComponentsInChildren<Collider>(colliders);
    for (const Collider* c2 : colliders) EXPECT_FALSE(c2->enabled());
  }
  EXPECT_EQ(contentErrors(), 0);
  EXPECT_EQ(newWarnings(), 0);
}

TEST_F(TemplatesTest, EffectsAreGoneAfterTheirLifetime) {
  for (GameObject* fx : {templates.blood, templates.ricochet, templates.bulletHole, templates.smoke,
                         templates.bulletCase, templates.droneDeath, templates.bulletSpark})
    instantiate(*fx, {0, 1, 5}, Quat::identity());
  EXPECT_TRUE(templates.bulletCase->compareTag(tags::kBulletCase));
  advance(0.5f);
  // Shows that the effects do live for a while and that copies are named with "(Clone)". Without
  // it, the zero counts below would also pass for a misspelt name.
  EXPECT_EQ(countAlive("BulletHole(Clone)"), 1);
  // Brings the total to 15.5 seconds, by which time even the longest-lived effect in the list must
  // have gone.
  advance(15.0f);
  for (GameObject* fx : {templates.blood, templates.ricochet, templates.bulletHole, templates.smoke,
                         templates.bulletCase, templates.droneDeath, templates.bulletSpark})
    EXPECT_EQ(countAlive(fx->name + "(Clone)"), 0) << fx->name;
  EXPECT_EQ(newWarnings(), 0);
}

// ---- The guns shoot and reload ----

struct GunCase {
  const char* name;
  Weapon weapon;
};

// Joins the yard fixture with a GunCase parameter, so the test below runs once for each gun with a
// fresh yard.
class TemplatesGunTest : public TemplatesTest, public ::testing::WithParamInterface<GunCase> {};

// The gun in hand fires by itself at a zombie in its sight line until its magazine is empty, then,
// the zombie gone, reloads through its animation events.
TEST_P(TemplatesGunTest, FiresAtAZombieAndReloadsThroughItsAnimation) {
  GameObject* player = spawnPlayer({0, 0, 0});
  advance(0.3f);   // The weapon manager arms the Glock
  WeaponManager* manager = holderOf(*player)->getComponent<WeaponManager>();
  WeaponBase* gun = gunOf(*player, GetParam().name);
  ASSERT_NE(gun, nullptr);
  // The Glock is already in hand, so only the other guns have to be given, with a little time for
  // the change.
  if (GetParam().weapon != Weapon::Glock) {
    manager->GiveWeapon(GetParam().weapon);
    advance(0.3f);
  }
  ASSERT_EQ(manager->CurrentGun(), gun);
  const int mag = gun->bulletsPerMag;
  // Read before the first shot. The check at the end expects the reserve to fall by the reload
  // alone, not by the firing.
  const int reserve = gun->bulletsLeft;
  ASSERT_EQ(gun->loadedBullets, mag);

  // The health is far more than one magazine can take away, so the zombie is still standing when
  // the last round goes.
  GameObject* zombie = standingZombie({0, 0, 6}, 1.0e6f);
  HealthManager* health = zombie->getComponent<HealthManager>();
  float damageTaken = 0.0f;
  std::vector<int> loads{gun->loadedBullets};
  bool emptied = false, refilled = false;
  // Stops after 1800 frames, so a gun that never fires or never finishes its reload fails the
  // checks below instead of hanging.
  for (int i = 0; i < 60 * 30 && !refilled; ++i) {
    frame();
    // Notes only changes. A magazine of 3 that is swapped whole would give 3, 2, 1, 0, 3.
    if (gun->loadedBullets != loads.back()) loads.push_back(gun->loadedBullets);
    // Has to come before the block that destroys the zombie and to stop once emptied is set,
    // because health points into that zombie. The difference is negative once a shot has landed.
    if (!emptied) damageTaken = health->health - 1.0e6f;
    if (!emptied && gun->loadedBullets == 0) {
      emptied = true;
      destroy(zombie);   // A clear sight line: nothing cuts the reload short
    }
    // Waits for the end of the reload as well as the count, and allows for a short reserve: with a
    // magazine of 30 and 12 rounds left, 12 counts as full.
    refilled = emptied && !gun->isReloading && gun->loadedBullets == std::min(mag, reserve);
  }
  EXPECT_LT(damageTaken, 0.0f) << "the gun hit the zombie";
  EXPECT_TRUE(emptied);
  ASSERT_TRUE(refilled) << "the reload ran to its end";
  EXPECT_EQ(gun->bulletsLeft, reserve - std::min(mag, reserve));
  const auto zero = std::find(loads.begin(), loads.end(), 0);
  ASSERT_NE(zero, loads.end());
  // Keeps the part from the first empty reading onward. A magazine reload must leave two entries,
  // 0 and the new count, while an insertion reload must climb 0, 1, 2 and so on without a jump.
  const std::vector<int> reload(zero, loads.end());
  if (gun->reloadType == ReloadType::INSERTION) {
    for (std::size_t i = 1; i < reload.size(); ++i) EXPECT_EQ(reload[i], reload[i - 1] + 1) << "shell by shell";
  } else {
    EXPECT_EQ(reload.size(), 2u) << "a magazine is seated at once";
  }
  EXPECT_EQ(contentErrors(), 0);
  EXPECT_EQ(newWarnings(), 0);
}

INSTANTIATE_TEST_SUITE_P(Guns, TemplatesGunTest,
                         ::testing::Values(GunCase{"Glock", Weapon::Glock}, GunCase{"MP5K", Weapon::MP5K},
                                           GunCase{"M870", Weapon::M870}, GunCase{"AKM", Weapon::AKM}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TemplatesTest, ShotgunReloadsShellByShellAfterAPartEmptyMagazine) {
  GameObject* player = spawnPlayer({0, 0, 0});
  advance(0.3f);
  WeaponManager* manager = holderOf(*player)->getComponent<WeaponManager>();
  manager->GiveWeapon(Weapon::M870);
  advance(0.3f);
  WeaponBase* gun = gunOf(*player, "M870");
  ASSERT_EQ(manager->CurrentGun(), gun);
  // Sets the part-empty state directly and starts the reload by hand, so the test needs no target
  // to shoot at.
  gun->loadedBullets = 3;
  const int reserve = gun->bulletsLeft;
  gun->StartReload();
  std::vector<int> loads{3};
  for (int i = 0; i < 60 * 10 && gun->loadedBullets < gun->bulletsPerMag; ++i) {
    frame();
    if (gun->loadedBullets != loads.back()) loads.push_back(gun->loadedBullets);
  }
  // The loop ends as soon as the last shell is in, but the closing animation still has to play
  // before the gun is back in its standing state.
  advance(1.0f);
  EXPECT_EQ(gun->loadedBullets, gun->bulletsPerMag);
  EXPECT_EQ(gun->bulletsLeft, reserve - (gun->bulletsPerMag - 3));
  // The starting count is in the list too, hence the extra one: from 3 to a magazine of 8 the
  // readings are 3, 4, 5, 6, 7, 8, which is six entries.
  EXPECT_EQ(static_cast<int>(loads.size()), gun->bulletsPerMag - 3 + 1) << "one step per shell";
  EXPECT_FALSE(gun->isReloading);
  EXPECT_EQ(gun->animator->currentStateName(), gunanim::kStand);
  EXPECT_EQ(newWarnings(), 0);
}

// ---- The enemies ----

TEST_F(TemplatesTest, ZombieWalksToThePlayerOnTheMeshAndStrikes) {
  GameObject* player = spawnPlayer({0, 0, 0});
  holderOf(*player)->setActive(false);   // No shooting back
  HealthManager* playerHealth = player->getComponent<HealthManager>();
  GameObject* zombie = instantiate(*templates.zombie, {0, 0, -12}, Quat::identity());
  Chasing* chase = zombie->getComponent<Chasing>();
  chase->target = player;
  Animator* animator = zombie->getComponent<Animator>();
  GameObject* model = zombie->getComponent<EnemyPoser>()->model.get();
  ASSERT_NE(model, nullptr);
  std::vector<Transform*> parts;
  // A lambda cannot call itself by name, so it is passed in as its own first argument. It gathers
  // the model's root and everything below it.
  const auto collect = [&parts](auto& self, Transform& t) -> void {
    parts.push_back(&t);
    for (int c = 0; c < t.childCount(); ++c) self(self, t.child(c));
  };
  collect(collect, model->transform());
  // Lets the animation settle in before the first pose is stored, so the change from the built
  // shape to the first animated one is not taken for movement.
  frames(5);
  std::vector<Quat> firstPose;
  for (const Transform* t : parts) firstPose.push_back(t->localRotation());
  bool attacked = false, posed = false;
  for (int i = 0; i < 60 * 30 && !attacked; ++i) {
    frame();
    // Once true it stays true, so one part turning in one frame is enough. The comparison is
    // exact, as an unposed part keeps the very same rotation.
    for (std::size_t p = 0; p < parts.size(); ++p) posed = posed || !(parts[p]->localRotation() == firstPose[p]);
    // The player begins with 100 health, so anything less means a strike has landed. The loop
    // stops there, which is why the attack state can still be expected below.
    attacked = playerHealth->health < 100.0f;
  }
  EXPECT_TRUE(attacked) << "struck the player";
  // The half unit allows for movement between the decision to strike and the blow landing.
  EXPECT_LT((zombie->transform().position() - player->transform().position()).length(), chase->AttackDistance + 0.5f);
  EXPECT_EQ(animator->currentStateName(), enemyanim::kAttack);
  EXPECT_TRUE(posed) << "the model moves with its animation";
  EXPECT_EQ(contentErrors(), 0);
  EXPECT_EQ(newWarnings(), 0);
}

// The drone holds off, turns to the player and its bursts land; the pistol, sighting its eye,
// shoots it down, its frame being armour.
TEST_F(TemplatesTest, DroneShootsThePlayerAndFallsToShotsAtItsEye) {
  GameObject* player = spawnPlayer({0, 0, 0});
  GameObject* holder = holderOf(*player);
  // With the gun put away the drone cannot be shot down before it has had its turn to fire.
  holder->setActive(false);
  HealthManager* playerHealth = player->getComponent<HealthManager>();
  GameObject* drone = instantiate(*templates.drone, {0, 0, 10}, Quat::identity());
  HealthManager* health = drone->getComponent<HealthManager>();
  EXPECT_EQ(drone->getComponent<EnemyType>()->type, EnemyType::Type::MECH);
  for (int i = 0; i < 60 * 12 && playerHealth->health >= 100.0f; ++i) frame();
  EXPECT_LT(playerHealth->health, 100.0f) << "a bullet struck the player";
  EXPECT_FALSE(health->IsDead());

  holder->setActive(true);   // The pistol is armed and fires on what its sight line meets
  // Waits for the drone to be switched off and not just for its death. It is deactivated, not
  // destroyed, so its components can still be read afterwards.
  for (int i = 0; i < 60 * 20 && drone->activeSelf(); ++i) frame();
  EXPECT_TRUE(health->IsDead()) << "shot down through its eye";
  EXPECT_FALSE(drone->activeSelf()) << "a dead drone switches off";
  // Exactly one, so a drone hit again while dying must not set off a second burst.
  EXPECT_EQ(countAlive("DroneDeath(Clone)"), 1);
  advance(4.0f);
  EXPECT_EQ(countAlive("DroneDeath(Clone)"), 0) << "its death burst is gone";
  EXPECT_EQ(contentErrors(), 0);
  EXPECT_EQ(newWarnings(), 0);
}

TEST(GunPoserTest, KicksOnAShotAndDipsThroughAReload) {
  struct Row {
    std::string_view state;
    float t, kick, reload;
  };
  // A kick of 1 is the gun at rest and 0 the full recoil, as with models::poseGun. Times past the
  // end are held, so 2.0 in the last-shot state still gives 1. A magazine reload passes its time
  // through, while the shell reload is split: the start runs up to 0.5, inserting stays at 0.5
  // whatever its time, and the end runs on to 1.
  const Row rows[] = {{gunanim::kStand, 0.5f, 1.0f, 0.0f},       {gunanim::kFire, 0.0f, 0.0f, 0.0f},
                      {gunanim::kFireLast, 2.0f, 1.0f, 0.0f},    {gunanim::kReload, 0.5f, 1.0f, 0.5f},
                      {gunanim::kReloadStart, 1.0f, 1.0f, 0.5f}, {gunanim::kReloadInsert, 0.3f, 1.0f, 0.5f},
                      {gunanim::kReloadEnd, 1.0f, 1.0f, 1.0f}};
  for (const Row& r : rows) {
    // Starting values that no row expects, so an output that poseOf leaves unwritten fails the
    // comparison.
    float kick = -1.0f, reload = -1.0f;
    GunPoser::poseOf(r.state, r.t, kick, reload);
    EXPECT_FLOAT_EQ(kick, r.kick) << r.state;
    EXPECT_FLOAT_EQ(reload, r.reload) << r.state;
  }
}

}  // namespace
}  // namespace ob::content
