// The spawner: wave timing in game time, the three waves, the per-level counts and the kind
// draw's fallbacks, stamping with the difficulty, the upgrade schedule across reloads, damaged
// stored values, the endless wave's cap and a long endless game that stays bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "enemy_fixture.h"
#include "platform/core/log.h"

namespace ob::game::test {
namespace {

// The mission point and the lab points are at least 20 m apart, so a position check with a 0.5 m
// margin shows which list of points a wave used.
constexpr Vec3 kMissionPoint{10, 0, 0};
constexpr Vec3 kLabPoint{-10, 0, 0};
constexpr Vec3 kLabPoint2{-10, 0, 10};

// A test sets amounts, tableKinds and respawn first and then calls build(), because the scene
// builder copies them into the table and the spawner. Changing them afterwards has no effect until
// the scene is loaded again.
class EnemySpawnerTest : public EnemyTest {
 protected:
  // The scene's builder assigns these pointers again on each load, so a pointer copied before a
  // reload must not be used after it.
  EnemySpawner* spawner = nullptr;
  PrefabManager* prefabs = nullptr;
  GameObject* player = nullptr;
  std::map<std::string, GameObject*> kinds;
  // Every mission's table entry, before the scene is built.
  std::vector<int> amounts{100};
  // Entry i goes with amounts[i]. Each name must be a key of kinds, because the lookup with []
  // would otherwise add a null template to the table.
  std::vector<std::string> tableKinds{"Zombie"};
  float respawn = 5.0f;

