// Settings store: the disk syncs, where they happen, and the background thread that does them.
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

// ---- Checkpoints ----

// The main file alone, without its log: what a checkpoint has copied into it so far.
std::string checkpointedValue(const std::string& path, const std::string& copyPath, const std::string& key) {
  fs::copy_file(path, copyPath, fs::copy_options::overwrite_existing);
  return FileReader(copyPath).stored(key);
}

TEST_F(SettingsStoreTest, TheGameConnectionNeverCheckpoints) {
  { SettingsStore().open(path); }  // The table is in the file itself once the first store closes
  SettingsStore store;
  ASSERT_TRUE(store.open(path, SettingsStoreOptions{.checkpointPages = 0}));
  constexpr int kFrames = 1200;  // Beyond SQLite's own automatic checkpoint (1000 pages)
  for (int frame = 1; frame <= kFrames; ++frame) {
    store.setInt("Frame", frame);
    ASSERT_TRUE(store.commit());
  }
  EXPECT_EQ(checkpointedValue(path, folder.file("copy.db"), "Frame"), "absent");
  EXPECT_GE(fs::file_size(path + "-wal"), kFrames * 4096u) << "every commit stays in the log";
  EXPECT_EQ(store.checkpointCount(), 0);
}

TEST_F(SettingsStoreTest, TheBackgroundCheckpointCopiesTheLogIntoTheFile) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path, SettingsStoreOptions{.checkpointPages = 8}));
  int frame = 0;
  while (frame < 3) {
    store.setInt("Frame", ++frame);
    ASSERT_TRUE(store.commit());
  }
  EXPECT_EQ(store.checkpointCount(), 0) << "a log of a few pages is left alone";
  while (frame < 12) {
    store.setInt("Frame", ++frame);
    ASSERT_TRUE(store.commit());
  }
  ASSERT_TRUE(ob::test::eventually([&] { return store.checkpointCount() >= 1; }));
  // The pass copies the log as it stood when it ran: past the three frames of the small log left
  // alone, up to all twelve, depending on when the thread got to it (the log's first pages are its
  // own, so the frame that filled it varies too). A pass may still be writing the file while it is
  // copied: copy until one of those frames is in it.
  std::string copied;
  EXPECT_TRUE(ob::test::eventually([&] {
    copied = checkpointedValue(path, folder.file("copy.db"), "Frame");
    for (int f = 4; f <= 12; ++f)
      if (copied == storedInt(f)) return true;
    return false;
  })) << copied;
}

TEST_F(SettingsStoreTest, SyncInBackgroundSyncsTheLogWithoutFoldingItIn) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  store.setInt("Frame", 1);
  ASSERT_TRUE(store.commit());
  store.syncInBackground();
  ASSERT_TRUE(ob::test::eventually([&] { return store.syncCount() >= 1; }));
  EXPECT_EQ(store.checkpointCount(), 0);
  EXPECT_EQ(checkpointedValue(path, folder.file("copy.db"), "Frame"), "absent");
}

// The log of a run that was killed is folded into the file at the next opening, which also starts
// the new log, so that play never has to.
TEST_F(SettingsStoreTest, OpeningFoldsInTheLogOfAKilledRun) {
  { SettingsStore().open(path); }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ob::log::setEnabled(false);
    SettingsStore store;
    store.open(path);
    for (int frame = 1; frame <= 50; ++frame) {
      store.setInt("Frame", frame);
      store.commit();
    }
    _exit(0);  // No destructor: nothing is closed or folded in
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_GE(fs::file_size(path + "-wal"), 50u * 4096u);
  EXPECT_EQ(checkpointedValue(path, folder.file("copy.db"), "Frame"), "absent");

  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  EXPECT_EQ(store.getInt("Frame"), 50);
  EXPECT_EQ(checkpointedValue(path, folder.file("copy.db"), "Frame"), storedInt(50));
  EXPECT_LT(fs::file_size(path + "-wal"), 2u * 4096u) << "a new log of one frame";
}

