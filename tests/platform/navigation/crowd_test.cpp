// Many agents at once: a pack closing on a target that keeps moving a little, and two groups
// passing through each other, reach where they are going without walking through one another,
// also where they crowd together and search fewer neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "nav_fixture.h"

namespace ob {
namespace {

struct CrowdCase {
  const char* name;
  std::vector<Vec3> starts;
  std::vector<Vec3> goals;     // One each; empty: all chase the moving target
  float seconds;               // Time given
  float arrivedWithin;         // Each agent ends this near its goal, or the target [metres]
};

std::vector<Vec3> block(int columns, int rows, Vec3 corner, float spacing) {
  std::vector<Vec3> points;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      points.push_back(corner + Vec3{spacing * static_cast<float>(c), 0, spacing * static_cast<float>(r)});
  return points;
}

class CrowdTest : public test::NavTest, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(CrowdTest, ReachesItsGoalsAndAgentsNeverPassThroughEachOther) {
  const CrowdCase& c = GetParam();
  bakeFloorWith({}, 15.0f);
  std::vector<NavMeshAgent*> agents;
  for (const Vec3& s : c.starts) agents.push_back(spawnAgent(s));
  const bool chase = c.goals.empty();
  Vec3 target{0, 0, 6};
  float closest = 1e9f;
  for (float t = 0.0f; t < c.seconds; t += test::kFrame) {
    if (chase && t < c.seconds - 4.0f) target.x = 2.0f * std::sin(0.5f * t);   // A few centimetres a frame, then still
    for (std::size_t i = 0; i < agents.size(); ++i) agents[i]->setDestination(chase ? target : c.goals[i]);
    frame();
    for (std::size_t i = 0; i < agents.size(); ++i)
      for (std::size_t j = i + 1; j < agents.size(); ++j)
        closest = std::min(closest, distanceXZ(agents[i]->transform().position(), agents[j]->transform().position()));
  }
  // Radius 0.5 each: centres 1 m apart touch. The crowd may squeeze a little, never pass through.
  EXPECT_GT(closest, 0.5f);
  int inPlace = 0;
  for (std::size_t i = 0; i < agents.size(); ++i)
    inPlace += distanceXZ(agents[i]->transform().position(), chase ? target : c.goals[i]) <= c.arrivedWithin;
  EXPECT_EQ(inPlace, static_cast<int>(agents.size()));
}

std::vector<Vec3> rowsFacing(float z) { return block(8, 2, {-5.25f, 0, z}, 1.5f); }

INSTANTIATE_TEST_SUITE_P(
    Cases, CrowdTest,
    ::testing::Values(
        // 36 agents 1.2 m apart, 14 m from the target, which sways 2 m either way and then stands:
        // they close round it, a ring a few deep (packed tight, 36 would fill 3.3 m round it).
        CrowdCase{"PackSurroundsAMovingTarget", block(6, 6, {-3.0f, 0, -12.0f}, 1.2f), {}, 15.0f, 6.0f},
        // Two blocks of 16 swap sides through each other; each agent ends on its own spot.
        CrowdCase{"GroupsPassHeadOn", [] {
                    std::vector<Vec3> s = rowsFacing(-8.0f);
                    const std::vector<Vec3> other = rowsFacing(7.0f);
                    s.insert(s.end(), other.begin(), other.end());
                    return s;
                  }(),
                  [] {
                    std::vector<Vec3> g = rowsFacing(7.0f);
                    const std::vector<Vec3> other = rowsFacing(-8.0f);
                    g.insert(g.end(), other.begin(), other.end());
                    return g;
                  }(),
                  20.0f, 0.6f}),
    [](const ::testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob
