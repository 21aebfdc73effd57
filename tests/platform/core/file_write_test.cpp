// Writing a file safely: a whole new file replaces the old one, and a write that fails for any
// reason leaves the old one as it was, with no half file and no temporary file behind.
#include "platform/core/file_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder that lives as long as this object, so it is removed even when a failed ASSERT
// leaves the test early.
struct Folder {
  Folder() : dir(ob::test::makeTempDir()) {}
  ~Folder() {
    std::error_code ec;
    // The form taking an error code does not throw for a file system error, which would end the
    // process if it escaped a destructor.
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

// Reads the raw bytes. A file that cannot be opened gives an empty string.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> bytes(std::size_t n, char c) { return std::vector<std::uint8_t>(n, std::uint8_t(c)); }

int entries(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(FileWriteTest, ANewFileReplacesTheOldOneWhole) {
  for (const ob::FileSync sync : {ob::FileSync::None, ob::FileSync::ToDisk}) {
    Folder folder;
    const fs::path target = folder.dir / "shot.png";
    // The unnamed stream closes at the end of this statement, so "old" is in the file before the
    // write under test begins.
    std::ofstream(target) << "old";
    std::string error;
    EXPECT_TRUE(ob::writeFileSafely(target.string(), bytes(5000, 'n'), sync, error)) << error;
    EXPECT_EQ(contents(target), std::string(5000, 'n'));
    EXPECT_EQ(entries(folder.dir), 1) << "no temporary file left";
  }
}

// Each case tries to write 4 KiB over "old" and must fail without touching it.
struct FailedWriteCase {
  const char* name;
  std::function<std::string(const fs::path& dir)> target;   // Prepares and names the target
  bool inChild;                                              // Under a 1 KiB file-size limit
  friend void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }
};

class FailedWriteTest : public testing::TestWithParam<FailedWriteCase> {};

TEST_P(FailedWriteTest, LeavesTheOldFileAndNoHalfFile) {
  const FailedWriteCase& c = GetParam();
  Folder folder;
  // Must come before the count below, because preparing the target may itself create a file or
  // folder.
  const std::string target = c.target(folder.dir);
  const int before = entries(folder.dir);
  // Only a regular file is read back; /dev/full would supply zeros without end.
  const std::string old = fs::is_regular_file(target) ? contents(target) : std::string();
  std::string error;
  // Starts as true, so a result that is never set fails the test.
  bool written = true;
  if (c.inChild) {
    // The size limit applies to a whole process and an ordinary process cannot raise a lowered
    // hard limit again, so a child takes it on and the other tests keep theirs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // By default this signal kills a process that writes past the limit. Ignored, it lets the
      // write fail with an error that the function can handle.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      // Leaves without returning into the test, where the child's Folder would delete the
      // directory the parent is about to inspect. The exit code carries the result back.
      _exit(ob::writeFileSafely(target, bytes(4096, 'n'), ob::FileSync::None, error) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal must not pass for one that reported a failed write.
    ASSERT_TRUE(WIFEXITED(status));
    written = WEXITSTATUS(status) == 0;
  } else {
    written = ob::writeFileSafely(target, bytes(4096, 'n'), ob::FileSync::None, error);
    // Checked here only, because the child fills its own copy of the string, which the parent
    // never sees.
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(written);
  if (!old.empty()) {
    EXPECT_EQ(contents(target), old) << "the old file is untouched";
  }
  EXPECT_EQ(entries(folder.dir), before) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteTest,
    testing::Values(
        FailedWriteCase{"MissingFolder", [](const fs::path& d) { return (d / "no" / "shot.png").string(); }, false},
        FailedWriteCase{"TargetIsAFolder",
                        [](const fs::path& d) {
                          fs::create_directory(d / "shot.png");
                          return (d / "shot.png").string();
                        },
                        false},
        FailedWriteCase{"FullDevice", [](const fs::path&) { return std::string("/dev/full"); }, false},
        FailedWriteCase{"PastTheFileSizeLimit",
                        [](const fs::path& d) {
                          // The old file fits under the 1024-byte limit while the new 4096 bytes
                          // do not, so the failure comes partway through the data.
                          std::ofstream(d / "shot.png") << "old";
                          return (d / "shot.png").string();
                        },
                        true},
        FailedWriteCase{"EmptyName", [](const fs::path&) { return std::string(); }, false}),
    [](const testing::TestParamInfo<FailedWriteCase>& info) { return std::string(info.param.name); });

TEST(FileWriteTest, ADeviceIsWrittenInPlaceAndNeverReplaced) {
  std::string error;
  EXPECT_TRUE(ob::writeFileSafely("/dev/null", bytes(100, 'n'), ob::FileSync::None, error)) << error;
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  // Had a new file been renamed over the path, it would now be a regular file instead of a
  // character device.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
