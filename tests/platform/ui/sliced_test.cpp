// A picture drawn in three parts across: its ends keep the picture's own scale, its middle
// stretches, and together they cover the rectangle once with the picture's columns in order.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/image.h"

namespace ob {
namespace {

// One quad across: where it begins and ends (canvas units) and the picture's u there.
struct Part {
  float x0, x1, u0, u1;
};

struct SlicedCase {
  const char* name;
  Rect rect;
  float endPixels;
  std::vector<Part> parts;
};

TEST(SlicedAcrossTest, EndsAtThePicturesScaleAndTheMiddleStretched) {
  // A 100 x 50 pixel picture with a uv region of its own in an atlas: u from 0.25, width 0.5.
  Sprite sprite;
  sprite.texture = 1;
  sprite.uv = {0.25f, 0.0f, 0.5f, 1.0f};
  sprite.pixelSize = {100.0f, 50.0f};
  const SlicedCase cases[] = {
      // Height 25: half the picture's scale, so a 20-pixel end is 10 units wide.
      {"a wide box", {10.0f, 0.0f, 400.0f, 25.0f}, 20.0f,
       {{10, 20, 0.25f, 0.35f}, {20, 400, 0.35f, 0.65f}, {400, 410, 0.65f, 0.75f}}},
      {"a box no wider than its ends squeezes them", {0.0f, 0.0f, 16.0f, 25.0f}, 20.0f,
       {{0, 8, 0.25f, 0.35f}, {8, 16, 0.65f, 0.75f}}},
      {"no ends: one quad", {0.0f, 0.0f, 400.0f, 25.0f}, 0.0f, {{0, 400, 0.25f, 0.75f}}},
      {"ends that meet in the picture: one quad", {0.0f, 0.0f, 400.0f, 25.0f}, 50.0f, {{0, 400, 0.25f, 0.75f}}},
  };
  for (const SlicedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<UiQuad> quads = slicedAcrossGeometry(c.rect, sprite, c.endPixels);
    ASSERT_EQ(quads.size(), c.parts.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
      const UiQuad& q = quads[i];
      const Part& want = c.parts[i];
      EXPECT_FLOAT_EQ(q.corners[0].x, want.x0);
      EXPECT_FLOAT_EQ(q.corners[1].x, want.x1);
      EXPECT_FLOAT_EQ(q.uvs[0].x, want.u0);
      EXPECT_FLOAT_EQ(q.uvs[1].x, want.u1);
      EXPECT_FLOAT_EQ(q.corners[0].y, c.rect.y);
      EXPECT_FLOAT_EQ(q.corners[2].y, c.rect.y + c.rect.height);
      EXPECT_FLOAT_EQ(q.uvs[0].y, 1.0f) << "the bottom of the rectangle shows the picture's bottom row";
      EXPECT_FLOAT_EQ(q.uvs[2].y, 0.0f);
    }
  }
}

}  // namespace
}  // namespace ob