  // The mission goes both into the stored settings and into gp->Level. The builder captures level
  // by value because the engine keeps it and runs it again on a reload, long after this call has
  // returned.
  void build(int level = 1) {
    Settings::setInt(saved::kLevel, level);
    buildScene([&, level] {
      kinds["Zombie"] = chaserTemplate("Zombie");
      kinds["Spider"] = chaserTemplate("Spider");
      kinds["ZombieNew"] = chaserTemplate("ZombieNew");
      kinds["Mutant"] = chaserTemplate<Mutant>("Mutant");
      kinds["ZombieDog"] = chaserTemplate<Dog>("ZombieDog");
      // These values differ from what the spawner stamps on zombies, so a test can tell whether a
      // mutant was left as its template made it.
      kinds["Mutant"]->getComponent<HealthManager>()->health = 300.0f;
      kinds["Mutant"]->getComponent<NavMeshAgent>()->speed = 3.0f;
      kinds["Mutant"]->getComponent<KillReward>()->exp = 9;
      prefabs = createObject("PrefabManager")->addComponent<PrefabManager>();
      // The map iterates in key order, so the list runs Mutant, Spider, Zombie, ZombieDog,
      // ZombieNew, whatever the order of creation above.
      for (const auto& [key, t] : kinds) prefabs->prefabs.push_back({key, t});
      // Mission m lands at index m - 1, and there is no entry for mission 11. Each entry holds its
      // own copy of amounts, so using up one mission's counts leaves the others alone.
      for (int m = 1; m <= 10; ++m) {
        EnemyArray entry{"Kill them", m, amounts, {}};
        for (const std::string& k : tableKinds) entry.Enemies.emplace_back(kinds[k]);
        prefabs->LevelEnemies.push_back(entry);
      }
      // Replaces the level 1 that makeSingletons() has just set.
      gp->Level = level;
      gp->test = createObject("Test")->addComponent<Text>();
      player = makePlayer({0, 0, 20});
      GameObject* holder = createObject("EnemySpawner");
      spawner = holder->addComponent<EnemySpawner>();
      // The fields can be filled in after the component is added because the spawner does its
      // set-up in the first frame, not here.
      spawner->respawnDuration = respawn;
      spawner->target = player;
      spawner->spawnPoints.emplace_back(point("Mission", kMissionPoint));
      spawner->labSpawnPoints.emplace_back(point("Lab", kLabPoint));
    });
  }
  static GameObject* point(const std::string& name, Vec3 at) {
    GameObject* p = createObject(name);
    p->transform().setPosition(at);
    return p;
  }
  // Compares the whole name, so "Zombie" counts neither its template nor "ZombieNew(Clone)".
  // Killed enemies still count until their objects are removed.
  static int clones(const std::string& kind) { return countNamed(kind + "(Clone)"); }
  // A kind added to build() must be added to this list too, or the tests that expect a total would
  // miss it.
  static int allClones() {
    int n = 0;
    for (const char* k : {"Zombie", "Spider", "ZombieNew", "Mutant", "ZombieDog"}) n += clones(k);
    return n;
  }
  // Leaves out the dead whose bodies are still in the world, unlike clones(). The result is a
  // separate list, so callers can kill its members without walking the world's own object list
  // meanwhile.
  static std::vector<GameObject*> living() {
    std::vector<GameObject*> out;
    for (const auto& o : World::current().objects())
      if (o && o->alive() && o->name.ends_with("(Clone)"))
        if (auto* h = o->getComponent<HealthManager>(); h && !h->IsDead()) out.push_back(o.get());
    return out;
  }
};

// ---- Timing ----

TEST_F(EnemySpawnerTest, AWaveComesEveryRespawnDurationOfGameTime) {
  build();
  std::vector<double> waves;
  int before = 0;
  // At 60 frames a second this is 16 s: waves fall near 5.02, 10.03 and 15.05 s, and a fourth
  // would need about 20.07 s.
  for (int i = 0; i < 60 * 16; ++i) {
    frame();
    // There is one spawn point, so a wave adds one zombie and a rise in the count marks the frame
    // of a wave.
    if (clones("Zombie") > before) waves.push_back(Time::time());
    before = clones("Zombie");
  }
  ASSERT_EQ(waves.size(), 3u);
  // The frame that fills the timer creates nothing; the next one runs the wave.
  EXPECT_NEAR(waves[0], 5.0 + kFrame, 1.5 * kFrame);
  // The extra frame belongs to every gap, not just the first, since the timer starts again from
  // zero in the frame that runs the wave.
  EXPECT_NEAR(waves[1] - waves[0], 5.0 + kFrame, 1.5 * kFrame);
  EXPECT_NEAR(waves[2] - waves[1], 5.0 + kFrame, 1.5 * kFrame);
}

TEST_F(EnemySpawnerTest, NoWaveWhileTheGameIsFrozen) {
  build();
  // The 3.0 s before the freeze and the 2.2 s after it make 5.2 s, just enough for one wave. If
  // the 600 frozen frames counted, clones would already exist at the first check.
  advance(3.0f);
  Time::setTimeScale(0.0f);
  frames(600);
  EXPECT_EQ(allClones(), 0);
  Time::setTimeScale(1.0f);
  advance(2.2f);
  EXPECT_EQ(allClones(), 1);
}

// Waves that are held back do not add up: 20 s would have held three, yet a single enemy appears
// once spawning is allowed.
TEST_F(EnemySpawnerTest, AWaveHeldBackBySpawningComesOnTheFirstFrameItIsAllowed) {
  build();
  gm->CanSpawn = false;
  advance(20.0f);
  EXPECT_EQ(allClones(), 0);
  // The full timer is kept while spawning is off, which is why one frame is enough below.
  EXPECT_GE(spawner->spawnTimer, spawner->respawnDuration);
  gm->CanSpawn = true;
  frame();
  EXPECT_EQ(allClones(), 1);
  // The timer goes back to zero rather than down by one duration, so the surplus of about 15 s is
  // dropped.
  EXPECT_EQ(spawner->spawnTimer, 0.0f);
}

// ---- The three waves ----

struct DispatchCase {
  // The table holds only spiders, so a zombie can only come from the endless wave, which does not
  // draw from the table.
  const char* name;
  bool isLab;
  bool unlimited;
  const char* kind;
  Vec3 at;
};

class SpawnDispatchTest : public EnemySpawnerTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(SpawnDispatchTest, TheLaboratoryAndEndlessPlayChooseTheWave) {
  const DispatchCase& c = GetParam();
  tableKinds = {"Spider"};
  // Mission 3 is below 7, where the endless wave makes nothing but zombies, so the expected kind
  // does not depend on chance.
  build(3);
  gp->isLab = c.isLab;
  gp->UnlimitedEnemies = c.unlimited;
  advance(5.1f);
  ASSERT_EQ(allClones(), 1);
  GameObject* made = findObject(std::string(c.kind) + "(Clone)");
  ASSERT_NE(made, nullptr);
  // The enemy may have walked a little since the wave, hence a margin instead of an exact match.
  EXPECT_LT(distance(made->transform().position(), c.at), 0.5f);
}

// UnlimitedEnemies matters only together with isLab: on its own it still gives the mission wave at
// the mission point.
INSTANTIATE_TEST_SUITE_P(Cases, SpawnDispatchTest,
                         ::testing::Values(DispatchCase{"Mission", false, false, "Spider", kMissionPoint},
                                           DispatchCase{"MissionEvenWhenEndless", false, true, "Spider", kMissionPoint},
                                           DispatchCase{"Laboratory", true, false, "Spider", kLabPoint},
                                           DispatchCase{"Endless", true, true, "Zombie", kLabPoint}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The per-level counts ----

TEST_F(EnemySpawnerTest, ALevelsCountsAreUsedUpOncePerScene) {
  // The zero in the middle checks that a kind without a count is not created even when it is
  // drawn.
  amounts = {2, 0, 1};
  tableKinds = {"Zombie", "Spider", "Mutant"};
  build();
  spawner->spawnPoints.emplace_back(point("Mission2", {12, 0, 0}));
  spawner->spawnPoints.emplace_back(point("Mission3", {14, 0, 0}));
  // A wave takes 5 s and one frame, so 5.05 s a wave leaves room for all twenty. They offer far
  // more chances than the 3 enemies in the entry, so the table ends the spawning, not the clock.
  advance(20 * 5.05f);
  EXPECT_EQ(clones("Zombie"), 2);
  EXPECT_EQ(clones("Spider"), 0);
  EXPECT_EQ(clones("Mutant"), 1);
  // The counts stop at exactly zero and do not go below it, though waves keep coming.
  EXPECT_EQ(prefabs->LevelEnemies[0].EnemiesAmount, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(prefabs->LevelEnemies[1].EnemiesAmount, (std::vector<int>{2, 0, 1}));   // Other levels untouched
}

// results holds every index the draw may give, and the test expects to see all of them and no
// others.
struct IndexCase {
  const char* name;
  std::vector<int> amounts;
  std::set<int> results;
};

class EnemyIndexTest : public EnemySpawnerTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(EnemyIndexTest, AUsedUpKindFallsBackToTheNextOrToKindOne) {
  const IndexCase& c = GetParam();
  tableKinds.assign(c.amounts.size(), "Zombie");
  amounts = c.amounts;
  build();
  // The spawner's set-up has to run before its draw is called directly. No wave is due yet, so the
  // counts are still as given.
  frame();
  prefabs->level = 1;
  std::set<int> seen;
  // With an even draw, the chance that 300 tries miss one of three indices is about (2/3)^300. The
  // draw only picks and does not spend: if it did, {4, 0, 4} would run out after 8 draws and index
  // 1 would show up.
  for (int i = 0; i < 300; ++i) seen.insert(spawner->GetEnemyIndex());
  EXPECT_EQ(seen, c.results);
}

// A used-up kind passes to the next index, and the last one passes to index 1, without a second
// check of the count. So {0, 0, 0} gives 0 to 1, 1 to 2 and 2 to 1, which is {1, 2}. In {3, 0} a
// draw of 1 stays at 1. A table of one kind has no index 1 and keeps 0, and an empty one gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, EnemyIndexTest,
                         ::testing::Values(IndexCase{"AllLeft", {1, 1, 1}, {0, 1, 2}},
                                           IndexCase{"FirstUsedUp", {0, 3}, {1}},
                                           IndexCase{"LastFallsBackToOneNotZero", {3, 0}, {0, 1}},
                                           IndexCase{"MiddleFallsForward", {4, 0, 4}, {0, 2}},
                                           IndexCase{"AllUsedUp", {0, 0, 0}, {1, 2}},
                                           IndexCase{"OneKindUsedUp", {0}, {0}},
                                           IndexCase{"EmptyTable", {}, {-1}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TableCase {
  const char* name;
  int level;
  std::vector<int> amounts;
  std::vector<std::string> kinds;
  int zombies;   // Created over the scene's life
};

class SpawnTableBoundsTest : public EnemySpawnerTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(SpawnTableBoundsTest, AMissingOrShortTableCreatesOnlyWhatItHolds) {
  const TableCase& c = GetParam();
  amounts = c.amounts;
  tableKinds = c.kinds;
  build(c.level);
  advance(10 * 5.05f);
  EXPECT_EQ(clones("Zombie"), c.zombies);
  EXPECT_EQ(allClones(), c.zombies);
  // A wave that is held back leaves the timer at or above the duration, so a lower value shows
  // that waves ran even where they created nothing.
  EXPECT_LT(spawner->spawnTimer, spawner->respawnDuration);   // The waves ran all the same
}

// In the last case kinds 1 and 2 have counts but no template, so only the 3 zombies of kind 0 can
// appear. Level 0 uses the entry of mission 1, while level 11 finds no entry and creates nothing.
INSTANTIATE_TEST_SUITE_P(Cases, SpawnTableBoundsTest,
                         ::testing::Values(TableCase{"LevelAboveTheTable", 11, {5}, {"Zombie"}, 0},
                                           TableCase{"LevelZeroPlaysMissionOne", 0, {5}, {"Zombie"}, 5},
                                           TableCase{"EmptyEntry", 2, {}, {}, 0},
                                           TableCase{"NoTemplates", 2, {5, 5}, {}, 0},
                                           TableCase{"FewerTemplatesThanCounts", 2, {3, 5, 5}, {"Zombie"}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Difficulty ----

TEST_F(EnemySpawnerTest, AFreshFirstMissionUpgradesOnceAndStampsTheZombies) {
  tableKinds = {"Zombie", "Mutant"};
  amounts = {1, 1};
  build();
  spawner->spawnPoints.emplace_back(point("Mission2", {12, 0, 0}));
  // One frame does both the set-up and the first upgrade, well before any wave is due.
  frame();
  EXPECT_EQ(gp->test->text, "UPGRADE ENEMY");
  // With nothing stored the threshold starts at 1. Mission 1 reaches it, and the upgrade moves it
  // on by 2.
  EXPECT_EQ(gp->DifficultyIncreaseThreshold, 3);
  advance(3 * 5.05f);
  GameObject* zombie = findObject("Zombie(Clone)");
  ASSERT_NE(zombie, nullptr);
  // One step from the starting values: health 100 + 10, damage 15 + 2, speed 1.0 + 0.4, experience
  // 3 + 1 and fund 5 + 1.
  EXPECT_FLOAT_EQ(zombie->getComponent<HealthManager>()->health, 110.0f);
  EXPECT_FLOAT_EQ(zombie->getComponent<Chasing>()->damage, 17.0f);
  EXPECT_EQ(zombie->getComponent<Chasing>()->target.get(), player);
  EXPECT_FLOAT_EQ(zombie->getComponent<NavMeshAgent>()->speed, 1.4f);
  EXPECT_FLOAT_EQ(zombie->getComponent<NavMeshAgent>()->angularSpeed, 200.0f);
  EXPECT_EQ(zombie->getComponent<KillReward>()->exp, 4);
  EXPECT_EQ(zombie->getComponent<KillReward>()->fund, 6);
  // Creating a zombie replaces the upgrade message with the current values.
  EXPECT_EQ(gp->test->text, "Current Damage: 17 <=> Speed: 1.4 <=> Current Health: 110");
  // The stored number is the mission in which the zombie was made, not a count of upgrades.
  EXPECT_EQ(Settings::getInt(saved::kDifficulty), 1);
  EXPECT_FLOAT_EQ(Settings::getFloat(saved::kZombieHp), 110.0f);
  EXPECT_FLOAT_EQ(Settings::getFloat(saved::kZombieSpeed), 1.4f);
  // A mutant keeps what its template says.
  GameObject* mutant = findObject("Mutant(Clone)");
  ASSERT_NE(mutant, nullptr);
  EXPECT_FLOAT_EQ(mutant->getComponent<HealthManager>()->health, 300.0f);
  const Mutant* m = mutant->getComponent<Mutant>();   // It may have reached the player by now
  // While the mutant attacks, its agent's speed need not be its walking speed, so the one kept in
  // origSpeed is compared instead.
  EXPECT_FLOAT_EQ(m->isAttacking ? m->origSpeed : m->agent->speed, 3.0f);
  EXPECT_EQ(mutant->getComponent<KillReward>()->exp, 9);
}

TEST_F(EnemySpawnerTest, FromAFreshStartUpgradesComeEveryOtherMission) {
  build();
  std::vector<int> upgradedAt;
  float health = 0.0f;
  for (int level = 1; level <= 11; ++level) {
    gp->Level = level;
    // Before the first frame currentHealth is not set up yet, so mission 1 is measured from
    // startHealth.
    health = level == 1 ? spawner->startHealth : spawner->currentHealth;   // The set-up runs in the first frame
    frames(2);
    if (spawner->currentHealth > health) upgradedAt.push_back(level);
  }
  EXPECT_EQ(upgradedAt, (std::vector<int>{1, 3, 5, 7, 9, 11}));
}

// Health rises by 10 from 100, so the tenth upgrade, in mission 19, reaches 200 and ends them all.
// The later missions up to 40 show that nothing moves after that.
TEST_F(EnemySpawnerTest, UpgradesStopAtTwoHundredHealthAndEachValueAtItsOwnTop) {
  build();
  for (int level = 1; level <= 40; ++level) {
    gp->Level = level;
    frames(2);
  }
  EXPECT_FLOAT_EQ(spawner->currentHealth, 200.0f);
  // Seven steps of 0.4 give 3.8, still under 4, so an eighth is taken and gives 4.2. The repeated
  // addition rounds, hence the tolerance.
  EXPECT_NEAR(spawner->currentMoveSpeed, 4.2f, 1e-4f);   // The eighth step passed 4
  EXPECT_FLOAT_EQ(spawner->currentDamage, 35.0f);          // Ten steps of 2
  EXPECT_EQ(spawner->currentEXP, 13);
  EXPECT_EQ(spawner->currentFund, 15);
}

struct ReloadCase {
  const char* name;
  int createdInMission;   // The last zombie before the reload was made in this mission
  int reloadMission;
  bool upgradedAtOnce;
};

class UpgradeReloadTest : public EnemySpawnerTest, public ::testing::WithParamInterface<ReloadCase> {};

// After a reload the threshold is the stored mission plus 1. A zombie made in mission 2 gives 3,
// so mission 3 upgrades at once. One made in mission 3 gives 4, so playing 3 again does not, and
// neither does going back from 6 to 2.
TEST_P(UpgradeReloadTest, AfterAReloadTheStoredMissionDecides) {
  const ReloadCase& c = GetParam();
  build(c.createdInMission);
  advance(5.1f);   // One zombie: "Difficulty" now holds its mission
  ASSERT_EQ(clones("Zombie"), 1);
  // Read from the store because the first scene has already upgraded the zombies before making
  // one.
  const float stored = Settings::getFloat(saved::kZombieHp);
  Settings::setInt(saved::kLevel, c.reloadMission);
  engine.loadSceneNow(1);   // The same builder: a fresh spawner reads what was stored
  // The builder has just set Level to the mission it captured in build(), so the new mission must
  // be put in before the first frame makes the upgrade decision.
  gp->Level = c.reloadMission;
  frame();
  EXPECT_FLOAT_EQ(spawner->currentHealth, stored + (c.upgradedAtOnce ? 10.0f : 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Cases, UpgradeReloadTest,
                         ::testing::Values(ReloadCase{"NextMission", 2, 3, true}, ReloadCase{"SameMission", 3, 3, false},
                                           ReloadCase{"EvenToOdd", 4, 5, true}, ReloadCase{"Replay", 6, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemySpawnerTest, AStoredTopHealthMeansNoUpgradeEver) {
  Settings::setFloat(saved::kZombieHp, 200.0f);
  build();
  for (int level = 1; level <= 11; ++level) {
    gp->Level = level;
    frames(2);
  }
  EXPECT_FLOAT_EQ(spawner->currentHealth, 200.0f);
  // Six upgrades in these eleven missions would have brought damage to 27, so 15 shows that none
  // ran.
  EXPECT_FLOAT_EQ(spawner->currentDamage, 15.0f);
}

struct StoredCase {
  const char* name;
  float hp;
  float speed;
  float health;      // currentHealth after the set-up
  float moveSpeed;   // currentMoveSpeed after the set-up
  int warnings;
};

class StoredDifficultyTest : public EnemySpawnerTest, public ::testing::WithParamInterface<StoredCase> {};

// Each value is judged on its own: a bad health falls back to 100 while a good stored speed is
// kept. Zero means absent and is silent, but a negative or infinite value costs one warning.
TEST_P(StoredDifficultyTest, DamagedStoredStrengthCountsAsAbsent) {
  const StoredCase& c = GetParam();
  Settings::setFloat(saved::kZombieHp, c.hp);
  Settings::setFloat(saved::kZombieSpeed, c.speed);
  // Puts the threshold at 2, so an upgrade cannot hide the value that the set-up chose.
  Settings::setInt(saved::kDifficulty, 1);   // No upgrade in mission 1
  build();
  // The warning count keeps running across the program, so only the difference over the set-up
  // frame is compared.
  const int before = log::warningCount();
  frame();
  EXPECT_FLOAT_EQ(spawner->currentHealth, c.health);
  EXPECT_FLOAT_EQ(spawner->currentMoveSpeed, c.moveSpeed);
  EXPECT_EQ(log::warningCount() - before, c.warnings);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Cases, StoredDifficultyTest,
                         ::testing::Values(StoredCase{"Stored", 150.0f, 2.2f, 150.0f, 2.2f, 0},
                                           StoredCase{"Absent", 0.0f, 0.0f, 100.0f, 1.0f, 0},
                                           StoredCase{"Negative", -5.0f, -1.0f, 100.0f, 1.0f, 2},
                                           StoredCase{"Infinite", kInf, 2.2f, 100.0f, 2.2f, 1},
                                           StoredCase{"NegativeInfinity", 150.0f, -kInf, 150.0f, 1.0f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stored integers from the whole range reach no arithmetic: a "Difficulty" that is no mission
// counts as never raised (one warning), and a "Level" that is no mission draws from mission 1's
// table, as the game scene plays it.
struct StoredNumberCase {
  const char* name;
  int difficulty;   // Stored "Difficulty"
  int level;        // Stored "Level"; mission 1 is played
  int threshold;    // After the first frame of mission 1
  bool upgraded;    // In that frame
  int warnings;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it, a struct that
// has no printer is shown as raw bytes.
void PrintTo(const StoredNumberCase& c, std::ostream* os) { *os << c.name; }

class StoredNumberTest : public EnemySpawnerTest, public ::testing::WithParamInterface<StoredNumberCase> {};

TEST_P(StoredNumberTest, AStoredNumberOutsideItsRangeIsBoundedBeforeUse) {
  const StoredNumberCase& c = GetParam();
  Settings::setInt(saved::kDifficulty, c.difficulty);
  build(1);
  // Must follow build(), which stores its own level. The scene therefore plays mission 1 while the
  // store says something else.
  Settings::setInt(saved::kLevel, c.level);
  // The other missions keep their zombies, so a spider proves which entry the wave drew from.
  prefabs->LevelEnemies[0].Enemies = {kinds["Spider"]};   // Mission 1 alone makes spiders
  const int before = log::warningCount();
  frame();
  EXPECT_EQ(gp->DifficultyIncreaseThreshold, c.threshold);
  EXPECT_FLOAT_EQ(spawner->currentHealth, c.upgraded ? 110.0f : 100.0f);
  EXPECT_EQ(log::warningCount() - before, c.warnings);
  advance(5.1f);
  EXPECT_EQ(prefabs->level, 1);
  EXPECT_EQ(clones("Spider"), 1) << "the wave drew from mission 1's table";
  EXPECT_EQ(allClones(), 1);
  // This returns the template itself rather than a clone, and with one entry in the table the
  // random draw has a single outcome.
  EXPECT_EQ(prefabs->GetEnemiesRandom(), kinds["Spider"]);
}

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// A stored 0 gives threshold 1, so mission 1 upgrades and moves it to 3. A stored 11 is still
// valid and gives 12 with no upgrade. From 12 up, or below 0, the number is treated as 0 with a
// warning, so the highest int never has 1 added to it.
INSTANTIATE_TEST_SUITE_P(Cases, StoredNumberTest,
                         ::testing::Values(StoredNumberCase{"NeverRaised", 0, 1, 3, true, 0},
                                           StoredNumberCase{"RaisedInEndlessPlay", 11, 1, 12, false, 0},
                                           StoredNumberCase{"DifficultyHighest", kIntMax, 1, 3, true, 1},
                                           StoredNumberCase{"DifficultyLowest", kIntMin, 1, 3, true, 1},
                                           StoredNumberCase{"DifficultyMinusOne", -1, 1, 3, true, 1},
                                           StoredNumberCase{"DifficultyPastEndless", 12, 1, 3, true, 1},
                                           StoredNumberCase{"LevelHighest", 1, kIntMax, 2, false, 0},
                                           StoredNumberCase{"LevelLowest", 1, kIntMin, 2, false, 0},
                                           StoredNumberCase{"LevelZero", 1, 0, 2, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The endless wave ----

TEST_F(EnemySpawnerTest, BeforeMissionSevenTheEndlessWaveIsAllZombiesThenEveryKind) {
  respawn = 0.5f;
  build(5);
  gp->isLab = true;
  gp->UnlimitedEnemies = true;
  // Far above what these 40 s can create, so the cap does not affect the kinds seen.
  spawner->endlessEnemyCap = 1000;
  advance(10.0f);
  EXPECT_GT(clones("Zombie"), 10);
  EXPECT_EQ(allClones(), clones("Zombie"));
  // The mission changes while the scene runs, without a reload, and the next waves follow it.
  gp->Level = 7;
  // Nearly 60 waves pass in this time, which makes it very unlikely that the random draw leaves
  // out a kind.
  advance(30.0f);
  for (const char* k : {"Spider", "Mutant", "ZombieDog"}) EXPECT_GT(clones(k), 0) << k;
  EXPECT_GT(countNamed("ZombieNew(Clone)"), 0);
}

TEST_F(EnemySpawnerTest, TheEndlessWaveStopsAtItsCapOfLivingEnemies) {
  respawn = 1.0f;
  build(11);
  gp->isLab = true;
  gp->UnlimitedEnemies = true;
  // An odd cap with two spawn points: a wave that makes one enemy per point has to stop halfway to
  // stay at 3.
  spawner->endlessEnemyCap = 3;
  spawner->labSpawnPoints.emplace_back(point("Lab2", kLabPoint2));
  advance(10.0f);
  EXPECT_EQ(living().size(), 3u);
  // More than the health of any kind here, the mutant's 300 included, so a single hit kills.
  living().front()->getComponent<HealthManager>()->ApplyDamage(10000.0f);
  // Long enough for one wave at a respawn of 1 s. The body still lying there must not count
  // towards the cap, or no replacement would come.
  advance(1.1f);
  EXPECT_EQ(living().size(), 3u);   // One more came to replace the dead
}

TEST_F(EnemySpawnerTest, ALongEndlessGameKeepsABoundedWorld) {
  respawn = 1.0f;
  build(11);
  gp->isLab = true;
  gp->UnlimitedEnemies = true;
  spawner->endlessEnemyCap = 10;
  spawner->labSpawnPoints.emplace_back(point("Lab2", kLabPoint2));
  // Taken before the first wave, so the yard, the player and the singletons do not count towards
  // the growth measured below.
  const int baseline = World::current().liveObjectCount();
  int most = 0;
  int mostAgents = 0;
  int mostAnimators = 0;
  for (int second = 0; second < 240; ++second) {
    advance(1.0f);
    // This gives 80 rounds of killing in 240 s, so more than 100 kills needs the waves to keep
    // refilling the yard.
    if (second % 3 == 0)
      for (GameObject* e : living()) e->getComponent<HealthManager>()->ApplyDamage(10000.0f);
    most = std::max(most, World::current().liveObjectCount() - baseline);
    mostAgents = std::max(mostAgents, nav.agentCount());
    mostAnimators = std::max(mostAnimators, animation.animatorCount());
  }
  EXPECT_GT(gm->Kills, 100);
  // The bound has no allowance for bodies: a dead enemy must give up its navigation agent at once,
  // though its object and animator stay until removal.
  EXPECT_LE(mostAgents, 10);
  EXPECT_LE(mostAnimators, 10 + 12);
  EXPECT_LE(most, 10 + 12);   // The living, and the dead of the last 5 s waiting for removal
}

}  // namespace
}  // namespace ob::game::test
