/*
 * Creates enemies in waves and raises their strength as missions advance. Each frame update fills
 * spawnTimer, runs one of three wave methods once it is full and spawning is allowed, then checks
 * whether an upgrade is due. The mission and laboratory waves share SpawnFromTable, which uses up
 * the counts in the PrefabManager's table; the endless wave is limited by how many of its enemies
 * are alive. All waves create through Create, which writes the current strength into zombie-like
 * templates first, and that same step stores the progress that start reads back.
 */
#include "enemies/enemy_spawner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "enemies/chasing.h"
#include "enemies/health_manager.h"
#include "enemies/prefab_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/kill_reward.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/navigation/navigation.h"
#include "platform/settings/settings.h"

namespace ob::game {
namespace {

constexpr float kTopHealth = 200.0f;   // No upgrade once health has reached this
constexpr int kUpgradeStep = 2;        // Missions between two upgrades
constexpr int kAllKindsFromMission = 7;

// A stored strength above 0 replaces the start value; a damaged one (not finite, negative) counts
// as absent.
void ReadStoredValue(std::string_view key, float& value) {
  // A stored 0 passes the check below yet changes nothing, so the start value stays without a
  // warning.
  const float stored = Settings::getFloat(key);
  if (!std::isfinite(stored) || stored < 0.0f) {
    // A string_view need not end in a null character, hence the length passed with the text.
    log::warning("Stored %.*s is not a usable number; the start value stays", int(key.size()), key.data());
    return;
  }
  if (stored > 0.0f) value = stored;
}

// The mission at which strength was last raised: 0 (never) up to endless play. Any other value is
// damaged and counts as never.
int StoredDifficulty() {
  const int stored = Settings::getInt(saved::kDifficulty);
  if (stored >= 0 && stored <= GameProgression::kEndlessLevel) return stored;
  log::warning("Stored Difficulty %d is not a mission (0 to %d); it counts as never raised", stored,
               GameProgression::kEndlessLevel);
  return 0;
}

}  // namespace

bool EnemySpawner::IsZombieLike(std::string_view templateName) {
  return templateName == prefabs::kZombie || templateName == prefabs::kSpider || templateName == prefabs::kZombieNew;
}

void EnemySpawner::start() {
  currentHealth = startHealth;
  currentMoveSpeed = startMoveSpeed;
  currentDamage = startDamage;
  currentEXP = startEXP;
  currentFund = startFund;
  // Must follow the start values, because stored ones only overwrite what is already there. Damage
  // and the two rewards are not stored and begin from their start values.
  ReadStoredDifficulty();
  prefabManager = PrefabManager::GetInstance();
  enemies.clear();
  // A kind that isn't found still takes an empty entry, so indexes keep matching kEndlessKinds;
  // SpawnEnemy skips such entries.
  for (std::string_view key : prefabs::kEndlessKinds)
    enemies.emplace_back(prefabManager ? prefabManager->GetPrefab(key) : nullptr);
}

void EnemySpawner::ReadStoredDifficulty() {
  ReadStoredValue(saved::kZombieHp, currentHealth);
  ReadStoredValue(saved::kZombieSpeed, currentMoveSpeed);
  // A stored 4 puts the next upgrade at mission 5; 0 puts it at mission 1.
  GameProgression::Get().SetDifficultyThreshold(StoredDifficulty() + 1);
}

void EnemySpawner::update() {
  const GameManager& gm = GameManager::Get();
  GameProgression* gp = &GameProgression::Get();
  // The timer stops counting once full, and the frame that fills it doesn't spawn; the wave comes
  // on the next frame at the earliest.
  if (spawnTimer < respawnDuration) {
    spawnTimer += Time::deltaTime();
  } else if (gm.CanSpawn) {
    if (!gp->isLab) MyEnemySpawning();
    else if (gp->UnlimitedEnemies) SpawnEnemy();
    else SpawnEnemyLab();
  }
  if (gp->Level != loggedLevel_ || gp->DifficultyIncreaseThreshold != loggedThreshold_) {
    loggedLevel_ = gp->Level;
    loggedThreshold_ = gp->DifficultyIncreaseThreshold;
    log::info("Level: %d Difficulty threshold: %d", gp->Level, gp->DifficultyIncreaseThreshold);
  }
  // Runs after the wave, so enemies created this frame still carry the old values. From a
  // threshold of 1, upgrades fall on missions 1, 3, 5 and so on; at 10 health each, ten of them
  // take 100 to the limit of 200.
  if (gp->Level == gp->DifficultyIncreaseThreshold && currentHealth < kTopHealth) {
    gp->ShowSpawnerLine(std::string(kUpgradeEnemyText));
    UpgradeEnemy();
    gp->SetDifficultyThreshold(gp->DifficultyIncreaseThreshold + kUpgradeStep);
  }
}

void EnemySpawner::MyEnemySpawning() { SpawnFromTable(spawnPoints); }

void EnemySpawner::SpawnEnemyLab() { SpawnFromTable(labSpawnPoints); }

void EnemySpawner::SpawnFromTable(std::span<const Ref<GameObject>> points) {
  if (spawnTimer < respawnDuration || !prefabManager) return;
  // Set before the loop because GetEnemyIndex picks its table by this level.
  prefabManager->level = GameProgression::storedMission();
  if (EnemyArray* table = prefabManager->LevelTable(prefabManager->level)) {
    for (const Ref<GameObject>& point : points) {
      const int i = GetEnemyIndex();
      if (i < 0 || !point) continue;
      // A reference into the manager's table, so the decrement below lasts beyond this wave.
      int& left = table->EnemiesAmount[static_cast<std::size_t>(i)];
      // GetEnemyIndex may return a kind that is used up as well; the point then stays empty for
      // this wave.
      if (left < 1) continue;
      --left;
      if (GameObject* prefab = table->Enemies[static_cast<std::size_t>(i)].get()) Create(*prefab, *point);
    }
  }
  // Reset even if nothing was created, so an exhausted table is tried once per interval and not
  // every frame.
  spawnTimer = 0.0f;
}

void EnemySpawner::SpawnEnemy() {
  if (spawnTimer < respawnDuration) return;
  const GameProgression& gp = GameProgression::Get();
  for (const Ref<GameObject>& point : labSpawnPoints) {
    // Counted anew for each point, so a wave can stop partway: with 58 alive, a cap of 60 and four
    // usable points, two enemies are created.
    if (!point || enemies.empty() || LivingEndlessEnemies() >= endlessEnemyCap) continue;
    const int index = gp.Level < kAllKindsFromMission ? 0 : Random::range(0, static_cast<int>(enemies.size()));
    if (GameObject* prefab = enemies[static_cast<std::size_t>(index)].get())
      endlessSpawned_.emplace_back(Create(*prefab, *point));
  }
  spawnTimer = 0.0f;
}

int EnemySpawner::LivingEndlessEnemies() {
  // Dead enemies are dropped here even while their bodies remain in the scene, so they don't hold
  // places under the cap.
  std::erase_if(endlessSpawned_, [](const Ref<GameObject>& e) {
    if (!e || !e->activeInHierarchy()) return true;
    const HealthManager* health = e->getComponent<HealthManager>();
    return health && health->IsDead();
  });
  return static_cast<int>(endlessSpawned_.size());
}

int EnemySpawner::GetEnemyIndex() {
  const EnemyArray* table = prefabManager ? prefabManager->LevelTable(prefabManager->level) : nullptr;
  const int n = table ? table->kindCount() : 0;
  if (n == 0) return -1;
  const int i = Random::range(0, n);
  int result = 0;
  // A used-up kind passes the draw to its neighbour, and the last one passes it to index 1. With
  // three kinds, a used-up 0 gives 1, a used-up 1 gives 2, and a used-up 2 gives 1.
  if (table->EnemiesAmount[static_cast<std::size_t>(i)] != 0) result = i;
  else if (i < n - 1) result = i + 1;
  else if (n >= 2) result = 1;
  else return 0;   // The one kind there is, used up: nothing to log
  log::info("enemy entry => %d", result);
  return result;
}

GameObject* EnemySpawner::Create(GameObject& prefab, const GameObject& point) {
  // Stamped before instantiate so that the new enemy starts with these values; other kinds keep
  // what their template holds.
  if (IsZombieLike(prefab.name)) Stamp(prefab);
  return instantiate(prefab, point.transform().position(), point.transform().rotation());
}

void EnemySpawner::Stamp(GameObject& zombie) {
  if (Chasing* chasing = zombie.getComponent<Chasing>()) {
    // A plain Chasing never looks for the player itself, so without this it would stand still.
    chasing->SetTarget(target);
    chasing->damage = currentDamage;
  }
  NavMeshAgent* agent = zombie.getComponent<NavMeshAgent>();
  if (agent) agent->speed = currentMoveSpeed;
  if (HealthManager* health = zombie.getComponent<HealthManager>()) health->health = currentHealth;
  if (KillReward* reward = zombie.getComponent<KillReward>()) {
    reward->exp = currentEXP;
    reward->fund = currentFund;
  }
  GameProgression& gp = GameProgression::Get();
  gp.ShowSpawnerLine("Current Damage: " + FormatNumber(currentDamage) + " <=> Speed: " + FormatNumber(currentMoveSpeed) +
                     " <=> Current Health: " + FormatNumber(currentHealth));
  Settings::setInt(saved::kDifficulty, gp.Level);
  Settings::setFloat(saved::kZombieHp, currentHealth);
  Settings::setFloat(saved::kZombieSpeed, currentMoveSpeed);
  if (agent) agent->angularSpeed = std::max(currentMoveSpeed + 120.0f, 200.0f);
}

void EnemySpawner::UpgradeEnemy() {
  log::info("ENEMY UPGRADED");
  currentHealth += 10.0f;
  // The limit is tested before the step, so the value can end above it: from 1.0 the speed goes
  // 3.4, 3.8, 4.2 and then stays.
  if (currentMoveSpeed < 4.0f) currentMoveSpeed += 0.4f;
  if (currentDamage < 51.0f) currentDamage += 2.0f;
  currentEXP += 1;
  currentFund += 1;
}

}  // namespace ob::game
