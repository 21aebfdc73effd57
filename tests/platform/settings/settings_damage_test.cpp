// Settings store: damaged and foreign files moved aside, unwritable files and folders run from memory.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// ---- Damaged and foreign files ----

// A settings file of a few pages: values then a long text, closed (so the log is folded in).
std::string makeSettingsFileBytes(const std::string& path) {
  {
    SettingsStore store;
    store.open(path);
    // Forty texts of 1000 characters need at least 40,000 bytes, about ten pages of 4096, so each
    // of the cuts below loses real content. The letters start over after 26: Text26 is filled with
    // 'a' again.
    for (int i = 0; i < 40; ++i) store.setString("Text" + std::to_string(i), std::string(1000, char('a' + i % 26)));
    // A value that must not survive: the damage test expects Level to read 0, so a 7 would show
    // that the damaged file was still used.
    store.setInt("Level", 7);
  }
  // Read after the scope has closed the store, because until then values may sit in memory or in
  // the log.
  return ob::test::readBytes(path);
}

// Makes a database of its own at `path` with the given SQL.
void makeDatabase(const std::string& path, const char* sql) {
  // Goes straight to SQLite, so the file gets none of the structure the store would give it. A
  // failed ASSERT leaves only this helper; the test that called it goes on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// One way for the file to be bad, and what the store should do about it. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores. PrintTo
// makes failures show that name instead of the raw bytes of the struct.
struct DamagedCase {
  const char* name;
  std::function<void(const std::string& path)> make;  // Puts the damaged file in place
  bool movedAside;                                    // False: the file is good enough to keep
  friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<DamagedCase>& damagedCases() {
  // The suite is instantiated during static initialization. A static inside the function is built
  // on the first call, so it is ready whatever the order.
  static const std::vector<DamagedCase> cases = {
      {"Garbage",
       [](const std::string& p) { ob::test::writeBytes(p, "this is not a settings file, only text in its place\n"); },
       true},
      {"Zeros", [](const std::string& p) { ob::test::writeBytes(p, std::string(8192, '\0')); }, true},
      {"HeaderThenGarbage",
       [](const std::string& p) {
         std::string bytes = makeSettingsFileBytes(p);
         // The first 100 bytes are SQLite's file header and stay valid, so the damage only shows
         // further in. The filler is the same on each run: at i = 100, 791900 % 251 gives 246. It
         // repeats every 251 bytes and so does not line up with the pages.
         for (std::size_t i = 100; i < bytes.size(); ++i) bytes[i] = char(i * 7919 % 251);
         ob::test::writeBytes(p, bytes);
       },
       true},
      {"TruncatedInsideTheHeader",
       [](const std::string& p) { ob::test::writeBytes(p, makeSettingsFileBytes(p).substr(0, 50)); }, true},
      {"TruncatedToOnePage",
       [](const std::string& p) { ob::test::writeBytes(p, makeSettingsFileBytes(p).substr(0, 4096)); }, true},
      {"TruncatedToHalf",
       [](const std::string& p) {
         // The first page stays whole, header and table definition included, so the file still
         // looks right at its start while later pages are missing.
         const std::string bytes = makeSettingsFileBytes(p);
         ob::test::writeBytes(p, bytes.substr(0, bytes.size() / 2));
       },
       true},
      {"TruncatedByOnePage",
       [](const std::string& p) {
         // The length stays a multiple of the page size, so only the missing last page gives the
         // damage away. The file is far larger than 4096 bytes, so the subtraction cannot wrap
         // around.
         const std::string bytes = makeSettingsFileBytes(p);
         ob::test::writeBytes(p, bytes.substr(0, bytes.size() - 4096));
       },
       true},
      {"TruncatedInsideTheMagic",
       [](const std::string& p) { ob::test::writeBytes(p, makeSettingsFileBytes(p).substr(0, 10)); }, true},
      {"AnotherDatabase",
       [](const std::string& p) {
         // A sound database, but with someone else's table and none for settings. The last case
         // has no tables at all and is kept.
         makeDatabase(p, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
       },
       true},
      {"SettingsTableOfAnotherShape",
       [](const std::string& p) { makeDatabase(p, "CREATE TABLE settings(id INTEGER PRIMARY KEY, name TEXT)"); }, true},
      {"SettingsTableWithoutUniqueKeys",
       [](const std::string& p) {
         // The column names are plausible, but nothing stops the same key from appearing twice.
         // Its Level of 3 must not be read either: the test expects 0.
         makeDatabase(p, "CREATE TABLE settings(key TEXT, value); INSERT INTO settings VALUES('Level', 3)");
       },
       true},
      {"EmptyFile", [](const std::string& p) { ob::test::writeBytes(p, ""); }, false},
      {"DatabaseWithNoTables", [](const std::string& p) { makeDatabase(p, "PRAGMA user_version = 3"); }, false},
  };
  return cases;
}

class DamagedFileTest : public SettingsStoreTest, public testing::WithParamInterface<DamagedCase> {};

// A file that cannot be used is moved aside untouched with one warning, and a fresh store starts in
// its place and keeps its writes. A file that is merely empty is used as it is, without a warning.
TEST_P(DamagedFileTest, IsMovedAsideAndAFreshStoreStarts) {
  const DamagedCase& c = GetParam();
  c.make(path);
  // Taken before the open, which moves the file; the moved copy is compared with these bytes.
  const std::string damaged = ob::test::readBytes(path);
  // The count is a running total, and making the file may itself have used a store, so the
  // baseline is taken after that.
  const int warnings = ob::log::warningCount();
  {
    // The scope closes the store before the folder is listed. A log still in use would otherwise
    // be counted among the files moved aside.
    SettingsStore store;
    EXPECT_TRUE(store.open(path));
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(ob::log::warningCount(), warnings + (c.movedAside ? 1 : 0));
    EXPECT_EQ(store.getInt("Level"), 0);
    store.setInt("Level", 2);
    EXPECT_TRUE(store.commit());
  }
  std::vector<fs::path> aside;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir))
    if (e.path().filename() != "settings.db" && e.path().filename() != "settings.db.lock") aside.push_back(e.path());
  if (c.movedAside) {
    ASSERT_EQ(aside.size(), 1u);
    // At least ten digits must end the name: "settings.db.corrupt-1234567890" matches, the same
    // name with "-1" after it does not. A single move needs no such suffix.
    EXPECT_TRUE(std::regex_match(aside[0].filename().string(), std::regex(R"(settings\.db\.corrupt-\d{10,})")))
        << aside[0];
    EXPECT_TRUE(ob::test::readBytes(aside[0].string()) == damaged) << "the moved-aside file is untouched";
  } else {
    // The message is evaluated only when the check fails, so aside[0] is never read from an empty
    // vector.
    EXPECT_TRUE(aside.empty()) << aside[0];
  }
  // Opening again shows that the replacement is a file the store accepts: Level is back and the
  // warning count has not grown.
  SettingsStore reopened;
  EXPECT_TRUE(reopened.open(path));
  EXPECT_EQ(reopened.getInt("Level"), 2);
  EXPECT_EQ(ob::log::warningCount(), warnings + (c.movedAside ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFileTest, testing::ValuesIn(damagedCases()),
                         [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, EveryMovedAsideFileIsKept) {
  std::vector<std::string> damaged;
  for (int i = 0; i < 3; ++i) {
    damaged.push_back("garbage number " + std::to_string(i) + std::string(600, 'x'));
    // From the second round on, this overwrites the fresh file that the previous round's store
    // left at the same path.
    ob::test::writeBytes(path, damaged.back());
    SettingsStore store;
    EXPECT_TRUE(store.open(path));
  }
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir)) {
    const std::string name = e.path().filename().string();
    if (name == "settings.db" || name == "settings.db.lock") continue;
    // Moves in quick succession may want the same name, so a further number is allowed here, as in
    // "settings.db.corrupt-1234567890-1".
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(settings\.db\.corrupt-\d+(-\d+)?)"))) << name;
    found.push_back(ob::test::readBytes(e.path().string()));
  }
  // A folder is listed in no particular order. The expected texts are already sorted, as they
  // first differ in the digit 0, 1 or 2.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, damaged);
}

TEST_F(SettingsStoreTest, TheLogOfAMovedAsideFileGoesWithIt) {
  ob::test::writeBytes(path, "not a database");
  // SQLite finds a log by the database's name alone, so one left behind would be taken for the log
  // of the fresh file.
  ob::test::writeBytes(path + "-wal", "a log that belongs to it");
  SettingsStore store;
  EXPECT_TRUE(store.open(path));
  store.setInt("Level", 1);
  EXPECT_TRUE(store.commit());
  int logs = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir)) {
    const std::string name = e.path().filename().string();
    // The store is still open and may have a log of its own, "settings.db-wal"; the prefix keeps
    // that one out of the count.
    if (name.starts_with("settings.db.corrupt-") && name.ends_with("-wal")) {
      ++logs;
      EXPECT_EQ(ob::test::readBytes(e.path().string()), "a log that belongs to it");
    }
  }
  EXPECT_EQ(logs, 1);
  EXPECT_EQ(FileReader(path).stored("Level"), storedInt(1));
}

