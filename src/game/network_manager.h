// NetworkManager: starts play in the game scene. It sits on the scene object named
// "GameManager". On its first frame it switches the lobby camera and lobby interface off,
// creates the player from its template at the normal spawn point or, once the laboratory is
// open and the mission is past the fourth, at the laboratory spawn point (and sets up the
// laboratory start), then switches the in-game interface and the enemy spawner on and gives the
// spawner the player to chase. Play is single-player and local.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class NetworkManager : public Component {
 public:
  Ref<GameObject> player;           // The player template
  Ref<GameObject> spawnPoint;       // Normal start: position and rotation
  Ref<GameObject> spawnPoint_Lab;   // Laboratory start: position and rotation
  Ref<GameObject> enemySpawner;     // Carries the enemy spawner; inactive until scene start
  Ref<GameObject> lobbyCam;         // Switched off at scene start
  Ref<GameObject> lobbyUI;          // Switched off at scene start
  Ref<GameObject> inGameUI;         // The in-game interface root; switched on at scene start
  Ref<GameObject> playerObj;        // The created player instance

  void start() override;

  // True when the scene starts in the laboratory: "LabUnlocked" 1 and the mission past the fourth.
  static bool StartsInLab();
};

}  // namespace ob::game
