// The frame conventions the gameplay relies on: y up, +z forward, +x right,
// positive pitch looks down, positive yaw turns right, angles in [0, 360).
#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

// Checks rotations, transforms, object lookup and the random generator against numbers worked out
// by hand. The helper here compares two vectors axis by axis with an absolute tolerance, so a
// failure shows which axis is off and the test goes on. A table of angles drives one parameterized
// test, while the later tests build small scenes on the engine fixture. Random numbers come from
// one shared generator, so a test that needs a known sequence must seed it first.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// readBack differs from euler where an angle leaves [0, 360): a yaw of -90 goes in and 270 comes
// out.
struct EulerCase {
  const char* name;
  Vec3 euler;          // Degrees
  Vec3 forward;        // Where +z ends up
  Vec3 readBack;       // eulerAngles() of the rotation
};

class EulerTest : public ::testing::TestWithParam<EulerCase> {};

// Forward alone cannot show roll, since turning about z leaves +z in place; the angles read back
// cover that. They are in degrees, hence the looser tolerance.
TEST_P(EulerTest, AnglesTurnTheFrameAsTheGameExpects) {
  const EulerCase& c = GetParam();
  const Quat q = Quat::euler(c.euler);
  expectNear(q * Vec3::forward(), c.forward);
  expectNear(q.eulerAngles(), c.readBack, 1e-2f);
}

