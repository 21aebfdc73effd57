// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class EnemyType : public Component {
 public:
  enum class Type { BIO = 0, MECH = 1 };
  Type type = Type::BIO;   // Does the target bleed and take weapon damage
};

}  // namespace ob::game
