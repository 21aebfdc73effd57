// Weapon bob and sway: the formulas, and the components easing the gun in its local space.
#include <gtest/gtest.h>

#include <cmath>

#include "weapons/weapon_bob.h"
#include "weapons/weapon_sway.h"
#include "weapons_fixture.h"

namespace ob::test {
namespace {

constexpr float kTol = 1e-5f;

// One call of bobStep per row: timer, h, v and the running flag go in, and the advanced phase and
// the two target offsets are expected back. The targets are relative to zero because the test
// passes 0 for both rest offsets.
struct BobRow {
  const char* name;
  float timer, h, v;
  bool runningNotAiming;
  float timerAfter, x, y;   // Offsets 0
};

class BobFormulaTest : public ::testing::TestWithParam<BobRow> {};

TEST_P(BobFormulaTest, PhaseAndTarget) {
  const BobRow& row = GetParam();
  // With these constants a walking step adds 0.1 to the phase and a running step 0.12. The targets
  // come from the phase before it advances: a timer of 0 gives a target of 0 although the returned
  // timer is already 0.1.
  const BobStep s = bobStep(row.timer, row.h, row.v, row.runningNotAiming, 0.1f, 0.3f, 0.0f, 0.0f);
  EXPECT_NEAR(s.timer, row.timerAfter, kTol);
  EXPECT_NEAR(s.targetX, row.x, kTol);
  EXPECT_NEAR(s.targetY, row.y, kTol);
}

const float kQuarter = kPi / 2.0f;

INSTANTIATE_TEST_SUITE_P(
    Rows, BobFormulaTest,
    ::testing::Values(BobRow{"StillResetsThePhase", 1.0f, 0, 0, false, 0.0f, 0.0f, 0.0f},
                      BobRow{"FirstFrameOfMovementIsTheCentre", 0.0f, 1, 0, false, 0.1f, 0.0f, 0.0f},
                      BobRow{"WalkingQuarterPhase", kQuarter, 0, 1, false, kQuarter + 0.1f, 0.15f, -0.3f},
                      BobRow{"DiagonalClampedToOne", kQuarter, 1, 1, false, kQuarter + 0.1f, 0.15f, -0.3f},
                      BobRow{"PartialInputScales", kQuarter, 0.3f, 0.4f, false, kQuarter + 0.1f, 0.7f * 0.15f, -0.7f * 0.3f},
                      BobRow{"RunningIsLargerAndFaster", kQuarter, 0, 1, true, kQuarter + 0.12f, 0.225f, -0.45f},
                      BobRow{"PhaseWrapsPastTwoPi", 6.25f, 0, 1, false, 6.35f - 2.0f * kPi, 0.5f * 0.3f * std::sin(6.25f),
                             -0.3f * std::sin(6.25f)}),
    [](const ::testing::TestParamInfo<BobRow>& info) { return std::string(info.param.name); });

// The expected x and y are offsets from the rest position, which the test adds back. At 0.1 per
// mouse unit, a delta of 2 gives -0.2, while 5 would give -0.5 and is held at the limit of 0.3.
struct SwayRow {
  const char* name;
  float mouseX, mouseY;
  float x, y;
};

class SwayFormulaTest : public ::testing::TestWithParam<SwayRow> {};

TEST_P(SwayFormulaTest, TrailsAgainstTheLookWithinTheLimit) {
  const SwayRow& row = GetParam();
  // The rest position has three different non-zero parts, so a target that dropped it or mixed up
  // its axes would fail. The z part must come back unchanged.
  const Vec3 t = swayTarget({1, 2, 3}, row.mouseX, row.mouseY, 0.1f, 0.3f);
  EXPECT_NEAR(t.x, 1.0f + row.x, kTol);
  EXPECT_NEAR(t.y, 2.0f + row.y, kTol);
  EXPECT_FLOAT_EQ(t.z, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, SwayFormulaTest,
                         ::testing::Values(SwayRow{"Still", 0, 0, 0, 0},
                                           SwayRow{"LookRightGunLeft", 2, 0, -0.2f, 0},
                                           SwayRow{"ClampedAtMaxAmount", 5, -5, -0.3f, 0.3f},
                                           SwayRow{"LookDownGunUp", 0, -1, 0, 0.1f}),
                         [](const ::testing::TestParamInfo<SwayRow>& info) { return std::string(info.param.name); });

class BobSwayTest : public WeaponsTest {
 protected:
  CharacterController* capsule = nullptr;
  PlayerMotor* motor = nullptr;
  WeaponBob* bob = nullptr;

  void SetUp() override {
    wall("Floor", {0, -0.5f, 0}, {50, 1, 50});
    GameObject* player = nullptr;
    motor = makeMotor("Player", {0, 1.2f, 0}, &player);
    capsule = player->getComponent<CharacterController>();
    GameObject* gunObject = createObject("Gun", player);
    // The rest position is set before the first frame runs. The tests below measure every swing
    // from these numbers, so they must change together with 0.2, -0.1 and 0.5 there.
    gunObject->transform().setLocalPosition({0.2f, -0.1f, 0.5f});
    bob = gunObject->addComponent<WeaponBob>();
    bob->controller = motor;
    frame();
  }
  // Moves the capsule directly, without running frames, so the bob has not advanced when a test
  // begins. Five steps of 0.5 add up to 2.5, more than the starting height of 1.2, and the floor
  // stops the remainder.
  void land() {
    for (int i = 0; i < 5; ++i) capsule->move({0, -0.5f, 0});
  }
  Vec3 gunAt() const { return bob->transform().localPosition(); }
};

TEST_F(BobSwayTest, AirborneFreezesTheGunWhereItIs) {
  // The walk key is held during the whole wait, so a still gun shows that being airborne overrides
  // movement input and not merely that there was none.
  input.scriptKey(Key::W, true);
  capsule->move({0, 1.0f, 0});   // In the air
  ASSERT_FALSE(motor->IsGrounded());
  const Vec3 before = gunAt();
  frames(20);
  EXPECT_EQ(gunAt(), before);
}

TEST_F(BobSwayTest, WalkingSwingsOnADiagonalAndStandingStillSettles) {
  land();
  ASSERT_TRUE(motor->IsGrounded());
  input.scriptKey(Key::W, true);
  // Starts at the rest height and can only go down, so it ends below zero only if the gun has
  // dipped. Adding 0.1 to y turns the local position into an offset from rest.
  float lowest = 0.0f;
  for (int i = 0; i < 40; ++i) {
    frame();
    lowest = std::min(lowest, gunAt().y + 0.1f);
    // The sideways target is half the vertical one with the opposite sign, and both ease alike, so
    // the ratio holds on every frame and not just at the targets.
    EXPECT_NEAR(gunAt().x - 0.2f, -0.5f * (gunAt().y + 0.1f), 1e-4f) << "x and y follow one sine";
    EXPECT_FLOAT_EQ(gunAt().z, 0.5f);
  }
  EXPECT_LT(lowest, -0.001f) << "the gun first dips";
  input.scriptKey(Key::W, false);
  advance(4.0f);
  EXPECT_NEAR(gunAt().x, 0.2f, 1e-3f);
  EXPECT_NEAR(gunAt().y, -0.1f, 1e-3f);
}

TEST_F(BobSwayTest, ResetCentresOnTheRestPosition) {
  bob->xOffset = 1.0f;
  bob->yOffset = 1.0f;
  bob->Reset();
  EXPECT_FLOAT_EQ(bob->xOffset, 0.2f);
  EXPECT_FLOAT_EQ(bob->yOffset, -0.1f);
}

TEST_F(BobSwayTest, SwayEasesTowardItsTargetAndBack) {
  GameObject* o = createObject("Swaying");
  o->transform().setLocalPosition({0, 0, 1});
  WeaponSway* sway = o->addComponent<WeaponSway>();
  frame();
  input.scriptMouseDelta({50, 0});   // "Mouse X" 5: clamped to -0.3
  frame();
  // One frame of easing covers this fraction of the way from 0 to the clamped target of -0.3. The
  // clamp keeps a large smoothAmount from overshooting.
  const float t = clamp01(kFrame * sway->smoothAmount);
  EXPECT_NEAR(o->transform().localPosition().x, -0.3f * t, 1e-5f);
  advance(2.0f);
  EXPECT_NEAR(o->transform().localPosition().x, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(o->transform().localPosition().z, 1.0f);
}

}  // namespace
}  // namespace ob::test
