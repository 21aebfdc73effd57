// Agents joining and leaving the crowd: enabling, disabling and destroying, template copies, scene
// loads, the crowd outgrowing its first size, and agents standing off the mesh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nav_fixture.h"
#include "platform/core/log.h"

namespace ob {
namespace {

using test::Box;

// Takes agents through joining, leaving and rejoining the crowd, and compares the service's agent
// count with each agent's own state and its object's position. The usual path is to bake a floor,
// spawn an agent, give it a destination, step frames and then measure. Baking comes before
// spawning wherever an agent is expected on the mesh at once; the scene test instead sets a
// destination before there is a mesh. The fixture's engine and navigation system are shared by a
// test's steps, while the growth test builds its own pair because the starting capacity is passed
// to the constructor.
class AgentLifecycleTest : public test::NavTest {};

// ---- Leaving the crowd stops the object ----

struct LeaveCase {
  const char* name;
  // May destroy the agent it is given, so the test doesn't touch its raw pointer after this call.
  std::function<void(NavMeshAgent&)> leave;
  bool objectSurvives;
};

class LeaveCrowdTest : public test::NavTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveCrowdTest, ObjectStopsWhereItStands) {
  const LeaveCase& c = GetParam();
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, -8});
  // A Ref reads as empty once the object is destroyed, which a raw pointer could not show.
  Ref<GameObject> object = &agent->gameObject();
  agent->setDestination({0, 0, 8});
  advance(1.0f);
  ASSERT_EQ(nav.agentCount(), 1);
  const Vec3 before = object->transform().position();
  // At 3.5 m/s and 8 m/s^2 the first second covers about 2.7 m, so z is near -5.3. An agent that
  // never set off would make the later standstill checks pass for nothing.
  ASSERT_GT(before.z, -6.0f);   // It was walking
  c.leave(*agent);
  // The count is read only after a full frame, so a way of leaving that takes effect during the
  // frame passes as well.
  frame();
  EXPECT_EQ(nav.agentCount(), 0);
  if (!c.objectSurvives) {
    EXPECT_FALSE(object);
    return;
  }
  const Vec3 stopped = object->transform().position();
  // One frame at 3.5 m/s is about 0.06 m, which fits inside this bound.
  EXPECT_LT(distanceXZ(stopped, before), 0.1f);   // At most the last frame's step
  advance(2.0f);
  // Compared exactly: once out of the crowd, nothing may write to the transform, not even a small
  // drift.
  EXPECT_EQ(object->transform().position(), stopped);
  // With the component destroyed there is none left to ask; the disabled and deactivated cases
  // still have theirs and must report an idle state.
  if (NavMeshAgent* still = object->getComponent<NavMeshAgent>()) {
    EXPECT_FALSE(still->isOnNavMesh());
    EXPECT_FALSE(still->hasPath());
    EXPECT_EQ(still->velocity(), Vec3{});
  }
}

