// The character capsule: landing, steps, slopes, walls, ignored pairs and the touches it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace ob::test {
namespace {

// Drives a character capsule through small scenes built by the fixture and compares where it ends
// up, and which contacts it reports, with numbers worked out from the geometry. A typical test
// places its obstacles, creates the capsule, lets it fall with settle() and only then walks it,
// because the expected positions assume it already rests one skin width above the floor. walk()
// pairs each move with one fixed step; tests that must look at the flags or the ground state after
// every move write that loop out themselves. The distances assume a fixed step of 0.02 s, so 3 m/s
// covers 0.06 m per move.
constexpr float kSkin = 0.08f;   // The capsule's default skin width

// Works only for a capsule centred on its object: a 2 m capsule at y = 1.08 has its feet at 0.08.
// CrowdTest offsets its capsule and so reads its feet another way.
float feetOf(const CharacterController& cc) { return cc.transform().position().y - cc.height() * 0.5f; }

// ---- Landing ----

struct LandingCase {
  const char* name;
  bool meshGround;
  float dropHeight;
};

class LandingTest : public PhysicsTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(LandingTest, AFallingCapsuleLandsAndReportsGrounded) {
  const LandingCase& c = GetParam();
  if (c.meshGround) {
    auto quad = std::make_shared<TriangleSoup>();
    quad->vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
    // Both triangles are wound so that (second - first) x (third - first) points up, and they
    // share the diagonal from corner 0 to corner 2.
    quad->indices = {0, 2, 1, 0, 3, 2};
    place("Ground", {0, 0, 0})->addComponent<MeshCollider>(quad);
  } else {
    floor();
  }
  CharacterController* cc = character({0, c.dropHeight, 0});
  step();
  EXPECT_FALSE(cc->isGrounded());
  // One move lowers the capsule by 0.02 m. Even the 0.2 m case then has 0.18 m left, more than the
  // skin, so it must not count as landed although the floor is within step offset reach.
  walk(*cc, {0, -1, 0}, 1);
  EXPECT_FALSE(cc->isGrounded()) << "still in the air after one short move";
  EXPECT_NEAR(cc->velocity().y, -1.0f, 1e-3f);
  // 40 moves of 0.1 m cover 4 m, enough for the highest drop of 2 m.
  settle(*cc, 40);
  EXPECT_TRUE(cc->isGrounded());
  // Compared for equality, so a stray Sides flag on flat ground fails too.
  EXPECT_EQ(cc->collisionFlags(), CollisionFlags::Below);
  EXPECT_NEAR(feetOf(*cc), kSkin, 0.01f) << "rests one skin width above the ground";
  // The last move still asked for 5 m/s downward; the velocity has to be what was achieved, not
  // what was requested.
  EXPECT_NEAR(cc->velocity().y, 0.0f, 0.05f) << "standing still once landed";
}

INSTANTIATE_TEST_SUITE_P(Grounds, LandingTest,
                         ::testing::Values(LandingCase{"OntoABoxFloor", false, 2.0f}, LandingCase{"OntoAMeshFloor", true, 2.0f},
                                           LandingCase{"FromJustAboveTheFloor", false, 0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Steps ----

struct StepCase {
  const char* name;
  float stepHeight;
  bool climbs;
};

class StepTest : public PhysicsTest, public ::testing::WithParamInterface<StepCase> {};

// A step whose face is at x = 1 rises out of the floor; the capsule (step offset 0.3) walks at it.
TEST_P(StepTest, StepsBelowTheStepOffsetAreClimbedAndTallerOnesStop) {
  const StepCase& c = GetParam();
  floor();
  // Centred at half its height, the step stands on the floor with its top at stepHeight; 4 m wide
  // around x = 3, it runs from x = 1 to x = 5.
  box("Step", {3, c.stepHeight * 0.5f, 0}, {4, c.stepHeight, 4});
  CharacterController* cc = character({0, 0, 0});
  settle(*cc);
  bool sides = false;
  // 60 moves of 0.06 m give 3.6 m at most: past the 3 m checked below, yet short of the step's far
  // edge at x = 5.
  for (int i = 0; i < 60; ++i) {
    cc->move(Vec3{3, -1, 0} * Time::fixedDeltaTime());
    // Gathered after every move, so one side contact counts even if a later move reports none.
    sides = sides || any(cc->collisionFlags() & CollisionFlags::Sides);
    step();
  }
  const Vec3 p = cc->transform().position();
  if (c.climbs) {
    EXPECT_GT(p.x, 3.0f);
    EXPECT_NEAR(feetOf(*cc), c.stepHeight + kSkin, 0.01f);
    EXPECT_TRUE(cc->isGrounded());
  } else {
    EXPECT_NEAR(p.x, 1.0f - 0.5f - kSkin, 0.01f) << "stopped a skin width before the face";
    EXPECT_NEAR(feetOf(*cc), kSkin, 0.01f);
    EXPECT_TRUE(sides);
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, StepTest,
                         ::testing::Values(StepCase{"Kerb", 0.1f, true}, StepCase{"Stair", 0.25f, true}, StepCase{"Crate", 0.45f, false},
                                           StepCase{"Wall", 3.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Slopes ----

struct SlopeCase {
  const char* name;
  float degrees;
  bool climbs;
};

class SlopeTest : public PhysicsTest, public ::testing::WithParamInterface<SlopeCase> {};

// A ramp rising in +x from the line x = 1 on the floor; slope limit 45 degrees.
TEST_P(SlopeTest, SlopesUpToTheLimitAreWalkedAndSteeperOnesAreWalls) {
  const SlopeCase& c = GetParam();
  floor();
  const Quat tilt = Quat::angleAxis(c.degrees, Vec3::forward());
  // In the box's own space (-10, 0.5, 0) is the lower end of its top face. Subtracting the rotated
  // offset puts that edge at (1, 0, 0) for every angle, so the ramp begins at floor level without
  // a lip.
  GameObject* ramp = box("Ramp", Vec3{1, 0, 0} - tilt * Vec3{-10, 0.5f, 0}, {20, 1, 6});
  ramp->transform().setRotation(tilt);
  // The collider was created untilted; this step lets it take up the rotation before the capsule
  // arrives.
  step();
  CharacterController* cc = character({0, 0, 0});
  settle(*cc);
  walk(*cc, {3, -2, 0}, 60);
  const Vec3 p = cc->transform().position();
  // Height of the ramp surface under the capsule's centre: at x = 3 and 35 degrees, 2 * tan(35) =
  // 1.4 m. The round bottom touches the slope off centre and so rides a little higher, which
  // leaves the 0.5 m allowance below to catch only real sinking. For x < 1 the value is negative,
  // and it is used only for ramps that are climbed.
  const float slopeHeightHere = (p.x - 1.0f) * std::tan(c.degrees * kDeg2Rad);
  if (c.climbs) {
    EXPECT_GT(p.x, 3.0f);
    EXPECT_GT(feetOf(*cc), slopeHeightHere - 0.5f) << "on the ramp, not below it";
    EXPECT_TRUE(cc->isGrounded());
  } else {
    EXPECT_LT(p.x, 1.0f);
    // At rest the feet are at 0.08, so this leaves about 0.2 m for riding up against the ramp's
    // foot.
    EXPECT_LT(feetOf(*cc), 0.3f) << "did not creep up the ramp";
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, SlopeTest,
                         ::testing::Values(SlopeCase{"Gentle20", 20, true}, SlopeCase{"Steady35", 35, true},
                                           SlopeCase{"JustUnderTheLimit43", 43, true}, SlopeCase{"JustOverTheLimit50", 50, false},
                                           SlopeCase{"Steep65", 65, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Walls and ignored pairs ----

struct WallCase {
  const char* name;
  Vec3 velocity;     // Metres per second, along the floor
  bool ignoreWall;
  // Expected centre after 40 moves. Unhindered, 3 m/s gives 40 * 0.06 = 2.4 m; against the wall, z
  // stops at 2 - 0.5 - 0.08 = 1.42.
  float endX;
  float endZ;
};

class WallTest : public PhysicsTest, public ::testing::WithParamInterface<WallCase> {};

// A wall whose face is at z = 2; 40 steps of walking.
TEST_P(WallTest, TheCapsuleSlidesAlongWallsUnlessThePairIsIgnored) {
  const WallCase& c = GetParam();
  floor();
  GameObject* wall = box("Wall", {0, 1.5f, 2.5f}, {40, 3, 1});
  CharacterController* cc = character({0, 0, 0});
  // Has to come before the walk. It covers this one pair, so the floor still carries the capsule
  // in the ignored case.
  if (c.ignoreWall) Physics::ignoreCollision(*wall->getComponent<Collider>(), *cc);
  settle(*cc);
  bool sides = false;
  for (int i = 0; i < 40; ++i) {
    // The small downward part is a distance per move, not a speed. It presses the capsule onto the
    // floor so that the last move can still report ground.
    cc->move(c.velocity * Time::fixedDeltaTime() + Vec3{0, -0.02f, 0});
    sides = sides || any(cc->collisionFlags() & CollisionFlags::Sides);
    step();
  }
  const Vec3 p = cc->transform().position();
  EXPECT_NEAR(p.x, c.endX, 0.02f);
  EXPECT_NEAR(p.z, c.endZ, 0.02f);
  EXPECT_EQ(sides, !c.ignoreWall);
  EXPECT_NEAR(cc->velocity().x, c.velocity.x, 0.05f) << "the last move's speed along the wall";
  EXPECT_TRUE(cc->isGrounded());
}

INSTANTIATE_TEST_SUITE_P(
    Walls, WallTest,
    ::testing::Values(WallCase{"StraightIntoItStops", {0, 0, 3}, false, 0.0f, 2.0f - 0.5f - kSkin},
                      WallCase{"DiagonallyIntoItSlidesAlong", {3, 0, 3}, false, 2.4f, 2.0f - 0.5f - kSkin},
                      WallCase{"IgnoredPairPassesThrough", {0, 0, 3}, true, 0.0f, 2.4f}),
    [](const auto& info) { return std::string(info.param.name); });

// The settled capsule's top is at 2.08 and the ceiling's underside at 2.58. A single 1 m move must
// stop when the top reaches 2.5, which puts the centre at 1.5. Above must be the only flag, since
// the move leaves the floor.
TEST_F(PhysicsTest, ACeilingStopsAnUpwardMoveAndReportsAbove) {
  floor();
  box("Ceiling", {0, 2.5f + kSkin + 0.5f, 0}, {10, 1, 10});   // Underside 0.5 m above the capsule's top
  CharacterController* cc = character({0, 0, 0});
  settle(*cc);
  const CollisionFlags f = cc->move({0, 1, 0});
  EXPECT_EQ(f, CollisionFlags::Above);
  EXPECT_NEAR(cc->transform().position().y, 1.0f + kSkin + 0.5f - kSkin, 0.01f) << "its skin against the ceiling";
}

// ---- Staying on the ground ----

struct DescentCase {
  const char* name;
  float drop;          // Height of the ledge walked off
  bool staysGrounded;
};

class DescentTest : public PhysicsTest, public ::testing::WithParamInterface<DescentCase> {};

// An upper floor for x < 1, a lower one `drop` below for x > 1.
TEST_P(DescentTest, WalkingDownAStepBelowTheStepOffsetKeepsTheGround) {
  const DescentCase& c = GetParam();
  box("Upper", {-4.5f, -0.5f, 0}, {11, 1, 10});
  // Starts at x = 0, one metre under the upper floor's end, so no gap opens at the edge.
  box("Lower", {5, -0.5f - c.drop, 0}, {10, 1, 10});
  CharacterController* cc = character({0, 0, 0});
  settle(*cc);
  bool alwaysGrounded = true;
  for (int i = 0; i < 40; ++i) {
    // Only 0.01 m down per move. Falling at that rate would take some 20 moves for the 0.2 m
    // stair, so staying grounded means the move itself followed the floor down.
    cc->move(Vec3{3, -0.5f, 0} * Time::fixedDeltaTime());
    alwaysGrounded = alwaysGrounded && cc->isGrounded();
    step();
  }
  // For the high ledge this demands at least one move without ground.
  EXPECT_EQ(alwaysGrounded, c.staysGrounded);
  EXPECT_GT(cc->transform().position().x, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Ledges, DescentTest,
                         ::testing::Values(DescentCase{"Stair", 0.2f, true}, DescentCase{"Ledge", 1.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What it touches ----

TEST_F(PhysicsTest, EachTouchedColliderIsReportedOncePerMoveAndNothingIsPushed) {
  floor();
  GameObject* crate = box("Crate", {0, 0.5f, 2}, {1, 1, 1});   // Face at z = 1.5
  auto* crateBody = crate->addComponent<Rigidbody>();
  step(60);   // Let it settle and fall asleep
  const Vec3 crateAt = crate->transform().position();
  CharacterController* cc = character({0, 0, 0});
  auto* log = cc->gameObject().addComponent<ContactLog>();
  settle(*cc);
  // Landing has already logged floor hits, which would spoil the exact count below.
  log->events.clear();
  log->hits.clear();
  // 20 moves of 0.06 m ask for 1.2 m, while the crate stops the capsule at z = 0.92, so only about
  // the last five moves touch it.
  walk(*cc, {0, -1, 3}, 20);

  // Every move touches the floor; the later ones also the crate, each collider once a move.
  EXPECT_EQ(log->count("hit Floor"), 20);
  // Without a crate hit the loop below would pass without checking one.
  ASSERT_GT(log->count("hit Crate"), 0);
  for (const ControllerColliderHit& h : log->hits) {
    EXPECT_EQ(h.controller, cc);
    if (h.collider->gameObject().name != "Crate") continue;
    EXPECT_EQ(h.rigidbody, crateBody);
    EXPECT_EQ(h.object, crate);
    EXPECT_NEAR(h.normal.z, -1.0f, 0.01f);
    EXPECT_NEAR(h.point.z, 1.5f, 0.01f);
    EXPECT_NEAR(h.moveDirection.length(), 1.0f, 1e-4f);
  }
  EXPECT_NEAR(cc->transform().position().z, 1.5f - 0.5f - kSkin, 0.01f);
  // Extra steps without moves give a push time to show as movement of the crate.
  step(30);
  EXPECT_NEAR(distance(crate->transform().position(), crateAt), 0.0f, 1e-3f) << "the capsule pushes nothing by itself";
}

// The movement controller's ground probe runs from inside the capsule it belongs to.
TEST_F(PhysicsTest, TheGroundProbeSeesTheGroundThroughItsOwnCapsule) {
  floor();
  CharacterController* cc = character({0, 0.5f, 0});   // Lands, then hovers a skin width up
  settle(*cc);
  RaycastHit hit;
  // The sphere starts 0.58 m above the floor, within the 1 m range. A hit on the capsule around it
  // would name Player instead of Floor.
  ASSERT_TRUE(Physics::sphereCast(cc->transform().position(), cc->radius(), Vec3::down(), hit, cc->height() * 0.5f, TriggerMode::Ignore));
  EXPECT_EQ(hit.collider->gameObject().name, "Floor");
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(hit.distance, 0.5f + kSkin, 0.01f);
}

// What a movement controller does with its touches: shove loose bodies it walks into.
struct Shover : Component {
  void onControllerColliderHit(const ControllerColliderHit& h) override {
    // Nothing but ground was touched, so there is nothing to shove.
    if (h.controller->collisionFlags() == CollisionFlags::Below) return;
    // Static colliders have no body, and an impulse does not move a kinematic one. At 4 m/s the
    // impulse is 0.4, which adds 2 m/s to the test's 0.2 kg crate.
    if (h.rigidbody && !h.rigidbody->isKinematic())
      h.rigidbody->addForceAtPosition(h.controller->velocity() * 0.1f, h.point, ForceMode::Impulse);
  }
};

TEST_F(PhysicsTest, AContactHookCanShoveALooseCrate) {
  floor();
  GameObject* crate = box("Crate", {0, 0.5f, 2}, {1, 1, 1});
  crate->addComponent<Rigidbody>()->setMass(0.2f);
  CharacterController* cc = character({0, 0, 0});
  cc->gameObject().addComponent<Shover>();
  settle(*cc);
  walk(*cc, {0, -1, 4}, 60);
  EXPECT_GT(crate->transform().position().z, 2.5f);
  // In contact the two centres are about 0.5 + 0.5 + 0.08 m apart; a smaller distance would mean
  // the capsule had entered the crate.
  EXPECT_GT(crate->transform().position().z, cc->transform().position().z + 0.9f) << "ahead of the capsule";
}

TEST_F(PhysicsTest, ACapsuleThatSomethingMovedIntoIsPushedOut) {
  floor();
  CharacterController* cc = character({0, 0, 0});
  settle(*cc);
  GameObject* door = box("Door", {0, 1, 2}, {4, 2, 0.2f});
  step();
  door->transform().setPosition({0, 1, 0.5f});   // Its face now 0.1 m inside the capsule
  step();
  // Asks for no sideways motion, so the change in z is the push alone. It ends with the capsule's
  // side at the door's face, z = 0.4, with no skin width added.
  cc->move({0, -0.01f, 0});
  EXPECT_NEAR(cc->transform().position().z, -0.1f, 0.01f);
}

// ---- Switched back on inside a crowd ----

// What stands where the capsule is switched back on, placed relative to its feet: an enemy's
// body capsule, its head sphere, or a flying frame (a box).
struct Intruder {
  Vec3 at;
  float radius;     // A box: half its width and depth
  float height;     // 0: a sphere
  float centreY;
  bool box = false;
};

struct CrowdCase {
  const char* name;
  std::vector<Intruder> intruders;
};

class CrowdTest : public PhysicsTest, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(CrowdTest, ACapsuleSwitchedOnInsideOthersIsPushedOutAndKeepsStandingOnTheFloor) {
  floor();
  GameObject* player = place("Player", {0, 0, 0});
  // The centre offset of half the height puts the object's origin at the feet.
  CharacterController* cc = player->addComponent<CharacterController>(0.4f, 1.8f, Vec3{0, 0.9f, 0});
  auto feet = [&] { return cc->transform().position().y; };
  walk(*cc, {0, -10, 0}, 30);
  ASSERT_TRUE(cc->isGrounded());
  const float standing = feet();
  player->setActive(false);
  int n = 0;
  for (const Intruder& in : GetParam().intruders) {
    GameObject* o = place("Enemy" + std::to_string(n++), in.at + Vec3{0, in.centreY, 0});
    // Tested first because a box also has a height. The collider takes full sizes, hence the
    // doubled radius.
    if (in.box) o->addComponent<BoxCollider>(Vec3{2 * in.radius, in.height, 2 * in.radius});
    else if (in.height > 0.0f) o->addComponent<CapsuleCollider>(in.radius, in.height);
    else o->addComponent<SphereCollider>(in.radius);
  }
  step(60);
  player->setActive(true);
  // The lowest point is tracked over all moves, since a capsule that dipped through the floor and
  // came back would pass a check made only at the end. Each move also pulls 0.2 m down, which
  // would carry it further once it was through.
  float lowest = feet();
  for (int i = 0; i < 60; ++i) {
    walk(*cc, {0, -10, 0}, 1);
    lowest = std::min(lowest, feet());
  }
  EXPECT_GT(lowest, standing - 0.02f) << "never below the floor it stood on";
  // Also fails if the capsule ends up standing on one of the intruders.
  EXPECT_NEAR(feet(), standing, 0.05f);
  EXPECT_TRUE(cc->isGrounded());
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, CrowdTest,
    ::testing::Values(
        CrowdCase{"AHeadJustAboveTheCapsule", {{{0.05f, 0, 0}, 0.17f, 0.0f, 1.62f}}},
        CrowdCase{"AFlyingFrameOverTheHead", {{{0.1f, 0, 0}, 0.4f, 0.3f, 1.65f, true}}},
        CrowdCase{"ALowBodyAtTheFeet", {{{0.1f, 0, 0.05f}, 0.45f, 0.9f, 0.45f}}},
        CrowdCase{"ABodyOnTheSameSpot", {{{0.02f, 0, 0.01f}, 0.35f, 1.8f, 0.9f}, {{0.07f, 0, 0.01f}, 0.17f, 0.0f, 1.62f}}},
        CrowdCase{"APackAllAround",
                  {{{0.5f, 0, 0}, 0.35f, 1.8f, 0.9f}, {{0.5f, 0, 0.05f}, 0.17f, 0.0f, 1.62f},
                   {{-0.45f, 0, 0.2f}, 0.35f, 1.8f, 0.9f}, {{-0.45f, 0, 0.25f}, 0.17f, 0.0f, 1.62f},
                   {{0, 0, -0.5f}, 0.6f, 2.6f, 1.3f}, {{0.1f, 0, 0.3f}, 0.45f, 0.9f, 0.45f},
                   {{0.15f, 0, 0.1f}, 0.17f, 0.0f, 1.62f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, MovingAnInactiveCapsuleDoesNothing) {
  floor();
  CharacterController* cc = character({0, 1, 0});
  cc->gameObject().setActive(false);
  EXPECT_EQ(cc->move({1, 0, 0}), CollisionFlags::None);
  // Exact comparison, as the position must not have been written at all.
  EXPECT_EQ(cc->transform().position().x, 0.0f);
}

}  // namespace
}  // namespace ob::test