// ---- Things that are not files ----

// A FIFO would hang the game at the first read, a folder or a socket fails in odd ways: each is
// moved aside like a damaged file, without ever being opened.
struct NotAFileCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  // Null skips the search for a moved entry at the end of the test.
  const char* movedPart;  // Which of the names is not a file and kept aside: "" or "-wal" (a log
                          // index is dropped with every moved-aside file: SQLite rebuilds it)
  friend void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }
};

void makeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path has to fit with its terminating zero, hence "less than": an array of 108 bytes, as on
  // Linux, takes at most 107 characters.
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  // Closing the descriptor does not remove the name, so the socket stays in the folder for the
  // store to find.
  close(fd);
}

// Leaves a sound, closed file with Level 7, since the store's destructor commits. In the cases
// that use it, only the entry beside the file is wrong.
void makeSettingsFile(const std::string& path) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  store.setInt("Level", 7);
}

// The first four cases put something odd at the file's own path, the last two beside a good file.
// The dangling link matters because an ordinary open for writing would follow it and create
// "nowhere.db".
const std::vector<NotAFileCase>& notAFileCases() {
  static const std::vector<NotAFileCase> cases = {
      {"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, ""},
      {"Folder", [](const std::string& p) { fs::create_directory(p); }, ""},
      {"Socket", [](const std::string& p) { makeSocket(p); }, ""},
      {"LinkToNothing", [](const std::string& p) { fs::create_symlink("nowhere.db", p); }, ""},
      {"LogIsAFolder",
       [](const std::string& p) {
         // The store has closed when this returns, so the log is gone and its name is free for the
         // folder.
         makeSettingsFile(p);
         fs::create_directory(p + "-wal");
       },
       "-wal"},
      {"LogIndexIsAFifo",
       [](const std::string& p) {
         makeSettingsFile(p);
         ASSERT_EQ(mkfifo((p + "-shm").c_str(), 0644), 0);
       },
       nullptr},
  };
  return cases;
}

class NotAFileTest : public SettingsStoreTest, public testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFileTest, IsMovedAsideWithoutBeingOpened) {
  const NotAFileCase& c = GetParam();
  c.make(path);
  const int warnings = ob::log::warningCount();
  alarm(60);  // A hang fails the run instead of stopping it
  {
    SettingsStore store;
    EXPECT_TRUE(store.open(path));
    EXPECT_TRUE(store.persistent());
    // One warning covers the whole incident, also when the file and its log are both moved.
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
    store.setInt("Level", 2);
    EXPECT_TRUE(store.commit());
  }
  SettingsStore reopened;
  EXPECT_TRUE(reopened.open(path));
  // Cancelled only after the second open, which could hang just like the first if the odd entry
  // were still there.
  alarm(0);
  // The written 2, not the 7 of the cases that began with a good file: a bad log costs the old
  // values too.
  EXPECT_EQ(reopened.getInt("Level"), 2);
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
  // symlink_status does not follow links, so a link left at the path fails here even if its target
  // has become a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  if (!c.movedPart) return;
  int aside = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("settings.db.corrupt-") || !name.ends_with(c.movedPart)) continue;
    // Every name ends with the empty string, so for "" the check above also lets moved logs and
    // indexes through; they are sorted out here.
    if (std::string(c.movedPart).empty() && (name.ends_with("-wal") || name.ends_with("-shm"))) continue;
    ++aside;
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(e.path()))) << name << " is the thing that was there";
  }
  EXPECT_EQ(aside, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotAFileTest, testing::ValuesIn(notAFileCases()),
                         [](const testing::TestParamInfo<NotAFileCase>& info) { return std::string(info.param.name); });