// Counted through SQLite's file layer: during play the game thread asks for no sync at all, even
// with background syncs and checkpoints going on and the log starting over after each.
struct PlaySyncCase {
  const char* name;
  int checkpointPages;
  friend void PrintTo(const PlaySyncCase& c, std::ostream* os) { *os << c.name; }
};

class PlaySyncTest : public SettingsStoreTest, public testing::WithParamInterface<PlaySyncCase> {};

TEST_P(PlaySyncTest, TheGameThreadSyncsOnlyAtOpenAndClose) {
  const PlaySyncCase& c = GetParam();
  { SettingsStore().open(path); }  // A file from an earlier run
  ob::test::SyncCounter syncs;
  SettingsStore store;
  ASSERT_TRUE(store.open(path, SettingsStoreOptions{.checkpointPages = c.checkpointPages}));
  syncs.reset();
  constexpr int kFrames = 3000;
  for (int frame = 1; frame <= kFrames; ++frame) {
    store.setInt("Frame", frame);
    store.setFloat("ZombieHP", 100.0f + frame);
    ASSERT_TRUE(store.commit());
    if (frame % 500 == 0) {
      store.syncInBackground();  // Requests made before the last one is done are one sync
      ASSERT_TRUE(ob::test::eventually([&] { return store.syncCount() >= frame / 500; }));
    }
    if (c.checkpointPages > 0 && frame % c.checkpointPages == 0) {
      const int wanted = frame / c.checkpointPages;
      ASSERT_TRUE(ob::test::eventually([&] { return store.checkpointCount() >= wanted; }));
    }
  }
  if (c.checkpointPages > 0 && c.checkpointPages < kFrames) {
    EXPECT_GT(store.checkpointCount(), 0);
  }
  EXPECT_EQ(syncs.onThisThread(), 0);
  store.close();
  EXPECT_GT(syncs.onThisThread(), 0) << "closing checkpoints, on the calling thread";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaySyncTest,
                         testing::Values(PlaySyncCase{"DefaultValve", SettingsStoreOptions{}.checkpointPages},
                                         PlaySyncCase{"NoValve", 0}, PlaySyncCase{"SmallValve", 256}),
                         [](const testing::TestParamInfo<PlaySyncCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, CheckpointsKeepTheLogSmall) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path, SettingsStoreOptions{.checkpointPages = 16}));
  for (int frame = 1; frame <= 2000; ++frame) {
    store.setInt("Frame", frame);
    ASSERT_TRUE(store.commit());
    if (frame % 16 == 0) {
      const int wanted = frame / 16;
      ASSERT_TRUE(ob::test::eventually([&] { return store.checkpointCount() >= wanted; }));
    }
  }
  EXPECT_LT(fs::file_size(path + "-wal"), 64u * 4200u) << "the log starts over after each checkpoint";
  EXPECT_EQ(FileReader(path).stored("Frame"), storedInt(2000));
}

// ---- The log over a long session ----

std::uintmax_t logBytes(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path + "-wal", ec);
  return ec ? 0 : size;
}

// Commits flat out on a disk so slow that a background pass takes a fifth of a second: the
// passes fall far behind, and the log would grow by every frame committed meanwhile. Past its
// hard bound the game connection copies and truncates it itself, so it never grows beyond that,
// still without a sync on the game thread, and every value reaches the file.
TEST(LogBoundTest, ASlowDiskAndCommitsFlatOutNeverGrowTheLogPastItsBound) {
  TempFolder folder;
  const std::string path = folder.file("settings.db");
  { SettingsStore().open(path); }
  ob::test::SyncCounter syncs;
  syncs.slowSyncsElsewhere(std::chrono::milliseconds(100));
  const SettingsStoreOptions options{.checkpointPages = 64, .hardLogPages = 256};
  SettingsStore store;
  ASSERT_TRUE(store.open(path, options));
  syncs.reset();
  constexpr int kFrames = 6000;
  std::uintmax_t largest = 0;
  int longest = 0;
  for (int frame = 1; frame <= kFrames; ++frame) {
    store.setInt("Frame", frame);
    ASSERT_TRUE(store.commit());
    longest = std::max(longest, store.logFrames());
    largest = std::max(largest, logBytes(path));
  }
  EXPECT_LE(longest, options.hardLogPages + 1);
  EXPECT_LE(largest, (options.hardLogPages + 2) * 4200u);
  EXPECT_GE(store.hardBounds(), 1);
  EXPECT_EQ(syncs.onThisThread(), 0);
  store.close();
  EXPECT_EQ(FileReader(path).stored("Frame"), storedInt(kFrames));
  EXPECT_EQ(FileReader(path).integrity(), "ok");
}

