// A game process killed at a random moment keeps every frame it finished. A forked child runs the
// engine with a SettingsSystem, a component writing a set of values each frame, and a checkpoint
// every few frames; after each frame it reports the frame's number through a pipe. The parent kills
// it hard (SIGKILL) at a random moment (a random number of frames in, plus a random wait, so the kill
// lands anywhere in a frame, a commit or a checkpoint, however fast the machine), then checks that
// the file is sound and holds the values of one whole frame: the last one reported, or the one after
// it if that committed before the kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/settings/settings.h"
#include "platform/settings/settings_store.h"
#include "settings_files.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 100;  // Each round forks a sanitized process: fewer of them
#else
constexpr int kRounds = 400;
#endif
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
  for (std::int64_t frame = 1; frame <= kMaxFrames; ++frame) {
    engine.step(ob::test::kFrame);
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

TEST(SettingsCrashTest, AKilledGameKeepsEveryFrameItFinished) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> killFrame(1, kMaxKillFrame);
  std::uniform_int_distribution<int> killDelayUs(0, kMaxKillDelayUs);
  for (int round = 0; round < kRounds; ++round) {
    ob::test::TempFolder folder;
    const int afterFrame = killFrame(random);
    const int delayUs = killDelayUs(random);
    int pipeFds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      runGame(folder.dir.string(), pipeFds[1]);
    }
    close(pipeFds[1]);
    std::int64_t last = 0;
    std::int64_t frame = 0;
    while (last < afterFrame && read(pipeFds[0], &frame, sizeof frame) == sizeof frame) last = frame;
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(pipeFds[0], &frame, sizeof frame) == sizeof frame) last = frame;
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "round " << round << ": the game ended by itself";
    ASSERT_GE(last, afterFrame) << "round " << round << ": the game stopped reporting";

    const std::string problems = checkFile(folder.file("settings.db"), last);
    ASSERT_EQ(problems, "") << "round " << round << ", killed " << delayUs << " us after frame " << afterFrame << ", "
                            << last << " frames reported";
  }
}

}  // namespace