// Only the log or only its index is not a file: that one alone is moved aside, and the file
// keeps every value (a FIFO, a folder or a socket holds no log; the index never holds data).
struct LogPartCase {
  const char* name;
  const char* part;                                     // "-wal" or "-shm"
  std::function<void(const std::string& path)> make;
  friend void PrintTo(const LogPartCase& c, std::ostream* os) { *os << c.name; }
};

class NotAFileLogPartTest : public SettingsStoreTest, public testing::WithParamInterface<LogPartCase> {};

TEST_P(NotAFileLogPartTest, OnlyThatOneIsMovedAsideAndProgressIsKept) {
  const LogPartCase& c = GetParam();
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("Level", 4);
    store.setString("Weapon", "AKM");
  }
  c.make(path + c.part);
  const int warnings = ob::log::warningCount();
  alarm(60);  // A hang fails the run instead of stopping it
  {
    SettingsStore store;
    EXPECT_TRUE(store.open(path));
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(store.getInt("Level"), 4) << "the file itself was kept";
    EXPECT_EQ(store.getString("Weapon"), "AKM");
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
    store.setInt("Guns", 2);
    EXPECT_TRUE(store.commit());
  }
  SettingsStore reopened;
  EXPECT_TRUE(reopened.open(path));
  alarm(0);
  EXPECT_EQ(reopened.getInt("Level"), 4);
  EXPECT_EQ(reopened.getInt("Guns"), 2);
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
  std::vector<std::string> aside;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("settings.db.corrupt-")) continue;
    aside.push_back(name);
    EXPECT_TRUE(name.ends_with(c.part)) << name << ": only the bad part is moved";
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(e.path()))) << name << " is the thing that was there";
  }
  EXPECT_EQ(aside.size(), 1u);
}

