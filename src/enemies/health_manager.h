// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class HealthManager : public ob::Component {
 public:
  float health = 100.0f;          // Current health

  void SetHealth(float newHealth) { health = newHealth; }
  bool IsDead() const { return health <= 0.0f; }
};

}  // namespace ob::game
