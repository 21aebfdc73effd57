// The data folder: where it is and that it is made.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "platform/settings/settings_store.h"
#include "settings_files.h"
#include "sync_counter.h"

namespace fs = std::filesystem;
using ob::SettingsStore;
using ob::SettingsStoreOptions;
using ob::test::FileReader;
using ob::test::storedInt;
using ob::test::storedReal;
using ob::test::storedText;
using ob::test::TempFolder;
using SettingsStoreTest = ob::test::StoreTest;

namespace {

// ---- The data folder ----

struct DataFolderCase {
  // The name also becomes the suffix of the generated test name, so it has to be unique and made
  // of letters, digits or underscores.
  const char* name;
  const char* xdgDataHome;  // Null: unset; "@" stands for the temporary folder
  const char* expected;     // Below the temporary folder
  friend void PrintTo(const DataFolderCase& c, std::ostream* os) { *os << c.name; }
};

// The environment belongs to the whole process, so the fixture saves both variables before a case
// changes them and puts them back afterwards; otherwise later tests would see a temporary folder
// that is already gone.
class DataFolderTest : public SettingsStoreTest, public testing::WithParamInterface<DataFolderCase> {
 protected:
  void SetUp() override {
    // The values are copied into strings because a pointer from getenv may not outlive the next
    // setenv. The null check comes first, as a std::string cannot be built from null.
    saved_ = {std::getenv("HOME") ? std::getenv("HOME") : "",
              std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : ""};
    // An empty saved string could mean either unset or set to nothing; this flag tells TearDown
    // which of the two to restore.
    hadXdg_ = std::getenv("XDG_DATA_HOME") != nullptr;
  }
  void TearDown() override {
    setenv("HOME", saved_.first.c_str(), 1);
    if (hadXdg_)
      setenv("XDG_DATA_HOME", saved_.second.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }

 private:
  std::pair<std::string, std::string> saved_;
  bool hadXdg_ = false;
};

TEST_P(DataFolderTest, FollowsTheEnvironmentAndIsMade) {
  const DataFolderCase& c = GetParam();
  const std::string base = folder.dir.string();
  setenv("HOME", (base + "/home").c_str(), 1);
  // Null has to be handled apart, since regex_replace needs a real string. With a base of
  // "/tmp/a", "@/xdg" becomes "/tmp/a/xdg" and the folder expected is "/tmp/a/xdg/outbreak".
  if (!c.xdgDataHome)
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", std::regex_replace(c.xdgDataHome, std::regex("@"), base).c_str(), 1);
  const std::string made = ob::defaultDataFolder();
  EXPECT_EQ(made, base + c.expected);
  EXPECT_TRUE(fs::is_directory(made));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderTest,
    testing::Values(DataFolderCase{"XdgSet", "@/xdg", "/xdg/outbreak"},
                    DataFolderCase{"XdgUnset", nullptr, "/home/.local/share/outbreak"},
                    DataFolderCase{"XdgEmpty", "", "/home/.local/share/outbreak"},
                    DataFolderCase{"XdgRelativeIsIgnored", "relative/xdg", "/home/.local/share/outbreak"}),
    [](const testing::TestParamInfo<DataFolderCase>& info) { return std::string(info.param.name); });

}  // namespace
