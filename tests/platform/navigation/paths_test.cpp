// Agents walking the baked mesh: round obstacles, to the nearest reachable point of a destination
// off the mesh, and stopping where they are told to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nav_fixture.h"

namespace ob {
namespace {

using test::Box;

class AgentMotionTest : public test::NavTest {};

// ---- Round obstacles ----

struct ObstacleCase {
  const char* name;
  std::vector<Box> boxes;
  Vec3 start;
  Vec3 goal;
};

class ObstacleTest : public test::NavTest, public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(ObstacleTest, ReachesTheGoalWithoutEnteringAnObstacle) {
  const ObstacleCase& c = GetParam();
  bakeFloorWith(c.boxes);
  NavMeshAgent* agent = spawnAgent(c.start);
  ASSERT_TRUE(agent->setDestination(c.goal));
  const float straight = distanceXZ(c.start, c.goal);
  const float planned = nav.pathLength(c.start, c.goal);
  ASSERT_GT(planned, straight + 0.5f) << "the fixture must block the straight line";

  float walked = 0.0f;
  Vec3 last = agent->transform().position();
  bool arrived = false;
  for (int f = 0; f < 60 * 20 && !arrived; ++f) {
    frame();
    const Vec3 p = agent->transform().position();
    walked += distanceXZ(p, last);
    last = p;
    for (const Box& b : obstacles)
      ASSERT_FALSE(b.containsXZ(p, 0.3f)) << "frame " << f << " at " << p.x << ", " << p.z;
    arrived = distanceXZ(p, c.goal) < 0.25f;
  }
  EXPECT_TRUE(arrived) << "ended at " << last.x << ", " << last.z;
  EXPECT_GE(walked, planned - 0.5f);        // It went the long way round...
  EXPECT_LE(walked, planned * 1.25f + 1.0f);   // ...without wandering
  EXPECT_EQ(agent->pathStatus(), NavPathStatus::Complete);
  EXPECT_NEAR(agent->remainingDistance(), 0.0f, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, ObstacleTest,
    ::testing::Values(
        ObstacleCase{"WallAcrossTheWay", {{{0, 1, 0}, {5, 1, 0.5f}}}, {0, 0, -5}, {0, 0, 5}},
        ObstacleCase{"WallOpenOnOneSideOnly", {{{-2, 1, 0}, {8, 1, 0.5f}}}, {-4, 0, -5}, {-4, 0, 5}},
        ObstacleCase{"OutOfACulDeSac",   // Inside a U open toward -z, goal behind its closed end
                   {{{0, 1, 2}, {3, 1, 0.25f}}, {{-3, 1, 0}, {0.25f, 1, 2}}, {{3, 1, 0}, {0.25f, 1, 2}}},
                   {0, 0, 0}, {0, 0, 6}},
        ObstacleCase{"BetweenTwoPillars", {{{-2.5f, 1, 0}, {1.5f, 1, 1.5f}}, {{2.5f, 1, 0}, {1.5f, 1, 1.5f}}, {{0, 1, 4}, {4, 1, 0.5f}}},
                   {0, 0, -6}, {0, 0, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Long frames ----

struct FrameCase {
  const char* name;
  float frameSeconds;
};

class LongFrameTest : public test::NavTest, public ::testing::WithParamInterface<FrameCase> {};

// A stalled frame hands the crowd a long step; the agent still keeps to its path and settles at
// the goal as it does at a steady frame rate.
TEST_P(LongFrameTest, AgentKeepsToItsPathAndArrivesOnTime) {
  const FrameCase& c = GetParam();
  bakeFloorWith({{{0, 1, 0}, {5, 1, 0.5f}}});
  NavMeshAgent* agent = spawnAgent({-2, 0, -5});
  const Vec3 goal{-2, 0, 5};
  agent->setDestination(goal);
  const float planned = nav.pathLength({-2, 0, -5}, goal);
  float arrivedAt = -1.0f;
  float elapsed = 0.0f;
  while (elapsed < 8.0f) {
    engine.step(c.frameSeconds);
    elapsed += c.frameSeconds;
    const Vec3 p = agent->transform().position();
    for (const Box& b : obstacles) ASSERT_FALSE(b.containsXZ(p, 0.3f)) << "at " << elapsed << " s";
    if (arrivedAt < 0.0f && distanceXZ(p, goal) < 0.25f) arrivedAt = elapsed;
  }
  ASSERT_GT(arrivedAt, 0.0f);
  EXPECT_NEAR(arrivedAt, planned / agent->speed + 0.5f, 0.6f);   // Walking time plus speeding up and braking
  EXPECT_LT(distanceXZ(agent->transform().position(), goal), 0.1f);
  EXPECT_LT(agent->velocity().length(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Frames, LongFrameTest,
                         ::testing::Values(FrameCase{"Steady", 1.0f / 60.0f}, FrameCase{"Ten", 0.1f},
                                           FrameCase{"Stalled", 1.0f / 3.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Destinations off the mesh ----

struct OffMeshCase {
  const char* name;
  Vec3 destination;
  Vec3 expectedEnd;         // Where the agent comes to rest
  float tolerance;          // [metres]
  NavPathStatus status;
};

class OffMeshDestinationTest : public test::NavTest, public ::testing::WithParamInterface<OffMeshCase> {};

// A 20 x 20 m floor with a 4 x 4 m block 2 m tall in the middle; the block's top is an island.
TEST_P(OffMeshDestinationTest, GoesToTheNearestReachablePoint) {
  const OffMeshCase& c = GetParam();
  bakeFloorWith({{{0, 1, 0}, {2, 1, 2}}});
  NavMeshAgent* agent = spawnAgent({0, 0, -8});
  ASSERT_TRUE(agent->setDestination(c.destination));
  for (int f = 0; f < 60 * 15; ++f) {
    frame();
    agent->setDestination(c.destination);   // As a chasing enemy does, every frame
  }
  const Vec3 end = agent->transform().position();
  EXPECT_NEAR(end.x, c.expectedEnd.x, c.tolerance);
  EXPECT_NEAR(end.y, c.expectedEnd.y, 0.2f);
  EXPECT_NEAR(end.z, c.expectedEnd.z, c.tolerance);
  EXPECT_EQ(agent->pathStatus(), c.status);
  EXPECT_FALSE(agent->pathPending());
  EXPECT_LT(agent->velocity().length(), 0.05f);
  EXPECT_EQ(agent->destination(), c.destination);   // The agent reports what it was asked for
}

// The walkable floor stops 0.6 to 0.8 m from the block's sides (agentRadius in whole 0.2 m cells,
// with the cell alignment) and 0.8 m inside the floor's rim (a cell of ledge more).
INSTANTIATE_TEST_SUITE_P(
    Destinations, OffMeshDestinationTest,
    ::testing::Values(
        OffMeshCase{"BeyondTheFloorEdge", {3, 0, -14}, {3, 0, -9.2f}, 0.25f, NavPathStatus::Complete},
        OffMeshCase{"BelowTheFloor", {-4, -3, 4}, {-4, 0, 4}, 0.3f, NavPathStatus::Complete},
        OffMeshCase{"InsideTheBlockLow", {0.5f, 0.1f, -1.6f}, {0.5f, 0, -2.6f}, 0.3f, NavPathStatus::Complete},
        OffMeshCase{"OnTopOfTheBlock", {0, 2, -1}, {0, 0, -2.6f}, 0.3f, NavPathStatus::Partial},
        OffMeshCase{"HighAboveTheBlock", {1.2f, 9, 0.5f}, {2.7f, 0, 0.5f}, 0.3f, NavPathStatus::Partial}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentMotionTest, DestinationFarFromAnyMeshIsRefusedAndTheAgentStays) {
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, 0});
  EXPECT_FALSE(agent->setDestination({500, 0, 0}));
  advance(1.0f);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_LT(distanceXZ(agent->transform().position(), {0, 0, 0}), 0.01f);
}

// ---- Stopping ----

struct StopCase {
  const char* name;
  float stoppingDistance;
  bool autoBraking;
  float minRest;            // Rest distance from the goal, inclusive bounds [metres]
  float maxRest;
};

class StoppingTest : public test::NavTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppingTest, ComesToRestShortOfTheGoal) {
  const StopCase& c = GetParam();
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, -8});
  agent->speed = 4.0f;
  agent->acceleration = 8.0f;
  agent->stoppingDistance = c.stoppingDistance;
  agent->autoBraking = c.autoBraking;
  const Vec3 goal{0, 0, 6};
  agent->setDestination(goal);
  advance(8.0f);
  const float rest = distanceXZ(agent->transform().position(), goal);
  EXPECT_GE(rest, c.minRest);
  EXPECT_LE(rest, c.maxRest);
  EXPECT_LT(agent->velocity().length(), 0.05f);
  EXPECT_TRUE(agent->hasPath());   // Arriving keeps the path
}

// Without auto-braking the agent runs into the stopping distance at full speed and brakes there:
// it runs on by speed^2 / (2 acceleration) = 1 m.
INSTANTIATE_TEST_SUITE_P(Stops, StoppingTest,
                         ::testing::Values(StopCase{"AtTheGoal", 0.0f, true, 0.0f, 0.1f},
                                           StopCase{"TwoMetresShort", 2.0f, true, 1.9f, 2.05f},
                                           StopCase{"TwoMetresShortWithoutBraking", 2.0f, false, 0.7f, 1.8f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentMotionTest, SpeedAndAccelerationBoundTheMotion) {
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, -8});
  agent->speed = 2.5f;
  agent->acceleration = 5.0f;
  agent->setDestination({0, 0, 8});
  Vec3 lastVelocity;
  float fastest = 0.0f;
  for (int f = 0; f < 60 * 3; ++f) {
    frame();
    const Vec3 v = agent->velocity();
    fastest = std::max(fastest, v.length());
    EXPECT_LE((v - lastVelocity).length(), agent->acceleration * test::kFrame + 1e-3f) << "frame " << f;
    const Vec3 wanted = agent->desiredVelocity();   // Straight at the goal, at no more than top speed
    EXPECT_LE(wanted.length(), 2.5f + 1e-3f) << "frame " << f;
    if (f > 0 && f < 120) {
      EXPECT_GT(wanted.z, 0.99f * wanted.length()) << "frame " << f;
    }
    lastVelocity = v;
  }
  EXPECT_LE(fastest, 2.5f + 1e-3f);
  EXPECT_GT(fastest, 2.4f);
  // 3 s: 0.5 s speeding up over 0.625 m, then 2.5 s at 2.5 m/s.
  EXPECT_NEAR(agent->transform().position().z, -8.0f + 0.625f + 6.25f, 0.2f);
}

TEST_F(AgentMotionTest, StoppedAgentBrakesKeepsItsPathAndWalksOnWhenReleased) {
  bakeFloorWith({{{0, 1, 0}, {5, 1, 0.5f}}});
  NavMeshAgent* agent = spawnAgent({0, 0, -6});
  agent->setDestination({0, 0, 6});
  advance(1.0f);
  agent->isStopped = true;
  advance(1.0f);   // Braking from 3.5 m/s at 8 m/s^2 takes under half a second
  const Vec3 held = agent->transform().position();
  advance(2.0f);
  EXPECT_LT(distanceXZ(agent->transform().position(), held), 0.01f);
  EXPECT_LT(agent->velocity().length(), 0.01f);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_FALSE(agent->pathPending());
  agent->isStopped = false;
  advance(8.0f);
  EXPECT_LT(distanceXZ(agent->transform().position(), {0, 0, 6}), 0.25f);
}

TEST_F(AgentMotionTest, ResetPathBrakesToAStandstill) {
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, -8});
  agent->setDestination({0, 0, 8});
  advance(1.0f);
  agent->resetPath();
  EXPECT_FALSE(agent->hasPath());
  advance(1.0f);
  const Vec3 rest = agent->transform().position();
  advance(1.0f);
  EXPECT_LT(distanceXZ(agent->transform().position(), rest), 0.01f);
  EXPECT_LT(rest.z, 0.0f);
}

}  // namespace
}  // namespace ob
