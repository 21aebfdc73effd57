// The menu's box pictures: a wide box is drawn from a narrow picture of its ends and two middle
// columns, stretched across its middle; put back to the full width it is the same, byte for
// byte, as shading every pixel of the box gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "content/menu_look.h"
#include "platform/core/draw2d.h"
#include "platform/core/engine.h"

namespace ob::content::menu_ui {
namespace {

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// Every pixel shaded on its own: the signed distance to the rounded edge, the coverage, the
// vertical gradient and the border, at twice the size asked for.
Image2D everyPixelShaded(Vec2 size, float radius, const BoxStyle& s) {
  const int w = std::max(4, static_cast<int>(size.x * 2.0f));
  const int h = std::max(4, static_cast<int>(size.y * 2.0f));
  const float r = std::min(radius * 2.0f, 0.5f * static_cast<float>(std::min(w, h)));
  Image2D img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
  const float border = s.borderPx * 2.0f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float px = std::abs(static_cast<float>(x) + 0.5f - 0.5f * static_cast<float>(w)) - (0.5f * static_cast<float>(w) - r);
      const float py = std::abs(static_cast<float>(y) + 0.5f - 0.5f * static_cast<float>(h)) - (0.5f * static_cast<float>(h) - r);
      const float outside = std::sqrt(std::max(px, 0.0f) * std::max(px, 0.0f) + std::max(py, 0.0f) * std::max(py, 0.0f));
      const float d = outside + std::min(std::max(px, py), 0.0f) - r;
      const float coverage = clamp01(0.5f - d);
      const float t = static_cast<float>(y) / static_cast<float>(h - 1);
      Color c = lerp(s.top, s.bottom, t);
      if (border > 0.0f) c = lerp(c, s.border, clamp01(d + border + 0.5f));
      std::uint8_t* p = &img.rgba[static_cast<std::size_t>((y * w + x) * 4)];
      p[0] = byte(c.r);
      p[1] = byte(c.g);
      p[2] = byte(c.b);
      p[3] = byte(c.a * coverage);
    }
  return img;
}

struct BoxCase {
  const char* name;
  Vec2 size;
  float radius;
  BoxStyle style;
};

TEST(MenuPicturesTest, ABoxIsTheSamePictureAsEveryPixelShadedOnItsOwn) {
  const BoxStyle seeThrough{{0.2f, 0.3f, 0.4f, 0.6f}, {0.1f, 0.1f, 0.1f, 0.9f}, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f};
  const BoxCase cases[] = {
      {"the mission window", {940.0f, 640.0f}, 28.0f, styleOf(Look::Dialog)},
      {"a primary button", {420.0f, 124.0f}, 20.0f, styleOf(Look::Primary)},
      {"a secondary button, odd sizes", {260.5f, 83.5f}, 17.0f, styleOf(Look::Secondary)},
      {"no border, see-through", {300.0f, 200.0f}, 24.0f, seeThrough},
      {"round ends (radius past half the height)", {200.0f, 40.0f}, 60.0f, styleOf(Look::Primary)},
      {"square corners", {120.0f, 80.0f}, 0.0f, styleOf(Look::Secondary)},
      {"a border wider than the box", {6.0f, 5.0f}, 1.0f, {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, 4.0f}},
      {"the smallest box", {1.0f, 1.0f}, 1.0f, styleOf(Look::Dialog)},
  };
  Engine engine;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BoxPicture picture = boxPicture(c.size, c.radius, c.style);
    const Image2D* drawn = textureImage(picture.texture);
    ASSERT_NE(drawn, nullptr);
    const Image2D expected = everyPixelShaded(c.size, c.radius, c.style);
    ASSERT_EQ(drawn->height, expected.height);
    const int ends = static_cast<int>(picture.endPixels);
    if (ends == 0) ASSERT_EQ(drawn->width, expected.width) << "a box too narrow to slice keeps its full width";
    else ASSERT_EQ(drawn->width, 2 * ends + 2);
    // The picture stretched back to the full width: the ends as they are, the middle its column.
    const int w = expected.width;
    std::vector<std::uint8_t> stretched(expected.rgba.size());
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < w; ++x) {
        const int from = ends == 0 || x < ends ? x : x >= w - ends ? drawn->width - (w - x) : ends;
        std::copy_n(&drawn->rgba[static_cast<std::size_t>((y * drawn->width + from) * 4)], 4,
                    &stretched[static_cast<std::size_t>((y * w + x) * 4)]);
      }
    const auto differ = std::mismatch(stretched.begin(), stretched.end(), expected.rgba.begin());
    EXPECT_TRUE(differ.first == stretched.end())
        << "first byte that differs: pixel " << (differ.first - stretched.begin()) / 4 % w << ", row "
        << (differ.first - stretched.begin()) / 4 / w << " of " << w << " x " << expected.height;
  }
}

TEST(MenuPicturesTest, BoxesOfOneHeightAndLookShareTheirPicture) {
  Engine engine;
  const BoxPicture wide = boxPicture({940.0f, 120.0f}, 18.0f, styleOf(Look::Secondary));
  const BoxPicture narrower = boxPicture({300.0f, 120.0f}, 18.0f, styleOf(Look::Secondary));
  EXPECT_EQ(wide.texture, narrower.texture);
  EXPECT_NE(wide.texture, boxPicture({300.0f, 121.0f}, 18.0f, styleOf(Look::Secondary)).texture);
  EXPECT_NE(wide.texture, boxPicture({300.0f, 120.0f}, 18.0f, styleOf(Look::Primary)).texture);
}

}  // namespace
}  // namespace ob::content::menu_ui