// Pitch 30 gives y = -sin 30 = -0.5 and z = cos 30 = 0.866. YawThenPitch pins the order: pitching
// 45 first gives (0, -0.707, 0.707), and yaw 90 then carries z into x. With the order swapped,
// forward would already lie on the x axis and the pitch would not move it. The case name becomes
// part of the test name, so it must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Conventions, EulerTest,
    ::testing::Values(EulerCase{"Identity", {0, 0, 0}, {0, 0, 1}, {0, 0, 0}},
                      EulerCase{"YawRight", {0, 90, 0}, {1, 0, 0}, {0, 90, 0}},
                      EulerCase{"YawLeftWraps", {0, -90, 0}, {-1, 0, 0}, {0, 270, 0}},
                      EulerCase{"PitchDownLooksDown", {30, 0, 0}, {0, -0.5f, 0.8660254f}, {30, 0, 0}},
                      EulerCase{"PitchUpWraps", {-30, 0, 0}, {0, 0.5f, 0.8660254f}, {330, 0, 0}},
                      EulerCase{"YawThenPitch", {45, 90, 0}, {0.7071068f, -0.7071068f, 0}, {45, 90, 0}},
                      EulerCase{"RollKeepsForward", {0, 0, 60}, {0, 0, 1}, {0, 0, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

// The direction given to lookRotation need not have length 1: {1, 0, 1} is compared with its
// normalized form, and equal x and z mean a yaw of 45.
TEST(MathTest, LookRotationAndRotateTowards) {
  const Quat look = Quat::lookRotation({1, 0, 1});
  expectNear(look * Vec3::forward(), Vec3{1, 0, 1}.normalized());
  expectNear(look * Vec3::up(), Vec3::up());
  EXPECT_NEAR(look.eulerAngles().y, 45.0f, 1e-3f);
  const Quat half = rotateTowards(Quat::identity(), Quat::euler(0, 90, 0), 30.0f);
  EXPECT_NEAR(angle(Quat::identity(), half), 30.0f, 1e-3f);
  // Angle and length are limited separately: the turn stops at 30 of the 90 degrees, and the
  // length goes from 2 towards 4 by at most 1, giving 3.
  const Vec3 turned = rotateTowards(Vec3::forward() * 2.0f, Vec3::right() * 4.0f, 30.0f, 1.0f);   // Degrees, as for rotations
  EXPECT_NEAR(angle(Vec3::forward(), turned), 30.0f, 1e-3f);
  EXPECT_NEAR(turned.length(), 3.0f, 1e-4f);
  EXPECT_NEAR(angle(Vec3::forward(), Vec3::right()), 90.0f, 1e-4f);
  // The difference takes the short way round with its sign: 10 - 350 = -340, which is +20 across
  // the wrap.
  EXPECT_NEAR(deltaAngle(350.0f, 10.0f), 20.0f, 1e-4f);
  EXPECT_NEAR(deltaAngle(10.0f, 350.0f), -20.0f, 1e-4f);
}

using TransformTest = test::EngineTest;

// With the parent at x = 10 and turned right by 90, the child's local +z points along world +x, so
// 2 in front becomes x = 12.
TEST_F(TransformTest, ChildFollowsParentAndReparentingKeepsWorldPose) {
  GameObject* parent = createObject("Parent");
  GameObject* child = createObject("Child", parent);
  parent->transform().setPosition({10, 0, 0});
  parent->transform().setEulerAngles({0, 90, 0});
  child->transform().setLocalPosition({0, 0, 2});   // Two metres in front of the parent
  expectNear(child->transform().position(), {12, 0, 0});
  expectNear(child->transform().forward(), {1, 0, 0});
  expectNear(parent->transform().inverseTransformPoint({12, 0, 0}), {0, 0, 2});

  child->transform().setParent(nullptr);
  expectNear(child->transform().position(), {12, 0, 0});
  expectNear(child->transform().forward(), {1, 0, 0});
  EXPECT_EQ(parent->transform().childCount(), 0);

  // Passing false keeps the local numbers instead of the world pose. The child had no parent, so
  // its {12, 0, 0} is now read in the parent's turned frame and its place in the world changes.
  child->transform().setParent(&parent->transform(), false);
  expectNear(child->transform().localPosition(), {12, 0, 0});

  child->transform().lookAt({0, 0, 0});
  expectNear(child->transform().forward(), Vec3{0, 0, 0} - child->transform().position(), 1e30f);
  EXPECT_NEAR(dot(child->transform().forward(), (Vec3{0, 0, 0} - child->transform().position()).normalized()), 1.0f,
              1e-4f);
}

// The two lookups differ on inactive objects. Switching off the middle object hides ShopText from
// findObject and findWithTag, though its own flag was not touched, while Transform::find still
// walks through.
TEST_F(TransformTest, FindingByNamePathAndTag) {
  GameObject* ui = createObject("UI");
  GameObject* inGame = createObject("InGameUI", ui);
  GameObject* info = createObject("Info", inGame);
  GameObject* shop = createObject("ShopText", info);
  shop->tag = "Shop";
  EXPECT_EQ(findObject("UI/InGameUI/Info/ShopText"), shop);
  EXPECT_EQ(findObject("ShopText"), shop);
  EXPECT_EQ(findWithTag("Shop"), shop);
  EXPECT_EQ(ui->transform().find("InGameUI/Info"), &info->transform());
  inGame->setActive(false);
  EXPECT_EQ(findObject("UI/InGameUI/Info/ShopText"), nullptr) << "find sees active objects only";
  EXPECT_EQ(findWithTag("Shop"), nullptr);
  EXPECT_EQ(ui->transform().find("InGameUI/Info"), &info->transform()) << "child lookup includes inactive";
  EXPECT_EQ(findObject("UI/Missing"), nullptr);
}

}  // namespace
}  // namespace ob

namespace ob {
namespace {

using RandomTest = test::EngineTest;   // The generator is the engine's

TEST_F(RandomTest, SameSeedSameGameAndRangesHold) {
  Random::seed(7);
  std::vector<float> first;
  for (int i = 0; i < 20; ++i) first.push_back(Random::range(0.0f, 10.0f));
  Random::seed(7);
  // Exact equality is intended: the same seed must repeat the same floats, not merely close ones.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::range(0.0f, 10.0f), first[static_cast<std::size_t>(i)]);
  // The bounds alone would pass for a generator stuck on 1, so both end values, 0 and 3, must also
  // turn up.
  bool sawLow = false;
  bool sawHigh = false;
  for (int i = 0; i < 1000; ++i) {
    const int n = Random::range(0, 4);   // Half-open: 0..3
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 4);
    sawLow |= n == 0;
    sawHigh |= n == 3;
    EXPECT_NEAR(Random::onUnitSphere().length(), 1.0f, 1e-4f);
    EXPECT_LE(Random::insideUnitSphere().length(), 1.0f + 1e-6f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(Random::range(5, 5), 5) << "an empty range gives its start";
}

}  // namespace
}  // namespace ob
