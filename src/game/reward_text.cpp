/*
 * Adds up experience and fund rewards that arrive close together and shows the running totals on
 * one label. Each new reward cancels the pending hide and restarts the wait; when it runs out,
 * label and totals are cleared together.
 */
#include "game/reward_text.h"

#include <string>

namespace ob::game {

void RewardText::start() {
  GameObject* label = findObject(kRewardTextPath);
  rewardText = label ? label->getComponent<Text>() : nullptr;
}

void RewardText::Show(int exp, int fund) {
  if (updateRewardTextCo != 0) stopRoutine(updateRewardTextCo);
  accumulatedExp += exp;
  accumulatedFund += fund;
  if (rewardText)
    rewardText->text = "EXP +" + std::to_string(accumulatedExp) + "\nFund +" + std::to_string(accumulatedFund) + " $";
  updateRewardTextCo = startRoutine(Hide());
}

Routine RewardText::Hide() {
  co_await waitSeconds(kShowSeconds);
  if (rewardText) rewardText->text.clear();
  accumulatedExp = 0;
  accumulatedFund = 0;
  updateRewardTextCo = 0;
}

}  // namespace ob::game
