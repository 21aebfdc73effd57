// RewardText: the short-lived two-line notice of experience and money gained. Rewards shown
// within 5 seconds of the previous one add up in the same notice; it clears 5 scaled seconds
// after the last one (it stays while time is frozen).
// Lifecycle: first frame finds the label by path.
#pragma once
#include <string_view>

#include "platform/core/scene.h"
#include "platform/ui/text.h"

namespace ob::game {

class RewardText : public Component {
 public:
  static constexpr std::string_view kRewardTextPath = "UI/InGameUI/Info/RewardText";
  static constexpr float kShowSeconds = 5.0f;   // Scaled seconds after the last reward

  Ref<Text> rewardText;   // Found at start

  void start() override;

  void Show(int exp, int fund);   // Adds to the notice and restarts its lifetime

 private:
  Routine Hide();

  int accumulatedExp = 0;             // Experience shown in the current notice
  int accumulatedFund = 0;            // Money shown in the current notice
  RoutineId updateRewardTextCo = 0;   // The running Hide, so a new reward can cancel it
};

}  // namespace ob::game
