// Ray casts, sphere casts and overlap spheres on small scenes.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace ob::test {
namespace {

std::string nameOf(const RaycastHit& h) { return h.collider ? h.collider->gameObject().name : "nothing"; }

// ---- The nearest hit ----

struct NearestCase {
  const char* name;
  Vec3 origin;
  Vec3 direction;
  float maxDistance;
  bool withWall;
  const char* expected;    // Object whose collider is hit, or "nothing"
  float distance;          // Expected distance when something is hit
};

class NearestHitTest : public PhysicsTest, public ::testing::WithParamInterface<NearestCase> {};

// A 1 m target cube centred at z = 10 and, in some cases, a wall 0.2 m thick centred at z = 5.
TEST_P(NearestHitTest, TheNearestColliderOnTheRayIsReported) {
  const NearestCase& c = GetParam();
  box("Target", {0, 0, 10}, {1, 1, 1});
  if (c.withWall) box("Wall", {0, 0, 5}, {4, 4, 0.2f});
  RaycastHit hit;
  const bool found = Physics::raycast(c.origin, c.direction, hit, c.maxDistance);
  EXPECT_EQ(found ? nameOf(hit) : "nothing", c.expected);
  if (found && std::string(c.expected) != "nothing") {
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(distance(hit.point, c.origin + c.direction.normalized() * c.distance), 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);   // Facing back along the ray
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rays, NearestHitTest,
    ::testing::Values(NearestCase{"WallStandsBeforeTheTarget", {0, 0, 0}, {0, 0, 1}, Physics::kInfinity, true, "Wall", 4.9f},
                      NearestCase{"OpenLineReachesTheTarget", {0, 0, 0}, {0, 0, 1}, Physics::kInfinity, false, "Target", 9.5f},
                      NearestCase{"DirectionNeedNotBeUnitLength", {0, 0, 0}, {0, 0, 7}, Physics::kInfinity, false, "Target", 9.5f},
                      NearestCase{"TargetBeyondMaxDistanceIsMissed", {0, 0, 0}, {0, 0, 1}, 9.0f, false, "nothing", 0},
                      NearestCase{"MaxDistanceJustReachingIsAHit", {0, 0, 0}, {0, 0, 1}, 9.6f, false, "Target", 9.5f},
                      NearestCase{"StartingInsideTheWallSkipsIt", {0, 0, 5}, {0, 0, 1}, Physics::kInfinity, true, "Target", 4.5f},
                      NearestCase{"RayBesideEverythingHitsNothing", {3, 3, 0}, {0, 0, 1}, Physics::kInfinity, true, "nothing", 0},
                      NearestCase{"ZeroDirectionHitsNothing", {0, 0, 0}, {0, 0, 0}, Physics::kInfinity, true, "nothing", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Which object a hit reports ----

struct BodyPartCase {
  const char* name;
  Vec3 origin;             // Ray along +z
  const char* collider;    // Object owning the struck collider
  const char* object;      // Reported object
  bool hasBody;
};

class HitObjectTest : public PhysicsTest, public ::testing::WithParamInterface<BodyPartCase> {};

// An enemy: a body box on the object carrying the Rigidbody, a head sphere on a child, a hand
// on a grandchild; and a crate with no Rigidbody.
TEST_P(HitObjectTest, AHitReportsTheStruckColliderAndTheBodyItBelongsTo) {
  const BodyPartCase& c = GetParam();
  GameObject* enemy = box("Enemy", {0, 1, 10}, {1, 2, 1});
  auto* rb = enemy->addComponent<Rigidbody>();
  rb->setKinematic(true);
  GameObject* head = place("Head", {0, 2.5f, 10}, enemy);
  head->addComponent<SphereCollider>(0.4f);
  GameObject* arm = place("Arm", {1, 1, 10}, enemy);
  box("Hand", {1, 1, 10}, {0.3f, 0.3f, 0.3f}, arm);
  box("Crate", {5, 0.5f, 10}, {1, 1, 1});

  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(c.origin, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name, c.collider);
  EXPECT_EQ(hit.object->name, c.object);
  EXPECT_EQ(hit.rigidbody != nullptr, c.hasBody);
  if (c.hasBody) {
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_EQ(hit.collider->attachedRigidbody(), rb);
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, HitObjectTest,
                         ::testing::Values(BodyPartCase{"BodyOnTheBodyObject", {0, 1, 0}, "Enemy", "Enemy", true},
                                           BodyPartCase{"HeadOnAChild", {0, 2.6f, 0}, "Head", "Enemy", true},
                                           BodyPartCase{"HandOnAGrandchild", {1, 1, 0}, "Hand", "Enemy", true},
                                           BodyPartCase{"CrateWithoutABody", {5, 0.5f, 0}, "Crate", "Crate", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ChildCollidersBelongToTheNearestBodyAbove) {
  GameObject* truck = box("Truck", {0, 1, 10}, {2, 2, 2});
  auto* truckBody = truck->addComponent<Rigidbody>();
  truckBody->setKinematic(true);
  GameObject* turret = box("Turret", {0, 3, 10}, {1, 1, 1}, truck);
  auto* turretBody = turret->addComponent<Rigidbody>();
  turretBody->setKinematic(true);
  GameObject* barrel = box("Barrel", {0, 3.7f, 11}, {0.2f, 0.2f, 2}, turret);

  EXPECT_EQ(truck->getComponent<Collider>()->attachedRigidbody(), truckBody);
  EXPECT_EQ(turret->getComponent<Collider>()->attachedRigidbody(), turretBody);
  EXPECT_EQ(barrel->getComponent<Collider>()->attachedRigidbody(), turretBody);

  // Without the turret's body its colliders join the truck's.
  turretBody->setEnabled(false);
  EXPECT_EQ(barrel->getComponent<Collider>()->attachedRigidbody(), truckBody);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 3.7f, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object, truck);
  EXPECT_EQ(hit.collider->gameObject().name, "Barrel");
}

// ---- Trigger volumes and the query override ----

struct TriggerQueryCase {
  const char* name;
  bool global;             // Physics::queriesHitTriggers
  TriggerMode mode;
  bool seesTrigger;
};

class TriggerQueryTest : public PhysicsTest, public ::testing::WithParamInterface<TriggerQueryCase> {};

// A shop item's trigger volume at z = 5 stands in front of a wall at z = 10.
TEST_P(TriggerQueryTest, EveryQueryFollowsTheGlobalOptionUnlessItOverridesIt) {
  const TriggerQueryCase& c = GetParam();
  triggerBox("Shop", {0, 0, 5}, {2, 2, 2});
  box("Wall", {0, 0, 10}, {4, 4, 1});
  Physics::setQueriesHitTriggers(c.global);
  const char* expected = c.seesTrigger ? "Shop" : "Wall";

  RaycastHit ray;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, ray, Physics::kInfinity, c.mode));
  EXPECT_EQ(nameOf(ray), expected) << "raycast";
  RaycastHit sphere;
  ASSERT_TRUE(Physics::sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, sphere, Physics::kInfinity, c.mode));
  EXPECT_EQ(nameOf(sphere), expected) << "sphere cast";
  const std::vector<Collider*> inside = Physics::overlapSphere({0, 0, 5}, 0.5f, c.mode);
  EXPECT_EQ(inside.size(), c.seesTrigger ? 1u : 0u) << "overlap sphere";
}

INSTANTIATE_TEST_SUITE_P(Modes, TriggerQueryTest,
                         ::testing::Values(TriggerQueryCase{"DefaultSeesTriggers", true, TriggerMode::UseGlobal, true},
                                           TriggerQueryCase{"GlobalOffIgnoresThem", false, TriggerMode::UseGlobal, false},
                                           TriggerQueryCase{"IgnoreOverridesGlobalOn", true, TriggerMode::Ignore, false},
                                           TriggerQueryCase{"CollideOverridesGlobalOff", false, TriggerMode::Collide, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, QueriesSeeTriggerVolumesByDefault) { EXPECT_TRUE(Physics::queriesHitTriggers()); }

// ---- Overlap sphere ----

TEST_F(PhysicsTest, OverlapSphereListsCollidersInCreationOrder) {
  // Created in an order unrelated to their places; a trigger, a body part and a capsule among them.
  GameObject* c = box("C", {1.5f, 0, 0}, {1, 1, 1});
  GameObject* a = triggerBox("A", {-1.5f, 0, 0}, {1, 1, 1});
  GameObject* d = place("D", {0, 0, 1.5f});
  d->addComponent<CapsuleCollider>(0.5f, 2.0f);
  GameObject* b = box("B", {0, 1.5f, 0}, {1, 1, 1});
  b->addComponent<Rigidbody>()->setKinematic(true);
  box("FarAway", {10, 0, 0}, {1, 1, 1});
  auto names = [](const std::vector<Collider*>& list) {
    std::vector<std::string> out;
    for (Collider* col : list) out.push_back(col->gameObject().name);
    return out;
  };
  const std::vector<std::string> expected{"C", "A", "D", "B"};
  EXPECT_EQ(names(Physics::overlapSphere({0, 0, 0}, 1.2f)), expected);

  // Leaving the world and coming back keeps a collider's place; a copy comes after everything.
  c->setActive(false);
  c->setActive(true);
  a->getComponent<Collider>()->setEnabled(false);
  a->getComponent<Collider>()->setEnabled(true);
  EXPECT_EQ(names(Physics::overlapSphere({0, 0, 0}, 1.2f)), expected);
  GameObject* copy = instantiate(*c, {1.5f, 0, -0.5f}, Quat::identity());
  EXPECT_EQ(names(Physics::overlapSphere({0, 0, 0}, 1.2f)), (std::vector<std::string>{"C", "A", "D", "B", copy->name}));
}

TEST_F(PhysicsTest, OverlapSphereFindsTouchingAndEnclosingColliders) {
  box("Wall", {0, 0, 2}, {10, 10, 1});             // Face at z = 1.5
  place("Ball", {0, 0, -3})->addComponent<SphereCollider>(0.5f);
  box("Big", {0, 0, 0}, {30, 30, 30})->getComponent<Collider>()->setTrigger(true);   // Encloses the query
  EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 1.4f).size(), 1u);   // Only the enclosing volume
  EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 1.6f).size(), 2u);   // Reaches the wall's face
  EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 2.6f).size(), 3u);   // And the ball
}