// The first three ways leave the object alive and go through the standstill checks; the last two
// end at the empty Ref.
INSTANTIATE_TEST_SUITE_P(
    Ways, LeaveCrowdTest,
    ::testing::Values(LeaveCase{"ComponentDisabled", [](NavMeshAgent& a) { a.setEnabled(false); }, true},
                      LeaveCase{"ObjectDeactivated", [](NavMeshAgent& a) { a.gameObject().setActive(false); }, true},
                      LeaveCase{"ComponentDestroyed", [](NavMeshAgent& a) { destroy(&a); }, true},
                      LeaveCase{"ObjectDestroyed", [](NavMeshAgent& a) { destroy(&a.gameObject()); }, false},
                      LeaveCase{"ObjectDestroyedAtOnce", [](NavMeshAgent& a) { destroyImmediate(&a.gameObject()); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentLifecycleTest, ReenabledAgentRejoinsWhereItStandsWithoutItsOldPath) {
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, -8});
  agent->setDestination({0, 0, 8});
  advance(1.0f);
  agent->setEnabled(false);
  const Vec3 held = agent->transform().position();
  advance(1.0f);
  // No frame runs between this and the checks below, so enabling has to join the crowd at once.
  // The distance to the held position also shows that the object did not move during the disabled
  // second.
  agent->setEnabled(true);
  EXPECT_EQ(nav.agentCount(), 1);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_LT(distanceXZ(agent->transform().position(), held), 0.01f);
  // The destination is remembered and planned again from here.
  EXPECT_EQ(agent->destination(), Vec3(0, 0, 8));
  // About 13.3 m remain, or 3.8 s at 3.5 m/s plus speeding up and braking, so 6 s leaves room.
  advance(6.0f);
  EXPECT_LT(distanceXZ(agent->transform().position(), {0, 0, 8}), 0.25f);
}

// ---- Copies ----

TEST_F(AgentLifecycleTest, TemplateCopiesKeepTheSettingsAndGetTheirOwnSlots) {
  bakeFloorWith({});
  GameObject* prefab = createTemplate("Zombie");
  NavMeshAgent* proto = prefab->addComponent<NavMeshAgent>();
  proto->speed = 1.5f;
  proto->angularSpeed = 200.0f;
  proto->baseOffset = 0.25f;
  // Gives the template a frame in which it could join, so that the zero count means something.
  frame();
  EXPECT_EQ(nav.agentCount(), 0);   // Templates never join
  EXPECT_FALSE(proto->isOnNavMesh());

  GameObject* a = instantiate(*prefab, Vec3{-3, 0, 0}, Quat::identity());
  GameObject* b = instantiate(*prefab, Vec3{3, 0, 0}, Quat::identity());
  NavMeshAgent* agentA = a->getComponent<NavMeshAgent>();
  NavMeshAgent* agentB = b->getComponent<NavMeshAgent>();
  // Both copies are counted without a frame in between: instantiating is enough to join.
  EXPECT_EQ(nav.agentCount(), 2);
  EXPECT_FLOAT_EQ(agentA->speed, 1.5f);
  EXPECT_FLOAT_EQ(agentB->angularSpeed, 200.0f);
  EXPECT_NEAR(a->transform().position().y, 0.1f + 0.25f, 0.05f);   // On the mesh, raised by the offset
  // The copies walk in opposite directions, so two agents sharing one crowd slot could not both
  // end where they are expected.
  agentA->setDestination({-3, 0, 6});
  agentB->setDestination({3, 0, -6});
  advance(2.0f);
  // Reaching 1.5 m/s at 8 m/s^2 costs 1.5^2 / 16 = 0.14 m, so the true distance is near 2.86 m,
  // inside the tolerance.
  EXPECT_NEAR(a->transform().position().z, 3.0f, 0.3f);    // 1.5 m/s for 2 s, less the speeding up
  EXPECT_NEAR(b->transform().position().z, -3.0f, 0.3f);
}

TEST_F(AgentLifecycleTest, CopyOfAWalkingAgentStartsWithNoPathOfItsOwn) {
  bakeFloorWith({});
  NavMeshAgent* original = spawnAgent({0, 0, -8});
  original->setDestination({0, 0, 8});
  advance(1.0f);
  GameObject* copy = instantiate(original->gameObject());
  NavMeshAgent* twin = copy->getComponent<NavMeshAgent>();
  EXPECT_EQ(nav.agentCount(), 2);
  EXPECT_TRUE(original->hasPath());
  EXPECT_FALSE(twin->hasPath());
  const Vec3 start = copy->transform().position();
  advance(1.0f);
  // A twin that had inherited the path would cover up to 3.5 m in this second, far past the bound,
  // while the original has to gain more than 2 m.
  EXPECT_LT(distanceXZ(copy->transform().position(), start), 0.6f);   // Only nudged by its neighbour
  EXPECT_GT(original->transform().position().z, start.z + 2.0f);
}

// ---- Scenes ----

TEST_F(AgentLifecycleTest, SceneLoadBakesFromTheGeometryAndSeatsTheScenesAgents) {
  test::Soup soup;
  soup.floor(-10, -10, 10, 10).box({{0, 1, 0}, {2, 1, 2}});
  // The source captures the soup by reference and is asked again on later loads, so the soup must
  // outlive them.
  nav.setGeometrySource([&](std::vector<Vec3>& v, std::vector<int>& i) {
    v = soup.vertices;
    i = soup.indices;
  });
  // Refs, because a scene load destroys objects: the walker's must turn empty while the kept
  // agent's stays valid.
  Ref<NavMeshAgent> walker;
  Ref<NavMeshAgent> kept;
  engine.registerScene(1, [&] {
    GameObject* o = createObject("Zombie");
    o->transform().setPosition({0, 3, -14});   // Off the floor: put on its nearest point
    walker = o->addComponent<NavMeshAgent>();
    walker->setDestination({0, 0, 8});         // Before any mesh: planned when it joins
    GameObject* k = createObject("Kept");
    k->transform().setPosition({5, 0, 5});
    kept = k->addComponent<NavMeshAgent>();
    keepAcrossLoads(k);
  });
  engine.registerScene(2, [] { createObject("Nothing to walk on"); });
  engine.loadSceneNow(1);
  ASSERT_TRUE(nav.hasMesh());
  EXPECT_EQ(nav.agentCount(), 2);
  // The floor ends at z = -10 and its walkable part 0.8 m further in, hence -9.2.
  EXPECT_NEAR(walker->transform().position().z, -9.2f, 0.25f);
  EXPECT_NEAR(walker->transform().position().y, 0.1f, 0.05f);
  advance(8.0f);
  EXPECT_LT(distanceXZ(walker->transform().position(), {0, 0, 8}), 0.3f);

  // Adds no triangles, so the load has to drop the previous mesh and not keep agents walking on
  // it.
  nav.setGeometrySource([](std::vector<Vec3>&, std::vector<int>&) {});
  engine.loadSceneNow(2);   // A scene with no static geometry
  EXPECT_FALSE(nav.hasMesh());
  EXPECT_EQ(nav.agentCount(), 0);
  EXPECT_FALSE(walker);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->isOnNavMesh());
  advance(0.5f);   // Frames without a mesh are harmless

  nav.setGeometrySource([&](std::vector<Vec3>& v, std::vector<int>& i) {
    v = soup.vertices;
    i = soup.indices;
  });
  engine.loadSceneNow(1);   // The kept agent joins the new mesh where it stands
  EXPECT_TRUE(kept->isOnNavMesh());
  // The survivor of the first load plus the two agents that scene 1 creates again.
  EXPECT_EQ(nav.agentCount(), 3);
  EXPECT_LT(distanceXZ(kept->transform().position(), {5, 0, 5}), 0.01f);
}

