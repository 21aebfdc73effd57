// PrefabManager: the scene's registry of object templates, found by its scene object's name
// "PrefabManager" on every call. It holds the keyed templates (enemies and the guns' effects) and
// the per-mission enemy table, whose counts go down by one per creation and are not restored while
// the scene lives.
//
// Lifecycle: when the scene is built (awake) every enemy key the spawner asks for must be
// registered; a missing one is a content error, reported once.
#pragma once
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"

namespace ob::game {

// Template keys of the enemies.
namespace prefabs {
inline constexpr std::string_view kZombie = "Zombie";
inline constexpr std::string_view kSpider = "Spider";
inline constexpr std::string_view kMutant = "Mutant";
inline constexpr std::string_view kZombieNew = "ZombieNew";
inline constexpr std::string_view kZombieDog = "ZombieDog";
// The endless wave's kinds, in the order of its index.
inline constexpr std::array<std::string_view, 5> kEndlessKinds = {kZombie, kSpider, kMutant, kZombieNew, kZombieDog};
}  // namespace prefabs

// One keyed template.
struct PrefabItem {
  std::string key;           // Exact, case-sensitive
  Ref<GameObject> prefab;    // The template
};

// The enemies one mission may create.
struct EnemyArray {
  std::string Objective;              // A label; no logic reads it
  int Level = 0;                      // The mission number; no logic reads it
  std::vector<int> EnemiesAmount;     // How many of each kind this mission may still create
  std::vector<Ref<GameObject>> Enemies;   // Template of each kind, parallel to EnemiesAmount

  // Kinds usable in both lists: the shorter one bounds every walk over them.
  int kindCount() const { return static_cast<int>(std::min(EnemiesAmount.size(), Enemies.size())); }
};

class PrefabManager : public ob::Component {
 public:
  std::vector<EnemyArray> LevelEnemies;   // Entry level - 1 for mission `level`
  std::vector<PrefabItem> prefabs;        // Keyed templates
  int rand = 0;                           // Last index drawn by GetEnemiesRandom
  int level = 0;                          // Mission used for table look-ups; set before each table wave

  void awake() override;

  static PrefabManager* GetInstance();            // The component on the object named "PrefabManager"
  GameObject* GetPrefab(std::string_view key) const;   // First entry with that key, or null
  GameObject* GetEnemiesRandom();                 // A random template of the current mission's entry, or null
  EnemyArray* LevelTable(int mission);            // The table entry of a mission, or null when there is none
};

}  // namespace ob::game
