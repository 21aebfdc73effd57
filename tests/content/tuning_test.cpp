/*
 * Holds the shipped tuning file to the shape the game expects, then feeds parseTuning and
 * loadTuning spoiled input and checks how they refuse it. The refusal tests mostly start from the
 * shipped text, change one spot in memory and compute the expected line number from the changed
 * text, so they keep working when lines move in the file. A refusal has to read "file:line:
 * message". The edits look for exact pieces of the shipped text, so retuning a value quoted in a
 * case means updating that case as well.
 */
#include "content/tuning.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "support/engine_fixture.h"
#include "support/no_wait.h"
#include "weapons/shop_detector.h"

namespace ob::content {
namespace {

// Read in binary so the text keeps its line breaks exactly as stored. An unreadable file gives an
// empty string, which the searches in the tests below then report as text not found.
std::string shippedText() {
  std::ifstream in(tuningPath(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines count from 1, and the first occurrence decides. In "a\nb\nc" the needle "c" sits at offset
// 4 with two breaks before it, so the answer is 3. A needle that isn't there gives -1, which can't
// be mistaken for a line.
int lineOf(const std::string& text, const std::string& needle) {
  const std::size_t at = text.find(needle);
  if (at == std::string::npos) return -1;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Returns the Level of the first table entry that creates at least one of the kind; a kind listed
// with an amount of 0 doesn't count. The search follows table order, so it yields the earliest
// mission as long as the entries stand in mission order. Enemies and EnemiesAmount are read in
// parallel and must be equally long.
int firstMissionWith(const Tuning& t, const std::string& kind) {
  for (const LevelEnemiesTuning& e : t.LevelEnemies)
    for (std::size_t k = 0; k < e.Enemies.size(); ++k)
      if (e.Enemies[k] == kind && e.EnemiesAmount[k] > 0) return e.Level;
  return -1;
}

TEST(TuningTest, ShippedFileLoadsWithTheGameShape) {
  Tuning t;
  std::string error;
  ASSERT_TRUE(loadTuning(tuningPath(), t, error)) << error;

  // Fatal, because the loop below indexes the guns by position.
  ASSERT_EQ(t.guns.size(), 4u);
  for (std::size_t i = 0; i < kGunOrder.size(); ++i) EXPECT_EQ(t.guns[i].weaponName, kGunOrder[i]);
  const GunTuning* shotgun = t.gun("M870");
  ASSERT_NE(shotgun, nullptr);
  EXPECT_EQ(shotgun->pellets, 8);
  // The enum's value is used as an index into the table of names, so the two must keep the same
  // order.
  EXPECT_EQ(kReloadTypes[static_cast<std::size_t>(shotgun->reloadType)], "INSERTION");
  EXPECT_EQ(kWeaponTypes[static_cast<std::size_t>(shotgun->weaponType)], "SHOTGUN");
  EXPECT_EQ(kWeaponTypes[static_cast<std::size_t>(t.gun("Glock")->weaponType)], "PISTOL");
  EXPECT_EQ(kWeaponTypes[static_cast<std::size_t>(t.gun("MP5K")->weaponType)], "SMG");
  EXPECT_EQ(kWeaponTypes[static_cast<std::size_t>(t.gun("AKM")->weaponType)], "ASSAULT_RIFLE");

  EXPECT_EQ(t.EnemySpawnAmount.size(), 10u);
  EXPECT_EQ(t.Objectives.size(), 10u);
  ASSERT_EQ(t.LevelEnemies.size(), 10u);
  // New kinds arrive with the new-creature cues; drones come with the laboratory's later missions.
  EXPECT_EQ(firstMissionWith(t, "Zombie"), 1);
  EXPECT_EQ(firstMissionWith(t, "Spider"), 3);
  EXPECT_EQ(firstMissionWith(t, "ZombieNew"), 5);
  EXPECT_EQ(firstMissionWith(t, "Mutant"), 6);
  EXPECT_EQ(firstMissionWith(t, "Drone"), 6);
  EXPECT_EQ(firstMissionWith(t, "ZombieDog"), 9);
  // Index 4 is the fifth mission, whose kill target must equal the length of the bridge list; both
  // are 6 in the shipped file.
  EXPECT_EQ(t.EnemySpawnAmount[4], static_cast<int>(t.BridgeEnemies.size()));

  for (const std::string_view kind : kEnemyKinds) EXPECT_TRUE(t.enemies.count(std::string(kind))) << kind;
  for (const char* kind : {"WEAPON_MP5K", "WEAPON_M870", "WEAPON_AKM"}) {
    // shopItem is asked by position in kShopTypes, so the name is first turned into its index
    // there.
    int index = -1;
    for (std::size_t i = 0; i < kShopTypes.size(); ++i)
      if (kShopTypes[i] == kind) index = static_cast<int>(i);
    const ShopItemTuning* item = t.shopItem(index);
    ASSERT_NE(item, nullptr) << kind;
  }
  for (const char* gun : {"MP5K", "M870", "AKM"}) EXPECT_GT(t.gunPrice(gun), 0) << gun;
  // Dearer guns come later.
  EXPECT_LT(t.gunPrice("MP5K"), t.gunPrice("M870"));
  EXPECT_LT(t.gunPrice("M870"), t.gunPrice("AKM"));
  // The one price table keeps the shop's ammunition and upgrade prices.
  const game::ShopPrices prices = shopPrices(t);
  // Compared with a default ShopPrices, so a change to these defaults that shopPrices doesn't
  // carry over shows up here.
  EXPECT_EQ(prices.ammo, game::ShopPrices{}.ammo);
  EXPECT_EQ(prices.upgradeBase, game::ShopPrices{}.upgradeBase);
}

struct BadCase {
  const char* name;
  // The first occurrence in the file is the one changed, which is why a case with "bulletsPerMag":
  // 30, expects an error in guns[1]: the earlier gun's text doesn't match it.
  const char* replace;     // Text of the shipped file...
  const char* with;        // ...replaced by this
  // This can differ from the line that was edited. An unclosed list is noticed at "EnemySpawner",
  // further on, and a shop type listed twice is reported at the second item's entry.
  const char* lineOfText;  // The error's line is the line of this text in the changed file
  const char* says;        // Part of the message
};

class TuningErrorTest : public ::testing::TestWithParam<BadCase> {};

// The edit is made first and the expected line looked up afterwards, so replacements that add or
// remove line breaks would still be counted correctly. Both searches are fatal on failure: a case
// whose text has gone from the shipped file must fail loudly, not test an unchanged file.
TEST_P(TuningErrorTest, NamesTheFileAndLine) {
  const BadCase& c = GetParam();
  std::string text = shippedText();
  const std::size_t at = text.find(c.replace);
  ASSERT_NE(at, std::string::npos) << c.replace;
  text.replace(at, std::string(c.replace).size(), c.with);
  const int expectedLine = lineOf(text, c.lineOfText);
  ASSERT_GT(expectedLine, 0) << c.lineOfText;

  Tuning t;
  t.GateSpeed = -7.0f;   // A marker: a refused file leaves the output untouched
  std::string error;
  EXPECT_FALSE(parseTuning(text, "tuning.json", t, error));
  EXPECT_EQ(t.GateSpeed, -7.0f);
  // Together with the marker, this shows that nothing parsed before the error leaks into the
  // output, even when the fault comes long after the guns.
  EXPECT_TRUE(t.guns.empty());
  // rfind with position 0 can match nowhere but at the start, so this is a "starts with" test.
  EXPECT_EQ(error.rfind("tuning.json:" + std::to_string(expectedLine) + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

// Several cases rest on sums across fields. Mission 1 needs 12 kills, so cutting its table from 16
// to 11 leaves it one short. Dropping the 12 from EnemySpawnAmount leaves 9 of the 10 entries.
// Raising the bridge target to 7 breaks its match with the 6 names in BridgeEnemies, and a third
// amount in [17, 9, 1] has no kind to go with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TuningErrorTest,
    ::testing::Values(
        BadCase{"MissingComma", "\"fireRate\": 0.25, ", "\"fireRate\": 0.25 ", "\"fireRate\": 0.25 ", "syntax error"},
        BadCase{"UnclosedList", "\"BridgeEnemies\": [\"Zombie\", \"Zombie\", \"ZombieNew\", \"Zombie\", \"ZombieNew\", \"ZombieNew\"],",
                "\"BridgeEnemies\": [\"Zombie\", \"Zombie\",", "\"EnemySpawner\"", "syntax error"},
        BadCase{"TextForNumber", "\"damage\": 34,", "\"damage\": \"34\",", "\"damage\": \"34\"", "guns[0].damage: expected a number"},
        BadCase{"FractionForCount", "\"bulletsPerMag\": 30,", "\"bulletsPerMag\": 30.5,", "30.5", "guns[1].bulletsPerMag: expected a whole number"},
        BadCase{"NoPellets", "\"pellets\": 8,", "\"pellets\": 0,", "\"pellets\": 0,", "guns[2].pellets: expected a whole number from 1"},
        BadCase{"ZeroFireRate", "\"fireRate\": 0.1,", "\"fireRate\": 0,", "\"fireRate\": 0,", "above 0"},
        BadCase{"UnknownEnumName", "\"reloadType\": \"INSERTION\"", "\"reloadType\": \"SHELLS\"", "SHELLS", "is not one of MAGAZINE, INSERTION"},
        BadCase{"MissingField", "\"Objective\": \"Zombies\", \"Level\": 1, ", "\"Level\": 1, ", "\"EnemiesAmount\": [16]",
                "LevelEnemies[0]: the field \"Objective\" is missing"},
        BadCase{"MisspeltField", "\"hasLastFire\": true,", "\"hasLastFir\": true,", "hasLastFir", "guns[0].hasLastFir: unknown field"},
        BadCase{"GunsOutOfOrder", "\"weaponName\": \"Glock\"", "\"weaponName\": \"Pistol\"", "\"Pistol\"", "must be the Glock"},
        BadCase{"NineMissions", "\"EnemySpawnAmount\": [12, 16,", "\"EnemySpawnAmount\": [16,", "\"EnemySpawnAmount\"", "expected 10 entries, found 9"},
        BadCase{"TableTooSmall", "\"EnemiesAmount\": [16]", "\"EnemiesAmount\": [11]", "[11]", "needs 12 kills but its table creates only 11"},
        BadCase{"UnknownKind", "\"Enemies\": [\"Zombie\", \"Spider\"] }", "\"Enemies\": [\"Zombie\", \"Spidr\"] }", "Spidr", "LevelEnemies[2].Enemies[1]"},
        BadCase{"ListsOfDifferentLength", "\"EnemiesAmount\": [17, 9]", "\"EnemiesAmount\": [17, 9, 1]", "[17, 9, 1]", "as many entries as EnemiesAmount"},
        BadCase{"NoKillTarget", "[12, 16, 20, 24, 6,", "[0, 16, 20, 24, 6,", "[0, 16, 20, 24, 6,",
                "EnemySpawnAmount[0]: expected a whole number from 1 to 100000, found 0"},
        BadCase{"BridgeTargetMismatch", "[12, 16, 20, 24, 6,", "[12, 16, 20, 24, 7,", "[12, 16, 20, 24, 7,", "number of BridgeEnemies (6)"},
        BadCase{"StampedValueGiven", "\"Zombie\":    { \"AttackDistance\"", "\"Zombie\":    { \"health\": 50, \"AttackDistance\"", "\"health\": 50",
                "the spawner sets this on every Zombie"},
        BadCase{"ShopKindTwice", "\"shopType\": \"UPGRADE_RELOAD\"", "\"shopType\": \"UPGRADE_RECOIL\"", "\"title\": \"Reload upgrade\"", "listed twice"},
        BadCase{"FreeGun", "\"gun\": 600", "\"gun\": 0", "\"weapon\": \"AKM\"", "a gun on sale needs a price above 0"},
        BadCase{"PricesOutOfOrder", "{ \"weapon\": \"MP5K\",", "{ \"weapon\": \"M870\",", "\"gun\": 150", "expected \"MP5K\""}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

struct GarbageCase {
  const char* name;
  std::string text;
  int line;   // Expected line of the message
};

TEST(TuningTest, GarbageIsRefusedWithALine) {
  const std::string shipped = shippedText();
  // Searches backwards from the middle and leaves out the break it finds, so the text stops at the
  // end of a line. The expected line is therefore one more than the breaks still inside it.
  const std::string half = shipped.substr(0, shipped.rfind('\n', shipped.size() / 2));   // Ends inside the guns, before a line break
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const std::string deepInside = "{\"guns\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  const GarbageCase cases[] = {
      {"Empty", "", 1},
      {"OnlySpaces", "\n\n   \n", 4},
      {"NotAnObject", "[1, 2, 3]", 1},
      {"BinaryJunk", std::string("\x00\xff\xfe{\n}", 6), 1},
      {"Truncated", half, 1 + static_cast<int>(std::count(half.begin(), half.end(), '\n'))},
      {"DeepNesting", deep, 1},
      {"DeepNestingInside", deepInside, 1},
  };
  for (const GarbageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tuning t;
    std::string error;
    EXPECT_FALSE(parseTuning(c.text, "x.json", t, error));
    EXPECT_EQ(error.rfind("x.json:" + std::to_string(c.line) + ": ", 0), 0u) << error.substr(0, 200);
  }
}

// A value far deeper or longer than any real one is refused with a short message naming its line;
// nothing walks it (a walk 100,000 levels deep would overflow the stack).
TEST(TuningTest, DeepOrHugeValuesGiveAShortMessageOnTheirLine) {
  struct Case {
    const char* name;
    std::string value;   // In place of the pistol's bulletsPerMag
    const char* says;
  };
  // The two cases at the edge pin the limit exactly: 3 levels around the field plus 14 lists make
  // 17 and are refused for depth, while 3 plus 13 make 16, pass the depth check and are then
  // refused for being a list where a number belongs.
  const Case cases[] = {
      {"ListsNestedDeep", std::string(100000, '[') + std::string(100000, ']'), "lists and objects nested more than 16 deep"},
      {"ObjectsNestedDeep", [] {
         std::string v;
         // Builds {"a":{"a":...1}} with 100,000 objects, so that depth is counted through objects
         // as well as lists.
         for (int i = 0; i < 100000; ++i) v += "{\"a\":";
         return v + "1" + std::string(100000, '}');
       }(), "lists and objects nested more than 16 deep"},
      // The field itself lies 3 deep (the file's object, the guns list, the pistol's object).
      {"ListsNestedJustTooDeep", std::string(14, '[') + std::string(14, ']'), "lists and objects nested more than 16 deep"},
      {"ListsNestedToTheLimit", std::string(13, '[') + std::string(13, ']'), "expected a whole number, found a list"},
      {"HugeText", "\"" + std::string(1000000, 'x') + "\"", "expected a whole number, found \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
  };
  const std::string shipped = shippedText();
  const std::string field = "\"bulletsPerMag\": ";
  const std::size_t at = shipped.find(field + "30,");
  ASSERT_NE(at, std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = shipped;
    // Replaces just the two characters of 30; the comma after them stays, so the text around the
    // value is still well formed.
    text.replace(at + field.size(), 2, c.value);
    Tuning t;
    std::string error;
    EXPECT_FALSE(parseTuning(text, "tuning.json", t, error));
    // The field name plus the value's first character is enough to find the edited line, since the
    // other guns' counts start with a digit and not with a bracket, brace or quote.
    EXPECT_EQ(error.rfind("tuning.json:" + std::to_string(lineOf(text, field + c.value.substr(0, 1))) + ": ", 0), 0u) << error.substr(0, 200);
    EXPECT_NE(error.find(c.says), std::string::npos) << error.substr(0, 200);
    // The value runs to as much as a million characters, so this fails if the message quotes it
    // whole.
    EXPECT_LT(error.size(), 200u);
  }
}

TEST(TuningTest, MissingFileNamesThePath) {
  const std::string path = ob::test::makeTempDir() + "/nowhere/tuning.json";
  Tuning t;
  std::string error;
  EXPECT_FALSE(loadTuning(path, t, error));
  EXPECT_EQ(error.rfind(path + ":1: ", 0), 0u) << error;
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// Something other than a file where the tuning file belongs is refused at once, never waited on.
TEST(TuningTest, AFifoOrAFolderInPlaceOfTheFileIsRefusedAtOnce) {
  const std::string dir = ob::test::makeTempDir();
  // Opening a FIFO for plain reading blocks until some process opens it for writing, and none does
  // here. The file's kind has to be found out before such a read. Mode 0644 lets the owner read
  // it, so the refusal isn't a matter of permissions.
  ASSERT_EQ(::mkfifo((dir + "/fifo.json").c_str(), 0644), 0);
  std::filesystem::create_directory(dir + "/folder.json");
  for (const auto& [name, kind] : {std::pair{"fifo.json", "a FIFO"}, std::pair{"folder.json", "a folder"}}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    Tuning t;
    std::string error;
    // Starts as true so that the check below proves loadTuning returned false.
    bool loaded = true;
    EXPECT_LT(ob::test::secondsTaken([&] { loaded = loadTuning(path, t, error); }), 1.0) << "reading waited";
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, path + ":1: the tuning file cannot be read (" + kind + ", not a file)");
  }
}

// A default Tuning holds no entries. gun and shopItem answer with null, which callers have to
// check, while enemy answers with default values that can be read straight away.
TEST(TuningTest, LookupsOfAbsentEntriesAreSafe) {
  Tuning t;
  EXPECT_EQ(t.gun("Glock"), nullptr);
  EXPECT_EQ(t.shopItem(4), nullptr);
  EXPECT_EQ(t.enemy("Nobody").health, EnemyTuning{}.health);
}

}  // namespace
}  // namespace ob::content
