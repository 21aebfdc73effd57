// Fill geometry of images: horizontal, vertical and radial reveals, and their texture coordinates.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/image.h"

namespace ob {
namespace {

// Half the cross product of two edges; the absolute value makes the winding order irrelevant.
float triangleArea(Vec2 a, Vec2 b, Vec2 c) { return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f; }

// The two triangles a quad is drawn as (0,1,2) and (0,2,3), as the draw list indexes them.
float area(const std::vector<UiQuad>& quads) {
  // Overlapping quads add up twice, so a fill that draws a part double fails the area check.
  float sum = 0.0f;
  for (const UiQuad& q : quads)
    sum += triangleArea(q.corners[0], q.corners[1], q.corners[2]) + triangleArea(q.corners[0], q.corners[2], q.corners[3]);
  return sum;
}

// Compares the three triangles p makes with the edges to the whole. For (0,0), (100,0), (0,100)
// the whole is 5000: p (25,25) gives 1250 + 2500 + 1250 = 5000, inside, while (75,75) gives 10000,
// outside.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  const float whole = triangleArea(a, b, c);
  // A quad with a repeated corner has a flat half; without this, points on its line would count as
  // covered.
  if (whole <= 1e-6f) return false;
  // The slack lets in points just past an edge: 5 on a 5000 triangle, about 0.05 units beyond a
  // side of 100. Probe points should therefore keep well clear of the cuts.
  return std::fabs(triangleArea(p, a, b) + triangleArea(p, b, c) + triangleArea(p, c, a) - whole) < 1e-3f * whole + 1e-4f;
}

bool covers(const std::vector<UiQuad>& quads, Vec2 p) {
  for (const UiQuad& q : quads)
    if (inTriangle(p, q.corners[0], q.corners[1], q.corners[2]) || inTriangle(p, q.corners[0], q.corners[2], q.corners[3]))
      return true;
  return false;
}

// A picture's texture coordinates follow the position: the cut shows the part of the picture
// that lies there, never a squeezed copy.
void expectUvsFollowPosition(const std::vector<UiQuad>& quads, Rect rect, const Sprite& sprite) {
  for (const UiQuad& q : quads)
    for (int i = 0; i < 4; ++i) {
      const float fx = (q.corners[i].x - rect.x) / rect.width;
      const float fy = (q.corners[i].y - rect.y) / rect.height;
      EXPECT_NEAR(q.uvs[i].x, sprite.uv.x + fx * sprite.uv.width, 1e-5f);
      // Positions grow upwards and v grows downwards, hence 1 - fy. With the region used below,
      // the rect's bottom edge has v 0.75 and its top edge 0.5.
      EXPECT_NEAR(q.uvs[i].y, sprite.uv.y + (1.0f - fy) * sprite.uv.height, 1e-5f);
    }
}

struct FillCase {
  const char* name;
  Rect rect;
  FillMethod method;
  float amount;
  // Starting side, read per method: horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0
  // bottom, 1 right, 2 top.
  int origin;
  bool clockwise;
  float expectedArea;
  std::vector<Vec2> inside;
  std::vector<Vec2> outside;
};
// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

const Rect kSquare{0, 0, 100, 100};
const Rect kWide{0, 0, 200, 100};

// The eighth sweeps 45 degrees from (50,0) to the corner (0,0), a triangle of 50 * 50 / 2 = 1250.
// In the wide tenth the ray meets the bottom edge 50 * tan 36 = 36.3 left of centre, an area of
// about 908, where a tenth by area would be 2000.
const FillCase kFillCases[] = {
    {"NoneIgnoresTheAmount", kSquare, FillMethod::None, 0.3f, 0, true, 10000, {{1, 1}, {99, 99}}, {}},
    {"HorizontalFromLeft", kWide, FillMethod::Horizontal, 0.3f, 0, true, 6000, {{59, 50}}, {{61, 50}}},
    {"HorizontalFromRight", kWide, FillMethod::Horizontal, 0.3f, 1, true, 6000, {{141, 50}}, {{139, 50}}},
    {"VerticalFromBottom", kSquare, FillMethod::Vertical, 0.5f, 0, true, 5000, {{50, 49}}, {{50, 51}}},
    {"VerticalFromTop", kSquare, FillMethod::Vertical, 0.25f, 1, true, 2500, {{50, 76}}, {{50, 74}}},
    {"EmptyFillDrawsNothing", kSquare, FillMethod::Horizontal, 0.0f, 0, true, 0, {}, {{50, 50}}},
    {"FullFillIsTheWholeRect", kSquare, FillMethod::Radial360, 1.0f, 0, true, 10000, {{1, 1}, {99, 50}}, {}},
    // Radial, from the bottom, clockwise on screen: bottom, then left, top, right.
    {"RadialEighthEndsAtTheCorner", kSquare, FillMethod::Radial360, 0.125f, 0, true, 1250, {{40, 10}}, {{10, 40}, {60, 10}}},
    {"RadialQuarterIsTheLowerLeftQuadrant", kSquare, FillMethod::Radial360, 0.25f, 0, true, 2500,
     {{25, 25}, {45, 5}, {5, 45}}, {{75, 25}, {25, 75}}},
    {"RadialHalfIsTheLeftHalf", kSquare, FillMethod::Radial360, 0.5f, 0, true, 5000, {{25, 75}, {25, 25}}, {{75, 75}, {75, 25}}},
    {"RadialHalfAnticlockwiseIsTheRightHalf", kSquare, FillMethod::Radial360, 0.5f, 0, false, 5000, {{75, 25}, {75, 75}},
     {{25, 25}}},
    {"RadialThreeQuartersFromTheTop", kSquare, FillMethod::Radial360, 0.75f, 2, true, 7500, {{75, 75}, {75, 25}, {25, 25}},
     {{25, 75}}},
    {"RadialQuarterFromTheRight", kSquare, FillMethod::Radial360, 0.25f, 1, true, 2500, {{75, 25}}, {{75, 75}, {25, 25}}},
    // Sweeps follow the angle, not the area: 36 degrees from the bottom of a 200x100 box.
    {"RadialTenthOfAWideBox", kWide, FillMethod::Radial360, 0.1f, 0, true, 0.5f * 50.0f * 50.0f * std::tan(36.0f * kDeg2Rad),
     {{90, 5}}, {{60, 5}, {110, 5}}},
};

class FillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTest, CoversTheFilledPartOnly) {
  const FillCase& c = GetParam();
  Sprite sprite;
  // Nonzero offsets and unequal sides, so a dropped offset or swapped axes show up in the
  // coordinates.
  sprite.uv = {0.25f, 0.5f, 0.5f, 0.25f};   // A region of an atlas
  const std::vector<UiQuad> quads = imageGeometry(c.rect, sprite, c.method, c.amount, c.origin, c.clockwise);
  // Area alone can't tell which side was filled, and points alone can't find overlaps, so both are
  // checked.
  EXPECT_NEAR(area(quads), c.expectedArea, 0.5f);
  for (Vec2 p : c.inside) EXPECT_TRUE(covers(quads, p)) << p.x << "," << p.y;
  for (Vec2 p : c.outside) EXPECT_FALSE(covers(quads, p)) << p.x << "," << p.y;
  expectUvsFollowPosition(quads, c.rect, sprite);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FillTest, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table's cases run as Cases/FillTest, so these plain tests can share the suite name.
TEST(FillTest, RadialAreaGrowsSteadilyWithTheAmount) {
  float previous = 0.0f;
  for (int i = 1; i <= 100; ++i) {
    // Starts from side 3 and turns anticlockwise, a pairing the table doesn't have. One percent
    // adds at least 78 square units, far above float rounding, so a strict comparison is enough.
    const float a = area(imageGeometry(kSquare, Sprite{}, FillMethod::Radial360, i / 100.0f, 3, false));
    EXPECT_GT(a, previous) << i;
    previous = a;
  }
  EXPECT_NEAR(previous, 10000.0f, 0.5f);
}

TEST(FillTest, AspectFitCentresTheSprite) {
  // The smaller ratio wins: min(200/50, 100/50) = 2 gives 100x100, and the spare 100 units of
  // width are split 50 to each side.
  const Rect r = fitAspect({0, 0, 200, 100}, {50, 50});
  EXPECT_EQ(r, (Rect{50, 0, 100, 100}));
  EXPECT_EQ(fitAspect({0, 0, 200, 100}, {0, 0}), (Rect{0, 0, 200, 100}));   // No sprite: the whole rect
}

}  // namespace
}  // namespace ob