TEST_F(AgentLifecycleTest, AgentWithoutAServiceWarnsOnceAndStaysPut) {
  // Removed before any agent exists, so these agents never had a service to join.
  engine.removeSystem(&nav);
  // The count is a running total, so only the difference from here matters.
  const int warningsBefore = log::warningCount();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 3; ++i) agents.push_back(spawnAgent({static_cast<float>(i), 0, 0}));
  for (NavMeshAgent* a : agents) EXPECT_FALSE(a->setDestination({0, 0, 5}));
  advance(1.0f);
  EXPECT_LE(log::warningCount() - warningsBefore, 1);
  for (NavMeshAgent* a : agents) {
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->pathPending());
    EXPECT_EQ(a->transform().position().z, 0.0f);
  }
}

// ---- A crowd bigger than its first size ----

TEST(AgentCrowdTest, CrowdGrowsPastItsFirstSizeAndKeepsEveryAgentGoing) {
  Engine engine;
  NavigationOptions options;
  // Ten agents against room for four force growth while the earlier ones already have
  // destinations, which must survive it.
  options.initialAgentCapacity = 4;
  NavigationSystem nav(options);
  engine.addSystem(&nav);
  test::Soup soup;
  soup.floor(-10, -10, 10, 10);
  ASSERT_TRUE(nav.bake(soup.view(), NavBakeSettings{}));
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 10; ++i) {
    GameObject* o = createObject("Agent");
    // Lanes run from x = -9 to 9, just inside the walkable limit of 9.2, and 2 m apart so that
    // agents of radius 0.5 don't hinder each other.
    o->transform().setPosition({-9.0f + 2.0f * static_cast<float>(i), 0, -8});
    agents.push_back(o->addComponent<NavMeshAgent>());
    agents.back()->setDestination({-9.0f + 2.0f * static_cast<float>(i), 0, 8});
  }
  EXPECT_EQ(nav.agentCount(), 10);
  EXPECT_GE(nav.agentCapacity(), 10);
  // The 16 m take about 4.6 s at 3.5 m/s, plus speeding up and braking.
  engine.advance(7.0f, test::kFrame);
  for (NavMeshAgent* a : agents) EXPECT_NEAR(a->transform().position().z, 8.0f, 0.3f);
}

