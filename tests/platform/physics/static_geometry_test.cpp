// The static triangles navigation bakes from.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace ob::test {
namespace {

// The corners start inverted, lo far above hi, so the first vertex replaces both. With no indices
// the box stays inverted, which is why callers check for an empty soup before comparing bounds.
struct Bounds {
  Vec3 lo{1e9f, 1e9f, 1e9f};
  Vec3 hi{-1e9f, -1e9f, -1e9f};
};

// Walks the indices rather than the vertex array, so a vertex that no triangle uses cannot widen
// the box. Each index must lie inside the vertex array, as nothing here checks it.
Bounds boundsOf(const TriangleSoup& s) {
  Bounds b;
  for (int i : s.indices) {
    const Vec3 v = s.vertices[std::size_t(i)];
    b.lo = {std::min(b.lo.x, v.x), std::min(b.lo.y, v.y), std::min(b.lo.z, v.z)};
    b.hi = {std::max(b.hi.x, v.x), std::max(b.hi.y, v.y), std::max(b.hi.z, v.z)};
  }
  return b;
}

// Every triangle's normal (cross(b - a, c - a)) points away from the given inside point.
bool woundOutward(const TriangleSoup& s, Vec3 inside) {
  // Stepping while t + 2 is in range skips an incomplete last triple, and an empty soup passes.
  for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
    const Vec3 a = s.vertices[std::size_t(s.indices[t])];
    const Vec3 b = s.vertices[std::size_t(s.indices[t + 1])];
    const Vec3 c = s.vertices[std::size_t(s.indices[t + 2])];
    // Compares the normal with the line from the inside point to the triangle's centroid, which
    // suits convex solids. For the 2 x 4 x 6 wall with its middle at (1, 2, 3), a triangle on top
    // has its centroid 2 above the middle, so its normal must point up. A triangle without area
    // gives exactly 0 and fails too.
    if (dot(cross(b - a, c - a), (a + b + c) / 3.0f - inside) <= 0.0f) return false;
  }
  return true;
}

// The builders are plain function pointers, so the lambdas in the table must capture nothing and
// reach the scene through their argument.
struct GeometryCase {
  const char* name;
  void (*build)(PhysicsTest& t);
  int triangles;           // -1: some, not counted
  Vec3 lo;                 // Bounds of the triangles (when there are any)
  Vec3 hi;
  bool closed = true;      // A solid: every triangle faces away from the middle of the bounds
};

