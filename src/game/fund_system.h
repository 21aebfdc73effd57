// FundSystem: the player's money ("fund") and its label. Not stored: every load of the game
// scene starts at 0. The shop detector checks GetFund() before it takes money.
// Lifecycle: first frame finds the label by path and shows the fund.
#pragma once
#include <string_view>

#include "platform/core/scene.h"
#include "platform/ui/text.h"

namespace ob::game {

class FundSystem : public Component {
 public:
  static constexpr std::string_view kFundTextPath = "UI/InGameUI/CharacterStatus/FundText";

  Ref<Text> fundText;   // Found at start: "Fund: " fund " $"

  void start() override;

  void AddFund(int amount);    // fund += amount
  void TakeFund(int amount);   // fund -= amount; the caller checks the fund first
  int GetFund() const { return fund; }

 private:
  void Refresh();

  int fund = 0;   // The player's money
};

}  // namespace ob::game
