// EnemyType: a marker on an enemy's hit objects telling the gun whether the target bleeds.
// A BIO target bleeds and takes weapon damage; a MECH one takes none.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class EnemyType : public ob::Component {
 public:
  enum class Type { BIO = 0, MECH = 1 };

  Type type = Type::BIO;   // What the hit object is made of
};

}  // namespace ob::game
