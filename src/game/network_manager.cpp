/*
 * Starts play in one pass: chooses the spawn point, creates the player, publishes it, then wakes
 * the interface and the spawner.
 */
#include "game/network_manager.h"

#include "enemies/enemy_spawner.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/saved_progress.h"
#include "game/scene_util.h"
#include "platform/settings/settings.h"

namespace ob::game {

bool NetworkManager::StartsInLab() {
  return Settings::getInt(saved::kLabUnlocked) == 1 && GameProgression::storedMission() > GameProgression::kLabMission;
}

void NetworkManager::start() {
  setActive(lobbyCam, false);
  setActive(lobbyUI, false);
  // Asked once, so the spawn point and StartFromLab cannot disagree.
  const bool inLab = StartsInLab();
  const Ref<GameObject>& point = inLab ? spawnPoint_Lab : spawnPoint;
  if (player && point) {
    const Transform& at = point->transform();
    playerObj = instantiate(*player, at.position(), at.rotation());
  }
  // Published before the interface and spawner are activated, so they can find the player from the
  // start.
  GameManager::Get().Player = playerObj;
  if (inLab) GameProgression::Get().StartFromLab();
  setActive(inGameUI, true);
  setActive(enemySpawner, true);
  if (EnemySpawner* spawner = enemySpawner ? enemySpawner->getComponent<EnemySpawner>() : nullptr)
    spawner->target = playerObj;
}

}  // namespace ob::game
