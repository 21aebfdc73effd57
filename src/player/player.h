// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class Player : public ob::Component {
 public:
  bool noDamage = false;   // While true, enemy attacks and drone bullets do not hurt the player
};

}  // namespace ob::game
