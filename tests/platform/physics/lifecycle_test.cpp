// How physics components enter and leave the world: templates and their copies, scene loads,
// objects kept across loads, and a service that goes away first.
#include <gtest/gtest.h>

#include <memory>

#include "physics_fixture.h"
#include "platform/core/log.h"

namespace ob::test {
namespace {

// Follows colliders and bodies in and out of the physics world, mostly by casting a ray at the
// spot where an object should or should not be. Distances and depths are chosen so that a leftover
// object would be hit first or change the result. The tests cover copying a template, changing
// scenes, destroying the physics system before its components, and numbering colliders per engine.
TEST_F(PhysicsTest, TemplatesStayOutOfTheWorldAndEveryCopyGetsItsOwnBody) {
  GameObject* zombie = createTemplate("Zombie");
  zombie->transform().setPosition({0, 1, 10});
  zombie->addComponent<CapsuleCollider>(0.4f, 1.8f, Vec3{0, 0.1f, 0});
  zombie->addComponent<Rigidbody>()->setKinematic(true);
  GameObject* head = createObject("Head", zombie);
  head->transform().setLocalPosition({0, 1.1f, 0});
  head->addComponent<SphereCollider>(0.25f)->setTrigger(true);
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0, 1, 0}, {0, 0, 1}, hit));
  EXPECT_FALSE(zombie->getComponent<Collider>()->inWorld());

  GameObject* a = instantiate(*zombie, {0, 1, 10}, Quat::identity());
  GameObject* b = instantiate(*zombie, {3, 1, 10}, Quat::identity());
  ASSERT_TRUE(Physics::raycast({0, 1, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object, a);
  // The ray at y = 1 meets the straight part of the capsule, so the distance is 10 minus the
  // radius of 0.4.
  EXPECT_NEAR(hit.distance, 9.6f, 1e-3f);
  RaycastHit other;
  ASSERT_TRUE(Physics::raycast({3, 1, 0}, {0, 0, 1}, other));
  EXPECT_EQ(other.object, b);
  EXPECT_NE(hit.rigidbody, other.rigidbody);
  // The copied head keeps its settings and belongs to its own copy's body.
  ASSERT_TRUE(Physics::raycast({3, 2.1f, 0}, {0, 0, 1}, other, Physics::kInfinity, TriggerMode::Collide));
  // The copy's capsule ends at y = 2.0, so a ray at 2.1 can meet only the head, whose centre is at
  // 1 + 1.1.
  EXPECT_EQ(other.collider->gameObject().name, "Head");
  EXPECT_TRUE(other.collider->isTrigger());
  EXPECT_EQ(other.object, b);
  EXPECT_FALSE(zombie->getComponent<Collider>()->inWorld());
}

TEST_F(PhysicsTest, ASceneLoadDropsTheOldWorldButKeptObjectsStay) {
  engine.registerScene(1, [] {
    GameObject* old = createObject("Old");
    old->transform().setPosition({0, 0, 10});
    old->addComponent<BoxCollider>();
    GameObject* kept = createObject("Kept");
    kept->transform().setPosition({3, 0, 10});
    kept->addComponent<BoxCollider>();
    kept->addComponent<Rigidbody>()->setKinematic(true);
    keepAcrossLoads(kept);
  });
  engine.registerScene(2, [] {
    GameObject* fresh = createObject("New");
    // Behind the old box on the same ray: had that one survived the load, it would be hit first.
    fresh->transform().setPosition({0, 0, 20});
    fresh->addComponent<BoxCollider>();
  });
  engine.loadSceneNow(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object->name, "Old");
  engine.loadSceneNow(2);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object->name, "New");
  ASSERT_TRUE(Physics::raycast({3, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object->name, "Kept");
  EXPECT_NE(hit.rigidbody, nullptr) << "its body came back too";
  step();
}

TEST_F(EngineTest, WithoutThePhysicsServiceComponentsWarnOnceAndDoNothing) {
  // Held by pointer on the plain engine fixture so that the test can destroy it while the engine
  // and its objects live on.
  auto physics = std::make_unique<PhysicsSystem>();
  engine.addSystem(physics.get());
  GameObject* crate = createObject("Crate");
  crate->addComponent<BoxCollider>();
  crate->addComponent<Rigidbody>();
  engine.runFrames(3);
  physics.reset();   // Goes first: the components let go of their Bullet objects
  EXPECT_FALSE(crate->getComponent<Collider>()->inWorld());
  // Read after the system is gone; the two colliders and the query below may together add one
  // warning at most.
  const int warnings = log::warningCount();
  GameObject* more = createObject("More");
  more->addComponent<SphereCollider>();
  more->addComponent<SphereCollider>();
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0, 0, -5}, {0, 0, 1}, hit));
  EXPECT_LE(log::warningCount(), warnings + 1);
  // Destroying components whose service has already gone must work too.
  destroyImmediate(crate);
  engine.runFrames(3);
}

}  // namespace
}  // namespace ob::test

namespace ob::test {
namespace {

// Colliders are numbered within their engine: a second engine's first collider is number 1 again.
TEST(ColliderSerialTest, EachEngineNumbersItsCollidersFromOne) {
  // A counter shared by the whole process would give 3 and 4 on the second run.
  for (int run = 0; run < 2; ++run) {
    Engine engine;
    // Declared after the engine and so destroyed before it, the same order as in the fixture.
    PhysicsSystem physics;
    engine.addSystem(&physics);
    auto* first = createObject("A")->addComponent<BoxCollider>();
    auto* second = createObject("B")->addComponent<SphereCollider>();
    EXPECT_EQ(first->serial(), 1u) << "engine " << run;
    EXPECT_EQ(second->serial(), 2u) << "engine " << run;
  }
}

}  // namespace
}  // namespace ob::test
