// Settings store on a real SQLite file in a temporary folder: typed values read back in memory, in
// the file and after reopening, and the reads that give defaults.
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

// Lets the checks tell 0.0f from -0.0f, which == treats as equal.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// What a key should read as through all three typed reads.
using Expected = std::variant<std::monostate, int, float, std::string>;

// get_if gives null for the alternatives not held, so at most one of the three pointers is set and
// the other reads must give their defaults. An expected int 4 means getInt 4, getFloat 0.0f and
// getString "". With monostate, all three must be defaults.
void expectReads(const SettingsStore& store, const std::string& key, const Expected& expected) {
  const int* i = std::get_if<int>(&expected);
  const float* f = std::get_if<float>(&expected);
  const std::string* s = std::get_if<std::string>(&expected);
  EXPECT_EQ(store.getInt(key), i ? *i : 0);
  EXPECT_EQ(bits(store.getFloat(key)), bits(f ? *f : 0.0f)) << store.getFloat(key);
  EXPECT_EQ(store.getString(key), s ? *s : std::string());
}

// Gives the text that FileReader should report for the same expectation. A float is widened to
// double because SQLite keeps reals as doubles, so 0.1f is expected as about 0.10000000149 and not
// as 0.1.
std::string storedAs(const Expected& expected) {
  if (const int* i = std::get_if<int>(&expected)) return storedInt(*i);
  if (const float* f = std::get_if<float>(&expected)) return storedReal(static_cast<double>(*f));
  if (const std::string* s = std::get_if<std::string>(&expected)) return storedText(*s);
  return "absent";
}

// ---- Typed values ----

struct TypedCase {
  // Used as the gtest test name too, which is why the names here have no spaces.
  const char* name;
  std::string key;
  // Gets the key as an argument instead of capturing it, so writes, reads and the look at the file
  // use the same key.
  std::function<void(SettingsStore&, const std::string& key)> write;
  Expected expected;  // What all three reads give afterwards, and what the file holds
  friend void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
};

// The trailing v becomes the int alternative of Expected, and that choice selects which typed read
// must return it and which storage class the file must show.
TypedCase intCase(const char* name, std::string key, int v) {
  return {name, key, [v](SettingsStore& s, const std::string& k) { s.setInt(k, v); }, v};
}
TypedCase floatCase(const char* name, std::string key, float v) {
  return {name, key, [v](SettingsStore& s, const std::string& k) { s.setFloat(k, v); }, v};
}
TypedCase textCase(const char* name, std::string key, std::string v) {
  return {name, key, [v](SettingsStore& s, const std::string& k) { s.setString(k, v); }, v};
}

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// cases that look like SQL would damage the table or match other rows if a key or value were
// pasted into a statement instead of bound.
const std::vector<TypedCase>& typedCases() {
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
         s.setString(k, "M870");
         // Commits in between, so the file already holds a text row when the int arrives and the
         // row itself has to change its storage class.
         s.commit();
         s.setInt(k, 4);
       },
       4},
      {"IntReplacedByText", "Weapon",
       [](SettingsStore& s, const std::string& k) {
         s.setInt(k, 4);
         s.commit();
         s.setString(k, "M870");
       },
       std::string("M870")},
      {"IntReplacedByReal", "Difficulty",
       [](SettingsStore& s, const std::string& k) {
         s.setInt(k, 3);
         // The number is the same and the type is not. If the set were skipped as a repeat, getInt
         // would still give 3 and getFloat 0.0f.
         s.setFloat(k, 3.0f);
       },
       3.0f},
      {"RealReplacedByIntInOneFrame", "ZombieHP",
       [](SettingsStore& s, const std::string& k) {
         // No commit separates the two sets, so the second must replace a write that is still
         // pending.
         s.setFloat(k, 1.5f);
         s.setInt(k, 2);
       },
       2},
      {"LastOfManyWrites", "Level",
       [](SettingsStore& s, const std::string& k) {
         for (int level = 1; level <= 11; ++level) {
           s.setInt(k, level);
           // Commits after levels 3, 6 and 9, which leaves 10 and 11 pending when the final 2 is
           // set. The last write has to win over both the saved and the pending values.
           if (level % 3 == 0) s.commit();
         }
         s.setInt(k, 2);
       },
       2},
      {"NanRefusedKeepsValue", "ZombieHP",
       [](SettingsStore& s, const std::string& k) {
         s.setFloat(k, 120.0f);
         // Refused while 120 is still pending, so the refusal must leave that earlier write in
         // place to be committed.
         s.setFloat(k, std::nanf(""));
       },
       120.0f},
      {"NanRefusedLeavesAbsent", "ZombieSpeed",
       [](SettingsStore& s, const std::string& k) { s.setFloat(k, std::nanf("")); }, std::monostate{}},
  };
  return cases;
}