// A game writing one value every frame for an hour (60 frames a second): the log stays near its
// limit, starts over again and again, and the game thread never syncs. Paced like a game, each
// frame leaves the background thread time for its pass (the test waits for it, as a frame's
// length would); committing as fast as the machine can, the passes never catch up by themselves
// and the game connection copies the last frames itself, which keeps the log bounded too, at
// what two passes let pile up (which depends on the disk and the machine's load: the limit there
// is loose, a quarter of what the hour would leave without a log that starts over).
struct LongSessionCase {
  const char* name;
  bool paced;
  std::uintmax_t logLimit;  // Largest log allowed [bytes]
  friend void PrintTo(const LongSessionCase& c, std::ostream* os) { *os << c.name; }
};

class LongSessionTest : public testing::TestWithParam<LongSessionCase> {};

TEST_P(LongSessionTest, AnHourOfWritesEveryFrameKeepsTheLogBoundedWithoutASyncOnTheGameThread) {
  const LongSessionCase& c = GetParam();
  // Unpaced, the log's size follows how long the disk takes to sync, which other tests writing
  // at the same time stretch many times over: that case runs on its own (settings.commits_alone).
  if (!c.paced && !std::getenv("OB_RUN_ALONE")) GTEST_SKIP() << "runs alone, as settings.commits_alone";
  TempFolder folder;
  const std::string path = folder.file("settings.db");
  { SettingsStore().open(path); }
  ob::test::SyncCounter syncs;
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  syncs.reset();
  const int limitFrames = SettingsStoreOptions{}.checkpointPages;
  constexpr int kFrames = 60 * 60 * 60;
  std::uintmax_t largest = 0;
  int restarts = 0;
  int lastLogFrames = 0;
  for (int frame = 1; frame <= kFrames; ++frame) {
    // Counted before the commit: the pass this frame asks for may finish before we look.
    const int passes = store.checkpointCount();
    store.setInt("Frame", frame);
    ASSERT_TRUE(store.commit());
    if (store.logFrames() < lastLogFrames) ++restarts;
    lastLogFrames = store.logFrames();
    if (c.paced && store.logFrames() >= limitFrames) {
      ASSERT_TRUE(ob::test::eventually([&] { return store.checkpointCount() > passes; }));
    }
    if (frame % 500 == 0) largest = std::max(largest, logBytes(path));
  }
  EXPECT_LE(largest, c.logLimit);
  EXPECT_GE(restarts, c.paced ? kFrames / (2 * limitFrames) : 1) << "the log starts over, again and again";
  EXPECT_EQ(syncs.onThisThread(), 0);
  store.close();
  EXPECT_EQ(FileReader(path).stored("Frame"), storedInt(kFrames));
  EXPECT_EQ(FileReader(path).integrity(), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongSessionTest,
    testing::Values(LongSessionCase{"PacedLikeAGame", true, (512 + 64) * 4200u},
                    LongSessionCase{"AsFastAsItCommits", false, 216000u * 4120 / 4}),
    [](const testing::TestParamInfo<LongSessionCase>& info) { return std::string(info.param.name); });

}  // namespace
