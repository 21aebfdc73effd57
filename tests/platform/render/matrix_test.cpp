// Matrices agree with the transforms of the scene and invert exactly.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/matrix.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

// Checks Mat4 against the scene's Transform and against algebra that must hold for every matrix.
// The table of positions, Euler angles and scales feeds three parameterised tests: the same points
// through both paths, a matrix times its inverse, and normals under uneven scale. Two plain tests
// then cover the depth range of the projections and the inverse of a matrix that has none.
struct TrsCase {
  const char* name;
  Vec3 position;
  Vec3 euler;
  Vec3 scale;
};

const TrsCase kTrsCases[] = {
    {"Identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {"Moved", {1, -2, 3}, {0, 0, 0}, {1, 1, 1}},
    {"Turned", {0, 0, 0}, {30, 60, 10}, {1, 1, 1}},
    {"NonUniformScale", {2, 0, 1}, {0, 45, 0}, {2, 0.5f, 3}},
    {"Everything", {-4, 5, 9}, {-20, 200, 75}, {0.3f, 1.5f, 2}},
};

class MatrixTest : public test::EngineTest, public ::testing::WithParamInterface<TrsCase> {};

TEST_P(MatrixTest, TrsMatchesTheTransform) {
  const TrsCase& c = GetParam();
  GameObject* o = createObject("O");
  o->transform().setPosition(c.position);
  o->transform().setEulerAngles(c.euler);
  o->transform().setLocalScale(c.scale);
  // The rotation is taken from the transform itself, so a mismatch points at how the matrix is
  // composed and not at the Euler conversion.
  const Mat4 m = Mat4::trs(c.position, o->transform().rotation(), c.scale);
  // The origin shows translation alone, as scale and rotation leave it in place; the other points
  // bring those in.
  for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{-0.5f, 4, -2}}) {
    const Vec3 want = o->transform().transformPoint(p);
    const Vec3 got = m.transformPoint(p);
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
  }
}

TEST_P(MatrixTest, InverseUndoes) {
  const TrsCase& c = GetParam();
  const Mat4 m = Mat4::trs(c.position, Quat::euler(c.euler), c.scale);
  // Holds because no scale in the table has a zero component; the singular case has its own test.
  const Mat4 id = m * m.inverse();
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(id.at(r, k), r == k ? 1.0f : 0.0f, 1e-5f);
}

TEST_P(MatrixTest, NormalMatrixKeepsNormalsPerpendicular) {
  const TrsCase& c = GetParam();
  const Mat4 m = Mat4::trs(c.position, Quat::euler(c.euler), c.scale);
  // A surface spanned by two tangents; its normal must stay perpendicular to both after transforming.
  const Vec3 t1{1, 0, 0}, t2{0, 1, 1};
  const Vec3 n = cross(t1, t2);
  // The matrix itself would tilt the normal under uneven scale. Here n = (0, -1, 1); with scale
  // (2, 0.5, 3) alone t2 becomes (0, 0.5, 3) and n becomes (0, -0.5, 3), whose dot product is
  // 8.75. Dividing n by the scale instead gives (0, -2, 1/3), and the product is -1 + 1 = 0.
  const Vec3 tn = normalMatrix(m).transformDirection(n);
  EXPECT_NEAR(dot(tn, m.transformDirection(t1)), 0.0f, 1e-4f);
  EXPECT_NEAR(dot(tn, m.transformDirection(t2)), 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatrixTest, ::testing::ValuesIn(kTrsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectionMatrixTest, DepthRunsFromNearToFar) {
  const Mat4 persp = Mat4::perspective(60.0f, 1.5f, 0.5f, 100.0f);
  const Mat4 ortho = Mat4::orthographic(5.0f, 1.5f, 0.5f, 100.0f);
  for (const Mat4* p : {&persp, &ortho}) {
    // Points in front have positive z, and depth maps to -1 at the near plane and 1 at the far
    // one. For the perspective matrix that requires transformPoint() to divide by w.
    EXPECT_NEAR(p->transformPoint({0, 0, 0.5f}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(p->transformPoint({0, 0, 100.0f}).z, 1.0f, 1e-4f);
  }
}

TEST(ProjectionMatrixTest, SingularMatrixInvertsToIdentity) {
  // A y scale of zero flattens space, so no inverse exists. The fallback is compared exactly,
  // since identity must be returned as is and not approached.
  const Mat4 flat = Mat4::scaling({1, 0, 1});
  const Mat4 inv = flat.inverse();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(inv.m[i], Mat4::identity().m[i]);
}

}  // namespace
}  // namespace ob