const LogPartCase kLogPartCases[] = {
    {"LogIsAFifo", "-wal", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    {"LogIsAFolder", "-wal", [](const std::string& p) { fs::create_directory(p); }},
    {"LogIsASocket", "-wal", [](const std::string& p) { makeSocket(p); }},
    {"LogIsALinkToNothing", "-wal", [](const std::string& p) { fs::create_symlink("nowhere-wal", p); }},
    {"IndexIsAFifo", "-shm", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    {"IndexIsAFolder", "-shm", [](const std::string& p) { fs::create_directory(p); }},
    {"IndexIsASocket", "-shm", [](const std::string& p) { makeSocket(p); }},
    {"IndexIsALinkToNothing", "-shm", [](const std::string& p) { fs::create_symlink("nowhere-shm", p); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, NotAFileLogPartTest, testing::ValuesIn(kLogPartCases),
                         [](const testing::TestParamInfo<LogPartCase>& info) { return std::string(info.param.name); });

// ---- Unwritable files and folders ----

// Runs `body` in a forked child that cannot override file permissions (a root test run drops to
// the "nobody" user, after handing it the folder but the files named in `keptByRoot`), and returns
// the failures the child reported.
std::string runUnprivileged(const fs::path& folder, const std::function<void(std::string& failures)>& body,
                            const std::vector<std::string>& keptByRoot = {}) {
  int out[2] = {-1, -1};
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    std::string failures;
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (std::find(keptByRoot.begin(), keptByRoot.end(), e.path().filename().string()) != keptByRoot.end()) continue;
        if (lchown(e.path().c_str(), kNobody, kNobody) != 0) failures += "cannot hand over " + e.path().string() + "\n";
      }
      if (chown(folder.c_str(), kNobody, kNobody) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        failures += "cannot drop to an unprivileged user\n";
    }
    if (failures.empty()) body(failures);
    if (write(out[1], failures.data(), failures.size()) < 0) _exit(2);
    _exit(0);
  }
  close(out[1]);
  std::string failures;
  char buf[512];
  for (ssize_t n = 0; (n = read(out[0], buf, sizeof buf)) > 0;) failures.append(buf, std::size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "the child did not finish\n";
  return failures;
}

#define CHILD_EXPECT(cond) \
  if (!(cond)) failures += std::string(#cond) + " is false (line " + std::to_string(__LINE__) + ")\n"

// lock and unlock both run in the child after it has dropped its rights. They can still change
// modes because the folder and its contents were handed to that user.
struct UnwritableCase {
  const char* name;
  const char* subfolder;                            // The file is "<subfolder>/settings.db"
  bool seeded;                                      // The file exists with values before
  std::function<void(const fs::path& sub)> lock;    // Makes the file unwritable
  std::function<void(const fs::path& sub)> unlock;  // Makes it writable again
  friend void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }
};

class UnwritableTest : public SettingsStoreTest, public testing::WithParamInterface<UnwritableCase> {};

// The store warns once, runs from memory with whatever it could read, keeps failing quietly, and
// once the file can be written the next commit saves everything it holds.
TEST_P(UnwritableTest, RunsFromMemoryAndSavesOnceWritable) {
  const UnwritableCase& c = GetParam();
  const fs::path sub = folder.dir / c.subfolder;
  const std::string file = (sub / "settings.db").string();
  // Made for every case, also the one with a missing folder: its lock step removes it again, which
  // works because nothing was put inside.
  fs::create_directory(sub);
  // The seed is written and closed before the fork, so these files are among those handed over to
  // the child.
  if (c.seeded) {
    SettingsStore store;
    ASSERT_TRUE(store.open(file));
    store.setInt("Level", 4);
    store.setInt("Guns", 2);
  }
  const std::string failures = runUnprivileged(folder.dir, [&](std::string& failures) {
    c.lock(sub);
    const int warnings = ob::log::warningCount();
    SettingsStore store;
    // False means only that nothing can be saved. A seeded file is still read, so Level is 4
    // below.
    CHILD_EXPECT(!store.open(file));
    CHILD_EXPECT(!store.persistent());
    CHILD_EXPECT(ob::log::warningCount() == warnings + 1);
    CHILD_EXPECT(store.getInt("Level") == (c.seeded ? 4 : 0));
    store.setInt("Level", 5);
    store.setString("Weapon", "AKM");
    CHILD_EXPECT(!store.commit());
    CHILD_EXPECT(!store.commit());
    CHILD_EXPECT(store.getInt("Level") == 5);
    CHILD_EXPECT(ob::log::warningCount() == warnings + 1);

    // The store stays open and open() is not called again: the next commit has to find out by
    // itself that the file can be written.
    c.unlock(sub);
    CHILD_EXPECT(store.commit());
    CHILD_EXPECT(store.persistent());
    CHILD_EXPECT(!store.hasPendingWrites());
    store.close();
    CHILD_EXPECT(ob::log::warningCount() == warnings + 1);
    SettingsStore reopened;
    CHILD_EXPECT(reopened.open(file));
    CHILD_EXPECT(reopened.getInt("Level") == 5);
    CHILD_EXPECT(reopened.getString("Weapon") == "AKM");
    // Guns was never written after the seed, so a 2 shows that saving again kept the values
    // already in the file.
    CHILD_EXPECT(reopened.getInt("Guns") == (c.seeded ? 2 : 0));
  });
  EXPECT_EQ(failures, "");
}

// The modes block different things. 0444 protects the file but still allows new files beside it;
// 0555 leaves the file writable but lets nothing be created, renamed or removed in the folder,
// SQLite's log included.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableTest,
    testing::Values(UnwritableCase{"MissingFolder", "later", false, [](const fs::path& sub) { fs::remove(sub); },
                                   [](const fs::path& sub) { fs::create_directory(sub); }},
                    UnwritableCase{"ReadOnlyFile", "data", true,
                                   [](const fs::path& sub) { chmod((sub / "settings.db").c_str(), 0444); },
                                   [](const fs::path& sub) { chmod((sub / "settings.db").c_str(), 0644); }},
                    UnwritableCase{"ReadOnlyFolder", "data", true,
                                   [](const fs::path& sub) { chmod(sub.c_str(), 0555); },
                                   [](const fs::path& sub) { chmod(sub.c_str(), 0755); }},
                    UnwritableCase{"ReadOnlyFolderNoFileYet", "data", false,
                                   [](const fs::path& sub) { chmod(sub.c_str(), 0555); },
                                   [](const fs::path& sub) { chmod(sub.c_str(), 0755); }}),
    [](const testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

// A file the game may not read is moved aside like a damaged one (it keeps its permissions there).
TEST_F(SettingsStoreTest, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("Level", 4);
  }
  const std::string failures = runUnprivileged(folder.dir, [&](std::string& failures) {
    // Renaming needs rights on the folder, not on the file, so a file with no permissions at all
    // can still be moved.
    chmod(path.c_str(), 0);
    const int warnings = ob::log::warningCount();
    {
      SettingsStore store;
      // Unlike a file that can be read but not written, this one is replaced, so the open succeeds
      // and starts empty.
      CHILD_EXPECT(store.open(path));
      CHILD_EXPECT(ob::log::warningCount() == warnings + 1);
      CHILD_EXPECT(store.getInt("Level") == 0);
      // Saved by the destructor at the end of the scope; there is no explicit commit.
      store.setInt("Level", 2);
    }
    SettingsStore reopened;
    CHILD_EXPECT(reopened.open(path));
    CHILD_EXPECT(reopened.getInt("Level") == 2);
  });
  EXPECT_EQ(failures, "");
  int aside = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir)) {
    if (!e.path().filename().string().starts_with("settings.db.corrupt-")) continue;
    ++aside;
    // The moved file kept its mode of 0, so it has to be made readable before a store can open it.
    chmod(e.path().c_str(), 0644);
    SettingsStore kept;
    EXPECT_TRUE(kept.open(e.path().string()));
    EXPECT_EQ(kept.getInt("Level"), 4) << "the moved-aside file still holds the old values";
  }
  EXPECT_EQ(aside, 1);
}

// The file removed while the game runs: the next commit notices, makes a new one and writes every
// value into it, not only the changed ones.
TEST_F(SettingsStoreTest, FileRemovedWhileOpenIsMadeAgainWithEveryValue) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  store.setInt("Level", 3);
  store.setString("Weapon", "M870");
  // After this Level and Weapon are no longer pending. A commit that wrote only changes would put
  // nothing but Guns into the new file.
  ASSERT_TRUE(store.commit());
  fs::remove(path);
  // fs::remove just returns false for a name that does not exist, so this holds whether or not a
  // log and an index are there.
  fs::remove(path + "-wal");
  fs::remove(path + "-shm");
  store.setInt("Guns", 1);
  store.commit();  // May fail once: the open file is gone
  store.commit();
  EXPECT_TRUE(store.persistent());
  // Stops the test before the reader is pointed at a file that was not made.
  ASSERT_TRUE(fs::exists(path));
  const FileReader reader(path);
  EXPECT_EQ(reader.stored("Level"), storedInt(3));
  EXPECT_EQ(reader.stored("Weapon"), storedText("M870"));
  EXPECT_EQ(reader.stored("Guns"), storedInt(1));
}

