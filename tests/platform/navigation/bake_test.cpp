// The bake: what counts as walkable (slopes, steps, headroom, either winding), and input it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "nav_fixture.h"
#include "platform/core/log.h"

namespace ob {
namespace {

using test::Box;
using test::Soup;

class NavBakeTest : public test::NavTest {
 protected:
  // The mesh's surface follows the ground to within a few cells of height (more on slopes and steps).
  bool walkable(Vec3 p) {
    Vec3 onMesh;
    return nav.nearestPoint(p, onMesh) && distanceXZ(onMesh, p) < 0.05f && std::fabs(onMesh.y - p.y) < 0.35f;
  }
};

// ---- Ramps ----

struct RampCase {
  const char* name;
  float slopeDeg;
  bool walkable;
};

class RampTest : public NavBakeTest, public ::testing::WithParamInterface<RampCase> {};

// A floor from z = -10 to 0, then a ramp 6 m long rising at the given slope toward +z.
TEST_P(RampTest, SlopesUpToTheLimitAreWalkable) {
  const RampCase& c = GetParam();
  const float rise = 6.0f * std::tan(c.slopeDeg * kDeg2Rad);
  Soup soup;
  soup.floor(-5, -10, 5, 0);
  const int b = static_cast<int>(soup.vertices.size());
  soup.vertices.insert(soup.vertices.end(), {{-5, 0, 0}, {5, 0, 0}, {5, rise, 6}, {-5, rise, 6}});
  soup.indices.insert(soup.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
  ASSERT_TRUE(nav.bake(soup.view(), NavBakeSettings{}));
  const Vec3 halfWayUp{0, rise / 2, 3};
  EXPECT_EQ(walkable(halfWayUp), c.walkable);
  if (c.walkable) {   // And an agent walks up it
    NavMeshAgent* agent = spawnAgent({0, 0, -5});
    agent->setDestination({0, rise * 0.8f, 4.8f});
    advance(8.0f);
    EXPECT_NEAR(agent->transform().position().y, rise * 0.8f, 0.35f);
    EXPECT_NEAR(agent->transform().position().z, 4.8f, 0.25f);
  }
}

INSTANTIATE_TEST_SUITE_P(Slopes, RampTest,
                         ::testing::Values(RampCase{"Gentle", 15.0f, true}, RampCase{"Steep", 40.0f, true},
                                           RampCase{"TooSteep", 55.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Steps and headroom ----

struct ShapeCase {
  const char* name;
  Box box;                  // On a 20 x 20 m floor
  Vec3 probe;
  bool walkable;
};

class ShapeTest : public NavBakeTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeTest, WhatAgentsCanStandOn) {
  const ShapeCase& c = GetParam();
  bakeFloorWith({c.box});
  EXPECT_EQ(walkable(c.probe), c.walkable);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    ::testing::Values(
        // agentClimb is 0.4 m: a low step is walked onto, and the floor round it stays whole.
        ShapeCase{"LowStepTop", {{0, 0.15f, 0}, {3, 0.15f, 3}}, {0, 0.3f, 0}, true},
        ShapeCase{"BesideALowStep", {{0, 0.15f, 0}, {3, 0.15f, 3}}, {3.3f, 0, 0}, true},
        // A taller block is an obstacle; its top an island, its footprint and a margin not walkable.
        ShapeCase{"TallBlockTop", {{0, 1, 0}, {3, 1, 3}}, {0, 2, 0}, true},
        ShapeCase{"HardByATallBlock", {{0, 1, 0}, {3, 1, 3}}, {3.3f, 0, 0}, false},
        ShapeCase{"ClearOfATallBlock", {{0, 1, 0}, {3, 1, 3}}, {3.9f, 0, 0}, true},
        // agentHeight is 2 m: under a slab 2.5 m up there is room, under one 1.5 m up there is not.
        ShapeCase{"UnderAHighSlab", {{0, 2.6f, 0}, {3, 0.1f, 3}}, {0, 0, 0}, true},
        ShapeCase{"UnderALowSlab", {{0, 1.6f, 0}, {3, 0.1f, 3}}, {0, 0, 0}, false},
        // Too small to stand on after keeping agentRadius from its edges.
        ShapeCase{"NarrowPostTop", {{0, 1, 0}, {0.4f, 1, 0.4f}}, {0, 2, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavBakeTest, EitherWindingBakesTheSameMesh) {
  Soup up;
  up.floor(-10, -10, 10, 10).box({{0, 1, 0}, {2, 1, 2}});
  Soup flipped = up;
  for (std::size_t t = 0; t < flipped.indices.size(); t += 3) std::swap(flipped.indices[t + 1], flipped.indices[t + 2]);
  ASSERT_TRUE(nav.bake(up.view(), NavBakeSettings{}));
  const NavMeshInfo first = nav.meshInfo();
  ASSERT_TRUE(nav.bake(flipped.view(), NavBakeSettings{}));
  EXPECT_EQ(nav.meshInfo().polygons, first.polygons);
  EXPECT_EQ(nav.meshInfo().boundsMin, first.boundsMin);
  EXPECT_EQ(nav.meshInfo().boundsMax, first.boundsMax);
  EXPECT_NE(nav.meshInfo().hash, first.hash);   // Different triangles, different key
}

// ---- Input it refuses ----

struct BadInputCase {
  const char* name;
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  NavBakeSettings settings;
  bool warns;               // Malformed input warns; input with nothing walkable is merely empty
};

class BadBakeInputTest : public NavBakeTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadBakeInputTest, GivesNoMeshAndKeepsRunning) {
  const BadInputCase& c = GetParam();
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, 0});
  ASSERT_TRUE(agent->isOnNavMesh());
  const int warningsBefore = log::warningCount();
  EXPECT_FALSE(nav.bake(NavGeometry{c.vertices, c.indices}, c.settings));
  EXPECT_FALSE(nav.hasMesh());
  EXPECT_EQ(log::warningCount() > warningsBefore, c.warns);
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->setDestination({3, 0, 3}));
  advance(0.5f);   // Frames without a mesh are harmless
}

const std::vector<Vec3> kQuad{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
const std::vector<int> kQuadIndices{0, 2, 1, 0, 3, 2};
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadBakeInputTest,
    ::testing::Values(
        BadInputCase{"Empty", {}, {}, {}, false},
        BadInputCase{"IndexOutOfRange", kQuad, {0, 2, 7}, {}, true},
        BadInputCase{"NegativeIndex", kQuad, {0, -1, 2}, {}, true},
        BadInputCase{"HalfATriangle", kQuad, {0, 2}, {}, true},
        BadInputCase{"VertexNotANumber", {{-5, 0, -5}, {5, kNaN, -5}, {5, 0, 5}}, {0, 2, 1}, {}, true},
        BadInputCase{"OnlyWalls", {{-5, 0, 0}, {5, 0, 0}, {5, 3, 0}, {-5, 3, 0}}, {0, 1, 2, 0, 2, 3}, {}, true},
        BadInputCase{"ZeroCellSize", kQuad, kQuadIndices, NavBakeSettings{0.5f, 2.0f, 0.4f, 45.0f, 0.0f, 0.1f}, true},
        BadInputCase{"SlopeOfNinety", kQuad, kQuadIndices, NavBakeSettings{0.5f, 2.0f, 0.4f, 90.0f, 0.2f, 0.1f}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob
