// Rigid bodies: gravity, the four force modes, impulses at a point, kinematic bodies, constant
// forces, and bodies made of several colliders.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace ob::test {
namespace {

// Builds small scenes, runs them for a whole number of fixed steps and compares positions and
// speeds with values worked out by hand from kDt. Behaviours with variants are table-driven: a
// case struct holds inputs and expected results, an empty class joins PhysicsTest to the parameter
// interface, and one test body serves every row. The expected numbers rest on solid unit cubes, a
// default mass of 1 kg, gravity of 9.81 and a step of 0.02 s. Some effects are checked before any
// step and others only after one, so the order of checks and step calls matters.
constexpr float kDt = Time::kDefaultFixedStep;

// ---- Gravity ----

struct FallCase {
  const char* name;
  Vec3 gravity;
  bool useGravity;
  bool kinematic;
  // Has to agree with the two flags above: true only when gravity is used and the body is not
  // kinematic.
  bool falls;
};

class FallTest : public PhysicsTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(FallTest, ABodyFallsByTheGravityVectorWhenItShould) {
  const FallCase& c = GetParam();
  Physics::setGravity(c.gravity);
  GameObject* crate = box("Crate", {0, 10, 0}, {1, 1, 1});
  auto* rb = crate->addComponent<Rigidbody>();
  rb->setUseGravity(c.useGravity);
  rb->setKinematic(c.kinematic);
  constexpr int kSteps = 25;
  step(kSteps);
  // One semi-implicit Euler step at a time: the speed grows first, then moves the body.
  const Vec3 expected = c.falls ? Vec3{0, 10, 0} + c.gravity * (kDt * kDt * kSteps * (kSteps + 1) / 2.0f) : Vec3{0, 10, 0};
  // After n steps the fall is g x dt^2 x n(n+1)/2, because step k moves the body by k x g x dt^2.
  // For 25 steps at 9.81 that is 0.0004 x 325 x 9.81 = 1.275 m, where the continuous formula gives
  // 1.226 m. The 1 mm tolerance therefore tells the two apart.
  EXPECT_NEAR(distance(crate->transform().position(), expected), 0.0f, 1e-3f);
  EXPECT_NEAR(distance(rb->velocity(), c.falls ? c.gravity * (kDt * kSteps) : Vec3{}), 0.0f, 1e-3f);
  EXPECT_EQ(Physics::gravity(), c.gravity);
}

INSTANTIATE_TEST_SUITE_P(Bodies, FallTest,
                         ::testing::Values(FallCase{"DefaultGravity", {0, -9.81f, 0}, true, false, true},
                                           FallCase{"SidewaysGravity", {3, -1, 0}, true, false, true},
                                           FallCase{"GravityOff", {0, -9.81f, 0}, false, false, false},
                                           FallCase{"Kinematic", {0, -9.81f, 0}, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ADroppedCrateComesToRestOnTheFloorAndSleeps) {
  floor();
  GameObject* crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  auto* rb = crate->addComponent<Rigidbody>();
  // The 2.5 m drop takes about 0.7 s of these 4 s; the rest is time to settle and fall asleep. The
  // centre rests at half the crate's height, 0.5.
  step(200);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
  EXPECT_TRUE(rb->isSleeping());
  rb->addForce({0, 0, 1}, ForceMode::VelocityChange);
  // Checked before stepping: the push itself has to wake the body, or the steps below would leave
  // it where it is.
  EXPECT_FALSE(rb->isSleeping());
  step(10);
  // Without friction 1 m/s for 0.2 s would give 0.2 m, so the bound leaves room for the floor to
  // slow the crate.
  EXPECT_GT(crate->transform().position().z, 0.05f);
}

// ---- Force modes ----

struct ForceCase {
  const char* name;
  ForceMode mode;
  // Only Force and Impulse divide by the mass, and only Force and Acceleration scale with the
  // step. The push gives 0.04, 0.08, 2 and 4 m/s for Force, Acceleration, Impulse and
  // VelocityChange.
  float linearSpeed;    // Speed after one step of a (4, 0, 0) push on a 2 kg body
  float angularSpeed;   // Turn rate after one step of a (0, 0.6, 0) twist on it (inertia 1/3 kg m^2)
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, EachModeChangesTheSpeedByItsRuleAndOnlyOnce) {
  const ForceCase& c = GetParam();
  GameObject* crate = box("Crate", {0, 0, 0}, {1, 1, 1});
  auto* rb = crate->addComponent<Rigidbody>();
  rb->setMass(2.0f);
  rb->setUseGravity(false);
  // Any angular drag would eat into the turn rate during the steps and spoil the comparison.
  rb->setAngularDrag(0.0f);
  rb->addForce({4, 0, 0}, c.mode);
  rb->addTorque({0, 0.6f, 0}, c.mode);
  step();
  EXPECT_NEAR(rb->velocity().x, c.linearSpeed, 1e-4f);
  EXPECT_NEAR(rb->angularVelocity().y, c.angularSpeed, 1e-3f);
  step();   // Nothing more is added on the next step
  // A push left in place after the first step would show here: Force would read 0.08 m/s instead
  // of 0.04.
  EXPECT_NEAR(rb->velocity().x, c.linearSpeed, 1e-4f);
  EXPECT_NEAR(rb->angularVelocity().y, c.angularSpeed, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 4.0f / 2.0f * kDt, 0.6f * 3.0f * kDt},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 4.0f * kDt, 0.6f * kDt},
                                           ForceCase{"Impulse", ForceMode::Impulse, 4.0f / 2.0f, 0.6f * 3.0f},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 4.0f, 0.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Impulse at a point ----

struct PushCase {
  const char* name;
  Vec3 point;           // Relative to the crate's centre
  // The turn rate is the cross product of point and impulse, divided by the inertia. Half a metre
  // above the centre, (0, 0.5, 0) x (1, 0, 0) has z = -0.5, and times 6 that is -3 rad/s.
  float spinZ;          // Expected turn rate about z, radians per second (inertia 1/6 kg m^2 for 1 kg)
};

class PushTest : public PhysicsTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, AnImpulseAtAPointMovesTheBodyAndTurnsItAboutItsCentre) {
  const PushCase& c = GetParam();
  GameObject* crate = box("Crate", {0, 5, 0}, {1, 1, 1});
  auto* rb = crate->addComponent<Rigidbody>();
  rb->setUseGravity(false);
  rb->addForceAtPosition({1, 0, 0}, Vec3{0, 5, 0} + c.point, ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f) << "an impulse acts at once";
  // Read before any step, so drag has had no chance to slow the spin.
  EXPECT_NEAR(rb->angularVelocity().z, c.spinZ, 1e-3f);
  step(5);
  EXPECT_GT(crate->transform().position().x, 0.09f);
  // Five steps at 3 rad/s turn the crate about 0.3 rad, or 17 degrees, well over the limit of 1.
  // The push at the centre must leave it unturned.
  EXPECT_EQ(angle(crate->transform().rotation(), Quat::identity()) > 1.0f, c.spinZ != 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Points, PushTest,
                         ::testing::Values(PushCase{"AtTheCentre", {0, 0, 0}, 0.0f},
                                           PushCase{"AboveTheCentre", {0, 0.5f, 0}, -0.5f * 6.0f},
                                           PushCase{"BelowTheCentre", {0, -0.5f, 0}, 0.5f * 6.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ALooseCrateOnTheFloorSlidesWhenPushedAtItsSide) {
  floor();
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  auto* rb = crate->addComponent<Rigidbody>();
  // Lets the crate settle, so that the push below meets a resting contact.
  step(20);
  // The movement controller's push: the capsule's speed x 0.1 as an impulse at the contact point.
  rb->addForceAtPosition(Vec3{0, 0, 5} * 0.1f * 10.0f, {0, 0.5f, -0.5f}, ForceMode::Impulse);
  // The impulse is 5 N s, which starts the 1 kg crate at 5 m/s. It acts at centre height on the
  // rear face, in line with the centre, so it adds no tipping of its own.
  step(50);
  const Vec3 p = crate->transform().position();
  EXPECT_GT(p.z, 0.2f);
  EXPECT_NEAR(p.y, 0.5f, 0.05f) << "still on the floor";
}

// ---- Kinematic bodies and moved bodies ----

TEST_F(PhysicsTest, AKinematicBodyFollowsItsObjectAndPushesDynamicOnes) {
  floor();
  GameObject* pusher = box("Pusher", {-2, 0.5f, 0}, {1, 1, 1});
  auto* kin = pusher->addComponent<Rigidbody>();
  kin->setKinematic(true);
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  crate->addComponent<Rigidbody>();
  step(10);
  kin->addForce({1000, 0, 0}, ForceMode::Impulse);   // Forces do not move a kinematic body
  step();
  EXPECT_NEAR(pusher->transform().position().x, -2.0f, 1e-5f);
  for (int i = 0; i < 50; ++i) {
    // The pusher covers 2 m in all, from x = -2 to 0, and its front face meets the crate after the
    // first metre.
    pusher->transform().translate({0.04f, 0, 0});   // 2 m/s
    step();
  }
  EXPECT_NEAR(kin->velocity().x, 2.0f, 0.01f) << "its speed is read from its moves";
  EXPECT_GT(crate->transform().position().x, 0.5f);
  // Two unit boxes that just touch have centres 1 m apart; 0.9 allows a little overlap in the
  // contact.
  EXPECT_GT(crate->transform().position().x, pusher->transform().position().x + 0.9f) << "pushed ahead, not passed through";
}

TEST_F(PhysicsTest, TheObjectAndItsChildrenFollowTheSimulationAndCodeCanPutItElsewhere) {
  GameObject* crate = box("Crate", {0, 10, 0}, {1, 1, 1});
  GameObject* lid = place("Lid", {0, 10.6f, 0}, crate);
  auto* rb = crate->addComponent<Rigidbody>();
  step(10);
  const float y = crate->transform().position().y;
  EXPECT_LT(y, 10.0f);
  // The lid was placed by world position even though it has a parent, so the gap of 0.6 is what it
  // must keep while the crate falls.
  EXPECT_NEAR(lid->transform().position().y - y, 0.6f, 1e-4f);
  const Vec3 speed = rb->velocity();
  crate->transform().setPosition({5, 20, 0});   // Put there by code: the body goes too, keeping its speed
  step();
  EXPECT_NEAR(crate->transform().position().x, 5.0f, 1e-4f);
  // One more step of gravity is added to the kept speed before the move: -1.962 becomes -2.158
  // m/s, so y ends near 19.957.
  EXPECT_NEAR(crate->transform().position().y, 20.0f + (speed.y - 9.81f * kDt) * kDt, 1e-3f);
}

// ---- Constant force ----

TEST_F(PhysicsTest, AConstantForceActsEveryStep) {
  GameObject* balloon = box("Balloon", {0, 0, 0}, {1, 1, 1});
  auto* rb = balloon->addComponent<Rigidbody>();
  rb->setMass(2.0f);
  // The weight of the 2 kg body, 19.62 N, turned upward in world space. Turning the balloon later
  // does not tilt it.
  auto* lift = balloon->addComponent<ConstantForce>(Vec3{0, 2.0f * 9.81f, 0});
  step(50);
  EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-3f) << "the force holds it against gravity";
  balloon->transform().setRotation(Quat::euler(0, 90, 0));   // Local +z now points along world +x
  lift->relativeForce = {0, 0, 4};
  step(10);
  // 4 N on 2 kg for ten steps of 0.02 s gives 0.4 m/s.
  EXPECT_NEAR(rb->velocity().x, 4.0f / 2.0f * kDt * 10, 1e-3f);
  lift->setEnabled(false);
  step(10);
  // Disabling the component stops both of its forces; ten steps of free fall then reach about
  // -1.96 m/s.
  EXPECT_LT(rb->velocity().y, -1.0f) << "falls once the force is switched off";
}

// ---- Ignored pairs ----

struct IgnoreCase {
  const char* name;
  bool ignore;
  bool fallsThrough;
};

class IgnoredBodyTest : public PhysicsTest, public ::testing::WithParamInterface<IgnoreCase> {};

TEST_P(IgnoredBodyTest, AnIgnoredPairPassesThroughEachOther) {
  GameObject* ground = floor();
  GameObject* crate = box("Crate", {0, 2, 0}, {1, 1, 1});
  crate->addComponent<Rigidbody>();
  if (GetParam().ignore) Physics::ignoreCollision(*crate->getComponent<Collider>(), *ground->getComponent<Collider>());
  // In 1.2 s an unhindered crate falls about 7 m, far below the floor, while a stopped one rests
  // at y = 0.5.
  step(60);
  EXPECT_EQ(crate->transform().position().y < 0.0f, GetParam().fallsThrough);
}

INSTANTIATE_TEST_SUITE_P(Pairs, IgnoredBodyTest,
                         ::testing::Values(IgnoreCase{"Ignored", true, true}, IgnoreCase{"NotIgnored", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Bodies of several colliders ----

TEST_F(PhysicsTest, ThePartsOfABodyAreToldApartByTriggersAndOverlaps) {
  // The cart has no collider of its own; its shape is made up of the two child boxes.
  GameObject* cart = place("Cart", {0, 0, 0});
  auto* rb = cart->addComponent<Rigidbody>();
  rb->setKinematic(true);
  box("Left", {-2, 0, 0}, {1, 1, 1}, cart);
  box("Right", {2, 0, 0}, {1, 1, 1}, cart);
  GameObject* volume = triggerBox("Volume", {-2, 3, 0}, {2, 2, 2});
  auto* log = volume->addComponent<ContactLog>();

  // Gives the name only when exactly one collider was found, so an extra or missing hit fails the
  // comparison as surely as a wrong one.
  auto only = [](const std::vector<Collider*>& list) { return list.size() == 1 ? list[0]->gameObject().name : std::string("?"); };
  EXPECT_EQ(only(Physics::overlapSphere({2, 0, 0}, 0.2f)), "Right");
  EXPECT_EQ(only(Physics::overlapSphere({-2, 0, 0}, 0.2f)), "Left");
  cart->transform().setPosition({0, 3, 0});   // Carries Left into the volume
  step(2);
  // The volume spans x from -3 to -1, so Right, at x = 2, must not appear. Over two steps Left is
  // entered once and stays twice.
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter Left", "stay Left", "stay Left"}));
  EXPECT_EQ(only(Physics::overlapSphere({2, 3, 0}, 0.2f, TriggerMode::Ignore)), "Right");
}

TEST_F(PhysicsTest, AColliderAddedUnderABodyJoinsItsShape) {
  GameObject* crate = place("Crate", {0, 10, 0});
  auto* rb = crate->addComponent<Rigidbody>();
  rb->setUseGravity(false);
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0, 10, -5}, {0, 0, 1}, hit));
  crate->addComponent<BoxCollider>(Vec3{1, 1, 1});
  // No step has run since the collider was added: queries must see it at once and report the body
  // it belongs to.
  ASSERT_TRUE(Physics::raycast({0, 10, -5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.rigidbody, rb);
  rb->setVelocity({1, 0, 0});
  step(10);
  // Ten steps at 1 m/s move the crate 0.2 m, so it now spans x from -0.3 to 0.7. A ray at 0.6
  // would miss it at its old place, where it ended at 0.5.
  ASSERT_TRUE(Physics::raycast({0.6f, 10, -5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.rigidbody, rb) << "the collider moved with the body";
}

}  // namespace
}  // namespace ob::test
