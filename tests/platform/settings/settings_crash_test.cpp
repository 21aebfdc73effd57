// A game process killed at a random moment keeps every frame it finished. A forked child runs the
// engine with a SettingsSystem, a component writing a set of values each frame (going on from the
// frame the file holds), and a checkpoint every few frames; after each frame it reports the frame's
// number through a pipe. The parent kills it hard (SIGKILL) at a random moment (a random number of
// frames in, plus a random wait, so the kill lands anywhere in a frame, a commit or a checkpoint,
// however fast the machine), then checks that the file is sound and holds the values of one whole
// frame: the last one reported, or the one after it if that committed before the kill. Every round
// goes on in the folder the last one left, so that each start reads what a killed game left:
// - in some rounds another program holds the file for a moment as the game starts: the game
//   waits for it, and its first frame follows the last one the file holds (never an older one);
// - in some rounds a second game starts on the folder just before the kill: it reads a frame no
//   older than the last one reported before it started, and writes nothing.
// OB_SOAK_ROUNDS=<n> runs n rounds instead of the default few hundred.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <memory>
#include <thread>

#include <sqlite3.h>

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/settings/settings.h"
#include "platform/settings/settings_store.h"
#include "settings_files.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultRounds = 100;  // Each round forks a sanitized process: fewer of them
#else
constexpr int kDefaultRounds = 300;
#endif
constexpr int kHolderEvery = 4;       // Rounds with a program holding the file at the start
constexpr int kMaxHoldMs = 100;
constexpr int kReaderEvery = 2;       // Rounds with a second game starting before the kill

int rounds() {
  const char* soak = std::getenv("OB_SOAK_ROUNDS");
  const int n = soak ? std::atoi(soak) : 0;
  return n > 0 ? n : kDefaultRounds;
}
constexpr int kMaxKillFrame = 40;     // The kill comes after this frame is reported, or an earlier one
constexpr int kMaxKillDelayUs = 300;  // ... and this much longer at most
constexpr int kMaxFrames = 5000;      // Then the child idles: the pipe holds every report
constexpr int kSlots = 7;             // Keys "Slot-0".."Slot-6", one of them written each frame

// The values frame `f` writes; a frame that is never written reads as frame 0.
struct FrameValues {
  explicit FrameValues(int f) : frame(f) {}
  int frame;
  float hp() const { return 100.0f + 0.5f * static_cast<float>(frame); }
  std::string text() const { return frame == 0 ? std::string() : "frame " + std::to_string(frame); }
  int slot(int i) const {  // The last frame up to this one that wrote Slot-i
    const int last = frame - ((frame - i) % kSlots + kSlots) % kSlots;
    return last >= 1 ? last : 0;
  }
  int everyFifth() const { return frame - frame % 5; }
};

class FrameWriter : public ob::Component {
 public:
  void start() override { frame_ = ob::Settings::getInt("Frame"); }
  void update() override {
    const FrameValues v(++frame_);
    ob::Settings::setInt("Frame", v.frame);
    ob::Settings::setFloat("ZombieHP", v.hp());
    ob::Settings::setString("Weapon", v.text());
    ob::Settings::setInt("Slot-" + std::to_string(v.frame % kSlots), v.frame);
    if (v.frame % 5 == 0) ob::Settings::setInt("EveryFifth", v.frame);
  }

 private:
  int frame_ = 0;
};

[[noreturn]] void runGame(const std::string& folder, int reports) {
  ob::log::setEnabled(false);
  ob::Engine engine;
  ob::SettingsSystem settings(folder, ob::SettingsStoreOptions{.checkpointPages = 4});
  engine.addSystem(&settings);
  ob::createObject("Writer")->addComponent<FrameWriter>();
  for (int i = 0; i < kMaxFrames; ++i) {
    engine.step(ob::test::kFrame);
    const std::int64_t frame = ob::Settings::getInt("Frame");  // The frame just finished, as saved
    if (write(reports, &frame, sizeof frame) != sizeof frame) _exit(3);
  }
  for (;;) pause();
}

// What one round found wrong, empty when nothing.
std::string checkFile(const std::string& path, std::int64_t lastReported) {
  std::string problems;
  const std::string integrity = ob::test::FileReader(path).integrity();
  if (integrity != "ok") problems += "integrity check: " + integrity + "; ";
  const int warnings = ob::log::warningCount();
  ob::SettingsStore store;
  if (!store.open(path)) problems += "cannot open; ";
  if (ob::log::warningCount() != warnings) problems += "warnings on opening; ";
  const FrameValues v(store.getInt("Frame"));
  if (v.frame < lastReported || v.frame > lastReported + 1) problems += "holds frame " + std::to_string(v.frame) + "; ";
  if (store.getFloat("ZombieHP") != (v.frame == 0 ? 0.0f : v.hp())) problems += "ZombieHP of another frame; ";
  if (store.getString("Weapon") != v.text()) problems += "Weapon of another frame; ";
  for (int i = 0; i < kSlots; ++i)
    if (store.getInt("Slot-" + std::to_string(i)) != v.slot(i))
      problems += "Slot-" + std::to_string(i) + " of another frame; ";
  if (store.getInt("EveryFifth") != v.everyFifth()) problems += "EveryFifth of another frame; ";
  return problems;
}

