// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class LevelSystem : public Component {
 public:
  void GiveExp(int /*amount*/) {}
};

}  // namespace ob::game
