// KillReward: what an enemy pays when it is killed. The enemy spawner sets the values when it
// prepares the enemy; the weapon's hit handling pays them to LevelSystem, FundSystem and RewardText.
// Paid once, by the pellet that turns the enemy from alive to dead (weapon_base.h); isPaid is set
// then, so no later pellet pays again.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class KillReward : public Component {
 public:
  int exp = 0;    // Experience paid for this enemy
  int fund = 0;   // Money paid for this enemy
  bool isPaid = false;   // The reward has been paid once; a corpse pays nothing more
};

}  // namespace ob::game
