// EnemySpawner: puts enemies into the game scene, one creation attempt per spawn point every
// respawnDuration seconds of game time, and owns the enemy difficulty.
//
// Waves: the mission wave at spawnPoints while the laboratory is closed; in the laboratory the
// endless wave after the last mission, else the laboratory wave, both at labSpawnPoints. The
// mission and laboratory waves draw kinds from the PrefabManager's table entry of the stored
// "Level" and use up its counts; the endless wave draws from five fixed kinds (only zombies before
// mission 7) and stops creating while endlessEnemyCap of its enemies are alive. While spawning is
// not allowed the timer stays full and the wave comes on the first frame it is.
//
// Difficulty: five running values (health, move speed, damage, experience and money rewards),
// stamped into every zombie-like template ("Zombie", "Spider", "ZombieNew") before it is created.
// They rise one step each time the mission reaches the threshold, which starts at the stored
// "Difficulty" + 1 and moves up by 2 per step, until health reaches 200. Health and speed carry
// across scene loads through "ZombieHP" and "ZombieSpeed".
//
// Lifecycle: the scene start switches the spawner's object on and sets `target` to the player; the
// first frame does the set-up (stored values, threshold, PrefabManager, the endless kinds).
#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"

namespace ob::game {

class PrefabManager;

inline constexpr std::string_view kUpgradeEnemyText = "UPGRADE ENEMY";

class EnemySpawner : public ob::Component {
 public:
  float respawnDuration = 5.0f;             // Game seconds between waves
  std::vector<Ref<GameObject>> spawnPoints;     // The mission wave's spawn points
  std::vector<Ref<GameObject>> labSpawnPoints;  // The laboratory and endless waves' spawn points
  Ref<GameObject> target;                   // The player; given to every zombie-like enemy
  float startHealth = 100.0f;               // First value of currentHealth
  float startMoveSpeed = 1.0f;              // First value of currentMoveSpeed
  float startDamage = 15.0f;                // First value of currentDamage
  int startEXP = 3;                         // First value of currentEXP
  int startFund = 5;                        // First value of currentFund
  float currentHealth = 0.0f;               // Health of the next zombie-like enemy
  float currentMoveSpeed = 0.0f;            // Navigation speed of the next zombie-like enemy
  float currentDamage = 0.0f;               // Melee damage of the next zombie-like enemy
  int currentEXP = 0;                       // Experience reward of the next zombie-like enemy
  int currentFund = 0;                      // Money reward of the next zombie-like enemy
  float spawnTimer = 0.0f;                  // Game seconds since the last wave
  Ref<PrefabManager> prefabManager;         // Found on the first frame
  std::vector<Ref<GameObject>> enemies;     // The endless wave's kinds, filled on the first frame
  int endlessEnemyCap = 60;                 // Living enemies of the endless wave at most [>= 0]

  void start() override;
  void update() override;

  void MyEnemySpawning();      // The mission wave
  void SpawnEnemyLab();        // The laboratory wave
  void SpawnEnemy();           // The endless wave
  int GetEnemyIndex();         // Table index of the kind to create at one spawn point; -1 when the table is empty
  void UpgradeEnemy();         // Raises the difficulty values one step

  static bool IsZombieLike(std::string_view templateName);

 private:
  void ReadStoredDifficulty();
  void SpawnFromTable(std::span<const Ref<GameObject>> points);
  void Stamp(GameObject& zombie);
  GameObject* Create(GameObject& prefab, const GameObject& point);
  int LivingEndlessEnemies();

  std::vector<Ref<GameObject>> endlessSpawned_;   // Endless-wave enemies not yet known dead or gone
  int loggedLevel_ = -1;                          // The difficulty line last written, so it is written
  int loggedThreshold_ = -1;                      // when it changes rather than every frame
};

}  // namespace ob::game
