// Sharing a screenshot: the file, its format and size, the request handed to the share sheet, and
// a failed write.
#include "ads/share_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/device/share_sheet.h"
#include "platform/render/render.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

using game::ShareScript;

// Presses the share button in a running engine and checks what comes out: the picture on disk, the
// request the share sheet receives and, when the file cannot be written, that no sheet opens. The
// fixture registers the device, render and sheet services and creates one ShareScript. ShareButton
// alone leaves no file and no open sheet, so each test runs a frame after it before looking for
// the result.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;   // 2: RGB, no alpha
};

// Reads the PNG's fixed start: an 8-byte signature, the header chunk's length and type, then width
// at byte 16, height at 20, bit depth at 24 and colour type at 25. The buffer starts zeroed, so a
// file that cannot be opened gives a header of zeros, which matches no expected size.
PngHeader readHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[29] = {};
  in.read(reinterpret_cast<char*>(b), sizeof b);
  // PNG stores numbers with the high byte first: 1080 is 00 00 04 38 in hex, so 4 * 256 + 56.
  auto be32 = [&](int at) { return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | b[at + 2] << 8 | b[at + 3]; };
  return {be32(16), be32(20), b[24], b[25]};
}

class ShareScriptTest : public EngineTest {
 protected:
  ShareScriptTest() {
    engine.addSystem(&device);
    engine.addSystem(&render);
    engine.addSystem(&sheet);
    share = createObject("Share")->addComponent<ShareScript>();
    frame();
  }
  // Declaration order matters here: cache is built from folder, and device takes both.
  std::string folder = makeTempDir();
  std::string cache = folder + "/cache";
  DeviceSystem device{{.headless = true, .dataFolder = folder, .cacheFolder = cache}};
  RenderSystem render{Vec2{1080.0f, 1920.0f}};
  ShareSheetService sheet;
  ShareScript* share = nullptr;
};

TEST_F(ShareScriptTest, ScreenshotIsAScreenSizedRgbPngAfterTheFrameIsDrawn) {
  share->ShareButton();
  const std::string path = cache + "/shared img.png";
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is captured before the frame is drawn";
  EXPECT_FALSE(sheet.isOpen());
  frame();
  ASSERT_TRUE(std::filesystem::exists(path));
  const PngHeader h = readHeader(path);
  EXPECT_EQ(h.width, 1080u);
  EXPECT_EQ(h.height, 1920u);
  EXPECT_EQ(h.bitDepth, 8);
  EXPECT_EQ(h.colourType, 2) << "24-bit RGB, no alpha";
  ASSERT_TRUE(sheet.isOpen());
  const ShareRequest* request = sheet.openRequest();
  ASSERT_EQ(request->files.size(), 1u);
  EXPECT_EQ(request->files[0].path, path);
  EXPECT_EQ(request->files[0].contentType, "");
  EXPECT_EQ(request->subject, "Subject goes here");
  EXPECT_EQ(request->text, "Do you have what it takes?");
}

TEST_F(ShareScriptTest, SecondShareReplacesTheFile) {
  share->ShareButton();
  frame();
  sheet.cancel();
  // A new size tells the two pictures apart: a width of 640 proves the second share overwrote the
  // first.
  render.setScreenSize({640.0f, 480.0f});
  share->ShareButton();
  frame();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cache)) {
    EXPECT_EQ(entry.path().filename(), "shared img.png");
    ++files;
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(readHeader(cache + "/shared img.png").width, 640u);
  EXPECT_EQ(sheet.openedCount(), 2);
}

TEST_F(ShareScriptTest, CopyPathReportsTheTargetFromTheShareThread) {
  share->ShareButton();
  frame();
  ShareRequest* request = const_cast<ShareRequest*>(sheet.openRequest());
  ASSERT_NE(request, nullptr);
  // Starts as Failed so that Completed can only have come from the callback.
  ShareResult result = ShareResult::Failed;
  std::string target;
  request->callback = [&](ShareResult r, const std::string& t) {
    result = r;
    target = t;
  };
  sheet.choose(ShareSheetService::kCopyPath);
  frame();
  sheet.flush();
  EXPECT_EQ(result, ShareResult::Completed);
  EXPECT_EQ(target, "Copy path");
  EXPECT_EQ(sheet.copiedText(), cache + "/shared img.png");
  EXPECT_FALSE(sheet.isOpen());
}

TEST_F(ShareScriptTest, UnwritableFileOpensNoSheet) {
  // A folder already holding the file's name makes the write fail.
  std::filesystem::create_directories(cache + "/shared img.png");   // A folder where the file should go
  const int warnings = log::warningCount();
  share->ShareButton();
  frame();
  EXPECT_FALSE(sheet.isOpen());
  EXPECT_EQ(sheet.openedCount(), 0);
  EXPECT_EQ(log::warningCount() - warnings, 1);
}

}  // namespace
}  // namespace ob::test
