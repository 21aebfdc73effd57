// Settings store: the file shared with another game on the same data folder, with another program
// holding it, and a path longer than SQLite can open. Whatever happens, a value read is never
// older than the file's last commit, and the file is never written with older values.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/settings/settings_store.h"
#include "settings_files.h"

namespace fs = std::filesystem;
using ob::SettingsStore;
using ob::test::FileReader;
using ob::test::storedInt;
using SettingsStoreTest = ob::test::StoreTest;

namespace {

// "Counter" at 50 in the file itself and at 100 in the log (after 50 commits, each with a page of
// text), as a game killed after its last commit leaves it.
void leaveCounterInTheLog(const std::string& path) {
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("Counter", 50);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ob::log::setEnabled(false);
    SettingsStore store;
    store.open(path);
    for (int counter = 51; counter <= 100; ++counter) {
      store.setInt("Counter", counter);
      store.setString("Text-" + std::to_string(counter), std::string(3000, 't'));
      store.commit();
    }
    _exit(0);  // Killed: nothing closed, the log stays
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_GT(fs::file_size(path + "-wal"), 0u);
}

// Another program holding the whole file (in its own locking mode), so that nothing else can read
// it: a child process, which takes the lock before the constructor returns and lets go at release().
class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(const std::string& path) {
    int ready[2] = {-1, -1};
    int stop[2] = {-1, -1};
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(stop), 0);
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(stop[1]);
      sqlite3* db = nullptr;
      char ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      if (write(ready[1], &ok, 1) != 1) _exit(3);
      char c = 0;
      if (read(stop[0], &c, 1) < 0) _exit(3);
      _exit(0);  // As a program that ends: the system drops its locks
    }
    close(ready[1]);
    close(stop[0]);
    stop_ = stop[1];
    char ok = 0;
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_TRUE(ok) << "the holder could not take the file";
    close(ready[0]);
  }
  ~ExclusiveHolder() { release(); }
  ExclusiveHolder(const ExclusiveHolder&) = delete;
  ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;
  void release() {
    if (child_ <= 0) return;
    const char c = 1;  // A byte rather than the pipe's end: children forked since hold that end too
    if (write(stop_, &c, 1) != 1) ADD_FAILURE() << "cannot stop the holder";
    close(stop_);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int stop_ = -1;
};

// ---- Another program holding the file ----

TEST_F(SettingsStoreTest, AFileHeldForAMomentAtOpenIsWaitedForAndReadWhole) {
  leaveCounterInTheLog(path);
  ExclusiveHolder holder(path);
  std::atomic<bool> released = false;
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.release();
    released = true;
  });
  SettingsStore store;
  const bool opened = store.open(path);
  releaser.join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(store.getInt("Counter"), 100) << "the committed log is read";
  store.setInt("Other", 1);
  EXPECT_TRUE(store.commit());
  store.close();
  EXPECT_EQ(FileReader(path).stored("Counter"), storedInt(100));
}

TEST_F(SettingsStoreTest, AFileHeldPastTheWaitIsNeverWrittenOver) {
  leaveCounterInTheLog(path);
  const int warnings = ob::log::warningCount();
  {
    ExclusiveHolder holder(path);
    SettingsStore store;
    EXPECT_FALSE(store.open(path));
    EXPECT_FALSE(store.persistent());
    EXPECT_NE(store.getInt("Counter"), 50) << "never the value without its log";
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
    holder.release();
    store.setInt("Counter", store.getInt("Counter") + 1);
    EXPECT_FALSE(store.commit()) << "plays without saving";
    store.close();
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
  }
  SettingsStore reopened;
  ASSERT_TRUE(reopened.open(path));
  EXPECT_EQ(reopened.getInt("Counter"), 100);
}

// ---- Another game on the same data folder ----

