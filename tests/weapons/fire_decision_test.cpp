// The fire decision: the gun fires by itself while its sight line rests on an enemy, reloads by
// itself on an empty magazine, and fires at most once per fireRate.
#include <gtest/gtest.h>

#include "weapons_fixture.h"

namespace ob::test {
namespace {

// Tests place their targets before calling makeShooter, because it runs one frame and the gun can
// already decide to fire in it. The shot count is taken from played sounds and covers the whole
// test, so tests that change the gun afterwards compare with a count taken at that point.
class FireDecisionTest : public WeaponsTest {
 protected:
  WeaponBase* gun = nullptr;
  void makeShooter() {
    gun = makeGun("Glock", {0, 1, 0});
    frame();
  }
  int shots() const { return played("Shot"); }
};

// Drawing fire and taking damage are separate columns because the sight line reaches further than
// the bullets: an enemy at 150 makes the gun fire but keeps its health.
struct SightRow {
  const char* name;
  float enemyDistance;
  bool wallBetween;
  const char* tag;
  bool fires;
  bool damages;
};

class SightTest : public FireDecisionTest, public ::testing::WithParamInterface<SightRow> {};

TEST_P(SightTest, FiresOnlyAtAnEnemyInTheSightLine) {
  const SightRow& row = GetParam();
  Target t = makeTarget("Zombie", {0, 1, row.enemyDistance}, 1000.0f);
  t.body->tag = row.tag;
  // The wall stands halfway to the target at the height of the gun, so it crosses the sight line
  // while the tagged enemy stays behind it.
  if (row.wallBetween) wall("Wall", {0, 1, row.enemyDistance / 2}, {3, 3, 0.5f});
  makeShooter();
  advance(0.5f);
  EXPECT_EQ(shots() > 0, row.fires);
  // A full magazine holds 30, so anything less means a round was spent. This must agree with the
  // sound count, which catches a sound without a shot and the reverse.
  EXPECT_EQ(gun->loadedBullets < 30, row.fires);
  EXPECT_EQ(t.health->health < 1000.0f, row.damages);
}

INSTANTIATE_TEST_SUITE_P(Rows, SightTest,
                         ::testing::Values(SightRow{"EnemyInRange", 10, false, "Enemy", true, true},
                                           SightRow{"WallInTheSightLine", 10, true, "Enemy", false, false},
                                           SightRow{"EnemyBeyondRangeDrawsFireButIsNotHit", 150, false, "Enemy", true, false},
                                           SightRow{"HeadTagAlsoDrawsFire", 10, false, "Head", true, true},
                                           SightRow{"AnythingElseDoesNot", 10, false, "Untagged", false, false}),
                         [](const ::testing::TestParamInfo<SightRow>& info) { return std::string(info.param.name); });

TEST_F(FireDecisionTest, OneShotPerFireRate) {
  makeTarget("Zombie", {0, 1, 10}, 100000.0f);
  makeShooter();
  gun->fireRate = 0.5f;
  // Clearing the timer makes the count start from a known phase, whatever the first frame did. The
  // magazine of 100 keeps a reload from interrupting the three seconds, in which 180 frames give
  // at most 180 / 30 = 6 shots.
  gun->fireTimer = 0.0f;
  gun->bulletsPerMag = 100;
  gun->loadedBullets = 100;
  const int before = shots();
  frames(30 * 6);   // Three seconds at 60 frames a second
  // A shot when the timer has filled: every 30 frames, or 31 when the summed frame times fall a
  // hair short of 0.5.
  EXPECT_GE(shots() - before, 5);
  EXPECT_LE(shots() - before, 6);
  EXPECT_LE(gun->fireTimer, 0.5f + kFrame) << "the timer stops growing once a shot is allowed";
}

TEST_F(FireDecisionTest, NoShotWhileReloading) {
  makeTarget("Zombie", {0, 1, 10}, 100000.0f);
  makeShooter();
  // Ten rounds remain loaded and an enemy is in sight, so the reload is the only thing that holds
  // fire. The two waits place its end between 1.8 and 2.1 seconds.
  gun->loadedBullets = 10;
  gun->StartReload();
  const int before = shots();
  advance(1.8f);
  EXPECT_EQ(shots(), before) << "no shot before OnReloadEnd";
  advance(0.3f);
  EXPECT_GT(shots(), before);
}

TEST_F(FireDecisionTest, EmptyMagazineStartsAReloadNotAShot) {
  makeTarget("Zombie", {0, 1, 10}, 100000.0f);
  makeShooter();
  gun->loadedBullets = 0;
  frame();
  EXPECT_TRUE(gun->isReloading);
  EXPECT_EQ(gun->animator->currentStateName(), "FPSHand|Reload");
  // The count includes the frame inside makeShooter, so this also requires that the first frame
  // with an enemy in sight did not fire.
  EXPECT_EQ(shots(), 0);
  EXPECT_EQ(played("Dry"), 0) << "the decision never clicks an empty gun";
}

TEST_F(FireDecisionTest, EmptyMagazineAndReserveStaysSilent) {
  makeTarget("Zombie", {0, 1, 10}, 100000.0f);
  makeShooter();
  gun->loadedBullets = 0;
  // With the reserve empty as well there is nothing to load, so the automatic reload must not
  // start and the gun must not get stuck in the reloading state.
  gun->bulletsLeft = 0;
  advance(1.0f);
  EXPECT_FALSE(gun->isReloading);
  EXPECT_EQ(shots(), 0);
  EXPECT_EQ(played("Dry"), 0);
}

TEST_F(FireDecisionTest, ReloadsOnEmptyWithNothingInSight) {
  makeShooter();
  gun->loadedBullets = 0;
  advance(2.5f);
  // The reserve starts at 45 and filling the empty magazine takes 30, which leaves 15. The wait of
  // 2.5 seconds is longer than the whole reload.
  EXPECT_EQ(gun->loadedBullets, 30);
  EXPECT_EQ(gun->bulletsLeft, 15);
}

TEST_F(FireDecisionTest, DeadEnemyKeepingItsCollidersDrawsFire) {
  // Health is zero from the start while the colliders remain. The decision looks at what the sight
  // line hits and at its tag, not at health.
  makeTarget("Zombie", {0, 1, 10}, 0.0f);
  makeShooter();
  advance(0.5f);
  EXPECT_GT(shots(), 0);
}

TEST_F(FireDecisionTest, DisabledGunFiresNothing) {
  Target t = makeTarget("Zombie", {0, 1, 10}, 1000.0f);
  makeShooter();
  gun->IsEnabled(false);
  advance(0.5f);
  EXPECT_EQ(shots(), 0);
  EXPECT_FLOAT_EQ(t.health->health, 1000.0f);
}

}  // namespace
}  // namespace ob::test
