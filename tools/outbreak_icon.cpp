// Draws the game's icon: a red crosshair over a green zombie's head and shoulders on a dark,
// slightly lit background. Every shape is a distance function in a unit square, so one drawing
// serves every size; each pixel averages 8 x 8 samples.
//
//   outbreak_icon OUT_DIR SIZE...   writes OUT_DIR/<size>x<size>/apps/outbreak.png for each size
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/render/capture.h"

namespace {

struct P {
  float x = 0.0f;
  float y = 0.0f;
};

struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float length(P p) { return std::sqrt(p.x * p.x + p.y * p.y); }

P rotate(P p, P centre, float degrees) {
  const float a = degrees * 3.14159265f / 180.0f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const P d{p.x - centre.x, p.y - centre.y};
  return {c * d.x + s * d.y, -s * d.x + c * d.y};   // In the shape's own frame, centred on it
}

// Signed distances: negative inside.
float ellipse(P local, float rx, float ry) {
  const float k = length({local.x / rx, local.y / ry});
  return (k - 1.0f) * std::min(rx, ry);
}
float box(P local, float hx, float hy, float round) {
  const float qx = std::abs(local.x) - hx + round;
  const float qy = std::abs(local.y) - hy + round;
  return length({std::max(qx, 0.0f), std::max(qy, 0.0f)}) + std::min(std::max(qx, qy), 0.0f) - round;
}
float unite(float a, float b) { return std::min(a, b); }
float smoothUnite(float a, float b, float k) {
  const float h = clamp01(0.5f + 0.5f * (b - a) / k);
  return b + (a - b) * h - k * h * (1.0f - h);
}

constexpr P kHead{0.5f, 0.43f};
constexpr float kHeadTilt = 9.0f;   // Degrees: the slumped, lolling head reads as undead

// The figure: shoulders, neck and a tilted head with ears, merged smoothly so it reads as one shape.
float shoulders(P p) { return ellipse({p.x - 0.5f, p.y - 1.04f}, 0.43f, 0.30f); }
float figure(P p) {
  const float neck = box({p.x - 0.5f, p.y - 0.66f}, 0.075f, 0.12f, 0.03f);
  const P h = rotate(p, kHead, kHeadTilt);
  const float skull = ellipse({h.x, h.y + 0.01f}, 0.168f, 0.2f);
  const float jaw = box({h.x, h.y - 0.11f}, 0.118f, 0.09f, 0.07f);
  const float ears = ellipse({std::abs(h.x) - 0.165f, h.y - 0.02f}, 0.03f, 0.052f);
  const float head = smoothUnite(smoothUnite(skull, jaw, 0.04f), ears, 0.015f);
  return smoothUnite(smoothUnite(shoulders(p), neck, 0.05f), head, 0.04f);
}

// The torn shirt over the shoulders, with a ragged V-neck.
bool inShirt(P p) {
  const float dx = std::abs(p.x - 0.5f);
  const float ragged = 0.01f * std::sin(p.x * 140.0f) + 0.006f * std::sin(p.x * 330.0f + 1.0f);
  return shoulders(p) < 0.0f && p.y > 0.83f - 0.6f * dx + ragged;
}

// Angry, sunken eye sockets: an ellipse under a brow that slopes down toward the nose.
float eyeSocket(P h, float side) {
  const float socket = ellipse({h.x - side * 0.07f, h.y - 0.005f}, 0.058f, 0.042f);
  const float brow = -0.028f + 0.55f * (0.07f - std::abs(h.x));
  return std::max(socket, brow - h.y);
}
float eyeGlow(P h, float side, float radius) { return length({h.x - side * 0.068f, h.y - 0.016f}) - radius; }
float mouth(P h) { return box(rotate(h, {0.01f, 0.125f}, -5.0f), 0.078f, 0.03f, 0.02f); }
bool isTooth(P h) {   // Two rows of uneven teeth along the mouth's top and bottom edges
  const P m = rotate(h, {0.01f, 0.125f}, -5.0f);
  const float column = std::fmod(m.x + 1.0f, 0.026f);
  const bool top = m.y < -0.012f && column < 0.015f;
  const bool bottom = m.y > 0.016f && column > 0.009f && column < 0.022f;
  return top || bottom;
}
// Dark patches of decay on the skin.
float blotch(P h) {
  float d = length({h.x - 0.085f, h.y + 0.12f}) - 0.032f;
  d = unite(d, length({h.x + 0.1f, h.y + 0.075f}) - 0.02f);
  d = unite(d, length({h.x + 0.045f, h.y - 0.2f}) - 0.022f);
  return d;
}

// The crosshair: a ring and four ticks that stop short of the middle.
struct Crosshair {
  P centre{0.5f, 0.46f};
  float ring = 0.315f;
  float width = 0.03f;    // Stroke width; never thinner than a pixel
  float tickIn = 0.58f;   // Where the ticks start, as a share of the ring's radius
  float distance(P p) const {
    const P d{p.x - centre.x, p.y - centre.y};
    float best = std::abs(length(d) - ring) - width * 0.5f;
    const float tickIn = ring * this->tickIn;
    const float tickOut = ring + width * 3.2f;
    const float mid = (tickIn + tickOut) * 0.5f;
    const float half = (tickOut - tickIn) * 0.5f;
    best = unite(best, box({d.x, std::abs(d.y) - mid}, width * 0.5f, half, 0.0f));
    best = unite(best, box({std::abs(d.x) - mid, d.y}, half, width * 0.5f, 0.0f));
    return best;
  }
};

const Rgb kBackInner{0.22f, 0.08f, 0.07f};
const Rgb kBackOuter{0.03f, 0.03f, 0.035f};
const Rgb kOutline{0.02f, 0.025f, 0.02f};
const Rgb kSkinLight{0.60f, 0.76f, 0.32f};
const Rgb kSkinDark{0.22f, 0.38f, 0.13f};
const Rgb kBlotch{0.30f, 0.40f, 0.16f};
const Rgb kShirtLight{0.36f, 0.42f, 0.50f};
const Rgb kShirtDark{0.13f, 0.15f, 0.19f};
const Rgb kSocket{0.04f, 0.05f, 0.03f};
const Rgb kTooth{0.85f, 0.80f, 0.58f};
const Rgb kGlowCore{1.0f, 0.95f, 0.55f};
const Rgb kGlowEdge{1.0f, 0.45f, 0.05f};
const Rgb kRed{0.97f, 0.17f, 0.12f};

Rgb background(P p) {
  const float r = length({p.x - 0.5f, p.y - 0.42f});
  return mix(kBackInner, kBackOuter, clamp01(r / 0.7f));
}

// Lit from the upper left.
float light(P p) { return clamp01(0.25f + (p.y - 0.2f) * 0.9f + (p.x - 0.35f) * 0.6f); }

Rgb figureColour(P p, float body, float pixel) {
  if (inShirt(p)) return mix(kShirtLight, kShirtDark, light(p));
  Rgb c = mix(kSkinLight, kSkinDark, light(p));
  if (body > -0.02f) c = mix(c, kSkinLight, 0.3f);   // A rim of light along the edge
  const P h = rotate(p, kHead, kHeadTilt);
  if (blotch(h) < 0.0f) c = mix(c, kBlotch, 0.7f);
  if (mouth(h) < 0.0f) c = isTooth(h) ? kTooth : kSocket;
  for (const float side : {-1.0f, 1.0f}) {
    if (eyeSocket(h, side) < 0.0f) c = kSocket;
    const float radius = std::max(0.018f, pixel * 0.6f);   // Still a lit pixel at the smallest size
    const float glow = eyeGlow(h, side, radius);
    if (glow < 0.0f) c = mix(kGlowCore, kGlowEdge, clamp01(1.0f + glow / radius));   // Hot in the middle
  }
  return c;
}

// One sample of the picture; pixel is one pixel's width in unit-square terms.
Rgb sample(P p, float pixel) {
  Rgb c = background(p);
  const float body = figure(p);
  if (body < std::max(0.016f, pixel * 0.9f)) c = kOutline;
  if (body < 0.0f) c = figureColour(p, body, pixel);
  Crosshair cross;
  cross.width = std::max(cross.width, pixel * 1.15f);
  if (pixel > 1.0f / 24.0f) cross.tickIn = 0.9f;   // Tiny sizes keep the face clear
  const float d = cross.distance(p);
  if (d < std::max(0.014f, pixel * 0.7f)) c = mix(c, kOutline, 0.8f);
  if (d < 0.0f) c = kRed;
  return c;
}

ob::RgbImage draw(int size) {
  constexpr int kSamples = 8;
  ob::RgbImage image;
  image.width = size;
  image.height = size;
  image.rgb.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
  const float pixel = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const P p{(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) * pixel,
                    (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) * pixel};
          const Rgb c = sample(p, pixel);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      }
      const float n = 1.0f / (kSamples * kSamples);
      std::uint8_t* out = &image.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 3];
      out[0] = static_cast<std::uint8_t>(std::lround(clamp01(sum.r * n) * 255.0f));
      out[1] = static_cast<std::uint8_t>(std::lround(clamp01(sum.g * n) * 255.0f));
      out[2] = static_cast<std::uint8_t>(std::lround(clamp01(sum.b * n) * 255.0f));
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: outbreak_icon OUT_DIR SIZE...\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || size < 8 || size > 1024) {
      std::fprintf(stderr, "outbreak_icon: bad size \"%s\" (8 to 1024 pixels)\n", argv[i]);
      return 2;
    }
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = out / name / "apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !ob::writePng((folder / "outbreak.png").string(), draw(static_cast<int>(size)))) {
      std::fprintf(stderr, "outbreak_icon: cannot write %s\n", (folder / "outbreak.png").c_str());
      return 1;
    }
  }
  return 0;
}
