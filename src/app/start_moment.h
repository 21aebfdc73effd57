// StartMoment (--game-moment): a second into the game scene, jumps to one moment of play for
// screenshots and checks, through the operations a player's play calls, or the named operations
// that stand for a walk (Player::MoveTo, Player::Face) or a magazine fired off
// (WeaponBase::EmptyAmmunition):
//   "pause"     the pause pop-up (GameManager::Pause)
//   "shop"      in front of the street's stall, looking at its goods, the buy control pressed
//   "complete"  the mission won: each kill it still needs counted as an enemy's death is counted
//               (GameProgression::CountKill), or, where kills complete nothing (the bridge
//               mission, endless play), GameProgression::MissionComplete
//   "bridge"    the player at the bridge's trigger
//   "down"      the player struck down (HealthManager::ApplyDamage): the revive offer comes up
//   "dry"       the gun in hand emptied, the player turned toward the nearest ammunition stall
//
// Lifecycle: the app adds it to the game scene once the scene is built; after `after` real
// seconds it does its moment once.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/scene.h"

namespace ob::game {
class GameManager;
class GameProgression;
}  // namespace ob::game

namespace ob::app {

class StartMoment : public Component {
 public:
  std::string moment;    // One of the names above
  float after = 1.0f;    // Real seconds after the first frame

  void update() override;

  static bool IsMoment(std::string_view name);
  // Adds the moment to the scene being built (nothing for an empty name or a refused scene).
  static void AddTo(std::string_view name);

 private:
  void Shop(game::GameManager& gm, const game::GameProgression& gp);
  void Complete(game::GameManager& gm, game::GameProgression& gp);
  void Dry(game::GameManager& gm);

  float elapsed_ = 0.0f;
  bool done_ = false;
};

}  // namespace ob::app
