// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class EnemySpawner : public Component {
 public:
  Ref<GameObject> target;   // The player object; given to every zombie-like enemy
};

}  // namespace ob::game
