// Agents turn their objects toward the direction of travel, no faster than angularSpeed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nav_fixture.h"

namespace ob {
namespace {

struct TurnCase {
  const char* name;
  float angularSpeed;       // [degrees per second]
  float startYaw;           // Heading before walking [degrees]
  float expectedAfterOneSecond;   // Degrees turned after one second
};

class AgentTurnTest : public test::NavTest, public ::testing::WithParamInterface<TurnCase> {};
class AgentRotationTest : public test::NavTest {};

// The agent stands facing startYaw and is sent 6 m along -z (heading 180).
TEST_P(AgentTurnTest, TurnsTowardTravelAtMostAngularSpeed) {
  const TurnCase& c = GetParam();
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, 3});
  agent->angularSpeed = c.angularSpeed;
  agent->transform().setEulerAngles({0, c.startYaw, 0});
  agent->setDestination({0, 0, -3});

  float turned = 0.0f;
  float previous = yawOf(agent->transform());
  for (int f = 0; f < 60; ++f) {
    frame();
    const float yaw = yawOf(agent->transform());
    const float step = std::fabs(deltaAngle(previous, yaw));
    EXPECT_LE(step, c.angularSpeed * test::kFrame + 0.01f) << "frame " << f;
    turned += step;
    previous = yaw;
    // Only the heading changes: the object stays upright.
    EXPECT_NEAR(agent->transform().up().y, 1.0f, 1e-4f);
  }
  EXPECT_NEAR(turned, c.expectedAfterOneSecond, c.angularSpeed * test::kFrame + 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AgentTurnTest,
                         ::testing::Values(TurnCase{"SlowTurnIsCutShort", 45.0f, 0.0f, 45.0f},
                                           TurnCase{"NinetyPerSecond", 90.0f, 0.0f, 90.0f},
                                           TurnCase{"FastTurnCompletes", 720.0f, 0.0f, 180.0f},
                                           TurnCase{"ShortWayRoundFromTheLeft", 120.0f, -150.0f, 30.0f},
                                           TurnCase{"AlreadyFacingTheWay", 120.0f, 180.0f, 0.0f},
                                           TurnCase{"NoTurning", 0.0f, 0.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentRotationTest, TurningOffLeavesTheRotationAlone) {
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, 3});
  agent->updateRotation = false;
  const Quat tilted = Quat::euler(10, 30, 5);
  agent->transform().setRotation(tilted);
  agent->setDestination({-4, 0, -3});
  advance(2.0f);
  EXPECT_TRUE(approximately(agent->transform().rotation(), tilted));
  EXPECT_LT(agent->transform().position().z, 0.0f);   // It walked all the same
}

}  // namespace
}  // namespace ob