TEST_F(SettingsStoreTest, ASecondStoreOnTheFolderReadsButNeverWrites) {
  SettingsStore first;
  ASSERT_TRUE(first.open(path));
  first.setInt("Level", 3);
  ASSERT_TRUE(first.commit());
  const int warnings = ob::log::warningCount();
  {
    SettingsStore second;
    EXPECT_FALSE(second.open(path));
    EXPECT_TRUE(second.inUseElsewhere());
    EXPECT_FALSE(second.persistent());
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
    EXPECT_EQ(second.getInt("Level"), 3) << "it reads the first one's progress";
    first.setInt("Level", 4);
    ASSERT_TRUE(first.commit());
    second.setInt("Level", 1);
    second.setInt("Guns", 9);
    EXPECT_FALSE(second.commit());
    EXPECT_FALSE(second.hasPendingWrites());
  }
  EXPECT_EQ(ob::log::warningCount(), warnings + 1) << "one warning, however often it commits";
  first.setInt("Guns", 2);
  EXPECT_TRUE(first.commit()) << "the first one never finds the file locked";
  first.close();
  const FileReader reader(path);
  EXPECT_EQ(reader.stored("Level"), storedInt(4));
  EXPECT_EQ(reader.stored("Guns"), storedInt(2));

  SettingsStore later;
  EXPECT_TRUE(later.open(path)) << "the folder is free once the first one closes";
  EXPECT_FALSE(later.inUseElsewhere());
}

// Three games started at once on the folder a killed game left: each reads the last commit, and
// the file stays whole.
TEST_F(SettingsStoreTest, GamesStartedTogetherAfterAKillAllReadTheLastCommit) {
  for (int round = 0; round < 20; ++round) {
    ob::test::TempFolder roundFolder;
    const std::string file = roundFolder.file("settings.db");
    leaveCounterInTheLog(file);
    std::vector<pid_t> children;
    std::vector<int> pipes;
    for (int i = 0; i < 3; ++i) {
      int fds[2] = {-1, -1};
      ASSERT_EQ(pipe(fds), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(fds[0]);
        ob::log::setEnabled(false);
        SettingsStore store;
        store.open(file);
        const int counter = store.getInt("Counter");
        store.setInt("Opened-" + std::to_string(i), 1);
        store.close();
        _exit(write(fds[1], &counter, sizeof counter) == sizeof counter ? 0 : 3);
      }
      close(fds[1]);
      children.push_back(child);
      pipes.push_back(fds[0]);
    }
    for (int i = 0; i < 3; ++i) {
      int counter = -1;
      EXPECT_EQ(read(pipes[i], &counter, sizeof counter), static_cast<ssize_t>(sizeof counter));
      close(pipes[i]);
      int status = 0;
      waitpid(children[i], &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_EQ(counter, 100) << "round " << round << ", game " << i;
    }
    const FileReader reader(file);
    EXPECT_EQ(reader.integrity(), "ok");
    EXPECT_EQ(reader.stored("Counter"), storedInt(100));
  }
}

// ---- A path longer than SQLite can open ----

TEST(SettingsPathTest, APathTooLongForSQLiteIsRefusedWithItsReason) {
  ob::test::TempFolder folder;
  fs::path deep = folder.dir;
  for (int i = 0; i < 6; ++i) deep /= std::string(100, char('a' + i));
  fs::create_directories(deep);
  const std::string path = (deep / "settings.db").string();
  const std::string logPath = folder.file("outbreak.log");
  ob::log::setFile(logPath);
  const int warnings = ob::log::warningCount();
  SettingsStore store;
  EXPECT_FALSE(store.open(path));
  store.setInt("Level", 2);
  EXPECT_FALSE(store.commit());
  EXPECT_EQ(store.getInt("Level"), 2);
  store.close();
  ob::log::setFile("");
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
  const std::string logged = ob::test::readBytes(logPath);
  EXPECT_NE(logged.find("longer than SQLite can open"), std::string::npos) << logged;
  EXPECT_NE(logged.find(path), std::string::npos) << "the whole path is in the line";
}

}  // namespace
