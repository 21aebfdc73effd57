// A scene built from physics colliders: the mesh comes from the static colliders when the scene
// loads, agents walk round the solid ones, and an agent's own collider is not an obstacle.
#include <gtest/gtest.h>

#include "nav_fixture.h"
#include "platform/physics/physics.h"

namespace ob {
namespace {

class PhysicsSceneTest : public test::NavTest {
 protected:
  PhysicsSystem physics;
  Ref<NavMeshAgent> walker;

  void SetUp() override {
    engine.addSystem(&physics);
    test::NavTest::SetUp();
    engine.registerScene(1, [this] {
      createObject("Ground")->addComponent<BoxCollider>(Vec3{20, 0.2f, 20}, Vec3{0, -0.1f, 0});
      GameObject* wall = createObject("Wall");
      wall->transform().setPosition({0, 1, 0});
      wall->addComponent<BoxCollider>(Vec3{10, 2, 1});
      GameObject* pillar = createObject("Pillar");
      pillar->transform().setPosition({6, 1, 6});
      pillar->addComponent<CapsuleCollider>(0.8f, 2.0f);
      GameObject* door = createObject("DoorTrigger");   // A trigger volume is no obstacle
      door->transform().setPosition({-6, 1, 6});
      door->addComponent<BoxCollider>(Vec3{3, 2, 3})->setTrigger(true);
      GameObject* gate = createObject("Gate");          // Moves later, so it is left out of the level
      gate->transform().setPosition({6, 1, -6});
      gate->addComponent<BoxCollider>(Vec3{3, 2, 3})->setNavigationStatic(false);
      GameObject* zombie = createObject("Zombie");
      zombie->transform().setPosition({0, 0, -5});
      zombie->addComponent<CapsuleCollider>(0.4f, 1.8f, Vec3{0, 0.9f, 0});
      walker = zombie->addComponent<NavMeshAgent>();
    });
    engine.loadSceneNow(1);
  }
  bool walkable(Vec3 p) {
    Vec3 onMesh;
    return nav.nearestPoint(p, onMesh) && distanceXZ(onMesh, p) < 0.05f;
  }
};

TEST_F(PhysicsSceneTest, MeshComesFromTheSolidStaticColliders) {
  ASSERT_TRUE(nav.hasMesh());
  EXPECT_EQ(nav.meshInfo().source, NavMeshSource::Baked);
  EXPECT_TRUE(walkable({-8, 0, -8}));
  EXPECT_FALSE(walkable({2, 0, 0}));      // Under the wall
  EXPECT_FALSE(walkable({6, 0, 6}));      // Under the pillar
  EXPECT_TRUE(walkable({-6, 0, 6}));      // Through the trigger volume
  EXPECT_TRUE(walkable({6, 0, -6}));      // Under the gate, which is no part of the level's geometry
  EXPECT_TRUE(walkable({0, 0, -5}));      // Where the zombie stands: its own capsule is its body
}

TEST_F(PhysicsSceneTest, AgentWithACapsuleWalksRoundTheWall) {
  ASSERT_TRUE(walker->isOnNavMesh());
  walker->setDestination({0, 0, 5});
  advance(10.0f);
  EXPECT_LT(distanceXZ(walker->transform().position(), {0, 0, 5}), 0.25f);
  // The physics step has carried its capsule along.
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0.9f, 8}, {0, 0, -1}, hit, 5.0f));
  EXPECT_EQ(hit.object, &walker->gameObject());
}

}  // namespace
}  // namespace ob
