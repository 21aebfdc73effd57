// The game state: the kill counter, the stored mission check, game over and the revive offer,
// the revive grant and its invincibility, the countdown running out, pausing on focus loss, and
// scene loads.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace ob::test {
namespace {

// Plays the game flow on the scene from makeFlowScene: kill label, stored level, game over, revive
// by video, pausing and scene loads. Tests store their settings before building, since the first
// frame already acts on them, then call gm or gp and let time pass. GameOver hides the player and
// starts a countdown, ReviveReward asks for a video, and its outcome arrives on a later frame.
// Waits for a video use play or playUntil, which flush the advertising service after each frame.
class GameManagerTest : public GameTest {};

struct CounterCase {
  const char* name;
  int level;
  bool endless;
  int tempKills;
  const char* expected;
};
void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class KillCounterTest : public GameTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(KillCounterTest, ShowsTheTargetOrTheCountAlone) {
  const CounterCase& c = GetParam();
  setInt(saved::kLevel, c.level);
  makeFlowScene();
  gp->UnlimitedEnemies = c.endless;
  gm->tempKills = c.tempKills;
  // The flag and the count were changed after the scene's first frame, so one more is needed for
  // the label to follow.
  frame();
  EXPECT_EQ(gm->text_TempKills->text, c.expected);
}

// The fixture's target is the level plus 2, so missions 1, 3 and 10 need 3, 5 and 12. Endless play
// and level 11 have no target and show the count alone.
const CounterCase kCounterCases[] = {
    {"MissionThreeStart", 3, false, 0, "Kills: 0/5"},
    {"MissionOneMidway", 1, false, 2, "Kills: 2/3"},
    {"MissionTen", 10, false, 7, "Kills: 7/12"},
    {"EndlessPlay", 11, true, 40, "Kills: 40"},
    {"AfterMissionTenBeforeContinuing", 11, false, 4, "Kills: 4"},
};
INSTANTIATE_TEST_SUITE_P(Cases, KillCounterTest, ::testing::ValuesIn(kCounterCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StoredLevelCase {
  const char* name;
  int stored;
  int expectedLevel;
  int expectedWarnings;
};
void PrintTo(const StoredLevelCase& c, std::ostream* os) { *os << c.name; }

class StoredLevelTest : public GameTest, public ::testing::WithParamInterface<StoredLevelCase> {};

// A damaged or hand-edited store plays mission 1 and keeps its value until a mission completes.
TEST_P(StoredLevelTest, OutOfRangePlaysMissionOneWithOneWarning) {
  const StoredLevelCase& c = GetParam();
  setInt(saved::kLevel, c.stored);
  // The warning counter is a running total, so the test compares its growth. The extra frames
  // after the build would reveal a warning repeated every frame.
  const int warningsBefore = log::warningCount();
  makeFlowScene();
  frames(3);
  EXPECT_EQ(gp->Level, c.expectedLevel);
  EXPECT_EQ(log::warningCount() - warningsBefore, c.expectedWarnings);
  EXPECT_EQ(getInt(saved::kLevel), c.stored);
  EXPECT_EQ(gp->MissionTarget(), c.expectedLevel <= 10 ? c.expectedLevel + 2 : 0);

  // Level 11 has a target of 0, so a single kill is made there just to exercise the counting.
  kill(gp->MissionTarget() > 0 ? gp->MissionTarget() : 1);   // Counting never reads past the table
  if (c.expectedLevel <= 10) {
    advance(1.1f);
    // The new value follows the mission played and not the bad one stored: 99 plays mission 1 and
    // becomes 2.
    EXPECT_EQ(getInt(saved::kLevel), c.expectedLevel + 1);   // Written once a mission completes
  }
}

// The accepted range is 1 to 11. Level 11 is what completing mission 10 leaves behind, so it is
// kept without a warning, while 12 falls back to mission 1.
const StoredLevelCase kStoredLevelCases[] = {
    {"Zero", 0, 1, 1},          {"Negative", -4, 1, 1}, {"NinetyNine", 99, 1, 1},
    {"Twelve", 12, 1, 1},       {"One", 1, 1, 0},       {"Eleven", 11, 11, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, StoredLevelTest, ::testing::ValuesIn(kStoredLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MusicCase {
  const char* name;
  int music;
  float volume;
};
void PrintTo(const MusicCase& c, std::ostream* os) { *os << c.name; }

class MusicTest : public GameTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(MusicTest, FirstFrameSetsTimeScaleAndTheMusicVolumeOfTheInvertedSwitch) {
  setInt(saved::kMusic, GetParam().music);
  // Time is stopped beforehand, so the check for 1 shows that the scene's start sets the scale
  // itself.
  Time::setTimeScale(0.0f);
  makeFlowScene();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(gm->Source->volume, GetParam().volume);
}

const MusicCase kMusicCases[] = {{"On", saved::kSwitchOn, 1.0f}, {"Off", saved::kSwitchOff, 0.0f}};
INSTANTIATE_TEST_SUITE_P(Cases, MusicTest, ::testing::ValuesIn(kMusicCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameManagerTest, GameOverOffersTheRevive) {
  makeFlowScene();
  gm->Kills = 17;
  // A value that is neither 0 nor 1, so that both stopping and resetting the time would be
  // noticed.
  Time::setTimeScale(0.5f);
  gm->GameOver();
  EXPECT_TRUE(gm->RevivePop->activeSelf());
  EXPECT_EQ(gm->ReviveFillImage->fillAmount, 1.0f);
  EXPECT_TRUE(gm->ReviveFillImage->gameObject().getComponent<TweenFill>()->isPlaying());
  EXPECT_EQ(gm->text_Kills->text, "X 17");
  EXPECT_FALSE(playerObject->activeSelf());
  EXPECT_TRUE(gm->LobbyCam->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0.5f);   // Game over leaves the time scale alone
  EXPECT_EQ(device.vibrations(), 1);
  EXPECT_EQ(customEvents(), (std::vector<std::string>{"Player Dead", "Kills => 17"}));
  EXPECT_EQ(events(), (std::vector<std::string>{"Player Died"}));
}

TEST_F(GameManagerTest, GameOverDoesNotVibrateWithVibrationOff) {
  setInt(saved::kVibration, saved::kSwitchOff);
  makeFlowScene();
  gm->GameOver();
  EXPECT_EQ(device.vibrations(), 0);
}

TEST_F(GameManagerTest, ReviveRequestOnlineHidesTheOffer) {
  knob(services::kAdTestLoadDelay, "30");   // The video is still loading throughout
  makeFlowScene();
  gm->GameOver();
  gm->ReviveReward();
  EXPECT_TRUE(ads->RV_revive);
  EXPECT_TRUE(ads->rewardedAd);
  EXPECT_FALSE(gm->RevivePop->activeSelf());
  EXPECT_FALSE(gm->ReviveWarning->activeSelf());
  // 4.5 s stays inside the 5 s wait for the video, yet would use up most of a countdown left
  // running.
  play(4.5f);
  EXPECT_FALSE(gm->GameOverPop->activeSelf());   // Waiting for the video: no countdown runs
  EXPECT_FALSE(gm->RevivePop->activeSelf());
  EXPECT_TRUE(ads->RV_revive);
  // 6 s in all passes the 5 s limit by about one second, so the fresh countdown still has some 4 s
  // left and game over is not shown.
  play(1.5f);   // No answer in 5 s: it failed to load, and the offer comes back with a fresh countdown
  EXPECT_TRUE(gm->RevivePop->activeSelf());
  EXPECT_FALSE(gm->GameOverPop->activeSelf());
  EXPECT_FALSE(ads->RV_revive);
}

TEST_F(GameManagerTest, ReviveRequestOfflineWarnsWithoutRestartingAShowingWarning) {
  goOffline();
  makeFlowScene();
  gm->GameOver();
  gm->ReviveReward();
  EXPECT_FALSE(ads->RV_revive);
  EXPECT_FALSE(mobileAds.fullScreenShowing());
  EXPECT_TRUE(gm->RevivePop->activeSelf());
  EXPECT_TRUE(gm->ReviveWarning->activeSelf());
  // The warning grows from 0 to 1 in 0.5 s, so this stops about midway, where a restart would be
  // visible as a drop to 0.
  advance(0.25f);
  const float halfway = gm->ReviveWarning->transform().localScale().x;
  EXPECT_GT(halfway, 0.0f);
  gm->ReviveReward();   // Still showing: not restarted
  EXPECT_EQ(gm->ReviveWarning->transform().localScale().x, halfway);
  // 0.75 s in all is past the end of the tween, which must rest at exactly its final size.
  advance(0.5f);
  EXPECT_EQ(gm->ReviveWarning->transform().localScale().x, 1.0f);
}

struct InvincibleCase {
  const char* name;
  float timeScale;
  // Three seconds of game time divided by the time scale: 3 / 0.5 gives 6 real seconds.
  float realSecondsInvincible;
};
void PrintTo(const InvincibleCase& c, std::ostream* os) { *os << c.name; }

class ReviveTest : public GameTest, public ::testing::WithParamInterface<InvincibleCase> {};

// The reward of a video watched to the end is handed over on the frame loop; the protection
// lasts 3 seconds of game time.
TEST_P(ReviveTest, GrantOnTheFrameLoopAndThreeScaledSecondsOfProtection) {
  const InvincibleCase& c = GetParam();
  makeFlowScene();
  auto* health = playerObject->getComponent<HealthManager>();
  // Lowered from full so that the refill to 100 shows.
  health->SetHealth(30.0f);
  gm->GameOver();
  gm->ReviveReward();
  // The player being active again is the sign that the reward was handed over; the checks below
  // describe that moment.
  ASSERT_TRUE(playUntil([&] { return playerObject->activeSelf(); }));
  EXPECT_EQ(mobileAds.rewardsEarned(), 1);
  EXPECT_FALSE(ads->give_Revive);
  EXPECT_FALSE(ads->RV_revive);
  EXPECT_FALSE(gm->RevivePop->activeSelf());
  EXPECT_TRUE(playerObject->activeSelf());
  EXPECT_FALSE(gm->LobbyCam->activeSelf());   // The player's view alone again
  // The grant raised isRevived; the player, switched on again, took it up in the same frame.
  EXPECT_FALSE(gm->isRevived);
  EXPECT_EQ(health->health, 100.0f);
  EXPECT_TRUE(gm->isInvincible);
  auto* player = playerObject->getComponent<game::Player>();
  EXPECT_TRUE(player->noDamage);
  EXPECT_EQ(events().back(), "Revived using Rewarded Ad");

  Time::setTimeScale(c.timeScale);
  // Looks 0.1 s before the end and then 0.1 s after it, for example at 5.9 s and 6.1 s in the
  // half-time case.
  advance(c.realSecondsInvincible - 0.1f);
  EXPECT_TRUE(gm->isInvincible);
  advance(0.2f);
  EXPECT_FALSE(gm->isInvincible);
  EXPECT_FALSE(player->noDamage);
  // The half-time case has run 6.1 real seconds, longer than the 5 s countdown, so one left
  // running would have shown this pop-up.
  EXPECT_FALSE(gm->GameOverPop->activeSelf());   // The countdown ended with the revive
}

const InvincibleCase kInvincibleCases[] = {{"NormalTime", 1.0f, 3.0f}, {"HalfTime", 0.5f, 6.0f}};
INSTANTIATE_TEST_SUITE_P(Cases, ReviveTest, ::testing::ValuesIn(kInvincibleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameManagerTest, SecondDeathOffersTheReviveAgainWithTheNewTotal) {
  makeFlowScene();
  gm->Kills = 3;
  gm->GameOver();
  gm->ReviveReward();
  ASSERT_TRUE(playUntil([&] { return playerObject->activeSelf(); }));
  gm->Kills = 9;
  gm->GameOver();
  EXPECT_TRUE(gm->RevivePop->activeSelf());
  EXPECT_EQ(gm->text_Kills->text, "X 9");
  EXPECT_EQ(customEvents(),
            (std::vector<std::string>{"Player Dead", "Kills => 3", "Player Dead", "Kills => 9"}));
}

TEST_F(GameManagerTest, CountdownRunningOutInRealTimeShowsGameOverPop) {
  makeFlowScene();
  gm->GameOver();
  Time::setTimeScale(0.0f);   // Real time: a frozen game still runs out
  // 4.9 s is just short of the 5 s countdown, and the 0.2 s further down carries it past the end.
  advance(4.9f);
  EXPECT_TRUE(gm->RevivePop->activeSelf());
  EXPECT_FALSE(gm->GameOverPop->activeSelf());
  EXPECT_GT(gm->ReviveFillImage->fillAmount, 0.0f);
  advance(0.2f);
  EXPECT_FALSE(gm->RevivePop->activeSelf());
  EXPECT_TRUE(gm->GameOverPop->activeSelf());
}

// Ways a video can end without a reward. ClosedEarly needs the test to press close; the other two
// come from the failure setting alone.
enum class Ending { ClosedEarly, FailedToLoad, FailedToShow };

struct NoRewardCase {
  const char* name;
  const char* failure;   // "AdTest.Failure"
  Ending ending;
};
void PrintTo(const NoRewardCase& c, std::ostream* os) { *os << c.name; }

class NoRewardTest : public GameTest, public ::testing::WithParamInterface<NoRewardCase> {};

TEST_P(NoRewardTest, VideoEndingWithoutRewardBringsTheOfferBack) {
  const NoRewardCase& c = GetParam();
  knob(services::kAdTestFailure, c.failure);
  // Long enough that closing after about a second is well before the reward is earned.
  knob(services::kAdTestShowSeconds, "5");
  makeFlowScene();
  gm->GameOver();
  // Uses up 3 of the 5 seconds first, so an offer that merely resumed would have 2 left and fail
  // the 4.8 s check below.
  advance(3.0f);
  gm->ReviveReward();
  ASSERT_FALSE(gm->RevivePop->activeSelf());
  ASSERT_TRUE(ads->RV_revive);
  if (c.ending == Ending::ClosedEarly) {
    play(1.0f);
    ASSERT_TRUE(mobileAds.fullScreenShowing());
    mobileAds.pressClose();
  }
  // The 2 s limit is shorter than the 5 s wait for a silent video, so the failure itself must
  // bring the offer back.
  ASSERT_TRUE(playUntil([&] { return gm->RevivePop->activeSelf(); }, 2.0f));
  // The game manager clears this flag when the ended video was for a revive. The shop test below
  // expects it to stay set.
  EXPECT_FALSE(ads->RV_ended_without_reward);
  EXPECT_FALSE(ads->RV_revive);
  EXPECT_FALSE(ads->give_Revive);
  EXPECT_FALSE(playerObject->activeSelf());
  EXPECT_EQ(mobileAds.rewardsEarned(), 0);
  // A frame may already have run on the new countdown, hence the small tolerance.
  EXPECT_NEAR(gm->ReviveFillImage->fillAmount, 1.0f, 0.01f);
  advance(4.8f);   // The countdown starts again from the full 5 seconds
  EXPECT_TRUE(gm->RevivePop->activeSelf());
  advance(0.3f);
  EXPECT_TRUE(gm->GameOverPop->activeSelf());
}

const NoRewardCase kNoRewardCases[] = {
    {"ClosedEarly", "none", Ending::ClosedEarly},
    {"FailedToLoad", "load", Ending::FailedToLoad},
    {"FailedToShow", "show", Ending::FailedToShow},
};
INSTANTIATE_TEST_SUITE_P(Cases, NoRewardTest, ::testing::ValuesIn(kNoRewardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameManagerTest, VideoWithoutRewardForTheShopLeavesTheReviveAlone) {
  makeFlowScene();
  ads->UserChoseRewardedAd();   // No revive was requested: the shop's video
  ads->RV_upgrade = true;
  ASSERT_TRUE(playUntil([&] { return mobileAds.fullScreenShowing(); }));
  mobileAds.pressClose();
  // Gives the game manager frames in which it could wrongly take the ended video for its own.
  play(0.5f);
  EXPECT_FALSE(gm->RevivePop->activeSelf());
  EXPECT_TRUE(ads->RV_ended_without_reward) << "left for the shop, whose video it was";
}

struct FocusCase {
  const char* name;
  AppEvent event;
  bool pauses;
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusTest : public GameTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusTest, LosingFocusDuringPlayPauses) {
  const FocusCase& c = GetParam();
  makeFlowScene();
  engine.sendAppEvent(c.event);
  // No frame runs after the event, so the pause must happen while it is handled. That matters
  // because an app in the background may get no more frames.
  EXPECT_EQ(Time::timeScale(), c.pauses ? 0.0f : 1.0f);
  EXPECT_EQ(gm->PausePop->activeSelf(), c.pauses);
  engine.sendAppEvent(AppEvent::FocusGained);
  engine.sendAppEvent(AppEvent::EnteredForeground);
  frames(2);
  EXPECT_EQ(Time::timeScale(), c.pauses ? 0.0f : 1.0f);   // Coming back does not resume
}

const FocusCase kFocusCases[] = {
    {"FocusLost", AppEvent::FocusLost, true},
    {"EnteringBackground", AppEvent::EnteringBackground, true},
    {"FocusGained", AppEvent::FocusGained, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, FocusTest, ::testing::ValuesIn(kFocusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameManagerTest, LosingFocusUnderTheMissionPopUpAddsNoPause) {
  makeFlowScene();
  kill(gp->MissionTarget());
  advance(1.1f);
  // The test means something only while this pop-up is open, so it stops here if the mission did
  // not complete.
  ASSERT_TRUE(gp->MissionCompletePop->activeSelf());
  engine.sendAppEvent(AppEvent::FocusLost);
  EXPECT_FALSE(gm->PausePop->activeSelf());
  gp->NextMission();
  // Play goes on at full speed straight away, with no extra pause that the player would first have
  // to resume.
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(GameManagerTest, PauseAndResume) {
  makeFlowScene();
  gm->Pause();
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(gm->PausePop->activeSelf());
  gm->Resume();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(gm->PausePop->activeSelf());
}

TEST_F(GameManagerTest, RestartReloadsTheActiveSceneAndMenuLoadsSceneZero) {
  std::vector<int> built;
  engine.registerScene(kMenuScene, [&] { built.push_back(kMenuScene); });
  // Only the game scene creates a game manager, which is why Instance must be empty once the menu
  // has loaded.
  engine.registerScene(kGameScene, [&] {
    built.push_back(kGameScene);
    makeGameManager();
  });
  engine.loadSceneNow(kGameScene);
  // Goes through Instance, as Restart replaces the scene and its manager. The frame after each
  // request carries out the load, and built records the order.
  GameManager::Instance->Restart();
  frame();
  EXPECT_EQ(built, (std::vector<int>{kGameScene, kGameScene}));
  ASSERT_TRUE(GameManager::Instance);   // The reloaded scene registered its own
  GameManager::Instance->Menu();
  frame();
  EXPECT_EQ(built, (std::vector<int>{kGameScene, kGameScene, kMenuScene}));
  EXPECT_EQ(engine.activeScene(), kMenuScene);
  EXPECT_FALSE(GameManager::Instance);
}

TEST_F(GameManagerTest, ASecondGameManagerRemovesItself) {
  makeFlowScene();
  // Held as a Ref, which reads false once the object is destroyed; a raw pointer could not be
  // checked.
  const Ref<GameObject> second = createObject("GameManager2");
  second->addComponent<GameManager>();
  frame();
  EXPECT_EQ(GameManager::Instance.get(), gm);
  EXPECT_FALSE(second);
}

}  // namespace
}  // namespace ob::test