// A FIFO in a folder where it cannot be moved: never opened, however often the game commits.
TEST_F(SettingsStoreTest, AFifoThatCannotBeMovedIsNeverOpenedAndNothingIsSaved) {
  const fs::path sub = folder.dir / "data";
  fs::create_directory(sub);
  const std::string file = (sub / "settings.db").string();
  // Made before the folder becomes read-only, since that would refuse the FIFO as well.
  ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
  const std::string failures = runUnprivileged(folder.dir, [&](std::string& failures) {
    // Moving an entry needs write permission on its folder, so the store can neither rename the
    // FIFO nor put a file in its place.
    chmod(sub.c_str(), 0555);
    // Set inside the child, so a hang kills only that process and the parent reports that it did
    // not finish.
    alarm(60);
    const int warnings = ob::log::warningCount();
    SettingsStore store;
    CHILD_EXPECT(!store.open(file));
    CHILD_EXPECT(!store.persistent());
    store.setInt("Level", 5);
    CHILD_EXPECT(!store.commit());
    CHILD_EXPECT(!store.commit());
    CHILD_EXPECT(store.getInt("Level") == 5);
    store.close();
    // Counted after the close: the open, two failed commits and a close with Level unsaved give
    // one warning between them.
    CHILD_EXPECT(ob::log::warningCount() == warnings + 1);
    alarm(0);
    // Without write permission on the folder, an ordinary user could not delete the FIFO in it
    // afterwards.
    chmod(sub.c_str(), 0755);
  });
  EXPECT_EQ(failures, "");
}

