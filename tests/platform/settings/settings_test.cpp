// Settings store: absent keys, typed values, persistence across reopen and across a killed
// process, and the failure paths (no folder, damaged file, a writer holding the file).
#include "platform/settings/settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "support/engine_fixture.h"

namespace fs = std::filesystem;
using ob::settings::Store;

namespace {

// A fresh folder per test, removed afterwards; `path` is the settings file inside it.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = ob::test::makeTempDir();
    // The helper's result equals the shared temporary folder when no folder of its own could be
    // made, so that value is treated as failure.
    ASSERT_NE(dir, fs::temp_directory_path()) << "no temporary folder could be made";
    path = (dir / "settings.db").string();
  }
  void TearDown() override {
    // gtest calls TearDown even after a fatal failure in SetUp. Without this test, remove_all
    // would then wipe the system's whole temporary folder.
    if (dir != fs::temp_directory_path()) fs::remove_all(dir);
  }

  fs::path dir;
  std::string path;
};

// A second connection to the same file that takes the write lock, as another process would.
class WriteBlocker {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, whereas a plain BEGIN would wait for the first
  // write and block nobody. Until release(), writes from other connections to this file fail as
  // busy.
  explicit WriteBlocker(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~WriteBlocker() { release(); sqlite3_close(db_); }
  // The flag makes a second call harmless: a test may release early and the destructor then calls
  // this again. The rollback changes nothing in the file, as the transaction wrote nothing.
  void release() {
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
  }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = true;
};

// Runs one SQL statement on the file directly, bypassing the store.
void execRaw(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // ASSERT macros return from the function they stand in, so this helper has to return void. A
  // failure marks the test as failed, but the caller carries on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Compares floats by representation: -0.0f == 0.0f is true, yet their bits are 0x80000000 and 0.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A store without a file and one on a fresh file must give the same defaults, also for the empty
// key, which is an ordinary key here.
TEST_F(SettingsTest, AbsentKeysReadAsZeroOrEmpty) {
  Store memory;
  Store file = Store::open(path);
  for (const Store* store : {&memory, &file}) {
    for (const char* key : {"Level", "ZombieHP", "Weapon", "Sound", "", "never written"}) {
      SCOPED_TRACE(key);
      EXPECT_EQ(store->getInt(key), 0);
      EXPECT_EQ(bits(store->getFloat(key)), bits(0.0f));
      EXPECT_EQ(store->getString(key), "");
    }
  }
}

TEST_F(SettingsTest, ReadsDoNotCreateKeys) {
  {
    Store store = Store::open(path);
    (void)store.getInt("Level");
    (void)store.getFloat("ZombieHP");
    (void)store.getString("Weapon");
  }
  // Looks at the file directly once the store has closed, so a row saved on closing would be seen
  // too. Preparing the query also needs the table to exist, which shows that opening creates it
  // without a write.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM settings", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 0);
  sqlite3_finalize(count);
  sqlite3_close(db);
}

// One value written, then read back in the same run and after the file is opened again.
struct RoundTripCase {
  // Both functions take the store as an argument, so one case can run unchanged on a memory store,
  // an open file and a reopened file.
  const char* name;
  std::function<void(Store&)> write;
  std::function<void(const Store&)> check;
};

// The lambdas capture key and value by copy, because they run long after this call's parameters
// are gone.
RoundTripCase intCase(const char* name, std::string key, int value) {
  return {name, [=](Store& s) { s.setInt(key, value); },
          [=](const Store& s) { EXPECT_EQ(s.getInt(key), value); }};
}
RoundTripCase floatCase(const char* name, std::string key, float value) {
  // Compared by bits, so a negative zero that came back as plain zero would fail the case.
  return {name, [=](Store& s) { s.setFloat(key, value); },
          [=](const Store& s) { EXPECT_EQ(bits(s.getFloat(key)), bits(value)) << s.getFloat(key); }};
}
RoundTripCase textCase(const char* name, std::string key, std::string value) {
  return {name, [=](Store& s) { s.setString(key, value); },
          [=](const Store& s) { EXPECT_EQ(s.getString(key), value); }};
}

// Strings with a NUL inside are built with an explicit length, as a plain literal would be cut at
// the NUL: "a\0b" has 3 bytes and "Le\0vel" has 6. The float cases rely on a double, SQLite's type
// for reals, holding any float exactly.
const std::vector<RoundTripCase>& roundTripCases() {
  static const std::vector<RoundTripCase> cases = {
      intCase("int one", "Level", 1),
      intCase("int eleven", "Level", 11),
      intCase("int negative", "Difficulty", -7),
      intCase("int largest", "Guns", INT_MAX),
      intCase("int smallest", "Guns", INT_MIN),
      intCase("int zero written", "Firstplay", 0),
      floatCase("real hundred", "ZombieHP", 100.0f),
      floatCase("real one tenth", "ZombieSpeed", 0.1f),
      floatCase("real negative zero", "ZombieHP", -0.0f),
      floatCase("real largest", "ZombieHP", FLT_MAX),
      floatCase("real denormal", "ZombieHP", std::numeric_limits<float>::denorm_min()),
      floatCase("real infinity", "ZombieHP", std::numeric_limits<float>::infinity()),
      textCase("text gun name", "Weapon", "MP5K"),
      textCase("text empty", "Weapon", ""),
      textCase("text unicode", "Weapon", "Zombi\xe2\x82\xac \xf0\x9f\xa7\x9f"),
      textCase("text embedded nul", "Weapon", std::string("a\0b", 3)),
      textCase("text long", "Weapon", std::string(100000, 'x')),
      intCase("key with dash", "NewCreature-1", 1),
      intCase("key with underscore", "reward_Upgrade", 0),
      intCase("key empty", "", 3),
      intCase("key with quote", "it's \"odd\"", 4),
      intCase("key with nul", std::string("Le\0vel", 6), 5),
  };
  return cases;
}

TEST_F(SettingsTest, ValuesRoundTripInMemoryInTheRunAndAfterReopen) {
  for (const RoundTripCase& c : roundTripCases()) {
    SCOPED_TRACE(c.name);
    Store memory;
    c.write(memory);
    c.check(memory);

    // Several cases share a key, so a file left by an earlier one could hide a lost write.
    // Removing a file that does not exist is no error, which covers the first pass.
    fs::remove(path);
    {
      // The inner scope closes this store before the file is opened again, so the last check reads
      // what was saved and not what this object held.
      Store store = Store::open(path);
      ASSERT_TRUE(store.persistent());
      c.write(store);
      c.check(store);
    }
    const Store reopened = Store::open(path);
    c.check(reopened);
  }
}

TEST_F(SettingsTest, LastWriteWinsAfterReopen) {
  {
    Store store = Store::open(path);
    for (int level = 1; level <= 11; ++level) store.setInt("Level", level);
    // The final value is smaller than the earlier 11, so a store that kept the largest or the
    // first value would fail.
    store.setInt("Level", 2);
    store.setFloat("ZombieHP", 100.0f);
    store.setFloat("ZombieHP", 137.5f);
  }
  const Store store = Store::open(path);
  EXPECT_EQ(store.getInt("Level"), 2);
  EXPECT_EQ(store.getFloat("ZombieHP"), 137.5f);
}

// Reads do not convert. The int 5 gives 0.0f as a float, and the text "3" gives 0 as an int,
// although SQLite's own column functions would turn it into 3.
TEST_F(SettingsTest, ReadOfAnotherTypeGivesTheDefault) {
  Store store = Store::open(path);
  store.setInt("Level", 5);
  store.setFloat("ZombieHP", 2.5f);
  store.setString("Weapon", "3");
  EXPECT_EQ(store.getFloat("Level"), 0.0f);
  EXPECT_EQ(store.getString("Level"), "");
  EXPECT_EQ(store.getInt("ZombieHP"), 0);
  EXPECT_EQ(store.getString("ZombieHP"), "");
  EXPECT_EQ(store.getInt("Weapon"), 0);
  EXPECT_EQ(store.getFloat("Weapon"), 0.0f);
}

TEST_F(SettingsTest, WritingAnotherTypeReplacesTheValue) {
  {
    Store store = Store::open(path);
    store.setInt("Weapon", 4);
    store.setString("Weapon", "M870");
    // 3.0f and 3 are the same number, so this pair shows that a change of type alone counts as a
    // new value. Afterwards getInt gives 3 and getFloat falls back to 0.0f.
    store.setFloat("Difficulty", 3.0f);
    store.setInt("Difficulty", 3);
  }
  const Store store = Store::open(path);
  EXPECT_EQ(store.getInt("Weapon"), 0);
  EXPECT_EQ(store.getString("Weapon"), "M870");
  EXPECT_EQ(store.getFloat("Difficulty"), 0.0f);
  EXPECT_EQ(store.getInt("Difficulty"), 3);
}

TEST_F(SettingsTest, KeysAreCaseSensitive) {
  Store store = Store::open(path);
  store.setInt("Level", 4);
  store.setInt("level", 9);
  EXPECT_EQ(store.getInt("Level"), 4);
  EXPECT_EQ(store.getInt("level"), 9);
  EXPECT_EQ(store.getInt("LEVEL"), 0);
}

TEST_F(SettingsTest, WritesSurviveTheProcessBeingKilled) {
  // The "threadsafe" style would run the test again from the start in the child. SetUp would make
  // another folder there, and the parent would find nothing at its own path.
  GTEST_FLAG_SET(death_test_style, "fast");  // Forked child, same folder; the test starts no threads
  EXPECT_EXIT(
      {
        Store store = Store::open(path);
        store.setInt("Level", 6);
        store.setFloat("ZombieHP", 180.0f);
        store.setString("Weapon", "AKM");
        _exit(0);  // No destructor runs: nothing is closed or checkpointed
      },
      testing::ExitedWithCode(0), "");
  // EXPECT_EXIT has waited for the child to end. Finding all three values means that each set call
  // had handed its value to the file before it returned.
  const Store store = Store::open(path);
  EXPECT_EQ(store.getInt("Level"), 6);
  EXPECT_EQ(store.getFloat("ZombieHP"), 180.0f);
  EXPECT_EQ(store.getString("Weapon"), "AKM");
}

// Uses the warning count to detect writes: with the lock held elsewhere, a set that touches the
// file fails and warns, so an unchanged count means that nothing was attempted.
TEST_F(SettingsTest, WritingTheHeldValueDoesNoIo) {
  Store store = Store::open(path);
  store.setInt("MenuLevel", 7);
  store.setFloat("ZombieHP", 0.0f);
  store.setString("Weapon", "Glock");
  WriteBlocker blocker(path);  // Any write that reached the file now fails with a warning
  const int warnings = ob::log::warningCount();
  store.setInt("MenuLevel", 7);
  store.setFloat("ZombieHP", 0.0f);
  store.setString("Weapon", "Glock");
  EXPECT_EQ(ob::log::warningCount(), warnings);
  // Equal to the held 0.0f under ==, so the store has to compare bits to notice the change. The
  // one new warning also proves that the blocker was working during the three sets above.
  store.setFloat("ZombieHP", -0.0f);  // Differs in its bits: written
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
}

TEST_F(SettingsTest, MissingFolderRunsFromMemoryWithOneWarning) {
  const int warnings = ob::log::warningCount();
  // The missing part is the parent folder, which opening does not create. The store still reports
  // the path it was asked for, but persistent() is false and later sets work in memory without
  // further warnings.
  const std::string missing = (dir / "no such folder" / "settings.db").string();
  Store store = Store::open(missing);
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
  EXPECT_FALSE(store.persistent());
  EXPECT_EQ(store.path(), missing);
  store.setInt("Level", 3);
  store.setString("Weapon", "MP5K");
  EXPECT_EQ(store.getInt("Level"), 3);
  EXPECT_EQ(store.getString("Weapon"), "MP5K");
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
  EXPECT_FALSE(fs::exists(dir / "no such folder"));
}

TEST_F(SettingsTest, FileThatIsNotSettingsIsMovedAsideAndReplaced) {
  const std::string garbage = "this is not a settings file, only some text written in its place\n";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the store opens the file.
  std::ofstream(path, std::ios::binary) << garbage;
  const int warnings = ob::log::warningCount();
  {
    Store store = Store::open(path);
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(store.getInt("Level"), 0);
    store.setInt("Level", 2);
  }
  // The old content must survive byte for byte under the added ".bad" suffix, while the original
  // path holds a new, working file. Opening that one again adds no warning.
  std::ifstream aside(path + ".bad", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), garbage);
  const Store store = Store::open(path);
  EXPECT_EQ(store.getInt("Level"), 2);
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
}

TEST_F(SettingsTest, RowsOfOtherKindsReadAsAbsent) {
  { Store::open(path).setInt("Level", 8); }
  // 9000000000 does not fit a 32-bit int, whose largest value is 2147483647, so Huge counts as
  // absent for getInt and getFloat alike. Wide is a valid real beyond FLT_MAX and reads as
  // infinity.
  execRaw(path,
          "INSERT INTO settings VALUES('Blob', x'0102'), ('Null', NULL), ('Huge', 9000000000),"
          " ('Wide', 1e300)");
  const int warnings = ob::log::warningCount();
  const Store store = Store::open(path);
  // One warning per unusable row: Blob, Null and Huge. Wide is accepted and adds none.
  EXPECT_EQ(ob::log::warningCount(), warnings + 3);
  EXPECT_EQ(store.getInt("Level"), 8);
  EXPECT_EQ(store.getString("Blob"), "");
  EXPECT_EQ(store.getInt("Null"), 0);
  EXPECT_EQ(store.getInt("Huge"), 0);
  EXPECT_EQ(store.getFloat("Huge"), 0.0f);
  EXPECT_TRUE(std::isinf(store.getFloat("Wide")));
}

// SQLite stores a bound NaN as NULL, and a NULL row reads as absent, so letting one through would
// lose the value 120. Each refused set warns, and a key that was absent stays absent.
TEST_F(SettingsTest, NanIsRefusedAndTheKeyKeepsItsValue) {
  Store store = Store::open(path);
  store.setFloat("ZombieHP", 120.0f);
  const int warnings = ob::log::warningCount();
  store.setFloat("ZombieHP", std::numeric_limits<float>::quiet_NaN());
  store.setFloat("ZombieSpeed", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(ob::log::warningCount(), warnings + 2);
  EXPECT_EQ(store.getFloat("ZombieHP"), 120.0f);
  EXPECT_EQ(store.getFloat("ZombieSpeed"), 0.0f);
}

TEST_F(SettingsTest, FailedWritesWarnOnceAndAreSavedByTheNextWrite) {
  Store store = Store::open(path);
  const int warnings = ob::log::warningCount();
  {
    WriteBlocker blocker(path);
    // Three sets fail under the lock but give one warning between them. Their values stay readable
    // in memory and remain due for saving.
    store.setInt("Level", 3);
    store.setInt("Guns", 1);
    store.setString("Weapon", "MP5K");
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
    EXPECT_EQ(store.getInt("Level"), 3);
    EXPECT_EQ(store.getInt("Guns"), 1);
  }
  // The lock went with the scope above. This write concerns another key, yet it must carry the
  // three earlier values into the file with it.
  store.setInt("MenuLevel", 3);
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
  const Store reopened = Store::open(path);
  EXPECT_EQ(reopened.getInt("Level"), 3);
  EXPECT_EQ(reopened.getInt("Guns"), 1);
  EXPECT_EQ(reopened.getString("Weapon"), "MP5K");
  EXPECT_EQ(reopened.getInt("MenuLevel"), 3);
}

TEST_F(SettingsTest, FailedWritesAreSavedWhenTheStoreCloses) {
  {
    Store store = Store::open(path);
    WriteBlocker blocker(path);
    store.setInt("LabUnlocked", 1);
    // Released while the store is still open and with no write following, so closing the store is
    // the one remaining chance to save. A lock still held at that point would make the save fail
    // again.
    blocker.release();
  }
  const Store reopened = Store::open(path);
  EXPECT_EQ(reopened.getInt("LabUnlocked"), 1);
}

// A moved-from store must behave like a default-constructed one: no file, an empty path and
// default reads. Both move construction and move assignment are covered.
TEST_F(SettingsTest, MovingKeepsTheFileAndEmptiesTheSource) {
  Store first = Store::open(path);
  first.setInt("Level", 4);
  Store second = std::move(first);
  EXPECT_TRUE(second.persistent());
  EXPECT_EQ(second.path(), path);
  EXPECT_EQ(second.getInt("Level"), 4);
  EXPECT_FALSE(first.persistent());  // NOLINT(bugprone-use-after-move): the moved-from state is promised
  EXPECT_EQ(first.getInt("Level"), 0);
  EXPECT_EQ(first.path(), "");

  second.setInt("Level", 5);
  Store third;
  third = std::move(second);
  // Written through the third owner, which is still open when the file is read below, so the
  // connection must have moved along and still be saving at once.
  third.setInt("Guns", 2);
  const Store reopened = Store::open(path);
  EXPECT_EQ(reopened.getInt("Level"), 5);
  EXPECT_EQ(reopened.getInt("Guns"), 2);
}

TEST_F(SettingsTest, MemoryStoreKeepsNoFile) {
  Store store;
  EXPECT_FALSE(store.persistent());
  EXPECT_EQ(store.path(), "");
  store.setInt("Level", 1);
  EXPECT_EQ(store.getInt("Level"), 1);
  // An empty folder shows that a default-constructed store creates no file in it, even after a
  // write.
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