// ---- Off the mesh, teleports and hand moves ----

struct PlacementCase {
  const char* name;
  Vec3 standing;
  // Heights include the 0.1 m by which the mesh lies above the real surface: 0.1 on the floor, 2.1
  // on the 2 m block.
  Vec3 placed;
};

class PlacementTest : public test::NavTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, AgentOffTheMeshJoinsAtItsNearestPoint) {
  const PlacementCase& c = GetParam();
  bakeFloorWith({{{0, 1, 0}, {2, 1, 2}}});
  NavMeshAgent* agent = spawnAgent(c.standing);
  ASSERT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(agent->transform().position().x, c.placed.x, 0.25f);
  EXPECT_NEAR(agent->transform().position().y, c.placed.y, 0.1f);
  EXPECT_NEAR(agent->transform().position().z, c.placed.z, 0.25f);
}

INSTANTIATE_TEST_SUITE_P(Spots, PlacementTest,
                         ::testing::Values(PlacementCase{"OnTheFloor", {4, 0, 4}, {4, 0.1f, 4}},
                                           PlacementCase{"AboveTheFloor", {4, 1.5f, -5}, {4, 0.1f, -5}},
                                           PlacementCase{"BeyondTheRim", {-12, 0, 3}, {-9.2f, 0.1f, 3}},
                                           PlacementCase{"OnTheBlock", {0.5f, 2.2f, 0.5f}, {0.5f, 2.1f, 0.5f}},
                                           PlacementCase{"InsideTheBlockLow", {0.5f, 0.3f, -1.7f}, {0.5f, 0.1f, -2.6f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentLifecycleTest, AgentFarFromTheMeshJoinsOnceItComesNear) {
  bakeFloorWith({});
  const int warningsBefore = log::warningCount();
  NavMeshAgent* byHand = spawnAgent({90, 0, 0});
  NavMeshAgent* byWarp = spawnAgent({0, 0, 90});
  EXPECT_FALSE(byHand->isOnNavMesh());
  EXPECT_FALSE(byWarp->isOnNavMesh());
  EXPECT_EQ(log::warningCount() - warningsBefore, 1);   // One warning, however many stray agents
  byHand->setDestination({0, 0, 5});
  frame();
  EXPECT_EQ(byHand->transform().position(), Vec3(90, 0, 0));   // Left where it was
  // This is 2.8 m from the walkable rim at 9.2. A hand move is noticed in the next frame, whereas
  // warp below joins within the call.
  byHand->transform().setPosition({12, 0, 0});                 // Within reach of the floor's rim
  frame();
  EXPECT_TRUE(byHand->isOnNavMesh());
  EXPECT_TRUE(byWarp->warp({3, 0, 3}));
  EXPECT_TRUE(byWarp->isOnNavMesh());
  EXPECT_LT(distanceXZ(byWarp->transform().position(), {3, 0, 3}), 0.01f);
  advance(5.0f);
  EXPECT_LT(distanceXZ(byHand->transform().position(), {0, 0, 5}), 0.25f);   // Its destination was kept
}

TEST_F(AgentLifecycleTest, WarpAndHandMovesTeleportAndTheAgentKeepsItsDestination) {
  bakeFloorWith({{{0, 1, 0}, {5, 1, 0.5f}}});
  NavMeshAgent* agent = spawnAgent({-8, 0, -8});
  agent->setDestination({8, 0, 8});
  advance(0.5f);
  ASSERT_TRUE(agent->warp({6, 4, 6}));   // Above the floor: lands on it
  EXPECT_NEAR(agent->transform().position().x, 6.0f, 0.01f);
  EXPECT_NEAR(agent->transform().position().y, 0.1f, 0.05f);
  frame();
  // The crowd's own position must have moved with the object, or this frame would write the old
  // one back.
  EXPECT_NEAR(agent->transform().position().x, 6.0f, 0.1f);   // No leap back to where it was
  agent->transform().setPosition({-6, 0, 6});                   // Moved by hand, as a teleport
  frame();
  EXPECT_NEAR(agent->transform().position().x, -6.0f, 0.1f);
  // The hand move put the agent on the goal's side of the wall, leaving about 14.1 m, or some 4 s
  // of walking.
  advance(6.0f);
  EXPECT_LT(distanceXZ(agent->transform().position(), {8, 0, 8}), 0.3f);
  EXPECT_FALSE(agent->warp({500, 0, 500}));   // Nowhere near the mesh
}

TEST_F(AgentLifecycleTest, FlyingAgentKeepsItsOffsetAboveTheMesh) {
  bakeFloorWith({});
  NavMeshAgent* drone = spawnAgent({-6, 3, 0});
  drone->baseOffset = 3.0f;
  drone->warp({-6, 3, 0});   // The offset is set after joining, so place it again
  EXPECT_NEAR(drone->transform().position().y, 3.1f, 0.05f);
  drone->setDestination({6, 0, 0});   // A point on the ground below its goal
  // Height is checked in every frame, since a dip along the way would not show at the end.
  for (int f = 0; f < 60 * 5; ++f) {
    frame();
    ASSERT_NEAR(drone->transform().position().y, 3.1f, 0.05f) << "frame " << f;
  }
  EXPECT_LT(distanceXZ(drone->transform().position(), {6, 0, 0}), 0.3f);
  EXPECT_NEAR(drone->nextPosition().y, 3.1f, 0.05f);
}

TEST_F(AgentLifecycleTest, AgentThatDoesNotMoveItsObjectStillWalks) {
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, -5});
  agent->updatePosition = false;
  agent->setDestination({0, 0, 5});
  // Read after joining, which may itself have moved the object onto the mesh; from here it must
  // stay exactly the same.
  const Vec3 object = agent->transform().position();
  advance(4.0f);
  EXPECT_EQ(agent->transform().position(), object);
  // The simulated position goes on without the object: 10 m take under 3.5 s.
  EXPECT_NEAR(agent->nextPosition().z, 5.0f, 0.3f);
}

// ---- Scaled time ----

struct ScaleCase {
  const char* name;
  float timeScale;
  float expectedZ;          // After 2 real seconds from z = -8 at 2 m/s (speeding up at 8 m/s^2)
};

class NavTimeScaleTest : public test::NavTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(NavTimeScaleTest, AgentsMoveInScaledTime) {
  const ScaleCase& c = GetParam();
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, -8});
  agent->speed = 2.0f;
  agent->setDestination({0, 0, 8});
  // Runs at normal speed, so the path exists even in the frozen case; the little it moves the
  // agent is within the tolerance.
  frame();   // Planned
  Time::setTimeScale(c.timeScale);
  advance(2.0f);
  EXPECT_NEAR(agent->transform().position().z, c.expectedZ, 0.15f);
}

// Speeding up to 2 m/s costs 2^2 / 16 = 0.25 m. At half scale 2 real seconds are 1 scaled second:
// 2 m less 0.25 m ends at z = -6.25, against -4.25 at normal scale.
INSTANTIATE_TEST_SUITE_P(Scales, NavTimeScaleTest,
                         ::testing::Values(ScaleCase{"Frozen", 0.0f, -8.0f}, ScaleCase{"Half", 0.5f, -8.0f + 2.0f - 0.25f},
                                           ScaleCase{"Normal", 1.0f, -8.0f + 4.0f - 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob
