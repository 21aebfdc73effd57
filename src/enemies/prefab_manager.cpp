/*
 * Looks up templates for spawners, by key or from the current mission's table. Each failed look-up
 * gives null, so callers test the result before creating anything.
 */
#include "enemies/prefab_manager.h"

#include "game/game_progression.h"
#include "game/shared_types.h"
#include "platform/core/random.h"

namespace ob::game {

void PrefabManager::awake() {
  // A key registered with an empty reference fails this check too, because GetPrefab then returns
  // null.
  for (std::string_view key : prefabs::kEndlessKinds)
    if (!GetPrefab(key)) contentError("PrefabManager has no template under the key \"" + std::string(key) + "\"");
}

PrefabManager* PrefabManager::GetInstance() {
  GameObject* holder = findObject(names::kPrefabManager);
  return holder ? holder->getComponent<PrefabManager>() : nullptr;
}

GameObject* PrefabManager::GetPrefab(std::string_view key) const {
  for (const PrefabItem& item : prefabs)
    if (item.key == key) return item.prefab.get();
  return nullptr;
}

GameObject* PrefabManager::GetEnemiesRandom() {
  level = GameProgression::storedMission();
  EnemyArray* table = LevelTable(level);
  if (!table || table->Enemies.empty()) return nullptr;
  // Draws over the templates alone; EnemiesAmount is neither read nor lowered here.
  rand = Random::range(0, static_cast<int>(table->Enemies.size()));
  return table->Enemies[static_cast<std::size_t>(rand)].get();
}

// Missions count from 1: mission 1 reads entry 0, and with 5 entries missions 0 and 6 both give
// null.
EnemyArray* PrefabManager::LevelTable(int mission) {
  if (mission < 1 || mission > static_cast<int>(LevelEnemies.size())) return nullptr;
  return &LevelEnemies[static_cast<std::size_t>(mission) - 1];
}

}  // namespace ob::game
