// Settings store: when writes reach the file, a busy file, closing and reopening, memory only.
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

// ---- When writes reach the file ----

TEST_F(SettingsStoreTest, WritesReachTheFileOnlyAtCommit) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  // The reader looks at the file itself while the store stays open, which lets the checks tell
  // values held in memory from values that were committed.
  const FileReader reader(path);
  store.setInt("Level", 3);
  store.setFloat("ZombieHP", 110.0f);
  store.setString("Weapon", "MP5K");
  EXPECT_TRUE(store.hasPendingWrites());
  EXPECT_TRUE(store.changedSinceCommit());
  // With no row in the file at all, neither the open nor the three writes have stored a value.
  EXPECT_EQ(reader.stored("Level"), "absent");
  EXPECT_EQ(reader.rows(), 0);

  ASSERT_TRUE(store.commit());
  EXPECT_FALSE(store.hasPendingWrites());
  EXPECT_FALSE(store.changedSinceCommit());
  EXPECT_EQ(reader.stored("Level"), storedInt(3));
  // 110 is exact both as a float and as a double, so the stored number can be compared for
  // equality.
  EXPECT_EQ(reader.stored("ZombieHP"), storedReal(110.0));
  EXPECT_EQ(reader.stored("Weapon"), storedText("MP5K"));

  store.setInt("Level", 4);
  // Reads are answered from what the store holds: 4 here, while the file still has the committed
  // 3.
  EXPECT_EQ(store.getInt("Level"), 4);
  EXPECT_EQ(reader.stored("Level"), storedInt(3));
  ASSERT_TRUE(store.commit());
  EXPECT_EQ(reader.stored("Level"), storedInt(4));
}

TEST_F(SettingsStoreTest, WritingTheHeldValueLeavesNothingToCommit) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  store.setInt("MenuLevel", 7);
  store.setFloat("ZombieHP", 0.0f);
  store.setString("Weapon", "Glock");
  ASSERT_TRUE(store.commit());
  const FileReader reader(path);
  // Taken after the first commit, which would otherwise count as a change itself.
  const int before = reader.dataVersion();
  store.setInt("MenuLevel", 7);
  store.setFloat("ZombieHP", 0.0f);
  store.setString("Weapon", "Glock");
  EXPECT_FALSE(store.changedSinceCommit());
  EXPECT_FALSE(store.hasPendingWrites());
  // Having nothing to write counts as success, unlike a commit without a file, which returns
  // false.
  EXPECT_TRUE(store.commit());
  EXPECT_EQ(reader.dataVersion(), before) << "nothing was committed";
  // 0.0f == -0.0f is true, so a store comparing the numbers would drop this write and lose the
  // sign.
  store.setFloat("ZombieHP", -0.0f);  // Differs in its bits
  EXPECT_TRUE(store.hasPendingWrites());
}

// A write never touches the file, so another process holding it cannot fail one; the commit fails,
// warns once, and the next commits retry until the file is free, writing everything kept meanwhile.
TEST_F(SettingsStoreTest, BusyFileFailsTheCommitOnlyAndTheNextCommitRetries) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  // Guns is committed first, so the writes under the lock include both an overwrite (1 to 2) and
  // new keys.
  store.setInt("Guns", 1);
  ASSERT_TRUE(store.commit());
  const int warnings = ob::log::warningCount();
  {
    // The lock lasts until the closing brace, and the commit after it depends on that.
    ob::test::WriteLock lock(path);
    store.setInt("Level", 3);
    store.setInt("Guns", 2);
    store.setString("Weapon", "MP5K");
    EXPECT_EQ(ob::log::warningCount(), warnings) << "a write does no I/O";
    EXPECT_FALSE(store.commit());
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
    // A write made between two failed commits joins those already waiting.
    store.setFloat("ZombieHP", 150.0f);
    EXPECT_FALSE(store.commit());
    EXPECT_FALSE(store.commit());
    EXPECT_EQ(ob::log::warningCount(), warnings + 1) << "one warning while it keeps failing";
    EXPECT_TRUE(store.hasPendingWrites());
    EXPECT_EQ(store.getInt("Guns"), 2);
  }
  // One commit saves what all three failed ones left behind: Level, Guns, Weapon and the later
  // ZombieHP.
  EXPECT_TRUE(store.commit());
  EXPECT_FALSE(store.hasPendingWrites());
  const FileReader reader(path);
  EXPECT_EQ(reader.stored("Level"), storedInt(3));
  EXPECT_EQ(reader.stored("Guns"), storedInt(2));
  EXPECT_EQ(reader.stored("Weapon"), storedText("MP5K"));
  EXPECT_EQ(reader.stored("ZombieHP"), storedReal(150.0));
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
}

TEST_F(SettingsStoreTest, CloseCommitsAndLaterWritesStayInMemory) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  store.setInt("LabUnlocked", 1);
  // No commit comes before this, so LabUnlocked can reach the file only through the close.
  store.close();
  EXPECT_FALSE(store.persistent());
  EXPECT_EQ(store.getInt("LabUnlocked"), 1);
  store.setInt("Level", 9);
  // Without a file a write is never pending: Level can be read back as 9, but no commit will save
  // it.
  EXPECT_FALSE(store.hasPendingWrites());
  EXPECT_FALSE(store.commit());
  EXPECT_EQ(store.getInt("Level"), 9);
  // Checked before the reader opens the database, since a new connection can create the log again.
  EXPECT_FALSE(fs::exists(path + "-wal")) << "closing checkpoints and removes the log";
  const FileReader reader(path);
  EXPECT_EQ(reader.stored("LabUnlocked"), storedInt(1));
  EXPECT_EQ(reader.stored("Level"), "absent");
}

TEST_F(SettingsStoreTest, OpeningAnotherFileDropsTheKeysHeld) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  // Level is left uncommitted, so the second open has to save it to the first file before dropping
  // it.
  store.setInt("Level", 6);
  ASSERT_TRUE(store.open(folder.file("other.db")));
  // 0 is what getInt gives for a key that is not held.
  EXPECT_EQ(store.getInt("Level"), 0);
  EXPECT_EQ(FileReader(path).stored("Level"), storedInt(6)) << "the first file was committed on the way";
}

TEST_F(SettingsStoreTest, MemoryOnlyStoreKeepsNoFile) {
  SettingsStore store;
  // A store that was never opened behaves like a closed one: values are held, nothing is pending
  // and commit returns false.
  store.setInt("Level", 1);
  EXPECT_EQ(store.getInt("Level"), 1);
  EXPECT_FALSE(store.persistent());
  EXPECT_FALSE(store.hasPendingWrites());
  EXPECT_FALSE(store.commit());
  EXPECT_EQ(store.path(), "");
  // Not even a lock file or a log may appear.
  EXPECT_TRUE(fs::is_empty(folder.dir));
}

}  // namespace
