// Where the game reads its data: the installed share folder beside the executable, else (for an
// executable in its own build folder) the source tree's content folder, else nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/data_root.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

namespace fs = std::filesystem;

// A layout of folders and the root it must lead to. The executable's path is the same in every
// case, usr/bin/outbreak under a temporary folder; the switches change only what exists around it
// and which build folder is named.
struct RootCase {
  const char* name;
  bool installed;    // <prefix>/share/outbreak exists
  bool source;       // The source content folder exists
  bool inBuild;      // The executable lies in the build folder the source belongs to
  const char* want;  // "installed", "source" or "" (none)
};

class DataRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(DataRootTest, PrefersTheInstalledFolderThenTheSourceTreeOfItsOwnBuild) {
  const RootCase& c = GetParam();
  const fs::path tmp = test::makeTempDir();
  const fs::path prefix = tmp / "usr";
  const fs::path installed = prefix / "share" / "outbreak";
  const fs::path source = tmp / "src" / "content";
  // The switch moves the build folder, not the executable: either it is the very folder the
  // executable lies in, or one elsewhere.
  const fs::path build = c.inBuild ? prefix / "bin" : tmp / "build";
  fs::create_directories(prefix / "bin");
  fs::create_directories(tmp / "build");
  if (c.installed) fs::create_directories(installed);
  if (c.source) fs::create_directories(source);

  // Only the folders were made, never the executable itself, so the search has to work from its
  // path alone.
  const std::string got = findDataRoot((prefix / "bin" / "outbreak").string(), source.string(), build.string());
  // The table can only name the expected folder, because the temporary path is not known until the
  // test runs.
  const std::string want = std::string(c.want) == "installed" ? installed.string()
                           : std::string(c.want) == "source"  ? source.string()
                                                              : std::string();
  EXPECT_EQ(got, want);
  fs::remove_all(tmp);
}

// The fourth case is the one that needs the build folder: the source tree exists, but the
// executable is in usr/bin and the build in tmp/build, so the source is not taken.
INSTANTIATE_TEST_SUITE_P(Layouts, DataRootTest,
                         ::testing::Values(RootCase{"Installed", true, false, false, "installed"},
                                           RootCase{"BuildTree", false, true, true, "source"},
                                           RootCase{"InstalledWinsOverSourceTree", true, true, true, "installed"},
                                           RootCase{"InstalledCopyWithoutItsDataNeverReadsTheSourceTree", false, true, false, ""},
                                           RootCase{"Neither", false, false, true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataRootPathTest, AFileIsNotAFolderAndRelativePartsAreResolved) {
  const fs::path tmp = test::makeTempDir();
  fs::create_directories(tmp / "usr" / "bin");
  fs::create_directories(tmp / "usr" / "share");
  std::FILE* f = std::fopen((tmp / "usr" / "share" / "outbreak").c_str(), "w");   // A file where the folder belongs
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(findDataRoot((tmp / "usr" / "bin" / "outbreak").string(), "", ""), "");

  // The file has to go first, since a folder cannot be created under a name already in use.
  fs::remove(tmp / "usr" / "share" / "outbreak");
  fs::create_directories(tmp / "usr" / "share" / "outbreak");
  // Going up from bin/./outbreak by text alone would reach usr/bin after two steps instead of usr,
  // and the share folder would be looked for in the wrong place.
  EXPECT_EQ(findDataRoot((tmp / "usr" / "bin" / "." / "outbreak").string(), "", ""), (tmp / "usr" / "share" / "outbreak").string());
  EXPECT_EQ(findDataRoot("", "", ""), "") << "no executable path and no source tree";
  fs::remove_all(tmp);
}

TEST(DataRootPathTest, DataPathJoinsTheRunningRoot) {
  EXPECT_EQ(dataPath("voices/hit.wav"), (fs::path(dataRoot()) / "voices" / "hit.wav").string());
  const std::string found = dataRoot();
  setDataRoot("/elsewhere/data");
  EXPECT_EQ(dataPath("tuning.json"), "/elsewhere/data/tuning.json");
  // The root is shared by the whole process, so the override is taken off again; left in place, it
  // would reach the tests that run later.
  setDataRoot({});
  EXPECT_EQ(dataRoot(), found) << "back to the folder found for this executable";
}

}  // namespace
}  // namespace ob