class StaticGeometryTest : public PhysicsTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(StaticGeometryTest, SolidRestingCollidersGiveWorldSpaceTrianglesWoundOutward) {
  const GeometryCase& c = GetParam();
  c.build(*this);
  TriangleSoup soup;
  collectStaticGeometry(soup);
  // Fatal on failure, because the winding check reads the indices three at a time.
  ASSERT_EQ(soup.indices.size() % 3, 0u);
  if (c.triangles >= 0) {
    EXPECT_EQ(static_cast<int>(soup.indices.size() / 3), c.triangles);
  } else {
    EXPECT_GT(soup.indices.size(), 0u);
  }
  // The cases that expect 0 triangles end here, after their count was checked. They have no bounds
  // to compare.
  if (soup.indices.empty()) return;
  const Bounds b = boundsOf(soup);
  // One distance covers all three axes of a corner. For the round shapes this also demands that
  // the triangles reach the true extremes on each axis, although their number is left open.
  EXPECT_NEAR(distance(b.lo, c.lo), 0.0f, 1e-3f);
  EXPECT_NEAR(distance(b.hi, c.hi), 0.0f, 1e-3f);
  if (c.closed) {
    // Uses the middle of the expected bounds, not the measured ones.
    EXPECT_TRUE(woundOutward(soup, (c.lo + c.hi) * 0.5f));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Colliders, StaticGeometryTest,
    ::testing::Values(
        GeometryCase{"Box", [](PhysicsTest& t) { t.box("Wall", {1, 2, 3}, {2, 4, 6}); }, 12, {0, 0, 0}, {2, 4, 6}},
        GeometryCase{"ScaledBoxWithAnOffset",
                     [](PhysicsTest& t) {
                       GameObject* o = t.place("Shed", {10, 0, 0});
                       o->addComponent<BoxCollider>(Vec3{1, 1, 1}, Vec3{0, 0.5f, 0});
                       // The scale is set after the collider was added, and must still count. The
                       // offset scales as well: 0.5 * 3 puts the middle at y = 1.5, and half of
                       // the height 3 on either side gives 0 to 3. In x, 10 plus or minus 1 gives
                       // 9 to 11.
                       o->transform().setLocalScale({2, 3, 4});
                     },
                     12, {9, 0, -2}, {11, 3, 2}},
        GeometryCase{"KinematicBodyCounts",
                     [](PhysicsTest& t) { t.box("Gate", {0, 1, 0}, {2, 2, 2})->addComponent<Rigidbody>()->setKinematic(true); }, 12,
                     {-1, 0, -1}, {1, 2, 1}},
        GeometryCase{"Sphere", [](PhysicsTest& t) { t.place("Boulder", {0, 1, 0})->addComponent<SphereCollider>(1.0f); }, -1,
                     {-1, 0, -1}, {1, 2, 1}},
        GeometryCase{"Capsule", [](PhysicsTest& t) { t.place("Pillar", {0, 2, 0})->addComponent<CapsuleCollider>(0.5f, 4.0f); }, -1,
                     {-0.5f, 0, -0.5f}, {0.5f, 4, 0.5f}},
        GeometryCase{"Mesh",
                     [](PhysicsTest& t) {
                       auto ramp = std::make_shared<TriangleSoup>();
                       ramp->vertices = {{0, 0, 0}, {0, 0, 2}, {4, 1, 2}, {4, 1, 0}};
                       // Two triangles share the edge from corner 0 to corner 2, both facing up.
                       // The middle of the bounds, (2, 0.5, 1), lies in the ramp's own plane, so
                       // the outward test would yield about 0. The case is therefore marked as not
                       // closed.
                       ramp->indices = {0, 1, 2, 0, 2, 3};
                       t.place("Ramp", {0, 0, 0})->addComponent<MeshCollider>(ramp);
                     },
                     2, {0, 0, 0}, {4, 1, 2}, false},
        GeometryCase{"TriggerLeftOut", [](PhysicsTest& t) { t.triggerBox("Lab", {0, 0, 0}, {5, 5, 5}); }, 0, {}, {}},
        GeometryCase{"DynamicBodyLeftOut", [](PhysicsTest& t) { t.box("Crate", {0, 0, 0}, {1, 1, 1})->addComponent<Rigidbody>(); }, 0,
                     {}, {}},
        GeometryCase{"CharacterLeftOut", [](PhysicsTest& t) { t.character({0, 0, 0}); }, 0, {}, {}},
        GeometryCase{"DisabledLeftOut",
                     [](PhysicsTest& t) { t.box("Gone", {0, 0, 0}, {1, 1, 1})->getComponent<Collider>()->setEnabled(false); }, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, StaticGeometryCanBePickedAndFollowsMovedObjects) {
  GameObject* a = box("A", {0, 0, 0}, {1, 1, 1});
  box("B", {5, 0, 0}, {1, 1, 1})->tag = "Enemy";
  a->transform().setPosition({0, 10, 0});   // Not yet synced: the collection brings it up to date
  TriangleSoup soup;
  // The predicate returns true for the colliders to keep, so B drops out by its tag.
  collectStaticGeometry(soup, [](const Collider& c) { return c.gameObject().tag != "Enemy"; });
  // One box is left: 12 triangles of 3 indices each.
  ASSERT_EQ(soup.indices.size(), 36u);
  // The box is 1 m high around y = 10, so its underside is at 9.5. The old position would give
  // -0.5.
  EXPECT_NEAR(boundsOf(soup).lo.y, 9.5f, 1e-4f);
}

TEST_F(PhysicsTest, ABadMeshIsAContentErrorAndCollidesWithNothing) {
  // Errors are counted relative to this value, so the test asks for exactly one new error whatever
  // the count was before.
  const int before = engine.world().contentErrorCount();
  auto broken = std::make_shared<TriangleSoup>();
  broken->vertices = {{0, 0, 0}, {1, 0, 0}};
  // Index 2 points past the two vertices, which makes the mesh invalid.
  broken->indices = {0, 1, 2};
  place("Broken", {0, 0, 0})->addComponent<MeshCollider>(broken);
  // Checked before any step, so the error must be raised while the component is being added.
  EXPECT_EQ(engine.world().contentErrorCount(), before + 1);
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0.2f, 5, 0.1f}, {0, -1, 0}, hit));
  TriangleSoup soup;
  collectStaticGeometry(soup);
  EXPECT_TRUE(soup.indices.empty());
}

}  // namespace
}  // namespace ob::test
