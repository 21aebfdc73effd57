// The debug log's file: the lines of start-up written before it opens reach it, no line is cut,
// and a run of identical lines is written once with its count.
#include "platform/core/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// Lines as a session writes them: runs of one line, lines that differ only in kind, a line that
// comes twice. Each case is the lines written and the file's text.
struct RepeatCase {
  const char* name;
  std::vector<std::pair<bool, std::string>> lines;   // Warning?, text
  std::string file;
};
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class LogRepeatTest : public testing::TestWithParam<RepeatCase> {};

TEST_P(LogRepeatTest, ARunOfIdenticalLinesIsWrittenOnceWithItsCount) {
  const RepeatCase& c = GetParam();
  const std::filesystem::path dir = ob::test::makeTempDir();
  ob::log::setEcho(false);
  ob::log::setFile((dir / "outbreak.log").string());
  const int warnings = ob::log::warningCount();
  int written = 0;
  for (const auto& [warning, text] : c.lines) {
    if (warning) ++written;
    ob::log::write(warning, text);
  }
  EXPECT_EQ(ob::log::warningCount(), warnings + written) << "every warning counts";
  ob::log::setFile("");   // Ends the run: its count reaches the file it belongs to
  ob::log::setEcho(true);
  EXPECT_EQ(contents(dir / "outbreak.log"), c.file);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::vector<std::pair<bool, std::string>> times(int n, bool warning, const std::string& text) {
  return std::vector<std::pair<bool, std::string>>(static_cast<std::size_t>(n), {warning, text});
}
template <class... Runs>
std::vector<std::pair<bool, std::string>> joined(Runs... runs) {
  std::vector<std::pair<bool, std::string>> all;
  (all.insert(all.end(), runs.begin(), runs.end()), ...);
  return all;
}

const RepeatCase kRepeatCases[] = {
    {"OneLineEveryFrame", times(8427, false, "Level 1"), "Level 1\n(repeated 8426 times)\n"},
    {"RunsOfDifferentLines",
     joined(times(3, false, "bullets low 6"), times(1, false, "enemy entry => 0"), times(4, false, "Play Death Sound"),
            times(1, false, "Level 2")),
     "bullets low 6\n(repeated 2 times)\nenemy entry => 0\nPlay Death Sound\n(repeated 3 times)\nLevel 2\n"},
    {"AWarningIsNotThePlainLine", joined(times(3, true, "x"), times(2, false, "x")),
     "warning: x\n(repeated 2 times)\nx\nx\n"},
    {"ALineTwiceIsWrittenTwice", joined(times(2, false, "a"), times(1, false, "b")), "a\na\nb\n"},
    {"TheSameLineAfterAnother", joined(times(1, false, "a"), times(1, false, "b"), times(1, false, "a")), "a\nb\na\n"},
    {"ARunThatEndsTheFile", joined(times(1, false, "start"), times(5, false, "Level 3")),
     "start\nLevel 3\n(repeated 4 times)\n"},
};
INSTANTIATE_TEST_SUITE_P(Cases, LogRepeatTest, testing::ValuesIn(kRepeatCases),
                         [](const testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

// A run still going when the program ends: its count reaches the file and the terminal at exit.
TEST(LogFileTest, ARunGoingOnAtExitIsCounted) {
  const std::filesystem::path dir = ob::test::makeTempDir();
  const std::string file = (dir / "outbreak.log").string();
  const std::string terminal = (dir / "stderr.txt").string();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(2);
    ob::log::setEcho(true);
    ob::log::setFile(file);
    ob::log::info("headless: ran %d frames", 600);
    for (int i = 0; i < 4; ++i) ob::log::info("Play Death Sound");
    std::exit(0);   // The way the game ends: static state goes away, and the log with it
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string ours = "headless: ran 600 frames\nPlay Death Sound\n(repeated 3 times)\n";
  const std::string inFile = contents(file);
  ASSERT_GE(inFile.size(), ours.size());
  EXPECT_EQ(inFile.substr(inFile.size() - ours.size()), ours);
  EXPECT_EQ(contents(terminal), ours);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
