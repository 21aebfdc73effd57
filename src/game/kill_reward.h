// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class KillReward : public ob::Component {
 public:
  int exp = 0;    // Experience paid for this enemy
  int fund = 0;   // Money paid for this enemy
};

}  // namespace ob::game
