// The shot: what a pellet does to what it strikes, the kill reward, spread, damage and recoil,
// and the bookkeeping of every shot.
#include <gtest/gtest.h>

#include "platform/core/world_internal.h"
#include "weapons_fixture.h"

namespace ob::test {
namespace {

constexpr float kTol = 1e-4f;
constexpr Vec3 kGunAt{0, 1, 0};      // Level with a target's body
constexpr Vec3 kShooterAt{0, 0, -20};   // Where the shooter's own body stands
constexpr Vec3 kHeadLine{0, 2.25f, 0};   // Level with a target's head
constexpr Vec3 kTargetAt{0, 1, 10};

class ShotTest : public WeaponsTest {
 protected:
  WeaponBase* gun = nullptr;
  PlayerMotor* motor = nullptr;

  // Tests that shoot at a target build it first, because the frame run here sets up gun and target
  // together. That frame also fills the magazine and the reserve, so a test that wants other
  // counts sets them afterwards. The fixture's fund is pointed at the new player's FundSystem,
  // which is where rewards are then read.
  void makeShooter(Vec3 at = kGunAt) {
    gun = makeGun("Glock", at);
    GameObject* player = nullptr;
    motor = makeMotor("Player", kShooterAt, &player);   // Behind the gun, out of its line of fire
    fund = player->addComponent<FundSystem>();
    gun->fundSystem = fund;
    gun->controller = motor;
    frame();                  // First frame: set-up of the gun and the targets
    gun->setEnabled(false);   // These tests fire by hand; the fire decision has its own tests
  }
  // Fire() refuses a shot while fireTimer is at 0, and that is where each shot leaves it. Calling
  // ready() first lets tests fire several times with no frames between.
  void shoot() {
    ready(*gun);
    gun->Fire();
  }
};

// ---- The hit table, row by row ----

struct HitRow {
  const char* name;
  Vec3 gunAt;
  // A plain function pointer, so each row can name one of the small functions below.
  void (*build)(Target& t);   // Changes the standard target before the first frame
  int ricochets;
  int impacts;                // Bullet holes, attached to the struck body
  int bloods;
  bool hitMarker;
  bool headFlash;
  float bodyHealthAfter;      // Standard target: 1000 health, head zone factor 2
};

// Takes away the head and everything that marks the body as an enemy. What is left is a bare
// collider, which is struck like scenery: a ricochet and a hole.
void noHealth(Target& t) {
  destroyImmediate(t.head);
  for (Component* c : std::vector<Component*>{t.health, t.body->getComponent<EnemyType>(), t.reward}) destroy(c);
}
void noEnemyType(Target& t) { destroy(t.body->getComponent<EnemyType>()); }
void mech(Target& t) { t.body->getComponent<EnemyType>()->type = EnemyType::Type::MECH; }
void asIs(Target&) {}
void untagged(Target& t) { t.body->tag = "Untagged"; }
// The head has an EnemyType of its own, and the part that is struck decides. The body stays as it
// was, yet the hit does no damage and gives no flash.
void mechHead(Target& t) { t.head->getComponent<EnemyType>()->type = EnemyType::Type::MECH; }

class HitTableTest : public ShotTest, public ::testing::WithParamInterface<HitRow> {};

// The row changes the target before makeShooter() runs the first frame, so set-up already sees the
// changed one. Body and head are then checked through Refs, since a row may have destroyed them.
TEST_P(HitTableTest, PelletHitDoesWhatTheTableSays) {
  const HitRow& row = GetParam();
  Target t = makeTarget("Zombie", kTargetAt, 1000.0f);
  t.headHealth->damageFactor = 2.0f;
  row.build(t);
  const Ref<HealthManager> body = t.health;   // Some rows take pieces away
  const Ref<HealthManager> head = t.headHealth;
  makeShooter(row.gunAt);
  shoot();

  EXPECT_EQ(countClones(*ricochet), row.ricochets);
  EXPECT_EQ(countClones(*bulletHole), row.impacts);
  EXPECT_EQ(countClones(*blood), row.bloods);
  EXPECT_EQ(hitMarker->isPlaying(), row.hitMarker);
  EXPECT_EQ(headShotFlash->isPlaying(), row.headFlash);
  if (body) {
    EXPECT_FLOAT_EQ(body->health, row.bodyHealthAfter);
  }
  if (row.impacts > 0) {
    EXPECT_NE(t.body->transform().find("BulletHole(Clone)"), nullptr) << "the hole moves with the body it is in";
  }
  if (head) {
    EXPECT_FLOAT_EQ(head->health, 100.0f) << "a zone's own health never changes";
  }
}

// A body hit takes the gun's 17 and leaves 983, with blood and the hit marker. A head hit takes
// 400 from the same body health and leaves 600, with a ricochet and the flash in place of blood
// and marker. The tag matters too: the same enemy marked "Untagged" gives a ricochet and loses
// nothing. A mech shows no effect at all.
INSTANTIATE_TEST_SUITE_P(
    Rows, HitTableTest,
    ::testing::Values(HitRow{"NoHealthManager", kGunAt, noHealth, 1, 1, 0, false, false, 1000.0f},
                      HitRow{"HealthManagerWithoutEnemyType", kGunAt, noEnemyType, 1, 0, 0, false, false, 1000.0f},
                      HitRow{"Mech", kGunAt, mech, 0, 0, 0, false, false, 1000.0f},
                      HitRow{"BioEnemyBody", kGunAt, asIs, 0, 0, 1, true, false, 1000.0f - 17.0f},
                      HitRow{"BioHeadThroughTheChainFactors", kHeadLine, asIs, 1, 0, 0, false, true, 1000.0f - 400.0f},
                      HitRow{"BioOtherTag", kGunAt, untagged, 1, 0, 0, false, false, 1000.0f},
                      HitRow{"MechHead", kHeadLine, mechHead, 0, 0, 0, false, false, 1000.0f}),
    [](const ::testing::TestParamInfo<HitRow>& info) { return std::string(info.param.name); });

// Links that loop (a scene fault) never hang a shot: each one ends, and the loop is reported once.
TEST_F(ShotTest, AShotIntoLoopingRefererLinksEndsAndReportsTheLoopOnce) {
  Target t = makeTarget("Zombie", kTargetAt, 1000.0f);
  t.health->referer = t.headHealth;   // Body to head and head to body
  makeShooter(kHeadLine);
  // Errors are compared with the count before the shots, so one raised during set-up doesn't
  // disturb the result. Three shots must add a single report.
  const int before = engine.world().contentErrorCount();
  for (int i = 0; i < 3; ++i) shoot();
  EXPECT_EQ(gun->loadedBullets, gun->bulletsPerMag - 3) << "every shot went off and ended";
  EXPECT_EQ(engine.world().contentErrorCount() - before, 1);
}

TEST_F(ShotTest, EffectsSitWhereTheTableSays) {
  GameObject* crate = createObject("Crate");
  crate->transform().setPosition({0, 1, 10});
  crate->addComponent<Rigidbody>()->setKinematic(true);
  // The collider is on a child and the Rigidbody on the crate, so the test can tell which of them
  // the hole hangs on: it is looked up directly under the crate.
  GameObject* side = createObject("CrateSide", crate);
  side->addComponent<BoxCollider>(Vec3{2, 2, 1});
  makeShooter();
  // Turns the muzzle away from the line of fire, so that smoke taking the muzzle's rotation can be
  // told from smoke left unrotated. The pellet still flies along the shoot point.
  gun->muzzlePoint->transform().setLocalEulerAngles({0, 90, 0});
  shoot();

  GameObject* hole = &crate->transform().find("BulletHole(Clone)")->gameObject();
  // The box is centred at z = 10 and 1 deep, so the face toward the gun is at 10 - 0.5 = 9.5.
  EXPECT_NEAR(hole->transform().position().z, 9.5f, 1e-3f);
  EXPECT_NEAR(dot(hole->transform().forward(), Vec3{0, 0, -1}), 1.0f, kTol) << "forward along the surface normal";
  ASSERT_EQ(countClones(*ricochet), 1);
  for (GameObject* o : rootObjects()) {
    if (o->name == "Ricochet(Clone)") {
      EXPECT_NEAR(dot(o->transform().up(), Vec3{0, 0, -1}), 1.0f, kTol);
    }
    if (o->name == "Smoke(Clone)") {
      EXPECT_TRUE(approximately(o->transform().rotation(), gun->muzzlePoint->transform().rotation()));
      EXPECT_EQ(o->transform().parent(), nullptr) << "smoke is not attached to the muzzle";
    }
  }
  EXPECT_EQ(countClones(*smoke), 1);
  // The three waits add up to 1.1, 5.1 and 10.1 s, each a tenth of a second past the lifetime
  // being checked.
  advance(1.1f);
  EXPECT_EQ(countClones(*ricochet), 0) << "a ricochet lasts 1 s";
  EXPECT_EQ(countClones(*smoke), 1);
  advance(4.0f);
  EXPECT_EQ(countClones(*smoke), 0) << "smoke lasts 5 s";
  EXPECT_EQ(countClones(*bulletHole), 1);
  advance(5.0f);
  EXPECT_EQ(countClones(*bulletHole), 0) << "a bullet hole lasts 10 s";
}

// A bullet hole keeps its own size on whatever it hangs. The map's solids are unit boxes scaled to
// their size; a hole that took that scale lay on the road as a black slab metres wide.
struct MarkRow {
  const char* name;
  Vec3 scale;       // The struck box, a unit collider scaled like the map's solids
  Vec3 euler;       // Its turn
  Vec3 gunAt;       // The gun aims from here, along aimEuler
  Vec3 aimEuler;
};

class MarkSizeTest : public ShotTest, public ::testing::WithParamInterface<MarkRow> {};

TEST_P(MarkSizeTest, BulletHoleKeepsItsOwnSizeOnAStretchedBox) {
  const MarkRow& row = GetParam();
  GameObject* box = createObject("Solid");
  box->transform().setPosition({0, -0.5f, 10});
  box->transform().setEulerAngles(row.euler);
  box->transform().setLocalScale(row.scale);
  box->addComponent<BoxCollider>(Vec3::one());
  makeShooter(row.gunAt);
  // The aim is turned on the shoot point, after set-up, because the pellet's direction comes from
  // there and not from the muzzle.
  gun->shootPoint->transform().setLocalEulerAngles(row.aimEuler);
  shoot();

  Transform* hole = box->transform().find("BulletHole(Clone)");
  ASSERT_NE(hole, nullptr) << "the hole hangs on the box";
  const Vec3 at = hole->position();
  // Measures the hole's unit edges in world space. On the ground box, a hole that took over the
  // scale of 112 would have an edge 112 long where 1 is expected.
  for (const Vec3 edge : {Vec3::right(), Vec3::up(), Vec3::forward()})
    EXPECT_NEAR((hole->transformPoint(edge) - at).length(), 1.0f, 1e-3f) << "the hole's own unit edge stays a metre";
  EXPECT_LT(dot(hole->transformPoint(Vec3::right()) - at, hole->transformPoint(Vec3::up()) - at), 1e-3f) << "square, not sheared";
}

// The ground's top is at -0.5 + 0.5 = 0 and is shot at from 3 above, pitched 90 degrees down; the
// door is shot at level. The ramp joins a turn to uneven scaling, where undoing the scale alone
// could leave the hole sheared. The unscaled crate is the plain case that needs no correction.
INSTANTIATE_TEST_SUITE_P(
    Rows, MarkSizeTest,
    ::testing::Values(MarkRow{"GroundFromAbove", {112, 1, 112}, {}, {0, 3, 10}, {90, 0, 0}},
                      MarkRow{"DoorFromTheFront", {6, 4, 0.4f}, {}, {0, -0.5f, 0}, {}},
                      MarkRow{"TurnedRampFromAbove", {4, 0.4f, 4}, {0, 30, 12}, {0, 3, 10}, {90, 0, 0}},
                      MarkRow{"UnscaledCrate", {1, 1, 1}, {}, {0, -0.5f, 0}, {}}),
    [](const ::testing::TestParamInfo<MarkRow>& info) { return std::string(info.param.name); });

TEST_F(ShotTest, BloodIsUnrotatedAndLastsThreeSeconds) {
  makeTarget("Zombie", kTargetAt, 1000.0f);
  makeShooter();
  shoot();
  for (GameObject* o : rootObjects())
    if (o->name == "Blood(Clone)") {
      EXPECT_EQ(o->transform().rotation(), Quat::identity());
    }
  // Checks both sides of the three seconds: still there at 2.9 s, gone at 3.1 s.
  advance(2.9f);
  EXPECT_EQ(countClones(*blood), 1);
  advance(0.2f);
  EXPECT_EQ(countClones(*blood), 0);
}

TEST_F(ShotTest, HeadShotOnACorpseStillFlashesAndChangesNothing) {
  // Zero health makes the target a corpse from the start. The flash answers to the head being
  // struck, not to damage done.
  Target t = makeTarget("Zombie", kTargetAt, 0.0f);
  makeShooter(kHeadLine);
  shoot();
  EXPECT_TRUE(headShotFlash->isPlaying());
  EXPECT_FLOAT_EQ(t.health->health, 0.0f);
  EXPECT_EQ(fund->GetFund(), 0) << "a corpse pays nothing";
}

// ---- The kill reward: once per enemy, by the pellet that kills ----

struct RewardRow {
  const char* name;
  float health;
  int pellets;
  int shots;
  Vec3 gunAt;
  // On death the body drops its colliders, so the shots that follow have no corpse to strike.
  bool dropColliders;
  int fundAfter;
};

class RewardTest : public ShotTest, public ::testing::WithParamInterface<RewardRow> {};

TEST_P(RewardTest, PaidOnceByTheKillingPellet) {
  const RewardRow& row = GetParam();
  Target t = makeTarget("Zombie", kTargetAt, row.health);
  t.health->removeColliderOnDeath = row.dropColliders;
  makeShooter(row.gunAt);
  gun->pellets = row.pellets;
  for (int i = 0; i < row.shots; ++i) {
    shoot();
    // A frame between shots lets the effects of a death take hold before the next one is fired.
    frame();
  }
  EXPECT_EQ(fund->GetFund(), row.fundAfter);
  EXPECT_EQ(t.reward->isPaid, row.fundAfter > 0);
}

// A pellet does 17. From 30 health the first shot leaves 13 and the second kills, so one shot pays
// 0 and two pay 5. With eight pellets against 40 health the third one kills; the other five and
// both later shots strike a corpse and add nothing. The head row dies at the first shot, and the
// money comes from the body's reward.
INSTANTIATE_TEST_SUITE_P(
    Rows, RewardTest,
    ::testing::Values(RewardRow{"WoundingPelletPaysNothing", 30.0f, 1, 1, kGunAt, false, 0},
                      RewardRow{"KillingShotPays", 30.0f, 1, 2, kGunAt, false, 5},
                      RewardRow{"ShotsAtTheCorpsePayNothingMore", 30.0f, 1, 6, kGunAt, false, 5},
                      RewardRow{"EightPelletsKillOncePayOnce", 40.0f, 8, 3, kGunAt, false, 5},
                      RewardRow{"EnemyDroppingItsColliders", 30.0f, 1, 4, kGunAt, true, 5},
                      RewardRow{"HeadShotKillPaysTheBodysReward", 100.0f, 1, 3, kHeadLine, false, 5},
                      RewardRow{"AlreadyDeadPaysNothing", 0.0f, 1, 3, kGunAt, false, 0}),
    [](const ::testing::TestParamInfo<RewardRow>& info) { return std::string(info.param.name); });

TEST_F(ShotTest, SpecialZombieRemovedWithinItsKillingHitPays) {
  GameObject* zombieTemplate = createTemplate("ZombieNew");
  zombieTemplate->addComponent<Animator>(magazineGunController());
  // Ten health is less than one pellet's 17, so a single shot kills.
  makeTarget("ZombieNew", {0, 0, 0}, 10.0f, zombieTemplate);
  GameObject* zombie = instantiate(*zombieTemplate, kTargetAt, Quat::identity());
  // The later search goes by this name. Were it different, finding nothing would pass without
  // proving that the zombie was removed.
  ASSERT_EQ(zombie->name, "ZombieNew(Clone)");
  makeShooter();
  frame();
  shoot();
  EXPECT_EQ(fund->GetFund(), 5);
  // No frame has run since the shot, so the removal happened inside Fire(), and the reward was
  // paid all the same. The second shot finds no target and the fund stays at 5.
  EXPECT_EQ(findObject("ZombieNew(Clone)"), nullptr) << "removed within the hit";
  frame();
  shoot();
  EXPECT_EQ(fund->GetFund(), 5);
}

TEST_F(ShotTest, MechTargetNeverPays) {
  Target t = makeTarget("Drone", kTargetAt, 0.0f);
  t.body->getComponent<EnemyType>()->type = EnemyType::Type::MECH;
  makeShooter();
  shoot();
  EXPECT_EQ(fund->GetFund(), 0);
}

// ---- Formulas ----

struct SpreadRow {
  const char* name;
  float inaccuracy;
  bool aiming;
  float blend;   // How far the result moves from the target toward the random vector
};

class SpreadTest : public ::testing::TestWithParam<SpreadRow> {};

// Half-way from (0, 0, 100) to (1, 0, 0) is (0.5, 0, 50); a quarter of the way is (0.25, 0, 75).
// Both vectors have y = 0, so x and z are enough to check.
TEST_P(SpreadTest, BlendsTowardTheRandomVector) {
  const SpreadRow& row = GetParam();
  const Vec3 target{0, 0, 100};
  const Vec3 r{1, 0, 0};
  const Vec3 d = spreadDirection(target, r, row.inaccuracy, row.aiming);
  const Vec3 expected = target + (r - target) * row.blend;
  EXPECT_NEAR(d.x, expected.x, kTol);
  EXPECT_NEAR(d.z, expected.z, kTol);
}

// Aiming halves the inaccuracy first, and the clamp to 0..1 comes after: 2.0 becomes 1.0 and stays
// fully random. Clamping first would give 0.5 for that row.
INSTANTIATE_TEST_SUITE_P(Rows, SpreadTest,
                         ::testing::Values(SpreadRow{"ZeroIsExact", 0.0f, false, 0.0f},
                                           SpreadRow{"Half", 0.5f, false, 0.5f},
                                           SpreadRow{"HalfWhileAimingBlendsAQuarter", 0.5f, true, 0.25f},
                                           SpreadRow{"OneIsTheRandomVector", 1.0f, false, 1.0f},
                                           SpreadRow{"TwoWhileAimingStillFullyRandom", 2.0f, true, 1.0f},
                                           SpreadRow{"NegativeClampsToExact", -1.0f, false, 0.0f}),
                         [](const ::testing::TestParamInfo<SpreadRow>& info) { return std::string(info.param.name); });

TEST_F(ShotTest, SpreadNarrowsWithRangeAndAimingIsReadFromFire2) {
  makeShooter();
  gun->range = 100.0f;
  // The random part is at most a unit vector, and half of it shifts the length of 50 by no more
  // than 0.5, which the tolerance of 0.6 covers.
  const Vec3 longRange = gun->CalculateSpread(0.5f, *gun->shootPoint);
  EXPECT_NEAR(longRange.length(), 50.0f, 0.6f) << "the target vector of length 100, half-way to a unit vector";
  input.scriptMouseButton(1, true, {10, 10});
  // The scripted button needs a frame to be read as Fire2. An inaccuracy of 1.0 is then halved to
  // 0.5, and the length comes out at 50 again.
  frame();
  const Vec3 aimed = gun->CalculateSpread(1.0f, *gun->shootPoint);
  EXPECT_NEAR(aimed.length(), 50.0f, 0.6f) << "aiming halves the inaccuracy";
  // Stands in the line of fire, so a pellet that still travelled at range 0 would leave a
  // ricochet.
  wall("Wall", {0, 1, 5}, {4, 4, 1});
  frame();
  gun->range = 0.0f;
  shoot();   // A zero-length pellet ray hits nothing and never normalises a zero vector
  EXPECT_EQ(countClones(*ricochet), 0);
}

struct FormulaRow {
  const char* name;
  float base;
  float factor;
  int upgrades;
  float damage;
  float kick;
};

class FormulaTest : public ::testing::TestWithParam<FormulaRow> {};

// Each upgrade adds the factor to the damage and takes it off the kick. From base 5 with factor
// 0.5, four upgrades give 5 + 2 = 7 and 5 - 2 = 3. The kick stops at 0: base 2 with three upgrades
// would be -1.
TEST_P(FormulaTest, DamageAndRecoil) {
  const FormulaRow& row = GetParam();
  EXPECT_FLOAT_EQ(weaponDamage(row.base, row.factor, row.upgrades), row.damage);
  EXPECT_FLOAT_EQ(recoilKick(row.base, row.factor, row.upgrades), row.kick);
}

INSTANTIATE_TEST_SUITE_P(Rows, FormulaTest,
                         ::testing::Values(FormulaRow{"NoUpgrades", 2.0f, 1.0f, 0, 2.0f, 2.0f},
                                           FormulaRow{"KickClampedAtZero", 2.0f, 1.0f, 3, 5.0f, 0.0f},
                                           FormulaRow{"KickReachesZeroExactly", 2.0f, 1.0f, 2, 4.0f, 0.0f},
                                           FormulaRow{"FractionalFactor", 5.0f, 0.5f, 4, 7.0f, 3.0f},
                                           FormulaRow{"TenUpgrades", 17.0f, 1.0f, 10, 27.0f, 7.0f}),
                         [](const ::testing::TestParamInfo<FormulaRow>& info) { return std::string(info.param.name); });

TEST_F(ShotTest, RecoilReplacesTheLookKickAndDamageUsesUpgrades) {
  makeTarget("Zombie", kTargetAt, 1000.0f);
  makeShooter();
  gun->recoil = 3.0f;
  // A kick already in place, to tell replacing from adding: one upgrade lowers the gun's 3 to 2,
  // so the result is 2 where adding would give 12. The damage is 17 + 2 = 19.
  motor->m_MouseLook.recoil = 10.0f;
  gun->upgradeRecoil = 1;
  gun->upgradeDamage = 2;
  EXPECT_FLOAT_EQ(gun->GetWeaponDamage(), 19.0f);
  shoot();
  EXPECT_FLOAT_EQ(motor->m_MouseLook.recoil, 2.0f) << "replaced, not added";
}

// ---- Bookkeeping of every shot ----

TEST_F(ShotTest, OneBulletPerShotWhateverThePellets) {
  Target t = makeTarget("Zombie", kTargetAt, 1000.0f);
  makeShooter();
  // Each pellet counts as a hit of its own, so the target loses 8 * 17 = 136 and bleeds eight
  // times, while the bullet, the sound and the timer belong to the shot and change once.
  gun->pellets = 8;
  gun->loadedBullets = 10;
  shoot();
  EXPECT_EQ(gun->loadedBullets, 9);
  EXPECT_FLOAT_EQ(t.health->health, 1000.0f - 8 * 17.0f);
  EXPECT_EQ(countClones(*blood), 8);
  EXPECT_EQ(gun->fireTimer, 0.0f);
  EXPECT_EQ(ammoLabel->text, "9 / 45");
  EXPECT_EQ(played("Shot"), 1);
}

TEST_F(ShotTest, ZeroPelletsStillAnimateSmokeKickAndUseABullet) {
  makeTarget("Zombie", kTargetAt, 1000.0f);
  makeShooter();
  // With no pellets there is nothing to strike, so whatever still happens comes from the shot
  // itself: smoke, kick, animation and one bullet, 30 to 29.
  gun->pellets = 0;
  gun->recoil = 1.5f;
  shoot();
  EXPECT_EQ(countClones(*blood), 0);
  EXPECT_EQ(countClones(*smoke), 1);
  EXPECT_FLOAT_EQ(motor->m_MouseLook.recoil, 1.5f);
  EXPECT_EQ(gun->loadedBullets, 29);
  EXPECT_EQ(gun->animator->currentStateName(), "FPSHand|Fire");
}

struct LastShotRow {
  const char* name;
  bool hasLastFire;
  // Bullets before the shot. One means that this shot empties the magazine, and "FireLast" plays
  // if the gun has it.
  int loaded;
  const char* state;
};

class LastShotTest : public ShotTest, public ::testing::WithParamInterface<LastShotRow> {};

TEST_P(LastShotTest, FireAnimation) {
  const LastShotRow& row = GetParam();
  makeShooter();
  gun->hasLastFire = row.hasLastFire;
  gun->loadedBullets = row.loaded;
  shoot();
  EXPECT_EQ(gun->animator->currentStateName(), row.state);
}

INSTANTIATE_TEST_SUITE_P(Rows, LastShotTest,
                         ::testing::Values(LastShotRow{"LastBulletWithLastFire", true, 1, "FPSHand|FireLast"},
                                           LastShotRow{"LastBulletWithoutLastFire", false, 1, "FPSHand|Fire"},
                                           LastShotRow{"NotTheLastBullet", true, 2, "FPSHand|Fire"}),
                         [](const ::testing::TestParamInfo<LastShotRow>& info) { return std::string(info.param.name); });

TEST_F(ShotTest, RefusedShotOnlyLowersTheShootButton) {
  makeTarget("Zombie", kTargetAt, 1000.0f);
  makeShooter();
  mobile->button_Shoot = true;
  // The first refusal comes from the timer. Fire() is called directly because shoot() would make
  // the gun ready.
  gun->fireTimer = 0.0f;
  gun->Fire();
  EXPECT_FALSE(mobile->button_Shoot);
  EXPECT_EQ(gun->loadedBullets, 30);
  // Raised again for the second refusal: now the timer is ready and the gun's own enabled flag
  // says no.
  mobile->button_Shoot = true;
  ready(*gun);
  gun->IsEnabled(false);
  gun->Fire();
  EXPECT_FALSE(mobile->button_Shoot);
  EXPECT_EQ(gun->loadedBullets, 30);
  EXPECT_EQ(countClones(*blood), 0);
}

TEST_F(ShotTest, EmptyGunClicksAndRestsForAThirdOfASecond) {
  makeShooter();
  gun->loadedBullets = 0;
  shoot();
  EXPECT_EQ(played("Dry"), 1);
  // This flag is separate from the component switch that makeShooter() turned off. It comes back
  // by itself although the component stays off: still down at 0.25 s, up again by 0.35 s.
  EXPECT_FALSE(gun->IsEnabled());
  advance(0.25f);
  EXPECT_FALSE(gun->IsEnabled());
  advance(0.1f);
  EXPECT_TRUE(gun->IsEnabled());
}

TEST_F(ShotTest, SetUpFillsTheMagazineAndFindsTheLabels) {
  GameObject* o = createObject("Rifle");
  o->addComponent<Animator>(magazineGunController());
  WeaponBase* rifle = o->addComponent<WeaponBase>();
  rifle->bulletsPerMag = 20;
  rifle->startBullets = 60;
  // Both counts are deliberately wrong before the first frame. Set-up overwrites them with
  // bulletsPerMag and startBullets, so values given before that frame don't last.
  rifle->bulletsLeft = 3;
  rifle->loadedBullets = 1;
  frame();
  EXPECT_EQ(rifle->loadedBullets, 20);
  EXPECT_EQ(rifle->bulletsLeft, 60);
  EXPECT_EQ(rifle->weaponAmmoText.get(), ammoLabel);
  EXPECT_EQ(rifle->weaponNameText.get(), nameLabel);
  EXPECT_EQ(rifle->prefabManager.get(), prefabs);
  EXPECT_EQ(rifle->animator.get(), o->getComponent<Animator>());
}

}  // namespace
}  // namespace ob::test
