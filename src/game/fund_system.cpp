/*
 * Keeps the on-screen label in step with the balance: start() finds the label once, each change
 * rewrites it, and a missing label is skipped.
 */
#include "game/fund_system.h"

#include <string>

namespace ob::game {

void FundSystem::start() {
  GameObject* label = findObject(kFundTextPath);
  fundText = label ? label->getComponent<Text>() : nullptr;
  Refresh();
}

void FundSystem::AddFund(int amount) {
  fund += amount;
  Refresh();
}

void FundSystem::TakeFund(int amount) {
  fund -= amount;
  Refresh();
}

void FundSystem::Refresh() {
  if (fundText) fundText->text = "Fund: " + std::to_string(fund) + " $";
}

}  // namespace ob::game