// A FIFO in place of the log in a folder where it cannot be moved: the file alone is read (the
// player keeps the progress), nothing is ever opened beside the FIFO, and nothing is saved.
TEST_F(SettingsStoreTest, AFifoLogThatCannotBeMovedLeavesTheProgressReadable) {
  const fs::path sub = folder.dir / "data";
  fs::create_directory(sub);
  const std::string file = (sub / "settings.db").string();
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(file));
    store.setInt("Level", 4);
  }
  ASSERT_EQ(mkfifo((file + "-wal").c_str(), 0644), 0);
  const std::string failures = runUnprivileged(folder.dir, [&](std::string& failures) {
    chmod(sub.c_str(), 0555);
    alarm(60);
    const int warnings = ob::log::warningCount();
    SettingsStore store;
    CHILD_EXPECT(!store.open(file));
    CHILD_EXPECT(store.getInt("Level") == 4);
    CHILD_EXPECT(store.cannotSave());
    store.setInt("Level", 5);
    CHILD_EXPECT(!store.commit());
    CHILD_EXPECT(store.unsavedValues() == 1);
    store.close();
    CHILD_EXPECT(ob::log::warningCount() == warnings + 1);
    alarm(0);
    chmod(sub.c_str(), 0755);
  });
  EXPECT_EQ(failures, "");
}

