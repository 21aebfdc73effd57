#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "content/menu_look.h"

namespace ob::content::menu_ui {
namespace {

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// The name a picture is kept under for the run: what it is, then every number that shapes it.
std::string pictureName(const char* kind, std::initializer_list<float> values) {
  std::string name = kind;
  char buf[24];
  for (const float v : values) {
    std::snprintf(buf, sizeof buf, " %.4g", static_cast<double>(v));
    name += buf;
  }
  return name;
}

// One pixel of a rounded box w x h with corner radius r: the row's colour, blended towards the
// border near the edge, its alpha the pixel's coverage.
void boxPixel(int x, int y, int w, int h, float r, float border, const BoxStyle& s, Color row, std::uint8_t* p) {
  // Signed distance to the rounded rectangle's edge (negative inside), pixels.
  const float px = std::abs(static_cast<float>(x) + 0.5f - 0.5f * static_cast<float>(w)) - (0.5f * static_cast<float>(w) - r);
  const float py = std::abs(static_cast<float>(y) + 0.5f - 0.5f * static_cast<float>(h)) - (0.5f * static_cast<float>(h) - r);
  const float outside = std::sqrt(std::max(px, 0.0f) * std::max(px, 0.0f) + std::max(py, 0.0f) * std::max(py, 0.0f));
  const float d = outside + std::min(std::max(px, py), 0.0f) - r;
  const float coverage = clamp01(0.5f - d);
  const float towardBorder = border > 0.0f ? clamp01(d + border + 0.5f) : 0.0f;
  const Color c = border > 0.0f ? lerp(row, s.border, towardBorder) : row;
  p[0] = byte(c.r);
  p[1] = byte(c.g);
  p[2] = byte(c.b);
  p[3] = byte(c.a * coverage);
}

// Columns kept at each end of a box's picture: past them every row is its plain colour (or, at
// the top and bottom rows, the same shade all along), as far as the corner's curve and the border
// reach in from the sides.
int boxEndColumns(float r, float border) { return static_cast<int>(std::ceil(std::max(r, border) + border)) + 2; }

// A rounded box with a vertical gradient and a border, at twice the canvas size so it stays crisp
// on a 1080-line phone, w of its columns: the box of the full width's first `ends` columns, two of
// its middle and its last `ends` (w is 2 * ends + 2), or all of them (w is the full width).
Image2D drawBox(int fullWidth, int w, int h, float r, int ends, const BoxStyle& s) {
  const bool sliced = w < fullWidth;
  Image2D img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
  const float border = s.borderPx * 2.0f;
  for (int y = 0; y < h; ++y) {
    const float t = static_cast<float>(y) / static_cast<float>(h - 1);
    const Color row = lerp(s.top, s.bottom, t);
    std::uint8_t* line = &img.rgba[static_cast<std::size_t>(y * w * 4)];
    for (int x = 0; x < w; ++x) {
      const int fromFull = !sliced || x < ends ? x : x >= w - ends ? fullWidth - (w - x) : fullWidth / 2;
      boxPixel(fromFull, y, fullWidth, h, r, border, s, row, line + x * 4);
    }
  }
  return img;
}

}  // namespace

// A box's picture, kept for the run (sharedTexture): the menu is built again on every return to
// it. Drawn the first time a frame shows it, so the pop-ups' boxes wait until a pop-up opens. A
// box wider than its two ends is drawn from a narrow picture stretched across its middle
// (Image::slicedEndPixels): the same pixels, and boxes of one height and look share it.
BoxPicture boxPicture(Vec2 size, float radius, const BoxStyle& s) {
  const int fullWidth = std::max(4, static_cast<int>(size.x * 2.0f));
  const int h = std::max(4, static_cast<int>(size.y * 2.0f));
  const float r = std::min(radius * 2.0f, 0.5f * static_cast<float>(std::min(fullWidth, h)));
  const int ends = boxEndColumns(r, s.borderPx * 2.0f);
  const bool sliced = 2 * ends + 2 < fullWidth;
  const int w = sliced ? 2 * ends + 2 : fullWidth;
  const std::string name = pictureName(
      "menu box", {static_cast<float>(w), static_cast<float>(h), std::floor(r), s.top.r, s.top.g, s.top.b, s.top.a,
                   s.bottom.r, s.bottom.g, s.bottom.b, s.bottom.a, s.border.r, s.border.g, s.border.b, s.border.a,
                   s.borderPx});
  const TextureId texture = sharedTexture(name, w, h, [fullWidth, w, h, r, ends, s] { return drawBox(fullWidth, w, h, r, ends, s); });
  return {texture, sliced ? static_cast<float>(ends) : 0.0f};
}

TextureId vignetteTexture() {
  constexpr int kW = 256, kH = 144;
  return sharedTexture("menu vignette", kW, kH, [] {
    Image2D img{kW, kH, std::vector<std::uint8_t>(kW * kH * 4, 0)};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / kW * 2.0f - 1.0f;
        const float v = (static_cast<float>(y) + 0.5f) / kH * 2.0f - 1.0f;   // -1 top, 1 bottom
        const float edge = clamp01((std::sqrt(u * u * 0.8f + v * v) - 0.45f) / 0.9f);
        const float floor = clamp01((v - 0.2f) / 0.8f) * 0.55f;
        img.rgba[static_cast<std::size_t>((y * kW + x) * 4 + 3)] = byte(std::max(edge * 0.9f, floor));
      }
    return img;
  });
}

}  // namespace ob::content::menu_ui