// Adds the case parameter to the shared store fixture, which supplies the path.
class TypedValueTest : public SettingsStoreTest, public testing::WithParamInterface<TypedCase> {};

// Every read gives the written value through its own type and the default through the others: at
// once, in the file after the commit (with the storage class of its type), and after reopening.
TEST_P(TypedValueTest, ReadsBackInMemoryInTheFileAndAfterReopening) {
  const TypedCase& c = GetParam();
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    c.write(store, c.key);
    expectReads(store, c.key, c.expected);
    // Commit has to report success even when nothing is pending, as in the case where a lone NaN
    // was refused.
    ASSERT_TRUE(store.commit());
    // Read while the store is still open, so the value must have come from the commit and not from
    // closing.
    EXPECT_EQ(FileReader(path).stored(c.key), storedAs(c.expected));
  }
  SettingsStore reopened;
  ASSERT_TRUE(reopened.open(path));
  expectReads(reopened, c.key, c.expected);

  // This store is never opened. It must take the same writes, including the commits inside some
  // cases, and answer reads from memory alone.
  SettingsStore memoryOnly;
  c.write(memoryOnly, c.key);
  expectReads(memoryOnly, c.key, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedValueTest, testing::ValuesIn(typedCases()),
                         [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// ---- Reads that give the defaults ----

struct DefaultReadCase {
  const char* name;
  std::string key;
  friend void PrintTo(const DefaultReadCase& c, std::ostream* os) { *os << c.name; }
};

class DefaultReadTest : public SettingsStoreTest, public testing::WithParamInterface<DefaultReadCase> {};

// A file with good rows beside rows that hold no usable value, written there by something else.
TEST_P(DefaultReadTest, AbsentKeysAndUnusableRowsReadAsDefaults) {
  {
    // Nothing commits explicitly here: the three good rows are saved when the store closes at the
    // end of the scope, before the raw insert below.
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    store.setInt("Level", 8);
    store.setFloat("ZombieHP", 2.5f);
    store.setString("Weapon", "AKM");
  }
  // Huge and Tiny lie outside the 32-bit range of -2147483648 to 2147483647. They must read as
  // absent and not as a truncated number.
  FileReader(path).exec(
      "INSERT INTO settings VALUES('Blob', x'0102'), ('Null', NULL), ('Huge', 9000000000),"
      " ('Tiny', -9000000000)");
  const int warnings = ob::log::warningCount();
  SettingsStore store;
  ASSERT_TRUE(store.open(path));
  // Four rows are unusable, yet opening warns once for them together.
  EXPECT_EQ(ob::log::warningCount(), warnings + 1) << "one warning for the whole file";
  expectReads(store, GetParam().key, std::monostate{});
  // The good rows are read again for each key, to show that the bad rows beside them do not make
  // the load stop early or discard the rest.
  expectReads(store, "Level", 8);
  expectReads(store, "ZombieHP", 2.5f);
  expectReads(store, "Weapon", std::string("AKM"));
}

// Several keys are near misses of the stored "Level" and must not find it: another case, a prefix,
// a trailing space, and a trailing NUL that makes 6 bytes against 5. The rest are keys without a
// row and the four unusable rows.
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
  // Opening and closing a store above has created the table that this insert needs.
  FileReader(path).exec("INSERT INTO settings VALUES('Level', x'00')");
  {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    // The key reads as absent but its row exists in the file, so saving has to overwrite that row
    // instead of merely adding one.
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
    // A read that quietly stored its default would show up here as pending, or below as a row once
    // closing had saved it.
    EXPECT_FALSE(store.hasPendingWrites());
  }
  EXPECT_EQ(FileReader(path).rows(), 0);
}

}  // namespace
