// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class RewardText : public Component {
 public:
  void Show(int /*exp*/, int /*fund*/) {}
};

}  // namespace ob::game
