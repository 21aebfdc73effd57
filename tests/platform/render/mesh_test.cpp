// Meshes built in code: sizes, normals, winding and the vertex-array builder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/core/log.h"
#include "platform/render/mesh.h"

namespace ob {
namespace {

// Builds every mesh shape from code and checks properties that drawing relies on: arrays of equal
// length, indices in range, expected bounds, unit normals and consistent winding. One table of
// shapes runs through all the parameterised tests, each of which calls the case's build function
// for a fresh mesh. The remaining tests check normals of whole shapes and the fromArrays()
// builder, including normals it has to work out and indices it has to reject.
struct ShapeCase {
  const char* name;
  std::function<MeshPtr()> build;
  Vec3 boundsMin;
  Vec3 boundsMax;
};

// In CoarseSphere the corners lie 120 degrees apart starting at +z, so x reaches 0.5 * sin 120 =
// 0.433 and z goes down to 0.5 * cos 120 = -0.25. A capsule's height includes its caps: height 2
// gives y from -1 to 1. A height of 0.2 is less than the diameter of 1, so the caps alone remain
// and y reaches 0.5.
const ShapeCase kShapes[] = {
    {"UnitBox", [] { return meshes::box(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"FlatBox", [] { return meshes::box({4, 0.2f, 2}); }, {-2, -0.1f, -1}, {2, 0.1f, 1}},
    {"Sphere", [] { return meshes::sphere(1.5f, 16, 8); }, {-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}},
    // Three segments: the equator is a triangle with a corner on +z.
    {"CoarseSphere", [] { return meshes::sphere(0.5f, 3, 2); }, {-0.4330127f, -0.5f, -0.25f}, {0.4330127f, 0.5f, 0.5f}},
    {"Capsule", [] { return meshes::capsule(0.5f, 2.0f, 16, 4); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {"CapsuleTooShortBecomesSphere", [] { return meshes::capsule(0.5f, 0.2f, 16, 4); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"Cylinder", [] { return meshes::cylinder(0.25f, 3.0f, 12); }, {-0.25f, -1.5f, -0.25f}, {0.25f, 1.5f, 0.25f}},
    {"Plane", [] { return meshes::plane({6, 4}, 3); }, {-3, 0, -2}, {3, 0, 2}},
    {"Quad", [] { return meshes::quad({2, 1}); }, {-1, -0.5f, 0}, {1, 0.5f, 0}},
};

class MeshShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshShapeTest, ArraysAgreeAndIndicesAreInRange) {
  const MeshPtr m = GetParam().build();
  ASSERT_FALSE(m->positions.empty());
  EXPECT_EQ(m->normals.size(), m->positions.size());
  EXPECT_EQ(m->uvs.size(), m->positions.size());
  ASSERT_EQ(m->indices.size() % 3, 0u);
  EXPECT_GT(m->triangleCount(), 0);
  // Strictly less, as an index equal to the vertex count is already one past the end.
  for (std::uint32_t i : m->indices) EXPECT_LT(i, m->positions.size());
}

TEST_P(MeshShapeTest, BoundsMatchTheRequestedSize) {
  const ShapeCase& c = GetParam();
  const MeshPtr m = c.build();
  const Vec3 lo = m->boundsMin(), hi = m->boundsMax();
  EXPECT_NEAR(lo.x, c.boundsMin.x, 1e-4f);
  EXPECT_NEAR(lo.y, c.boundsMin.y, 1e-4f);
  EXPECT_NEAR(hi.y, c.boundsMax.y, 1e-4f);
  // Allows 2 % of the extent plus a small rounding margin, for example 0.0301 for the sphere of
  // radius 1.5.
  EXPECT_NEAR(hi.x, c.boundsMax.x, 0.02f * std::fabs(c.boundsMax.x) + 1e-4f);   // Round shapes touch x only at their vertices
  EXPECT_NEAR(hi.z, c.boundsMax.z, 0.02f * std::fabs(c.boundsMax.z) + 1e-4f);
}

TEST_P(MeshShapeTest, NormalsAreUnitAndFacesWindClockwiseFromOutside) {
  const MeshPtr m = GetParam().build();
  for (const Vec3& n : m->normals) EXPECT_NEAR(n.length(), 1.0f, 1e-4f);
  for (std::size_t i = 0; i < m->indices.size(); i += 3) {
    const Vec3 a = m->positions[m->indices[i]];
    const Vec3 b = m->positions[m->indices[i + 1]];
    const Vec3 c = m->positions[m->indices[i + 2]];
    // With x right, y up and z away from the viewer, this product points toward the side from
    // which a, b, c run clockwise. For (0,0,0), (0,1,0), (1,0,0) it gives (0, 0, -1), toward a
    // viewer at negative z.
    const Vec3 face = cross(b - a, c - a);
    // A zero area means two corners coincide or all three lie on a line, which a careless builder
    // produces at the poles of a sphere. The check is fatal because such a face has no direction
    // to compare.
    ASSERT_GT(face.length(), 0.0f) << "degenerate triangle " << i / 3;
    // The sum of the corner normals stands for the outward side, since on curved shapes no single
    // vertex normal has to match the flat face.
    const Vec3 vertexNormals = m->normals[m->indices[i]] + m->normals[m->indices[i + 1]] + m->normals[m->indices[i + 2]];
    EXPECT_GT(dot(face, vertexNormals), 0.0f) << "triangle " << i / 3 << " winds against its normals";
  }
}

TEST_P(MeshShapeTest, EachMeshHasItsOwnId) {
  const MeshPtr a = GetParam().build();
  const MeshPtr b = GetParam().build();
  // Two builds with the same arguments must still get different ids, so an id names one mesh
  // object and not a shape.
  EXPECT_NE(a->id(), b->id());
}

INSTANTIATE_TEST_SUITE_P(Shapes, MeshShapeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshShapeNormals, ConvexShapesPointAwayFromTheirCentre) {
  // These shapes are centred on the origin, so a vertex position doubles as the outward direction
  // at that vertex.
  for (const MeshPtr& m : {meshes::box({1, 2, 3}), meshes::sphere(1.0f), meshes::capsule(0.4f, 2.0f), meshes::cylinder(0.5f, 1.0f)})
    for (std::size_t i = 0; i < m->positions.size(); ++i)
      EXPECT_GT(dot(m->normals[i], m->positions[i]), 0.0f) << "vertex " << i;
}

TEST(MeshShapeNormals, PlaneFacesUpAndQuadFacesTheViewerBehindIt) {
  const MeshPtr plane = meshes::plane();
  const MeshPtr quad = meshes::quad();
  for (const Vec3& n : plane->normals) EXPECT_EQ(n, Vec3::up());
  // A viewer at negative z looking along +z sees the front of the quad.
  for (const Vec3& n : quad->normals) EXPECT_EQ(n, Vec3::back());
}

TEST(MeshFromArrays, ComputesAveragedNormalsWhenNoneGiven) {
  // A tent: two triangles meeting along the ridge x = 0.
  const Vec3 p[] = {{-1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {-1, 0, 1}, {1, 0, 1}};
  // Each slope is made of two triangles. Triangle 0, 2, 1 has the normal (-1, 1, 0) before scaling
  // and 3, 1, 2 has (1, 1, 0). Vertex 1 belongs to just these two, so its x parts cancel and it
  // points straight up, while vertices 0 and 3 keep the tilt of their own slope, about 0.71 in x.
  const std::uint32_t idx[] = {0, 2, 1, 0, 4, 2, 3, 1, 2, 3, 2, 5};
  const MeshPtr m = meshes::fromArrays(p, idx);
  ASSERT_EQ(m->normals.size(), 6u);
  EXPECT_NEAR(m->normals[1].x, 0.0f, 1e-5f) << "the ridge normal is the average of both slopes";
  EXPECT_GT(m->normals[1].y, 0.99f);
  EXPECT_LT(m->normals[0].x, -0.5f);
  EXPECT_GT(m->normals[3].x, 0.5f);
  // Texture coordinates are filled in to match the vertex count even though none were passed.
  EXPECT_EQ(m->uvs.size(), 6u);
}

TEST(MeshFromArrays, KeepsGivenNormalsAndUvs) {
  const Vec3 p[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  // The winding of this triangle would give (0, 0, -1). The opposite normals passed in show that
  // given normals are kept and not recomputed.
  const Vec3 n[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const Vec2 uv[] = {{0, 0}, {0, 1}, {1, 0}};
  const std::uint32_t idx[] = {0, 1, 2};
  const MeshPtr m = meshes::fromArrays(p, idx, n, uv);
  EXPECT_EQ(m->normals[2], (Vec3{0, 0, 1}));
  EXPECT_EQ(m->uvs[1], (Vec2{0, 1}));
}

TEST(MeshFromArrays, DropsTrianglesBeyondTheVerticesWithOneWarning) {
  const Vec3 p[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  // Three vertices: 0, 1, 2 is good, 0, 1, 7 points past the end, and the trailing 2, 1 is not a
  // whole triangle. Both bad parts are dropped, and together they cost one warning.
  const std::uint32_t idx[] = {0, 1, 2, 0, 1, 7, 2, 1};
  const int warnings = log::warningCount();
  const MeshPtr m = meshes::fromArrays(p, idx);
  EXPECT_EQ(m->indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(log::warningCount(), warnings + 1);
}

}  // namespace
}  // namespace ob