// Another program holding the whole file from a child process, until release().
class Holder {
 public:
  explicit Holder(const std::string& path) {
    int ready[2] = {-1, -1};
    if (pipe(ready) != 0 || pipe(stop_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(stop_[1]);
      sqlite3* db = nullptr;
      sqlite3_open(path.c_str(), &db);
      sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
      char c = 1;
      if (write(ready[1], &c, 1) != 1 || read(stop_[0], &c, 1) < 0) _exit(3);
      _exit(0);
    }
    close(ready[1]);
    close(stop_[0]);
    char c = 0;
    if (read(ready[0], &c, 1) != 1) ADD_FAILURE() << "the holder did not start";
    close(ready[0]);
  }
  ~Holder() { release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  void release() {
    if (child_ <= 0) return;
    const char c = 1;  // A byte rather than the pipe's end: children forked since hold that end too
    if (write(stop_[1], &c, 1) != 1) ADD_FAILURE() << "cannot stop the holder";
    close(stop_[1]);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int stop_[2] = {-1, -1};
};

// A second game opening the folder: reports the frame it read, or -1 when it could not open.
pid_t startReader(const std::string& folder, int out) {
  const pid_t child = fork();
  if (child != 0) return child;
  ob::log::setEnabled(false);
  ob::SettingsStore store;
  store.open(folder + "/settings.db");
  const int frame = store.getInt("Frame");
  if (store.inUseElsewhere()) store.setInt("Frame", 0);  // Never to reach the file: the folder is the other game's
  store.close();
  _exit(write(out, &frame, sizeof frame) == sizeof frame ? 0 : 3);
}

TEST(SettingsCrashTest, AKilledGameKeepsEveryFrameItFinished) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> killFrame(1, kMaxKillFrame);
  std::uniform_int_distribution<int> killDelayUs(0, kMaxKillDelayUs);
  std::uniform_int_distribution<int> holdMs(0, kMaxHoldMs);
  ob::test::TempFolder folder;
  const std::string path = folder.file("settings.db");
  std::int64_t held = 0;  // The frame the file holds before the round
  const int total = rounds();
  for (int round = 0; round < total; ++round) {
    const int afterFrame = killFrame(random);
    const int delayUs = killDelayUs(random);
    const bool holder = round % kHolderEvery == 1;
    const bool reader = round % kReaderEvery == 0;
    std::unique_ptr<Holder> holding;
    if (holder && round > 0) holding = std::make_unique<Holder>(path);
    int pipeFds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      runGame(folder.dir.string(), pipeFds[1]);
    }
    close(pipeFds[1]);
    if (holding) {
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs(random)));
      holding->release();
    }
    std::int64_t first = -1;
    std::int64_t last = 0;
    std::int64_t frame = 0;
    while (last < held + afterFrame && read(pipeFds[0], &frame, sizeof frame) == sizeof frame) {
      if (first < 0) first = frame;
      last = frame;
    }
    int readerPipe[2] = {-1, -1};
    pid_t readerChild = -1;
    const std::int64_t lastBeforeReader = last;
    if (reader) {
      ASSERT_EQ(pipe(readerPipe), 0);
      readerChild = startReader(folder.dir.string(), readerPipe[1]);
      close(readerPipe[1]);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(pipeFds[0], &frame, sizeof frame) == sizeof frame) {
      if (first < 0) first = frame;
      last = frame;
    }
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "round " << round << ": the game ended by itself";
    ASSERT_GE(last, held + afterFrame) << "round " << round << ": the game stopped reporting";
    ASSERT_EQ(first, held + 1) << "round " << round << ": the game started from another frame than the file's";
    if (readerChild > 0) {
      int readFrame = -1;
      EXPECT_EQ(read(readerPipe[0], &readFrame, sizeof readFrame), static_cast<ssize_t>(sizeof readFrame));
      close(readerPipe[0]);
      int readerStatus = 0;
      waitpid(readerChild, &readerStatus, 0);
      EXPECT_TRUE(WIFEXITED(readerStatus) && WEXITSTATUS(readerStatus) == 0) << "round " << round;
      ASSERT_GE(readFrame, lastBeforeReader) << "round " << round << ": the second game read an older frame";
    }

    const std::string problems = checkFile(path, last);
    ASSERT_EQ(problems, "") << "round " << round << ", killed " << delayUs << " us after frame " << afterFrame << ", "
                            << last << " frames reported" << (holder ? ", held at the start" : "")
                            << (reader ? ", a second game opened it" : "");
    {
      ob::SettingsStore store;
      store.open(path);
      held = store.getInt("Frame");
    }
  }
}

}  // namespace
