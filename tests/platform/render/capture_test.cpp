// Screen capture without a window, and PNG files written then read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/capture.h"
#include "platform/render/render.h"
#include "support/engine_fixture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace ob {
namespace {

// Renders frames that consist of camera clears, with no window, and compares probe pixels of the
// captured image with expected bytes; then writes PNG files and reads them back with stb_image, a
// decoder separate from the writer under test. The fixture registers a RenderSystem built from a
// size alone, a test adds cameras, frame() draws, and captureFrame() returns the RgbImage that
// pixel() reads. The PNG half needs no engine and takes its images from pattern(). Failure tests
// compare the log's warning count before and after the call, as the counter may already hold
// earlier warnings.
struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Rows are stored top row first, three bytes to a pixel and no padding. In a 64 wide image the
// pixel (10, 16) starts at byte (16 * 64 + 10) * 3 = 3102. There is no bounds check, so callers
// confirm the image size first.
Rgb pixel(const RgbImage& img, int x, int yFromTop) {
  const std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(yFromTop) * img.width + x) * 3];
  return {p[0], p[1], p[2]};
}

class CaptureTest : public test::EngineTest {
 protected:
  RenderSystem render{Vec2{64.0f, 32.0f}};
  // The engine gets the address of a fixture member, so the render system stays owned by the
  // fixture.
  void SetUp() override { engine.addSystem(&render); }
  Camera* makeCamera(Color background, Rect viewport = {0, 0, 1, 1}, float depth = 0.0f) {
    Camera* c = createObject("Cam")->addComponent<Camera>();
    c->backgroundColor = background;
    c->viewport = viewport;
    c->depth = depth;
    return c;
  }
};

struct HeadlessCase {
  const char* name;
  Vec2 screen;
  struct Cam {
    Color background;
    // Fractions of the screen, with y counted from the bottom edge, while probes count rows from
    // the top. {0, 0, 1, 0.5} on 32 rows is therefore image rows 16 to 31.
    Rect viewport;
    float depth;
    ClearFlags clear;
  };
  std::vector<Cam> cameras;
  struct Probe {
    int x;
    int yFromTop;
    Rgb want;
  };
  std::vector<Probe> probes;
};

// The half-height case probes rows 15 and 16, the two sides of the split, to catch an error of one
// row. In the depth case the camera with depth 5 is created first, so drawing in creation order
// would end in red instead of green. The last case needs rounding rather than truncation: 0.5 *
// 255 = 127.5 must give 128, and 0.25 * 255 = 63.75 must give 64.
const HeadlessCase kHeadlessCases[] = {
    {"NoCameraIsBlack", {64, 32}, {}, {{0, 0, {0, 0, 0}}, {63, 31, {0, 0, 0}}}},
    {"OneCameraFillsTheFrame", {64, 32}, {{{1, 0, 0, 1}, {0, 0, 1, 1}, 0, ClearFlags::SolidColor}},
     {{0, 0, {255, 0, 0}}, {63, 31, {255, 0, 0}}}},
    {"LowerHalfViewportIsTheBottomRows", {64, 32},
     {{{0, 0, 1, 1}, {0, 0, 1, 1}, 0, ClearFlags::SolidColor}, {{0, 1, 0, 1}, {0, 0, 1, 0.5f}, 1, ClearFlags::SolidColor}},
     {{10, 0, {0, 0, 255}}, {10, 31, {0, 255, 0}}, {10, 15, {0, 0, 255}}, {10, 16, {0, 255, 0}}}},
    {"HigherDepthClearsLast", {64, 32},
     {{{0, 1, 0, 1}, {0, 0, 1, 1}, 5, ClearFlags::SolidColor}, {{1, 0, 0, 1}, {0, 0, 1, 1}, 0, ClearFlags::SolidColor}},
     {{32, 16, {0, 255, 0}}}},
    {"DepthOnlyLeavesTheColourBelow", {64, 32},
     {{{1, 1, 1, 1}, {0, 0, 1, 1}, 0, ClearFlags::SolidColor}, {{1, 0, 0, 1}, {0, 0, 1, 1}, 1, ClearFlags::DepthOnly}},
     {{32, 16, {255, 255, 255}}}},
    {"OtherSize", {1080, 1920}, {{{0.5f, 0.25f, 1, 1}, {0, 0, 1, 1}, 0, ClearFlags::SolidColor}},
     {{1079, 1919, {128, 64, 255}}}},
};

class HeadlessCaptureTest : public CaptureTest, public ::testing::WithParamInterface<HeadlessCase> {};

