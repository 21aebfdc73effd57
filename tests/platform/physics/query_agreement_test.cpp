// The queries test the nearest shapes themselves (exact ray tests of boxes, spheres and capsules,
// candidates nearest first). Bullet's own ray test and sweep, run over the whole world, are the
// reference they must agree with on a scene of every kind of shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "physics_fixture.h"
#include "platform/physics/physics_internal.h"

namespace ob::test {
namespace {

constexpr float kBulletSlack = 0.05f;   // Metres

// Signed distance from a point to an unscaled box, sphere or capsule collider's surface.
float surfaceDistance(const Collider& c, Vec3 p) {
  const Transform& t = c.transform();
  const Vec3 local = t.rotation().inverse() * (p - t.position()) - c.center();
  switch (c.shape()) {
    case ColliderShape::Box: {
      const Vec3 h = static_cast<const BoxCollider&>(c).size() * 0.5f;
      const Vec3 q{std::fabs(local.x) - h.x, std::fabs(local.y) - h.y, std::fabs(local.z) - h.z};
      const Vec3 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f)};
      return outside.length() + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
    }
    case ColliderShape::Sphere: return local.length() - static_cast<const SphereCollider&>(c).radius();
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      const float half = std::max(0.0f, cap.height() * 0.5f - cap.radius());
      return (local - Vec3{0, std::clamp(local.y, -half, half), 0}).length() - cap.radius();
    }
    default: return 0.0f;
  }
}

class QueryAgreementTest : public PhysicsTest {
 protected:
  void SetUp() override {
    std::mt19937 rng(11);
    auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int i = 0; i < 100; ++i) {
      GameObject* o = place("Shape", {u(-20, 20), u(-3, 3), u(-20, 20)});
      o->transform().setRotation(Quat::euler(u(0, 360), u(0, 360), u(0, 360)));
      switch (i % 4) {
        case 0: o->addComponent<BoxCollider>(Vec3{u(0.3f, 4), u(0.3f, 4), u(0.3f, 4)}, Vec3{u(-0.5f, 0.5f), 0, 0}); break;
        case 1: o->addComponent<SphereCollider>(u(0.2f, 2)); break;
        case 2: o->addComponent<CapsuleCollider>(u(0.2f, 1), u(0.5f, 4)); break;
        case 3: {   // A body of two parts, one of them on a turned child
          o->addComponent<Rigidbody>()->setKinematic(true);
          o->addComponent<BoxCollider>(Vec3{1, 2, 1});
          GameObject* arm = place("Arm", o->transform().position() + Vec3{1.5f, 0, 0}, o);
          arm->transform().setLocalRotation(Quat::euler(0, 0, 30));
          arm->addComponent<CapsuleCollider>(0.3f, 2.0f);
          break;
        }
      }
    }
    step();
  }

  // Bullet's nearest hit of the ray over all objects.
  bool bulletRay(Vec3 from, Vec3 to, const btCollisionObject*& object, float& fraction) {
    btCollisionWorld::ClosestRayResultCallback cb(detail::toBt(from), detail::toBt(to));
    cb.m_collisionFilterGroup = detail::kQuery;
    cb.m_collisionFilterMask = detail::kAllGroups;
    detail::worldOf(physics).bullet().rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    object = cb.m_collisionObject;
    fraction = cb.m_closestHitFraction;
    return cb.hasHit();
  }
};

TEST_F(QueryAgreementTest, RaysFindWhatBulletsOwnRayTestFinds) {
  std::mt19937 rng(5);
  auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  int compared = 0;
  int hits = 0;
  int grazes = 0;
  for (int i = 0; i < 2000; ++i) {
    const Vec3 from{u(-30, 30), u(-6, 6), u(-30, 30)};
    const Vec3 dir = Quat::euler(u(-60, 60), u(0, 360), 0) * Vec3::forward();
    if (!Physics::overlapSphere(from, 0.01f).empty()) continue;   // Only rays that start in the open
    const float length = 60.0f;
    const btCollisionObject* object = nullptr;
    float fraction = 1.0f;
    const bool expected = bulletRay(from, from + dir * length, object, fraction);
    RaycastHit hit;
    const bool found = Physics::raycast(from, dir, hit, length);
    ++compared;
    if (found != expected) {
      // Only a graze may be seen by one and missed by the other: a slightly fatter ray finds it.
      RaycastHit graze;
      ASSERT_TRUE(Physics::sphereCast(from, kBulletSlack, dir, graze, length)) << "ray " << i;
      EXPECT_NEAR(graze.distance, found ? hit.distance : fraction * length, 0.1f) << "ray " << i;
      ++grazes;
      continue;
    }
    if (!found) continue;
    ++hits;
    // Bullet's iterative convex cast stops a few centimetres short at most, more at glancing
    // angles; the exact tests end on the surface itself.
    EXPECT_NEAR(hit.distance, fraction * length, kBulletSlack) << "ray " << i;
    EXPECT_NEAR(surfaceDistance(*hit.collider, hit.point), 0.0f, 5e-4f) << "ray " << i;
    EXPECT_EQ(hit.object, object->getUserIndex() == detail::kBodyObject
                              ? &static_cast<const detail::BodyEntry*>(object->getUserPointer())->rb->gameObject()
                              : &static_cast<const detail::ColliderEntry*>(object->getUserPointer())->collider->gameObject())
        << "ray " << i;
  }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(hits, 150);
  EXPECT_LE(grazes, compared / 100);
}

// A crowd packed 1 m apart, 13 wide and 20 deep, beside the shapes: rays into it from every side
// stop at its first capsule, as Bullet's test of every object finds.
TEST_F(QueryAgreementTest, RaysIntoAPackedCrowdStopAtItsFirstCapsule) {
  for (int x = -6; x <= 6; ++x)
    for (int z = 0; z < 20; ++z) place("Chaser", {x * 1.0f + z * 0.05f, 0.9f, 40.0f + z})->addComponent<CapsuleCollider>(0.4f, 1.8f);
  step();
  std::mt19937 rng(3);
  auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  int compared = 0;
  int capsules = 0;
  int grazes = 0;
  for (int i = 0; i < 500; ++i) {
    const Vec3 from{u(-25, 25), u(0.2f, 2.5f), u(25, 75)};
    const Vec3 aim{u(-6, 6), u(0.2f, 1.6f), u(40, 60)};
    if (!Physics::overlapSphere(from, 0.01f).empty() || distance(from, aim) < 0.5f) continue;
    const Vec3 dir = (aim - from).normalized();
    const btCollisionObject* object = nullptr;
    float fraction = 1.0f;
    const bool expected = bulletRay(from, from + dir * 100.0f, object, fraction);
    RaycastHit hit;
    const bool found = Physics::raycast(from, dir, hit, 100.0f);
    ++compared;
    const float theirs = expected ? fraction * 100.0f : Physics::kInfinity;
    const float ours = found ? hit.distance : Physics::kInfinity;
    if (std::fabs(theirs - ours) > kBulletSlack) {
      // Only a graze may be seen by one and missed by the other: the ray passes within a
      // centimetre of the surface of the shape the other reported nearer.
      const Collider& nearer = theirs < ours ? *static_cast<const detail::ColliderEntry*>(object->getUserPointer())->collider
                                             : *hit.collider;
      const float at = std::min(theirs, ours);
      float deepest = Physics::kInfinity;
      for (float t = at - 1.0f; t < at + 1.0f; t += 0.002f) deepest = std::min(deepest, surfaceDistance(nearer, from + dir * t));
      EXPECT_GT(deepest, -0.01f) << "ray " << i << " misses a shape it passes through";
      ++grazes;
      continue;
    }
    if (found) capsules += hit.collider->gameObject().name == "Chaser";
  }
  EXPECT_GT(compared, 400);
  EXPECT_GT(capsules, 300);
  EXPECT_LE(grazes, compared / 50);
}

TEST_F(QueryAgreementTest, SphereCastsFindWhatBulletsOwnSweepFinds) {
  std::mt19937 rng(9);
  auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  int compared = 0;
  int hits = 0;
  for (int i = 0; i < 1000; ++i) {
    const float radius = u(0.05f, 0.8f);
    const Vec3 from{u(-30, 30), u(-6, 6), u(-30, 30)};
    const Vec3 dir = Quat::euler(u(-60, 60), u(0, 360), 0) * Vec3::forward();
    if (!Physics::overlapSphere(from, radius + 0.01f).empty()) continue;   // Only casts that start in the open
    const float length = 60.0f;
    const btSphereShape sphere(radius);
    btCollisionWorld::ClosestConvexResultCallback cb(detail::toBt(from), detail::toBt(from + dir * length));
    cb.m_collisionFilterGroup = detail::kQuery;
    cb.m_collisionFilterMask = detail::kAllGroups;
    detail::worldOf(physics).bullet().convexSweepTest(&sphere, detail::toBt(from, Quat::identity()), detail::toBt(from + dir * length, Quat::identity()), cb);
    RaycastHit hit;
    const bool found = Physics::sphereCast(from, radius, dir, hit, length);
    ++compared;
    ASSERT_EQ(found, cb.hasHit()) << "cast " << i;
    if (!found) continue;
    ++hits;
    EXPECT_NEAR(hit.distance, cb.m_closestHitFraction * length, kBulletSlack) << "cast " << i;
  }
  EXPECT_GT(compared, 400);
  EXPECT_GT(hits, 120);
}

}  // namespace
}  // namespace ob::test