// ---- Colliders follow objects that move without a body ----

struct FollowCase {
  const char* name;
  void (*move)(GameObject& bar, GameObject& holder);
  bool syncNow;            // Query right after the move with Physics::syncTransforms(), or a frame later
  float distance;          // Ray from the origin along +z to the gate's bar
};

class FollowTest : public PhysicsTest, public ::testing::WithParamInterface<FollowCase> {};

// A gate frame at z = 10 holds a bar (child object, 1 m cube); moves of either change where the ray meets it.
TEST_P(FollowTest, AMovedColliderIsHitWhereItsObjectNowIs) {
  const FollowCase& c = GetParam();
  GameObject* holder = place("Frame", {0, 0, 10});
  GameObject* bar = box("Bar", {0, 0, 10}, {1, 1, 1}, holder);
  step();
  c.move(*bar, *holder);
  if (c.syncNow) Physics::syncTransforms();
  else frame();
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Bar");
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, FollowTest,
    ::testing::Values(
        FollowCase{"ObjectMovedCloser", [](GameObject& g, GameObject&) { g.transform().setPosition({0, 0, 6}); }, false, 5.5f},
        FollowCase{"ParentMovedAway", [](GameObject&, GameObject& f) { f.transform().setPosition({0, 0, 20}); }, false, 19.5f},
        FollowCase{"ScaledUp", [](GameObject& g, GameObject&) { g.transform().setLocalScale({4, 4, 4}); }, false, 8.0f},
        FollowCase{"TurnedByFortyFiveDegrees",
                   [](GameObject& g, GameObject&) { g.transform().setRotation(Quat::euler(0, 45, 0)); }, false,
                   10.0f - 0.70710678f},
        FollowCase{"MovedAndSyncedAtOnce", [](GameObject& g, GameObject&) { g.transform().setPosition({0, 0, 3}); }, true, 2.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Sphere cast ----

struct SphereCastCase {
  const char* name;
  Vec3 origin;
  float radius;
  Vec3 direction;
  float maxDistance;
  const char* expected;
  float distance;
};

class SphereCastTest : public PhysicsTest, public ::testing::WithParamInterface<SphereCastCase> {};

// Floor top at y = 0; a wall whose face is at z = 5; a capsule standing at x = 10.
TEST_P(SphereCastTest, TheSphereStopsAtTheFirstColliderItMeets) {
  const SphereCastCase& c = GetParam();
  floor();
  box("Wall", {0, 2, 5.5f}, {4, 4, 1});
  place("Pillar", {10, 1, 0})->addComponent<CapsuleCollider>(0.5f, 2.0f);
  RaycastHit hit;
  const bool found = Physics::sphereCast(c.origin, c.radius, c.direction, hit, c.maxDistance);
  EXPECT_EQ(found ? nameOf(hit) : "nothing", c.expected);
  if (found) {
    EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casts, SphereCastTest,
    ::testing::Values(SphereCastCase{"TowardTheWall", {0, 2, 0}, 0.5f, {0, 0, 1}, 100, "Wall", 4.5f},
                      SphereCastCase{"PassesAboveNothingToTheFloor", {0, 2, 0}, 0.5f, {0, -1, 0}, 100, "Floor", 1.5f},
                      SphereCastCase{"TooShortToReach", {0, 2, 0}, 0.5f, {0, -1, 0}, 1.0f, "nothing", 0},
                      // The movement controller's ground probe: from inside its own capsule, down half its height.
                      SphereCastCase{"FromInsideACapsuleIgnoresIt", {10, 1, 0}, 0.5f, {0, -1, 0}, 1.0f, "Floor", 0.5f},
                      SphereCastCase{"GrazesBesideTheWall", {2.6f, 2, 0}, 0.5f, {0, 0, 1}, 100, "nothing", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, MeshCollidersAreHitFromEitherSide) {
  auto quad = std::make_shared<TriangleSoup>();
  quad->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  quad->indices = {0, 2, 1, 0, 3, 2};
  GameObject* ground = place("Ground", {0, 1, 0});
  ground->addComponent<MeshCollider>(quad);
  ground->transform().setLocalScale({3, 1, 3});   // Still hit at x = 2.5 once scaled
  step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({2.5f, 5, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(hit.normal.y), 1.0f, 1e-3f);
  ASSERT_TRUE(Physics::raycast({2.5f, -5, 0}, {0, 1, 0}, hit));
  EXPECT_NEAR(hit.distance, 6.0f, 1e-3f);
  EXPECT_FALSE(Physics::raycast({3.5f, 5, 0}, {0, -1, 0}, hit));
}

TEST_F(PhysicsTest, QueriesWithoutAPhysicsSystemFindNothing) {
  engine.removeSystem(&physics);
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, 10).empty());
  engine.addSystem(&physics);
}

}  // namespace
}  // namespace ob::test