TEST_P(HeadlessCaptureTest, HasTheWindowsSizeAndTheClearColours) {
  const HeadlessCase& c = GetParam();
  // The fixture starts at 64 x 32, so the size has to be changed before frame() for a case of
  // another size to be drawn at it.
  render.setScreenSize(c.screen);
  for (const HeadlessCase::Cam& cam : c.cameras) makeCamera(cam.background, cam.viewport, cam.depth)->clearFlags = cam.clear;
  frame();
  const RgbImage img = captureFrame();
  // These three checks are fatal because pixel() would index outside the buffer if the image were
  // smaller than the case expects.
  ASSERT_EQ(img.width, static_cast<int>(c.screen.x));
  ASSERT_EQ(img.height, static_cast<int>(c.screen.y));
  ASSERT_EQ(img.rgb.size(), static_cast<std::size_t>(img.width * img.height * 3));
  for (const HeadlessCase::Probe& p : c.probes) EXPECT_EQ(pixel(img, p.x, p.yFromTop), p.want) << p.x << "," << p.yFromTop;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessCaptureTest, ::testing::ValuesIn(kHeadlessCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureWithoutRenderTest, IsEmptyWithAWarning) {
  // An engine without a RenderSystem: the capture has nothing to read and must return an empty
  // image instead of failing hard.
  Engine engine;
  const int warnings = log::warningCount();
  const RgbImage img = captureFrame();
  EXPECT_EQ(img.width, 0);
  EXPECT_TRUE(img.rgb.empty());
  EXPECT_EQ(log::warningCount(), warnings + 1);
}

// ---- PNG files ----

RgbImage pattern(int w, int h) {
  RgbImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      // The cast wraps at 256, so x = 40 gives 280 - 256 = 24. Each channel depends on x and y
      // differently: (1, 0) gives 7, 0, 3 and (0, 1) gives 0, 13, 3, so swapped axes or channels
      // change the bytes.
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 13);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 3);
    }
  return img;
}

struct PngCase {
  const char* name;
  int width;
  int height;
};

// A width of 13 makes rows of 39 bytes, not a multiple of four, so any row alignment slipped in by
// the writer would shift the picture.
const PngCase kPngCases[] = {{"OnePixel", 1, 1}, {"OddWidth", 13, 7}, {"Tall", 9, 1920 / 8}, {"Wide", 640, 360}};

class PngTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngTest, WrittenThenReadBackIsTheSame) {
  const std::string dir = test::makeTempDir();
  // The space in the name checks that the path is passed on whole.
  const std::string path = dir + "/shared img.png";
  const RgbImage img = pattern(GetParam().width, GetParam().height);
  ASSERT_TRUE(writePng(path, img));
  int w = 0, h = 0, channels = 0;
  // Zero asks stb_image for no conversion, so the buffer has the channels the file has. The byte
  // comparison below depends on that being three.
  unsigned char* back = stbi_load(path.c_str(), &w, &h, &channels, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(w, img.width);
  EXPECT_EQ(h, img.height);
  EXPECT_EQ(channels, 3) << "no alpha channel";
  EXPECT_TRUE(std::equal(img.rgb.begin(), img.rgb.end(), back));
  stbi_image_free(back);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngTest, ::testing::ValuesIn(kPngCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngFileTest, WritingAgainReplacesTheFile) {
  const std::string dir = test::makeTempDir();
  const std::string path = dir + "/shot.png";
  // The larger image goes first, so the second write has to replace a file that holds more pixels
  // than its own.
  ASSERT_TRUE(writePng(path, pattern(40, 40)));
  ASSERT_TRUE(writePng(path, pattern(8, 4)));
  int w = 0, h = 0, channels = 0;
  ASSERT_TRUE(stbi_info(path.c_str(), &w, &h, &channels));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  // Counts the folder's entries: the writer may not leave a temporary or backup file beside the
  // picture.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}

struct BadPngCase {
  const char* name;
  RgbImage image;
  bool badPath;
};

// Each case breaks one thing. A 4 x 4 image needs 48 bytes and PixelsShort has 10; FolderMissing
// has a good image, so the path alone can make it fail.
const BadPngCase kBadPngCases[] = {
    {"EmptyImage", RgbImage{}, false},
    {"PixelsShort", RgbImage{4, 4, std::vector<std::uint8_t>(10)}, false},
    {"FolderMissing", pattern(4, 4), true},
};

class BadPngTest : public ::testing::TestWithParam<BadPngCase> {};

TEST_P(BadPngTest, FailsWithAWarningAndWritesNothing) {
  const std::string dir = test::makeTempDir();
  const std::string path = GetParam().badPath ? dir + "/no/such/folder/x.png" : dir + "/x.png";
  const int warnings = log::warningCount();
  EXPECT_FALSE(writePng(path, GetParam().image));
  // Exactly one more warning: a silent failure and a doubled message both fail here.
  EXPECT_EQ(log::warningCount(), warnings + 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPngTest, ::testing::ValuesIn(kBadPngCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob
