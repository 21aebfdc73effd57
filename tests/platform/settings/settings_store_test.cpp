// Settings store on a real SQLite file in a temporary folder: typed values and the reads that give
// defaults, persistence, when writes reach the file, damaged and foreign files, unwritable files
// and folders, and the disk syncs: where they happen and the background thread that does them.
#include "platform/settings/settings_store.h"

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

namespace {

// Lets floats be compared by bit pattern: 0.0f and -0.0f are equal under ==, but here they are
// 0x00000000 and 0x80000000.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// What a key should read as through all three typed reads.
using Expected = std::variant<std::monostate, int, float, std::string>;

// At most one of the three pointers is set, because a variant holds one alternative. The reads of
// the other types must then give their defaults: for an expected int 3, getInt gives 3, getFloat
// 0.0f and getString an empty string. With monostate all three must give defaults. This also
// proves that a value is never converted, so the text "3" does not read as the number 3.
void expectReads(const SettingsStore& store, const std::string& key, const Expected& expected) {
  const int* i = std::get_if<int>(&expected);
  const float* f = std::get_if<float>(&expected);
  const std::string* s = std::get_if<std::string>(&expected);
  EXPECT_EQ(store.getInt(key), i ? *i : 0);
  // A plain comparison would let a lost sign of zero pass; the readable value is printed because
  // the bits alone say little in a failure.
  EXPECT_EQ(bits(store.getFloat(key)), bits(f ? *f : 0.0f)) << store.getFloat(key);
  EXPECT_EQ(store.getString(key), s ? *s : std::string());
}

// Builds the same text that FileReader::stored gives for a row, so the storage class is compared
// along with the value. A float widens to double exactly, and 17 digits show it in full: 0.1f is
// expected as "real:0.10000000149011612", not "real:0.1".
std::string storedAs(const Expected& expected) {
  if (const int* i = std::get_if<int>(&expected)) return storedInt(*i);
  if (const float* f = std::get_if<float>(&expected)) return storedReal(static_cast<double>(*f));
  if (const std::string* s = std::get_if<std::string>(&expected)) return storedText(*s);
  return "absent";
}

class SettingsStoreTest : public testing::Test {
 protected:
  // Must stay declared before path, whose initializer calls folder.file(); members are initialized
  // in order of declaration.
  TempFolder folder;
  const std::string path = folder.file("settings.db");
};

// ---- Typed values ----

struct TypedCase {
  const char* name;
  // A std::string rather than a C string, because some keys hold a NUL byte in the middle.
  std::string key;
  // Gets the store and the key on each call, since the test runs it twice: on a store with a file
  // and on one that was never opened. It therefore must not assume that a commit inside it
  // succeeds.
  std::function<void(SettingsStore&, const std::string& key)> write;
  Expected expected;  // What all three reads give afterwards, and what the file holds
  friend void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
};

// The lambda captures v by copy because the case list lives on long after this call returns. The
// last v becomes the int alternative of Expected.
TypedCase intCase(const char* name, std::string key, int v) {
  return {name, key, [v](SettingsStore& s, const std::string& k) { s.setInt(k, v); }, v};
}
// As v is a float here, Expected holds a float, and expectReads then wants getInt to give 0 even
// for whole numbers such as 100.0f.
TypedCase floatCase(const char* name, std::string key, float v) {
  return {name, key, [v](SettingsStore& s, const std::string& k) { s.setFloat(k, v); }, v};
}
// The text is copied twice, once into the lambda and once into Expected, so the written and the
// expected value do not depend on each other.
TypedCase textCase(const char* name, std::string key, std::string v) {
  return {name, key, [v](SettingsStore& s, const std::string& k) { s.setString(k, v); }, v};
}

const std::vector<TypedCase>& typedCases() {
  // Built once, at the first call, and kept for the rest of the run, so the reference returned
  // stays valid.
  static const std::vector<TypedCase> cases = {
      intCase("IntOne", "Level", 1),
      intCase("IntNegative", "Difficulty", -7),
      intCase("IntLargest", "Guns", INT_MAX),
      intCase("IntSmallest", "Guns", INT_MIN),
      intCase("IntZeroWritten", "Firstplay", 0),
      floatCase("RealHundred", "ZombieHP", 100.0f),
      floatCase("RealOneTenth", "ZombieSpeed", 0.1f),
      floatCase("RealNegativeZero", "ZombieHP", -0.0f),
      floatCase("RealLargest", "ZombieHP", FLT_MAX),
      floatCase("RealDenormal", "ZombieHP", std::numeric_limits<float>::denorm_min()),
      floatCase("RealInfinity", "ZombieHP", std::numeric_limits<float>::infinity()),
      textCase("TextGunName", "Weapon", "MP5K"),
      textCase("TextDigits", "Weapon", "3"),
      textCase("TextEmpty", "Weapon", ""),
      textCase("TextUnicode", "Weapon", "Zombi\xe2\x82\xac \xf0\x9f\xa7\x9f"),
      textCase("TextEmbeddedNul", "Weapon", std::string("a\0b", 3)),
      textCase("TextLong", "Weapon", std::string(100000, 'x')),
      textCase("TextLooksLikeSql", "Weapon", "'); DROP TABLE settings; --"),
      intCase("KeyWithDash", "NewCreature-1", 1),
      intCase("KeyWithUnderscore", "reward_Upgrade", 0),
      intCase("KeyEmpty", "", 3),
      intCase("KeyLooksLikeSql", "x' OR '1'='1", 4),
      intCase("KeyWithNul", std::string("Le\0vel", 6), 5),
      {"TextReplacedByInt", "Weapon",
       [](SettingsStore& s, const std::string& k) {
         // The commit in between puts the text row in the file first, so the later int has to
         // replace a stored row of another type and not only a pending write. When the store has
         // no file this commit fails, which the case ignores.
         s.setString(k, "M870");
         s.commit();
         s.setInt(k, 4);
       },
       4},
      {"IntReplacedByText", "Weapon",
       [](SettingsStore& s, const std::string& k) {
         // The opposite direction: an integer row is already stored when the text arrives, and the
         // file must end with "text:M870".
         s.setInt(k, 4);
         s.commit();
         s.setString(k, "M870");
       },
       std::string("M870")},
      {"IntReplacedByReal", "Difficulty",
       [](SettingsStore& s, const std::string& k) {
         // No commit between the two writes, and 3 equals 3.0f as a number. The type still has to
         // change: getInt must go back to 0 and the file must hold "real:3", not "int:3".
         s.setInt(k, 3);
         s.setFloat(k, 3.0f);
       },
       3.0f},
      {"RealReplacedByIntInOneFrame", "ZombieHP",
       [](SettingsStore& s, const std::string& k) {
         // Both writes fall into the same commit, so only the second may reach the file, as
         // "int:2".
         s.setFloat(k, 1.5f);
         s.setInt(k, 2);
       },
       2},
      {"LastOfManyWrites", "Level",
       [](SettingsStore& s, const std::string& k) {
         // Commits happen at levels 3, 6 and 9, so 10 and 11 are still pending when 2 is written.
         // The last write has to win over both the stored 9 and the pending 11.
         for (int level = 1; level <= 11; ++level) {
           s.setInt(k, level);
           if (level % 3 == 0) s.commit();
         }
         s.setInt(k, 2);
       },
       2},
      {"NanRefusedKeepsValue", "ZombieHP",
       [](SettingsStore& s, const std::string& k) {
         // The first value is still pending when the NaN comes, so refusing the NaN must leave the
         // pending 120 alone as well.
         s.setFloat(k, 120.0f);
         s.setFloat(k, std::nanf(""));
       },
       120.0f},
      {"NanRefusedLeavesAbsent", "ZombieSpeed",
       [](SettingsStore& s, const std::string& k) { s.setFloat(k, std::nanf("")); }, std::monostate{}},
  };
  return cases;
}

class TypedValueTest : public SettingsStoreTest, public testing::WithParamInterface<TypedCase> {};

// Every read gives the written value through its own type and the default through the others: at
// once, in the file after the commit (with the storage class of its type), and after reopening.
TEST_P(TypedValueTest, ReadsBackInMemoryInTheFileAndAfterReopening) {
  const TypedCase& c = GetParam();
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    c.write(store, c.key);
    // Checked before the commit, so these values can only come from what the store holds in
    // memory.
    expectReads(store, c.key, c.expected);
    // Must succeed for the refused NaN too, where there is nothing to write: a commit with nothing
    // pending counts as a success.
    ASSERT_TRUE(store.commit());
    // The store is still open here, so the second connection sees the row because of the commit,
    // not because of a close.
    EXPECT_EQ(FileReader(path).stored(c.key), storedAs(c.expected));
  }
  // The first store has been destroyed by now; this one has only the file to read from.
  SettingsStore reopened;
  ASSERT_TRUE(reopened.open(path));
  expectReads(reopened, c.key, c.expected);

  // Never opened, so it has no file. Typed reads and the refusal of NaN must work the same without
  // one.
  SettingsStore memoryOnly;
  c.write(memoryOnly, c.key);
  expectReads(memoryOnly, c.key, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedValueTest, testing::ValuesIn(typedCases()),
                         [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// ---- Reads that give the defaults ----

struct DefaultReadCase {
  const char* name;
  // Holds its length explicitly, which the trailing NUL case needs: "Level\0" of six bytes is
  // another key than "Level".
  std::string key;
  friend void PrintTo(const DefaultReadCase& c, std::ostream* os) { *os << c.name; }
};

class DefaultReadTest : public SettingsStoreTest, public testing::WithParamInterface<DefaultReadCase> {};

// A file with good rows beside rows that hold no usable value, written there by something else.
TEST_P(DefaultReadTest, AbsentKeysAndUnusableRowsReadAsDefaults) {
  {
    // There is no explicit commit in this block; the values reach the file when the store is
    // destroyed at its end, before the second connection adds its rows.
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("Level", 8);
    store.setFloat("ZombieHP", 2.5f);
    store.setString("Weapon", "AKM");
  }
  // Stands for rows the store would not write itself: a blob, a NULL, and integers outside the
  // 32-bit range. 9000000000 is above INT_MAX (2147483647) and -9000000000 below INT_MIN, so
  // neither fits what getInt returns. The temporary reader closes its connection at the end of the
  // statement.
  FileReader(path).exec(
      "INSERT INTO settings VALUES('Blob', x'0102'), ('Null', NULL), ('Huge', 9000000000),"
      " ('Tiny', -9000000000)");
  const int warnings = ob::log::warningCount();
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  // Four rows are unusable, yet the count may rise by one only.
  EXPECT_EQ(ob::log::warningCount(), warnings + 1) << "one warning for the whole file";
  expectReads(store, GetParam().key, std::monostate{});
  // The three good rows are read again in every case, to show that bad rows beside them, or a
  // lookup of a similar key, do not disturb them.
  expectReads(store, "Level", 8);
  expectReads(store, "ZombieHP", 2.5f);
  expectReads(store, "Weapon", std::string("AKM"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultReadTest,
                         testing::Values(DefaultReadCase{"NeverWritten", "MenuLevel"}, DefaultReadCase{"EmptyKey", ""},
                                         DefaultReadCase{"OtherCase", "level"}, DefaultReadCase{"Prefix", "Lev"},
                                         DefaultReadCase{"TrailingSpace", "Level "},
                                         DefaultReadCase{"TrailingNul", std::string("Level\0", 6)},
                                         DefaultReadCase{"BlobRow", "Blob"}, DefaultReadCase{"NullRow", "Null"},
                                         DefaultReadCase{"IntegerAbove32Bits", "Huge"},
                                         DefaultReadCase{"IntegerBelow32Bits", "Tiny"}),
                         [](const testing::TestParamInfo<DefaultReadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SettingsStoreTest, UnusableRowIsReplacedByTheNextWrite) {
  { SettingsStore().open(path); }
  // The store opened and destroyed just above is there only to create the settings table, as
  // FileReader neither creates the file nor the table.
  FileReader(path).exec("INSERT INTO settings VALUES('Level', x'00')");
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    // Written out by the destructor at the end of the block. The blob row under the same key must
    // be replaced, not kept beside the new one or left to block it.
    store.setInt("Level", 3);
  }
  EXPECT_EQ(FileReader(path).stored("Level"), storedInt(3));
}

TEST_F(SettingsStoreTest, ReadsDoNotCreateKeys) {
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    (void)store.getInt("Level");
    (void)store.getFloat("ZombieHP");
    (void)store.getString("Weapon");
    EXPECT_FALSE(store.hasPendingWrites());
  }
  // Zero also shows that the table is there, since rows() gives -1 when its query cannot run.
  EXPECT_EQ(FileReader(path).rows(), 0);
}

// ---- When writes reach the file ----

TEST_F(SettingsStoreTest, WritesReachTheFileOnlyAtCommit) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  // Opened after the store on purpose: FileReader cannot create a file, so the store has to make
  // it first.
  const FileReader reader(path);
  store.setInt("Level", 3);
  store.setFloat("ZombieHP", 110.0f);
  store.setString("Weapon", "MP5K");
  EXPECT_TRUE(store.hasPendingWrites());
  EXPECT_TRUE(store.changedSinceCommit());
  // The other connection sees committed data only, so it tells what is in the file apart from what
  // the store holds in memory.
  EXPECT_EQ(reader.stored("Level"), "absent");
  EXPECT_EQ(reader.rows(), 0);

  ASSERT_TRUE(store.commit());
  EXPECT_FALSE(store.hasPendingWrites());
  EXPECT_FALSE(store.changedSinceCommit());
  EXPECT_EQ(reader.stored("Level"), storedInt(3));
  EXPECT_EQ(reader.stored("ZombieHP"), storedReal(110.0));
  EXPECT_EQ(reader.stored("Weapon"), storedText("MP5K"));

  store.setInt("Level", 4);
  EXPECT_EQ(store.getInt("Level"), 4);
  // Memory and file differ until the next commit: the store reads 4 while the file still holds 3.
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
  // data_version means something only when compared on the same connection, so one reader is kept
  // for both readings. It moves when any other connection commits.
  const int before = reader.dataVersion();
  // Same keys, types and values as were just committed, so none may be marked as changed, and the
  // commit below has nothing to do but still succeeds.
  store.setInt("MenuLevel", 7);
  store.setFloat("ZombieHP", 0.0f);
  store.setString("Weapon", "Glock");
  EXPECT_FALSE(store.changedSinceCommit());
  EXPECT_FALSE(store.hasPendingWrites());
  EXPECT_TRUE(store.commit());
  EXPECT_EQ(reader.dataVersion(), before) << "nothing was committed";
  // Equal to the held 0.0f under ==, so a store comparing values that way would lose this write.
  store.setFloat("ZombieHP", -0.0f);  // Differs in its bits
  EXPECT_TRUE(store.hasPendingWrites());
}

// A write never touches the file, so another process holding it cannot fail one; the commit fails,
// warns once, and the next commits retry until the file is free, writing everything kept meanwhile.
TEST_F(SettingsStoreTest, BusyFileFailsTheCommitOnlyAndTheNextCommitRetries) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  store.setInt("Guns", 1);
  // Committed before the file is locked, so that the row to be updated later already exists with
  // the old value 1.
  ASSERT_TRUE(store.commit());
  const int warnings = ob::log::warningCount();
  {
    // Holds the write lock until the end of the block, where its destructor rolls back and closes.
    // SQLite allows a single writer, so the store's commits cannot start meanwhile.
    ob::test::WriteLock lock(path);
    store.setInt("Level", 3);
    store.setInt("Guns", 2);
    store.setString("Weapon", "MP5K");
    EXPECT_EQ(ob::log::warningCount(), warnings) << "a write does no I/O";
    EXPECT_FALSE(store.commit());
    EXPECT_EQ(ob::log::warningCount(), warnings + 1);
    // Written after the first failed commit, to show that keys from before and after a failure are
    // gathered for the same later commit.
    store.setFloat("ZombieHP", 150.0f);
    EXPECT_FALSE(store.commit());
    EXPECT_FALSE(store.commit());
    EXPECT_EQ(ob::log::warningCount(), warnings + 1) << "one warning while it keeps failing";
    EXPECT_TRUE(store.hasPendingWrites());
    EXPECT_EQ(store.getInt("Guns"), 2);
  }
  // The lock is gone. One commit now has to write all four keys, in their latest values.
  EXPECT_TRUE(store.commit());
  EXPECT_FALSE(store.hasPendingWrites());
  const FileReader reader(path);
  EXPECT_EQ(reader.stored("Level"), storedInt(3));
  EXPECT_EQ(reader.stored("Guns"), storedInt(2));
  EXPECT_EQ(reader.stored("Weapon"), storedText("MP5K"));
  EXPECT_EQ(reader.stored("ZombieHP"), storedReal(150.0));
  // Recovering must not add a warning either.
  EXPECT_EQ(ob::log::warningCount(), warnings + 1);
}

TEST_F(SettingsStoreTest, CloseCommitsAndLaterWritesStayInMemory) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  store.setInt("LabUnlocked", 1);
  store.close();
  EXPECT_FALSE(store.persistent());
  EXPECT_EQ(store.getInt("LabUnlocked"), 1);
  store.setInt("Level", 9);
  // Without a file there is nothing a commit could write, so the new value does not count as
  // pending, even though it can be read.
  EXPECT_FALSE(store.hasPendingWrites());
  EXPECT_FALSE(store.commit());
  EXPECT_EQ(store.getInt("Level"), 9);
  EXPECT_FALSE(fs::exists(path + "-wal")) << "closing checkpoints and removes the log";
  const FileReader reader(path);
  EXPECT_EQ(reader.stored("LabUnlocked"), storedInt(1));
  // Only the value written before close() is in the file; the later Level stays in memory and is
  // lost with the store.
  EXPECT_EQ(reader.stored("Level"), "absent");
}

TEST_F(SettingsStoreTest, OpeningAnotherFileDropsTheKeysHeld) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  store.setInt("Level", 6);
  // Called on a store that is already open. It has to finish with the first file, saving the
  // pending 6, before it loads the second, which has no Level and so reads 0.
  ASSERT_TRUE(store.open(folder.file("other.db")));
  EXPECT_EQ(store.getInt("Level"), 0);
  EXPECT_EQ(FileReader(path).stored("Level"), storedInt(6)) << "the first file was committed on the way";
}

TEST_F(SettingsStoreTest, MemoryOnlyStoreKeepsNoFile) {
  SettingsStore store;
  store.setInt("Level", 1);
  EXPECT_EQ(store.getInt("Level"), 1);
  EXPECT_FALSE(store.persistent());
  EXPECT_FALSE(store.hasPendingWrites());
  EXPECT_FALSE(store.commit());
  EXPECT_EQ(store.path(), "");
  // The folder exists, but path was never given to the store, so any file found here would have
  // been made without being asked for.
  EXPECT_TRUE(fs::is_empty(folder.dir));
}

// ---- Damaged and foreign files ----

// A settings file of a few pages: values then a long text, closed (so the log is folded in).
std::string makeSettingsFileBytes(const std::string& path) {
  {
    SettingsStore store;
    store.open(path);
    // Forty texts of 1000 bytes are at least 40,000 bytes, about ten pages of 4096. The cases that
    // cut the file short therefore remove real content and not just spare room.
    for (int i = 0; i < 40; ++i) store.setString("Text" + std::to_string(i), std::string(1000, char('a' + i % 26)));
    store.setInt("Level", 7);
  }
  // Read only after the block has destroyed the store; before that, part of the data could still
  // be in the log and missing from these bytes.
  return ob::test::readBytes(path);
}

// Makes a database of its own at `path` with the given SQL.
void makeDatabase(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // Stops the helper at once, as nothing below can work without a connection; the SQL check that
  // follows does not stop it, so the connection still gets closed.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

struct DamagedCase {
  const char* name;
  // Runs on a path where no file exists yet; some cases first build a healthy file there and then
  // overwrite it with a damaged copy.
  std::function<void(const std::string& path)> make;  // Puts the damaged file in place
  bool movedAside;                                    // False: the file is good enough to keep
  friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<DamagedCase>& damagedCases() {
  static const std::vector<DamagedCase> cases = {
      {"Garbage",
       [](const std::string& p) { ob::test::writeBytes(p, "this is not a settings file, only text in its place\n"); },
       true},
      {"Zeros", [](const std::string& p) { ob::test::writeBytes(p, std::string(8192, '\0')); }, true},
      {"HeaderThenGarbage",
       [](const std::string& p) {
         std::string bytes = makeSettingsFileBytes(p);
         // Starts at 100 because SQLite's file header is 100 bytes long: the file still introduces
         // itself as a database and fails only when its pages are read. The filler comes from a
         // formula, so it is the same in each run.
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
         // The header is whole but half of the pages it counts are missing.
         const std::string bytes = makeSettingsFileBytes(p);
         ob::test::writeBytes(p, bytes.substr(0, bytes.size() / 2));
       },
       true},
      {"TruncatedByOnePage",
       [](const std::string& p) {
         // The smallest loss of whole pages: only the last 4096 bytes are gone, so the start of
         // the file looks healthy and the damage shows only against the size the header states.
         const std::string bytes = makeSettingsFileBytes(p);
         ob::test::writeBytes(p, bytes.substr(0, bytes.size() - 4096));
       },
       true},
      {"TruncatedInsideTheMagic",
       [](const std::string& p) { ob::test::writeBytes(p, makeSettingsFileBytes(p).substr(0, 10)); }, true},
      {"AnotherDatabase",
       [](const std::string& p) {
         // A sound SQLite file, but of another program. It must not gain a settings table; it is
         // moved aside with its data like a broken one.
         makeDatabase(p, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
       },
       true},
      {"SettingsTableOfAnotherShape",
       [](const std::string& p) { makeDatabase(p, "CREATE TABLE settings(id INTEGER PRIMARY KEY, name TEXT)"); }, true},
      {"SettingsTableWithoutUniqueKeys",
       [](const std::string& p) {
         // The columns fit, but without a unique key the table could hold the same key twice. Its
         // Level of 3 must not be read: the test expects 0 from the fresh store.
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
  // Taken before the store touches the file, to be compared with the moved-aside copy later.
  const std::string damaged = ob::test::readBytes(path);
  // Counted after the file was made, so that warnings from building it would not be mixed in.
  const int warnings = ob::log::warningCount();
  {
    SettingsStore store;
    EXPECT_TRUE(store.open(path));
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(ob::log::warningCount(), warnings + (c.movedAside ? 1 : 0));
    // Zero in all cases, although several of the damaged files were made from one that held Level
    // 7: nothing is salvaged from them.
    EXPECT_EQ(store.getInt("Level"), 0);
    store.setInt("Level", 2);
    EXPECT_TRUE(store.commit());
  }
  std::vector<fs::path> aside;
  // Runs after the store is destroyed, so its log should be gone too. Anything besides settings.db
  // is collected, which means a leftover log would fail the checks below as well.
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir))
    if (e.path().filename() != "settings.db") aside.push_back(e.path());
  if (c.movedAside) {
    // Has to stop the test on failure, because the lines after it use aside[0].
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::regex_match(aside[0].filename().string(), std::regex(R"(settings\.db\.corrupt-\d{10,})")))
        << aside[0];
    // Compared inside EXPECT_TRUE, which keeps thousands of unreadable bytes out of a failure
    // message.
    EXPECT_TRUE(ob::test::readBytes(aside[0].string()) == damaged) << "the moved-aside file is untouched";
  } else {
    // The message is evaluated only when the check fails, and then there is an element to print.
    EXPECT_TRUE(aside.empty()) << aside[0];
  }
  SettingsStore reopened;
  EXPECT_TRUE(reopened.open(path));
  EXPECT_EQ(reopened.getInt("Level"), 2);
  // The count has not moved since the first opening, so the fresh file is accepted quietly the
  // second time.
  EXPECT_EQ(ob::log::warningCount(), warnings + (c.movedAside ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFileTest, testing::ValuesIn(damagedCases()),
                         [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, EveryMovedAsideFileIsKept) {
  std::vector<std::string> damaged;
  for (int i = 0; i < 3; ++i) {
    // Each text has its own number near the front, which makes the three files different and puts
    // them in sorted order already.
    damaged.push_back("garbage number " + std::to_string(i) + std::string(600, 'x'));
    // Overwrites the healthy file that the store of the previous round left behind; that store was
    // destroyed at the end of its round.
    ob::test::writeBytes(path, damaged.back());
    SettingsStore store;
    EXPECT_TRUE(store.open(path));
  }
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir)) {
    const std::string name = e.path().filename().string();
    if (name == "settings.db") continue;
    // The optional second number allows for moves that would otherwise end up with the same name;
    // the three files must not replace one another.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(settings\.db\.corrupt-\d+(-\d+)?)"))) << name;
    found.push_back(ob::test::readBytes(e.path().string()));
  }
  // A directory is listed in no particular order, so the contents are sorted before they are
  // compared with the list, which was built in order.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, damaged);
}

TEST_F(SettingsStoreTest, TheLogOfAMovedAsideFileGoesWithIt) {
  ob::test::writeBytes(path, "not a database");
  // If this stayed behind under its old name, it would lie beside the fresh file as though it were
  // that file's log.
  ob::test::writeBytes(path + "-wal", "a log that belongs to it");
  SettingsStore store;
  EXPECT_TRUE(store.open(path));
  // The commit gives the fresh store a log of its own, named settings.db-wal. The loop below does
  // not count it, as its name lacks the "corrupt-" part.
  store.setInt("Level", 1);
  EXPECT_TRUE(store.commit());
  int logs = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("settings.db.corrupt-") && name.ends_with("-wal")) {
      ++logs;
      EXPECT_EQ(ob::test::readBytes(e.path().string()), "a log that belongs to it");
    }
  }
  EXPECT_EQ(logs, 1);
  EXPECT_EQ(FileReader(path).stored("Level"), storedInt(1));
}

// ---- Unwritable files and folders ----

// Runs `body` in a forked child that cannot override file permissions (a root test run drops to
// the "nobody" user, after handing it the folder), and returns the failures the child reported.
std::string runUnprivileged(const fs::path& folder, const std::function<void(std::string& failures)>& body) {
  // Carries the failure text from child to parent: a failed gtest check in the child would be
  // recorded only in the child's copy of the test state.
  int out[2] = {-1, -1};
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    std::string failures;
    // Root passes over permission bits, so the chmod calls in the tests would lock nothing.
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // Done while still root, since only root may give files away. lchown changes a link itself
      // and not what it points to.
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (lchown(e.path().c_str(), kNobody, kNobody) != 0) failures += "cannot hand over " + e.path().string() + "\n";
      // The order matters: the group goes first, because after setuid the process no longer has
      // the right to change it.
      if (chown(folder.c_str(), kNobody, kNobody) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        failures += "cannot drop to an unprivileged user\n";
    }
    // Skipped if the setup failed; results obtained with the wrong user would mean nothing.
    if (failures.empty()) body(failures);
    if (write(out[1], failures.data(), failures.size()) < 0) _exit(2);
    // _exit leaves out the exit handlers and buffered output inherited from the parent, which
    // would otherwise run or be printed twice.
    _exit(0);
  }
  // The read below ends only once every writing end is closed, so the parent has to give up its
  // own first.
  close(out[1]);
  std::string failures;
  char buf[512];
  // Reads up to the end of the pipe before waiting for the child. The other way round, a child
  // with more text than the pipe holds would block in write while the parent blocks in waitpid.
  for (ssize_t n = 0; (n = read(out[0], buf, sizeof buf)) > 0;) failures.append(buf, std::size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Catches a child that crashed or could not write its report, which would otherwise look like a
  // run without failures.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "the child did not finish\n";
  return failures;
}

#define CHILD_EXPECT(cond) \
  if (!(cond)) failures += std::string(#cond) + " is false (line " + std::to_string(__LINE__) + ")\n"

struct UnwritableCase {
  const char* name;
  const char* subfolder;                            // The file is "<subfolder>/settings.db"
  bool seeded;                                      // The file exists with values before
  // Called in the child, after the files were handed to its user, because only a file's owner (or
  // root) may chmod it.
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
  fs::create_directory(sub);
  // Seeded by the parent while everything is writable; the store's destructor saves both values
  // before the child is forked.
  if (c.seeded) {
    SettingsStore store;
    ASSERT_TRUE(store.open(file));
    store.setInt("Level", 4);
    store.setInt("Guns", 2);
  }
  const std::string failures = runUnprivileged(folder.dir, [&](std::string& failures) {
    c.lock(sub);
    // The child has its own copy of the warning counter, so it is read here and compared only
    // within the child.
    const int warnings = ob::log::warningCount();
    SettingsStore store;
    // A failed open still leaves a usable store, which goes on from memory.
    CHILD_EXPECT(!store.open(file));
    CHILD_EXPECT(!store.persistent());
    CHILD_EXPECT(ob::log::warningCount() == warnings + 1);
    // The seeded cases take away only the right to write, so the 4 can still be read; the other
    // two have no file and give the default.
    CHILD_EXPECT(store.getInt("Level") == (c.seeded ? 4 : 0));
    store.setInt("Level", 5);
    store.setString("Weapon", "AKM");
    // Tried twice to show that repeated failures add no warning beyond the one given at opening.
    CHILD_EXPECT(!store.commit());
    CHILD_EXPECT(!store.commit());
    CHILD_EXPECT(store.getInt("Level") == 5);
    CHILD_EXPECT(ob::log::warningCount() == warnings + 1);

    c.unlock(sub);
    // No second open() is made: the commit itself has to find the file writable, connect to it and
    // save both values written since.
    CHILD_EXPECT(store.commit());
    CHILD_EXPECT(store.persistent());
    CHILD_EXPECT(!store.hasPendingWrites());
    store.close();
    CHILD_EXPECT(ob::log::warningCount() == warnings + 1);
    SettingsStore reopened;
    CHILD_EXPECT(reopened.open(file));
    CHILD_EXPECT(reopened.getInt("Level") == 5);
    CHILD_EXPECT(reopened.getString("Weapon") == "AKM");
    // Guns was never written in this run, so its 2 shows that the late save kept the rows already
    // in the file.
    CHILD_EXPECT(reopened.getInt("Guns") == (c.seeded ? 2 : 0));
  });
  EXPECT_EQ(failures, "");
}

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
    // Done by the child, which by now owns the file. With no permission bits left, even the owner
    // cannot open it.
    chmod(path.c_str(), 0);
    const int warnings = ob::log::warningCount();
    {
      SettingsStore store;
      // Unlike the write-protected cases, this open succeeds: the file can be renamed since the
      // folder is writable, and a fresh one takes its place.
      CHILD_EXPECT(store.open(path));
      CHILD_EXPECT(ob::log::warningCount() == warnings + 1);
      CHILD_EXPECT(store.getInt("Level") == 0);
      store.setInt("Level", 2);
    }
    SettingsStore reopened;
    CHILD_EXPECT(reopened.open(path));
    CHILD_EXPECT(reopened.getInt("Level") == 2);
  });
  EXPECT_EQ(failures, "");
  // Checked back in the parent, after the child has ended; the changes on disk outlive it.
  int aside = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.dir)) {
    if (!e.path().filename().string().starts_with("settings.db.corrupt-")) continue;
    ++aside;
    // The file kept its mode of 0, so a test run by an ordinary user has to restore the
    // permissions before it can look inside.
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
  ASSERT_TRUE(store.commit());
  // The store still has the file open, and removing it takes away only the name; writes through
  // the old connection would go to a file nobody can find again.
  fs::remove(path);
  fs::remove(path + "-wal");
  fs::remove(path + "-shm");
  store.setInt("Guns", 1);
  store.commit();  // May fail once: the open file is gone
  store.commit();
  EXPECT_TRUE(store.persistent());
  ASSERT_TRUE(fs::exists(path));
  const FileReader reader(path);
  // Level and Weapon were committed before the removal and not changed since, so they can be here
  // only if the store wrote out everything it holds.
  EXPECT_EQ(reader.stored("Level"), storedInt(3));
  EXPECT_EQ(reader.stored("Weapon"), storedText("M870"));
  EXPECT_EQ(reader.stored("Guns"), storedInt(1));
}

// ---- Checkpoints ----

// The main file alone, without its log: what a checkpoint has copied into it so far.
std::string checkpointedValue(const std::string& path, const std::string& copyPath, const std::string& key) {
  // The copy gets a different name, so SQLite finds no log beside it and reads the main file's
  // pages alone. Overwriting is allowed because some tests take more than one copy.
  fs::copy_file(path, copyPath, fs::copy_options::overwrite_existing);
  return FileReader(copyPath).stored(key);
}

TEST_F(SettingsStoreTest, TheGameConnectionNeverCheckpoints) {
  { SettingsStore().open(path); }  // The table is in the file itself once the first store closes
  SettingsStore store;
  // A checkpointPages of 0 switches the background checkpoint off, so any copying into the main
  // file would have to come from the committing connection itself.
  ASSERT_TRUE(store.open(path, SettingsStoreOptions{.checkpointPages = 0}));
  constexpr int kFrames = 1200;  // Beyond SQLite's own automatic checkpoint (1000 pages)
  for (int frame = 1; frame <= kFrames; ++frame) {
    store.setInt("Frame", frame);
    ASSERT_TRUE(store.commit());
  }
  EXPECT_EQ(checkpointedValue(path, folder.file("copy.db"), "Frame"), "absent");
  // Each commit adds at least one page, so 1200 commits come to 4,915,200 bytes or more; a log
  // that had started over would be smaller.
  EXPECT_GE(fs::file_size(path + "-wal"), kFrames * 4096u) << "every commit stays in the log";
  EXPECT_EQ(store.checkpointCount(), 0);
}

TEST_F(SettingsStoreTest, TheBackgroundCheckpointCopiesTheLogIntoTheFile) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path, SettingsStoreOptions{.checkpointPages = 8}));
  int frame = 0;
  // Three small commits stay below the limit of 8 pages, so no checkpoint may have been started
  // yet.
  while (frame < 3) {
    store.setInt("Frame", ++frame);
    ASSERT_TRUE(store.commit());
  }
  EXPECT_EQ(store.checkpointCount(), 0) << "a log of a few pages is left alone";
  // Up to 12 commits the log grows by 8 pages once, so exactly one checkpoint runs and the copy
  // below never reads the file while a checkpoint is writing it.
  while (frame < 12) {
    store.setInt("Frame", ++frame);
    ASSERT_TRUE(store.commit());
  }
  // The checkpoint runs on the store's own thread, so its count is waited for rather than checked
  // right after the commit.
  ASSERT_TRUE(ob::test::eventually([&] { return store.checkpointCount() >= 1; }));
  const std::string copied = checkpointedValue(path, folder.file("copy.db"), "Frame");
  ASSERT_TRUE(copied.starts_with("int:")) << copied;
  // substr(4) cuts off "int:", so "int:9" gives 9. Only a lower bound can be tested, as the frame
  // copied depends on when the other thread got to run; 3 or less would mean a checkpoint before
  // the log had grown.
  EXPECT_GE(std::stoi(copied.substr(4)), 4) << "the file itself holds a frame from after the log grew";
}

TEST_F(SettingsStoreTest, SyncInBackgroundSyncsTheLogWithoutFoldingItIn) {
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  store.setInt("Frame", 1);
  ASSERT_TRUE(store.commit());
  store.syncInBackground();
  ASSERT_TRUE(ob::test::eventually([&] { return store.syncCount() >= 1; }));
  // The two counters are separate: a sync makes the log durable on disk but moves no page into the
  // main file, which the copy below confirms.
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
    // Only the child's logging is switched off; after the fork it has its own copy of that
    // setting.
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
  // Makes sure the setup worked: fifty commits of at least one page each, 204,800 bytes, are still
  // in the log.
  ASSERT_GE(fs::file_size(path + "-wal"), 50u * 4096u);
  EXPECT_EQ(checkpointedValue(path, folder.file("copy.db"), "Frame"), "absent");

  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  EXPECT_EQ(store.getInt("Frame"), 50);
  // The store has only been opened, nothing was committed by it, so opening alone must have moved
  // the 50 into the main file.
  EXPECT_EQ(checkpointedValue(path, folder.file("copy.db"), "Frame"), storedInt(50));
  // A log has a 32-byte header and 24 bytes before each 4096-byte page, so one frame makes 4152
  // bytes. Two would make 8272, already over the limit of 8192.
  EXPECT_LT(fs::file_size(path + "-wal"), 2u * 4096u) << "a new log of one frame";
}

// Counted through SQLite's file layer: during play the game thread asks for no sync at all, even
// with background syncs and checkpoints going on; only the safety valve's restart of the log costs
// one sync of the log's header after each checkpoint.
struct PlaySyncCase {
  const char* name;
  // Log pages after which a background checkpoint is due; 0 turns it off.
  int checkpointPages;
  friend void PrintTo(const PlaySyncCase& c, std::ostream* os) { *os << c.name; }
};

class PlaySyncTest : public SettingsStoreTest, public testing::WithParamInterface<PlaySyncCase> {};

