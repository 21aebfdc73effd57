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
// border near the edge, its alpha the pixel's coverage. True when the pixel is the row's colour
// itself (fully covered, no border in it), as every pixel nearer the middle of its row then is.
bool boxPixel(int x, int y, int w, int h, float r, float border, const BoxStyle& s, Color row, std::uint8_t* p) {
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
  return coverage >= 1.0f && towardBorder <= 0.0f;
}

// A rounded box with a vertical gradient and a border, at twice the canvas size so it stays crisp
// on a 1080-line phone. Each row is worked out pixel by pixel from both ends only until the
// edge's shading is behind: the distance to the edge only falls towards the middle of a row, so
// the rest of the row is its plain colour.
Image2D drawBox(int w, int h, float r, const BoxStyle& s) {
  Image2D img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
  const float border = s.borderPx * 2.0f;
  for (int y = 0; y < h; ++y) {
    const float t = static_cast<float>(y) / static_cast<float>(h - 1);
    const Color row = lerp(s.top, s.bottom, t);
    std::uint8_t* line = &img.rgba[static_cast<std::size_t>(y * w * 4)];
    int left = 0;   // Pixels shaded from each end
    while (left < w - left && !boxPixel(left, y, w, h, r, border, s, row, line + left * 4)) ++left;
    for (int x = w - 1; x >= w - left && x >= left; --x) boxPixel(x, y, w, h, r, border, s, row, line + x * 4);
    const std::uint8_t plain[4] = {byte(row.r), byte(row.g), byte(row.b), byte(row.a)};
    for (int x = left; x < w - left; ++x) std::copy(plain, plain + 4, line + x * 4);
  }
  return img;
}

}  // namespace

// A box's picture, kept for the run (sharedTexture): the menu is built again on every return to
// it. Drawn the first time a frame shows it, so the pop-ups' boxes wait until a pop-up opens.
TextureId boxTexture(Vec2 size, float radius, const BoxStyle& s) {
  const int w = std::max(4, static_cast<int>(size.x * 2.0f));
  const int h = std::max(4, static_cast<int>(size.y * 2.0f));
  const float r = std::min(radius * 2.0f, 0.5f * static_cast<float>(std::min(w, h)));
  const std::string name = pictureName(
      "menu box", {static_cast<float>(w), static_cast<float>(h), std::floor(r), s.top.r, s.top.g, s.top.b, s.top.a,
                   s.bottom.r, s.bottom.g, s.bottom.b, s.bottom.a, s.border.r, s.border.g, s.border.b, s.border.a,
                   s.borderPx});
  return sharedTexture(name, w, h, [w, h, r, s] { return drawBox(w, h, r, s); });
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
