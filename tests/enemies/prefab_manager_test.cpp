// The template registry: keyed look-ups, the missing-key content error at scene build, and the
// random pick from the current mission's table that never reads past it.
#include <gtest/gtest.h>

#include <set>

#include "enemy_fixture.h"

namespace ob::game::test {
namespace {

// Sets up a PrefabManager with named templates and checks look-ups by key, the error for a missing
// enemy key and the random draw. build makes one template for each entry of keys, so a test that
// needs a gap changes keys first. RandomPickTest adds its ten mission entries after build, stores
// a level and then draws repeatedly.
class PrefabManagerTest : public EnemyTest {
 protected:
  PrefabManager* manager = nullptr;
  std::vector<std::string> keys{"Zombie", "Spider", "Mutant", "ZombieNew", "ZombieDog", "BloodEffect"};

  void build(std::vector<EnemyArray> table = {}) {
    buildScene([&, table] {
      manager = createObject("PrefabManager")->addComponent<PrefabManager>();
      for (const std::string& k : keys) manager->prefabs.push_back({k, createTemplate(k)});
      manager->LevelEnemies = table;
    });
  }
};

TEST_F(PrefabManagerTest, TemplatesAreFoundByTheirExactKey) {
  build();
  EXPECT_EQ(PrefabManager::GetInstance(), manager);
  ASSERT_NE(manager->GetPrefab("BloodEffect"), nullptr);
  EXPECT_EQ(manager->GetPrefab("BloodEffect")->name, "BloodEffect");
  EXPECT_EQ(manager->GetPrefab("bloodeffect"), nullptr);   // Case counts
  EXPECT_EQ(manager->GetPrefab("Missing"), nullptr);
  EXPECT_EQ(World::current().contentErrorCount(), 0);
}

TEST_F(PrefabManagerTest, AMissingEnemyKeyIsReportedOnceWhenTheSceneIsBuilt) {
  // ZombieDog and BloodEffect are both left out, yet a single error is expected in all.
  keys = {"Zombie", "Spider", "Mutant", "ZombieNew"};
  build();
  EXPECT_EQ(World::current().contentErrorCount(), 1);
  // More frames must not add to the count, as the check belongs to the scene build.
  frames(10);
  EXPECT_EQ(World::current().contentErrorCount(), 1);
}

struct RandomCase {
  const char* name;
  int level;       // Stored
  int mission;     // Played: the stored level when it is a mission, else 1
  int templates;   // In every mission's entry
  bool found;
};

class RandomPickTest : public PrefabManagerTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomPickTest, ThePickComesFromTheStoredMissionsEntryOrIsNothing) {
  const RandomCase& c = GetParam();
  std::vector<EnemyArray> table;
  build();
  for (int m = 1; m <= 10; ++m) {
    EnemyArray entry;
    // Each mission's templates carry its number, so the name of a pick tells which entry it came
    // from.
    for (int i = 0; i < c.templates; ++i) entry.Enemies.emplace_back(createTemplate("Kind" + std::to_string(m)));
    manager->LevelEnemies.push_back(entry);
  }
  Settings::setInt(saved::kLevel, c.level);
  std::set<int> draws;
  // With 3 templates, 100 even draws practically never miss one, so the set of drawn indices can
  // be expected to hold all 3.
  for (int i = 0; i < 100; ++i) {
    GameObject* pick = manager->GetEnemiesRandom();
    EXPECT_EQ(pick != nullptr, c.found);
    if (pick) {
      EXPECT_EQ(pick->name, "Kind" + std::to_string(c.mission));
    }
    draws.insert(manager->rand);
  }
  // A stored 0 becomes 1, but 11 stays 11, finds no entry and gives null.
  EXPECT_EQ(manager->level, c.mission);
  if (c.found) {
    EXPECT_EQ(static_cast<int>(draws.size()), c.templates);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomPickTest,
                         ::testing::Values(RandomCase{"ThirdMission", 3, 3, 3, true}, RandomCase{"TenthMission", 10, 10, 2, true},
                                           RandomCase{"EmptyEntry", 4, 4, 0, false},
                                           RandomCase{"AboveTheTable", 11, 11, 3, false},
                                           RandomCase{"LevelZeroDrawsFromMissionOne", 0, 1, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::game::test
