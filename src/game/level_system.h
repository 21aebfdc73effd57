// LevelSystem: experience and the experience level. Experience is not stored: every load of
// the game scene starts at level 1 with 0 experience. The step from level n to n + 1 needs 30 * n
// experience and the surplus carries over, so one large reward can pass several levels.
// Lifecycle: first frame finds its three labels by path and shows the experience; each frame the
// level label shows the mission number (not the experience level).
#pragma once
#include <string_view>

#include "platform/core/scene.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace ob::game {

class LevelSystem : public Component {
 public:
  static constexpr std::string_view kLevelTextPath = "UI/InGameUI/CharacterStatus/LevelText";
  static constexpr std::string_view kExpTextPath = "UI/InGameUI/CharacterStatus/ExpText";
  static constexpr std::string_view kExpSliderPath = "UI/InGameUI/CharacterStatus/ExpText/Slider";
  static constexpr int kExpStep = 30;   // Each level needs this much more than the one before

  Ref<Text> levelText;     // Found at start: the mission number
  Ref<Text> expText;       // Found at start: "Exp: " exp " / " requireExp
  Ref<Slider> expSlider;   // Found at start: exp / requireExp

  void start() override;
  void update() override;

  void GiveExp(int amount);        // Adds experience, levels up as often as it allows, refreshes
  int GetLevel() const { return level; }
  int Exp() const { return exp; }
  int RequireExp() const { return requireExp; }

 private:
  void LevelUpCheck();
  void RefreshExp();

  int level = 1;          // The experience level
  int exp = 0;            // Experience towards the next level
  int requireExp = kExpStep;   // What the next level needs
};

}  // namespace ob::game