// The file was read-only for a while and another program read it then: SQLite left its log and
// log index read-only. The game owns its folder: it puts them right at start and saves again,
// whether they are the player's own (made writable) or someone else's (replaced).
struct LeftReadOnlyCase {
  const char* name;
  bool othersFiles;   // The log and its index belong to another user
  friend void PrintTo(const LeftReadOnlyCase& c, std::ostream* os) { *os << c.name; }
};

class LeftReadOnlyTest : public SettingsStoreTest, public testing::WithParamInterface<LeftReadOnlyCase> {};

// What `sqlite3 -readonly` does to a read-only settings file: it reads it and leaves its log files.
void readWhileReadOnly(const std::string& file) {
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM settings", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
}

TEST_P(LeftReadOnlyTest, LogFilesArePutRightAndTheGameSavesAgain) {
  const LeftReadOnlyCase& c = GetParam();
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("Level", 4);
  }
  const auto made = [&](std::string& failures) {
    readWhileReadOnly(path);
    for (const char* part : {"-wal", "-shm"}) {
      struct stat st {};
      CHILD_EXPECT(::stat((path + part).c_str(), &st) == 0 && (st.st_mode & 0777) == 0444);
    }
  };
  std::string failures;
  if (c.othersFiles) made(failures);   // As root, before the folder is handed over
  failures += runUnprivileged(
      folder.dir,
      [&](std::string& failures) {
        if (!c.othersFiles) made(failures);
        const int warnings = ob::log::warningCount();
        {
          SettingsStore store;
          CHILD_EXPECT(store.open(path));
          CHILD_EXPECT(store.persistent());
          CHILD_EXPECT(!store.cannotSave());
          CHILD_EXPECT(store.getInt("Level") == 4);
          store.setInt("Level", 5);
          CHILD_EXPECT(store.commit());
          CHILD_EXPECT(store.unsavedValues() == 0);
        }
        SettingsStore reopened;
        CHILD_EXPECT(reopened.open(path));
        CHILD_EXPECT(reopened.getInt("Level") == 5);
        CHILD_EXPECT(ob::log::warningCount() == warnings);
      },
      c.othersFiles ? std::vector<std::string>{"settings.db-wal", "settings.db-shm"} : std::vector<std::string>{});
  EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftReadOnlyTest,
                         testing::Values(LeftReadOnlyCase{"ThePlayersOwn", false}, LeftReadOnlyCase{"SomeoneElses", true}),
                         [](const testing::TestParamInfo<LeftReadOnlyCase>& info) { return std::string(info.param.name); });

}  // namespace
