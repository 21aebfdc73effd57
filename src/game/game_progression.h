// Declared for callers; its own issue fills it in.
#pragma once
#include <vector>

#include "game/singleton.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"

namespace ob::game {

class GameProgression : public ob::Component, public Singleton<GameProgression> {
 public:
  int Level = 0;                            // The current mission, 1 to 10; 11 in endless play
  std::vector<int> EnemySpawnAmount;        // Kill target of each mission; entry Level - 1
  bool UnlimitedEnemies = false;            // Endless play
  bool isLab = false;                       // The laboratory is open
  int BridgeKills = 0;                      // Kills made during the bridge fight
  int DifficultyIncreaseThreshold = 0;      // Mission at which the spawner next raises enemy strength
  float ZombieHealth = 0.0f;                // Enemy health raised by the health progression
  std::vector<Ref<GameObject>> BridgeEnemies;   // The enemies of the bridge fight
  Ref<Text> test;                           // Debug label the spawner writes

  void awake() override { registerInstance(this); }
  void MissionComplete() {}
  void BridgeSequenceEnd() {}
};

}  // namespace ob::game
