// What stands where a file should be: the game reads only regular files and writes regular files
// or character devices, and whatever else is there (a FIFO, a socket, a folder) is refused at once
// with its kind named, never waited on.
#include "platform/core/file_read.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/file_write.h"
#include "support/engine_fixture.h"
#include "support/no_wait.h"

namespace fs = std::filesystem;

namespace {

// What one operation must do with the target. The reason is matched as a part of the message, so
// the wording around it is free to change.
struct Outcome {
  bool ok;
  const char* says;   // Part of the reason when refused
};

struct KindCase {
  const char* name;
  // Called in the test body with a fresh folder, because the table is built before that folder
  // exists.
  std::function<std::string(const fs::path& dir)> target;   // Prepares and names it
  Outcome read;
  Outcome write;
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class FileKindTest : public testing::TestWithParam<KindCase> {};

// The read has to come before the write: a write that succeeds replaces the contents the read
// expects, and in the Missing case it creates the file the read must not find.
TEST_P(FileKindTest, ReadsAndWritesOnlyWhatIsSafeAndNeverWaits) {
  const KindCase& c = GetParam();
  const fs::path dir = ob::test::makeTempDir();
  const std::string target = c.target(dir);

  // Filled beforehand so that leftovers show: a successful read must replace these bytes, not add
  // to them, and a refused one must clear them.
  std::vector<std::uint8_t> bytes{9, 9};
  std::string readError;
  bool read = false;
  EXPECT_LT(ob::test::secondsTaken([&] { read = ob::readRegularFile(target, bytes, 1000, readError); }), 1.0) << "reading waited";
  EXPECT_EQ(read, c.read.ok) << readError;
  if (c.read.ok) {
    // RegularFile is the only case that reads successfully, so its text can stand here.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
  } else {
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(readError.find(c.read.says), std::string::npos) << readError;
  }

  std::string writeError;
  bool written = false;
  const std::vector<std::uint8_t> fresh(4096, 'n');
  EXPECT_LT(ob::test::secondsTaken([&] { written = ob::writeFileSafely(target, fresh, ob::FileSync::None, writeError); }), 1.0)
      << "writing waited";
  EXPECT_EQ(written, c.write.ok) << writeError;
  if (!c.write.ok) {
    EXPECT_NE(writeError.find(c.write.says), std::string::npos) << writeError;
  }
  // With an error code the removal reports failure without throwing, so cleaning up cannot fail
  // the test.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The stream is a temporary that closes at the end of its statement, so the text is in the file
// before the path is returned.
std::string fileWith(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// Reading and writing part ways at the devices. All three are refused for reading, as /dev/zero
// would never come to an end, while /dev/null and /dev/zero accept writes. /dev/full can be opened
// but fails each write for lack of space, so there the error must come from the writing itself.
// LongerThanAllowed is one byte over the limit of 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileKindTest,
    testing::Values(
        KindCase{"RegularFile", [](const fs::path& d) { return fileWith(d / "f", "old"); }, {true, ""}, {true, ""}},
        KindCase{"Missing", [](const fs::path& d) { return (d / "f").string(); }, {false, "No such file"}, {true, ""}},
        KindCase{"LongerThanAllowed", [](const fs::path& d) { return fileWith(d / "f", std::string(1001, 'x')); },
                 {false, "longer than 1000 bytes"}, {true, ""}},
        KindCase{"Fifo",
                 [](const fs::path& d) {
                   // An EXPECT and not an ASSERT, because ASSERT returns without a value and this
                   // lambda has to return a path.
                   EXPECT_EQ(mkfifo((d / "f").c_str(), 0644), 0);
                   return (d / "f").string();
                 },
                 {false, "a FIFO, not a file"}, {false, "a FIFO, not a file"}},
        KindCase{"Socket",
                 [](const fs::path& d) {
                   const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                   sockaddr_un addr{};
                   addr.sun_family = AF_UNIX;
                   const std::string path = (d / "f").string();
                   // The copy stops one byte short of the field and the address was zeroed, so the
                   // path stays terminated.
                   path.copy(addr.sun_path, sizeof addr.sun_path - 1);
                   EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
                   // Binding created the socket's entry in the folder, and closing the descriptor
                   // does not remove it, so the target is still there for the test.
                   close(s);
                   return path;
                 },
                 {false, ""}, {false, "a socket, not a file"}},
        KindCase{"Folder",
                 [](const fs::path& d) {
                   fs::create_directory(d / "f");
                   return (d / "f").string();
                 },
                 {false, "a folder, not a file"}, {false, "a folder, not a file"}},
        KindCase{"NullDevice", [](const fs::path&) { return std::string("/dev/null"); }, {false, "a character device, not a file"},
                 {true, ""}},
        KindCase{"FullDevice", [](const fs::path&) { return std::string("/dev/full"); }, {false, "a character device, not a file"},
                 {false, "No space left"}},
        KindCase{"EndlessDevice", [](const fs::path&) { return std::string("/dev/zero"); }, {false, "a character device, not a file"},
                 {true, ""}}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(FileReadTest, AnEmptyFileReadsAsNoBytesAndABigOneWhole) {
  const fs::path dir = ob::test::makeTempDir();
  std::vector<std::uint8_t> bytes{1};
  std::string error;
  // No bytes is a success here, unlike a refusal, which also leaves the buffer empty; only the
  // returned value tells them apart.
  EXPECT_TRUE(ob::readRegularFile(fileWith(dir / "empty", ""), bytes, 10, error)) << error;
  EXPECT_TRUE(bytes.empty());
  const std::string big(300000, 'b');   // Several reads' worth
  // The limit equals the file's size, so it is inclusive: exactly that many bytes are still
  // accepted.
  EXPECT_TRUE(ob::readRegularFile(fileWith(dir / "big", big), bytes, big.size(), error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), big);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
