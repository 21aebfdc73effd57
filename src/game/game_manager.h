// Declared for callers; its own issue fills it in.
#pragma once
#include "game/singleton.h"
#include "platform/core/scene.h"

namespace ob::game {

class GameManager : public ob::Component, public Singleton<GameManager> {
 public:
  bool CanSpawn = true;                 // Enemy spawning allowed
  bool CanMove = true;                  // Player movement allowed; false during the bridge fight
  int Kills = 0;                        // All enemy kills since the scene was loaded
  int tempKills = 0;                    // Kills towards the current mission
  Ref<GameObject> DamageEffect;         // Screen flash of a player hit (carries a colour tweener)
  Ref<GameObject> BulletHitSpark;       // Template: spark where a drone bullet strikes
  Ref<GameObject> DroneDeadEffect;      // Template: effect left by a destroyed drone

  void awake() override { registerInstance(this); }
};

}  // namespace ob::game
