// Experience, money and the reward notice.
#include <gtest/gtest.h>

#include "game/fund_system.h"
#include "game/level_system.h"
#include "game/reward_text.h"
#include "game_fixture.h"

namespace ob::test {
namespace {

// Shared by the plain tests and the two parameterised suites below. The raw pointers refer to
// objects of the scene built in SetUp and do not own them.
class RewardsTest : public GameTest {
 protected:
  LevelSystem* levels = nullptr;
  FundSystem* funds = nullptr;
  RewardText* notice = nullptr;
  Text* levelLabel = nullptr;
  Text* expLabel = nullptr;
  Slider* expBar = nullptr;
  Text* fundLabel = nullptr;
  Text* rewardLabel = nullptr;

  // The labels under the paths the components look up, and the three components.
  void SetUp() override {
    build([&] {
      makeProgression();
      GameObject* ui = createObject("UI");
      GameObject* inGame = createObject("InGameUI", ui);
      GameObject* status = createObject("CharacterStatus", inGame);
      levelLabel = createObject("LevelText", status)->addComponent<Text>();
      GameObject* exp = createObject("ExpText", status);
      expLabel = exp->addComponent<Text>();
      expBar = createObject("Slider", exp)->addComponent<Slider>();
      fundLabel = createObject("FundText", status)->addComponent<Text>();
      rewardLabel = createObject("RewardText", createObject("Info", inGame))->addComponent<Text>();
      GameObject* player = createObject("PlayerStats");
      levels = player->addComponent<LevelSystem>();
      funds = player->addComponent<FundSystem>();
      notice = player->addComponent<RewardText>();
    });
    // Runs one frame so that the components have started before a test calls them.
    frame();
  }
};

TEST_F(RewardsTest, FirstFrameShowsTheStartingValues) {
  EXPECT_EQ(expLabel->text, "Exp: 0 / 30");
  EXPECT_EQ(expBar->value(), 0.0f);
  EXPECT_EQ(fundLabel->text, "Fund: 0 $");
  EXPECT_EQ(levelLabel->text, "Level: 1");
  EXPECT_EQ(levels->GetLevel(), 1);
}

// The rewards are given in order; the other numbers are the state expected after the last one.
struct ExpCase {
  const char* name;
  std::vector<int> rewards;
  int level;
  int exp;
  int requireExp;
};
void PrintTo(const ExpCase& c, std::ostream* os) { *os << c.name; }

class LevelSystemTest : public RewardsTest, public ::testing::WithParamInterface<ExpCase> {};

TEST_P(LevelSystemTest, LevelsUpAsOftenAsTheExperienceAllows) {
  const ExpCase& c = GetParam();
  // No frame runs between the rewards and the checks, so GiveExp itself has to bring the label and
  // the bar up to date.
  for (const int r : c.rewards) levels->GiveExp(r);
  EXPECT_EQ(levels->GetLevel(), c.level);
  EXPECT_EQ(levels->Exp(), c.exp);
  EXPECT_EQ(levels->RequireExp(), c.requireExp);
  EXPECT_EQ(expLabel->text, "Exp: " + std::to_string(c.exp) + " / " + std::to_string(c.requireExp));
  // The bar shows the filled fraction of the current level, for example 10 / 90 or about 0.11. The
  // casts prevent an integer division, which would give 0.
  EXPECT_FLOAT_EQ(expBar->value(), static_cast<float>(c.exp) / static_cast<float>(c.requireExp));
}

// A level costs 30 times its number, and the remainder is kept. A reward of 100 pays 30 and then
// 60, leaving 10 of 90 at level 3. With 25, 25 and 70, the second reward reaches level 2 with 20
// left, and the third makes 90, which pays 60 and leaves 30.
const ExpCase kExpCases[] = {
    {"JustShort", {29}, 1, 29, 30},
    {"ExactlyOneLevel", {30}, 2, 0, 60},
    {"TwoLevelsInOneReward", {100}, 3, 10, 90},
    {"SurplusCarriesOver", {25, 25, 70}, 3, 30, 90},
    {"ManyLevels", {30 + 60 + 90 + 120 + 5}, 5, 5, 150},
    {"Nothing", {0}, 1, 0, 30},
};
INSTANTIATE_TEST_SUITE_P(Cases, LevelSystemTest, ::testing::ValuesIn(kExpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The 100 experience alone would bring the level system to level 3, so a label reading 7 can only
// come from the progression. The frame is run before the label is read.
TEST_F(RewardsTest, LevelLabelFollowsTheMissionNotTheExperience) {
  levels->GiveExp(100);
  gp->Level = 7;
  frame();
  EXPECT_EQ(levelLabel->text, "Level: 7");
}

TEST_F(RewardsTest, FundAddsAndTakes) {
  funds->AddFund(40);
  funds->AddFund(5);
  EXPECT_EQ(funds->GetFund(), 45);
  funds->TakeFund(30);
  EXPECT_EQ(funds->GetFund(), 15);
  EXPECT_EQ(fundLabel->text, "Fund: 15 $");
}

TEST_F(RewardsTest, RewardsInQuickSuccessionAddUpAndClearFiveSecondsAfterTheLast) {
  notice->Show(10, 5);
  EXPECT_EQ(rewardLabel->text, "EXP +10\nFund +5 $");
  advance(2.0f);
  notice->Show(10, 5);
  EXPECT_EQ(rewardLabel->text, "EXP +20\nFund +10 $");
  advance(4.9f);   // 6.9 s after the first: still showing
  EXPECT_EQ(rewardLabel->text, "EXP +20\nFund +10 $");
  // Now 5.1 s after the second reward, just past its five seconds.
  advance(0.2f);
  EXPECT_EQ(rewardLabel->text, "");
  notice->Show(3, 1);   // A fresh notice starts from nothing
  EXPECT_EQ(rewardLabel->text, "EXP +3\nFund +1 $");
}

struct NoticeCase {
  const char* name;
  float timeScale;
  float realSecondsShown;   // Negative: never clears
};
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class RewardTextTest : public RewardsTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(RewardTextTest, ClearsInScaledTime) {
  const NoticeCase& c = GetParam();
  Time::setTimeScale(c.timeScale);
  notice->Show(1, 1);
  // A notice that never clears has no end to test around, so 30 s stands in for it.
  const float shown = c.realSecondsShown < 0.0f ? 30.0f : c.realSecondsShown;
  // The two checks bracket the expected moment by 0.1 s on either side: 4.9 s and 5.1 s at normal
  // time, 9.9 s and 10.1 s at half speed.
  advance(shown - 0.1f);
  EXPECT_NE(rewardLabel->text, "");
  advance(0.2f);
  // For the frozen row the comparison turns round: the text must still be there after 30.1 s.
  EXPECT_EQ(rewardLabel->text.empty(), c.realSecondsShown >= 0.0f);
}

const NoticeCase kNoticeCases[] = {{"NormalTime", 1.0f, 5.0f}, {"HalfTime", 0.5f, 10.0f}, {"Frozen", 0.0f, -1.0f}};
INSTANTIATE_TEST_SUITE_P(Cases, RewardTextTest, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
