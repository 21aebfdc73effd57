// The debug log's file: the lines of start-up written before it opens reach it, and no line is cut.
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/engine_fixture.h"

namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogFileTest, StartUpLinesReachTheFileAndNoLineIsCut) {
  const std::filesystem::path dir = ob::test::makeTempDir();
  const std::string longPath(3000, 'p');
  ob::log::setEcho(false);
  ob::log::warning("settings: %s cannot be used; kept aside", "early.db");
  ob::log::warning("settings: %s is too long", longPath.c_str());
  ob::log::setFile((dir / "outbreak.log").string());
  ob::log::info("audio: %s", "later");
  ob::log::setFile("");
  ob::log::info("audio: %s", "after the file was closed");
  ob::log::setEcho(true);
  // Lines of tests run before this one in the same process were kept for the file too: the
  // file ends with ours, whole and in order.
  const std::string ours = "warning: settings: early.db cannot be used; kept aside\n"
                           "warning: settings: " + longPath + " is too long\n"
                           "audio: later\n";
  const std::string file = contents(dir / "outbreak.log");
  ASSERT_GE(file.size(), ours.size());
  EXPECT_EQ(file.substr(file.size() - ours.size()), ours);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
