// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class FundSystem : public Component {
 public:
  void AddFund(int amount) { fund += amount; }
  void TakeFund(int amount) { fund -= amount; }
  int GetFund() const { return fund; }

 private:
  int fund = 0;   // The player's money
};

}  // namespace ob::game