TEST_P(PlaySyncTest, TheGameThreadSyncsOnlyAtOpenAndClose) {
  const PlaySyncCase& c = GetParam();
  { SettingsStore().open(path); }  // A file from an earlier run
  // Set up before the store opens its file and, being declared first, destroyed after the store.
  ob::test::SyncCounter syncs;
  SettingsStore store;
  ASSERT_TRUE(store.open(path, SettingsStoreOptions{.checkpointPages = c.checkpointPages}));
  // Leaves out the syncs done while opening, which are allowed; only those of the frames below are
  // to be counted.
  syncs.reset();
  constexpr int kFrames = 3000;
  for (int frame = 1; frame <= kFrames; ++frame) {
    store.setInt("Frame", frame);
    store.setFloat("ZombieHP", 100.0f + frame);
    ASSERT_TRUE(store.commit());
    // Waiting for each request keeps the next from being merged with it, so the count can be
    // predicted: at frame 1500 at least 3 syncs are done.
    if (frame % 500 == 0) {
      store.syncInBackground();  // Requests made before the last one is done are one sync
      ASSERT_TRUE(ob::test::eventually([&] { return store.syncCount() >= frame / 500; }));
    }
    // Each commit adds at least one page, so a limit of 256 is reached by frame 256 at the latest.
    // Waiting there keeps the background thread in step with the loop; by frame 2816 at least 11
    // checkpoints have run.
    if (c.checkpointPages > 0 && frame % c.checkpointPages == 0) {
      const int wanted = frame / c.checkpointPages;
      ASSERT_TRUE(ob::test::eventually([&] { return store.checkpointCount() >= wanted; }));
    }
  }
  // A checkpoint is certain only if the limit lies below the number of frames. In that case the
  // committing thread may sync once per checkpoint at most; in the others it may not sync at all.
  if (c.checkpointPages > 0 && c.checkpointPages < kFrames) {
    EXPECT_GT(store.checkpointCount(), 0);
    EXPECT_LE(syncs.onThisThread(), store.checkpointCount());
  } else {
    EXPECT_EQ(syncs.onThisThread(), 0);
  }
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
    // Waits for the 125 checkpoints of this run one by one. Without the wait the loop could run
    // ahead of the background thread, and the size tested below would depend on timing.
    if (frame % 16 == 0) {
      const int wanted = frame / 16;
      ASSERT_TRUE(ob::test::eventually([&] { return store.checkpointCount() >= wanted; }));
    }
  }
  // The limit is 268,800 bytes. If the log never started over, 2000 commits would take at least
  // 8,192,000.
  EXPECT_LT(fs::file_size(path + "-wal"), 64u * 4200u) << "the log starts over after each checkpoint";
  EXPECT_EQ(FileReader(path).stored("Frame"), storedInt(2000));
}

// ---- The data folder ----

struct DataFolderCase {
  const char* name;
  const char* xdgDataHome;  // Null: unset; "@" stands for the temporary folder
  const char* expected;     // Below the temporary folder
  friend void PrintTo(const DataFolderCase& c, std::ostream* os) { *os << c.name; }
};

// Changes variables that the whole process shares, so each case has to leave them as it found
// them.
class DataFolderTest : public SettingsStoreTest, public testing::WithParamInterface<DataFolderCase> {
 protected:
  void SetUp() override {
    // Takes copies, since the pointers from getenv may become invalid as soon as the test calls
    // setenv.
    saved_ = {std::getenv("HOME") ? std::getenv("HOME") : "",
              std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : ""};
    // Keeps unset apart from set but empty, which look the same in saved_.
    hadXdg_ = std::getenv("XDG_DATA_HOME") != nullptr;
  }
  void TearDown() override {
    setenv("HOME", saved_.first.c_str(), 1);
    if (hadXdg_)
      setenv("XDG_DATA_HOME", saved_.second.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }

 private:
  std::pair<std::string, std::string> saved_;
  bool hadXdg_ = false;
};

TEST_P(DataFolderTest, FollowsTheEnvironmentAndIsMade) {
  const DataFolderCase& c = GetParam();
  const std::string base = folder.dir.string();
  // HOME points into the temporary folder in all cases, so the fallback path is made there and not
  // in the real home. setenv copies its arguments, so the temporary strings may go.
  setenv("HOME", (base + "/home").c_str(), 1);
  // Unset and empty are set up as different states, though both must lead to the folder under
  // HOME. "relative/xdg" has no "@" and is passed on unchanged.
  if (!c.xdgDataHome)
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", std::regex_replace(c.xdgDataHome, std::regex("@"), base).c_str(), 1);
  const std::string made = ob::defaultDataFolder();
  EXPECT_EQ(made, base + c.expected);
  // Neither "/home" nor "/xdg" exists beforehand, so the missing parent folders have to be made as
  // well.
  EXPECT_TRUE(fs::is_directory(made));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderTest,
    testing::Values(DataFolderCase{"XdgSet", "@/xdg", "/xdg/outbreak"},
                    DataFolderCase{"XdgUnset", nullptr, "/home/.local/share/outbreak"},
                    DataFolderCase{"XdgEmpty", "", "/home/.local/share/outbreak"},
                    DataFolderCase{"XdgRelativeIsIgnored", "relative/xdg", "/home/.local/share/outbreak"}),
    [](const testing::TestParamInfo<DataFolderCase>& info) { return std::string(info.param.name); });

}  // namespace
