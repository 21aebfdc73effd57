// The renderer's own mipmaps: each level half the last, down to 1 x 1, each pixel the mean of the
// 2 x 2 it covers, the last row or column repeated where a size is odd.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/render/render_internal.h"

namespace ob::detail {
namespace {

Image2D grey(int w, int h, std::vector<std::uint8_t> values) {
  Image2D img{w, h, {}};
  for (const std::uint8_t v : values) img.rgba.insert(img.rgba.end(), {v, v, v, 255});
  return img;
}

TEST(MipmapTest, EachPixelIsTheMeanOfTheFourItCovers) {
  const Image2D half = halvedImage(grey(4, 2, {0, 100, 200, 200, 100, 100, 200, 204}));
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  ASSERT_EQ(half.rgba.size(), 2u * 4u);
  EXPECT_EQ(half.rgba[0], 75);    // (0 + 100 + 100 + 100) / 4
  EXPECT_EQ(half.rgba[4], 201);   // (200 + 200 + 200 + 204) / 4
  EXPECT_EQ(half.rgba[3], 255) << "alpha is averaged like the colour";
}

TEST(MipmapTest, OddSizesRepeatTheirEdgeAndTheChainEndsAtOnePixel) {
  const Image2D half = halvedImage(grey(3, 1, {10, 30, 90}));
  ASSERT_EQ(half.width, 1);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.rgba[0], 20) << "the first two columns, the only row repeated";
  Image2D level = grey(840, 248, std::vector<std::uint8_t>(840 * 248, 7));
  int levels = 0;
  while (level.width > 1 || level.height > 1) {
    level = halvedImage(level);
    ++levels;
    ASSERT_EQ(level.rgba.size(), static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height) * 4u);
  }
  EXPECT_EQ(levels, 9) << "840 -> 420 -> ... -> 1 (248 reaches 1 on the way)";
  EXPECT_EQ(level.rgba[0], 7);
}

}  // namespace
}  // namespace ob::detail
