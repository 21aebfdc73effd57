// Navigation test fixture: a headless engine with a NavigationSystem, small scenes of floors and
// boxes given to the real Recast bake, and helpers to place agents and step the clock.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/navigation/navigation.h"
#include "support/engine_fixture.h"

namespace ob::test {

// An axis-aligned box, by centre and half size [metres].
struct Box {
  Vec3 centre;
  Vec3 half;
  bool containsXZ(Vec3 p, float margin = 0.0f) const {
    return std::abs(p.x - centre.x) < half.x + margin && std::abs(p.z - centre.z) < half.z + margin;
  }
};

// Triangles for the bake, built from floors and solid boxes.
struct Soup {
  std::vector<Vec3> vertices;
  std::vector<int> indices;

  // A level floor at height y over [x0, x1] x [z0, z1], wound to face up.
  Soup& floor(float x0, float z0, float x1, float z1, float y = 0.0f) {
    const int b = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}});
    indices.insert(indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    return *this;
  }
  // A closed box: six faces of two triangles, wound to face out.
  Soup& box(const Box& box) {
    const int b = static_cast<int>(vertices.size());
    const Vec3 c = box.centre;
    const Vec3 h = box.half;
    for (int i = 0; i < 8; ++i)
      vertices.push_back({c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)});
    constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) indices.insert(indices.end(), {b + f[0], b + f[1], b + f[2], b + f[0], b + f[2], b + f[3]});
    return *this;
  }
  NavGeometry view() const { return {vertices, indices}; }
};

class NavTest : public EngineTest {
 protected:
  NavigationSystem nav;
  std::vector<Box> obstacles;

  void SetUp() override { engine.addSystem(&nav); }

  // Bakes a 20 x 20 m floor centred on the origin with the given boxes standing on it.
  void bakeFloorWith(std::vector<Box> boxes, float halfSize = 10.0f) {
    obstacles = std::move(boxes);
    Soup soup;
    soup.floor(-halfSize, -halfSize, halfSize, halfSize);
    for (const Box& b : obstacles) soup.box(b);
    ASSERT_TRUE(nav.bake(soup.view(), NavBakeSettings{}));
  }

  NavMeshAgent* spawnAgent(Vec3 at, const char* name = "Agent") {
    GameObject* o = createObject(name);
    o->transform().setPosition(at);
    return o->addComponent<NavMeshAgent>();
  }

  static Vec3 flat(Vec3 v) { return {v.x, 0.0f, v.z}; }
  static float distanceXZ(Vec3 a, Vec3 b) { return distance(flat(a), flat(b)); }
  // Heading of the object in degrees about the world's up, 0 along +z, positive to the right.
  static float yawOf(const Transform& t) {
    const Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
  }
};

}  // namespace ob::test
