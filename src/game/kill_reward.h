// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class KillReward : public Component {
 public:
  int exp = 0;            // Experience paid for this enemy
  int fund = 0;           // Money paid for this enemy
  bool isPaid = false;    // The reward has been paid once; a corpse pays nothing more
};

}  // namespace ob::game
