// The rewarded-video hand-off and the banner and interstitial requests, with the test service
// reporting from its own thread.
#include "ads/google_ad_manager.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace ob::test {
namespace {

using game::GoogleAdManager;

class GoogleAdManagerTest : public AdsTest {
 protected:
  // The base fixture sets 0.2 s to initialise and 0.1 s to load, so 0.5 s leaves the banner loaded
  // before a test body begins.
  GoogleAdManagerTest() {
    manager = createObject("GoogleAdManager")->addComponent<GoogleAdManager>();
    play(0.5f);   // First frame: the banner is requested and loads
  }
  GoogleAdManager* manager = nullptr;
};

enum class Ask { Revive, Upgrade };
// Watches leaves the page to run its course; ClosesEarly presses Close part way through the 1 s
// video.
enum class Viewer { Watches, ClosesEarly };

// One course a rewarded video can take and the flags it must leave. At most one of revivePaid and
// upgradePaid is true, and endedWithoutReward is true exactly when neither is.
struct HandOffCase {
  const char* name;
  Ask ask;
  const char* failure;      // "AdTest.Failure"
  const char* fillRate;     // "AdTest.FillRate"
  Viewer viewer;
  bool revivePaid;
  bool upgradePaid;
  bool endedWithoutReward;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const HandOffCase& c, std::ostream* os) { *os << c.name; }

const HandOffCase kHandOffCases[] = {
    {"ReviveWatchedToTheEnd", Ask::Revive, "none", "1", Viewer::Watches, true, false, false},
    {"ShopVideoWatchedToTheEnd", Ask::Upgrade, "none", "1", Viewer::Watches, false, true, false},
    {"ClosedEarlyGrantsNothing", Ask::Revive, "none", "1", Viewer::ClosesEarly, false, false, true},
    {"ViewerSkipsGrantsNothing", Ask::Upgrade, "skip", "1", Viewer::Watches, false, false, true},
    {"FailedToLoad", Ask::Revive, "load", "1", Viewer::Watches, false, false, true},
    {"NoFill", Ask::Upgrade, "none", "0", Viewer::Watches, false, false, true},
    {"FailedToShow", Ask::Revive, "show", "1", Viewer::Watches, false, false, true},
};

class HandOffTest : public GoogleAdManagerTest, public ::testing::WithParamInterface<HandOffCase> {};

TEST_P(HandOffTest, RewardPaysOnlyWhatWasEarned) {
  const HandOffCase& c = GetParam();
  // Set after the constructor has let the banner load, so a failure or missing fill cannot disturb
  // that first load.
  knob(services::kAdTestFailure, c.failure);
  knob(services::kAdTestFillRate, c.fillRate);
  const int earnedBefore = mobileAds.rewardsEarned();
  // The request comes before its flag is raised, because UserChoseRewardedAd lowers a request left
  // over from an earlier video.
  manager->UserChoseRewardedAd();
  ASSERT_TRUE(manager->rewardedAd);
  (c.ask == Ask::Revive ? manager->RV_revive : manager->RV_upgrade) = true;
  // With 0.1 s to load and 1 s to show, 0.5 s lands while the page is up, before the reward. The 2
  // s played later run well past the end at about 1.1 s.
  play(0.5f);
  if (c.viewer == Viewer::ClosesEarly) {
    EXPECT_TRUE(mobileAds.fullScreenShowing());
    mobileAds.pressClose();
  }
  play(2.0f);
  EXPECT_FALSE(mobileAds.fullScreenShowing());
  EXPECT_EQ(manager->give_Revive, c.revivePaid);
  EXPECT_EQ(manager->give_Upgrade, c.upgradePaid);
  EXPECT_EQ(manager->RV_ended_without_reward, c.endedWithoutReward);
  // The service's own count has to agree with the flags: one reward in a paid case, none in the
  // others.
  EXPECT_EQ(mobileAds.rewardsEarned() - earnedBefore, c.revivePaid || c.upgradePaid ? 1 : 0);
  // Paid once: after the consumer lowers the flag, nothing raises it again.
  manager->give_Revive = false;
  manager->give_Upgrade = false;
  play(3.0f);
  EXPECT_FALSE(manager->give_Revive);
  EXPECT_FALSE(manager->give_Upgrade);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HandOffTest, ::testing::ValuesIn(kHandOffCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A load the service answers late still shows its video; one it never answers (or answers after
// the manager gave up) fails as a failed load does, and its late answer opens no page.
struct SlowLoadCase {
  const char* name;
  const char* loadDelay;    // "AdTest.LoadDelay", seconds
  bool shows;               // The video's page opens
};
void PrintTo(const SlowLoadCase& c, std::ostream* os) { *os << c.name; }

class SlowLoadTest : public GoogleAdManagerTest, public ::testing::WithParamInterface<SlowLoadCase> {};

// The delays bracket the manager's time limit: an answer at 4.8 s must still show, one at 7 s must
// not, so it has to give up somewhere between. The check at 4.5 s comes before any of the answers.
TEST_P(SlowLoadTest, ALoadNotAnsweredInAFewSecondsFailsLikeAFailedLoad) {
  knob(services::kAdTestLoadDelay, GetParam().loadDelay);
  manager->UserChoseRewardedAd();
  manager->RV_revive = true;
  play(4.5f);
  EXPECT_FALSE(manager->RV_ended_without_reward) << "still waiting, well within its time";
  bool opened = false;
  // play(kFrame) rounds to exactly one frame, so the page is sampled after each frame. The result
  // is latched because the page is up for only 1 s and has closed again by the end of the loop.
  for (int i = 0; i < 60 * 5; ++i) {
    play(kFrame);
    opened = opened || mobileAds.fullScreenShowing();
  }
  EXPECT_EQ(opened, GetParam().shows);
  EXPECT_EQ(manager->RV_ended_without_reward, !GetParam().shows);
  EXPECT_EQ(manager->RV_revive, !GetParam().shows) << "paid when shown; a failed load leaves the request to its caller";
  play(10.0f);
  EXPECT_FALSE(mobileAds.fullScreenShowing());
  EXPECT_EQ(manager->give_Revive, GetParam().shows);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowLoadTest,
                         ::testing::Values(SlowLoadCase{"AnsweredAfterFourSeconds", "4.8", true},
                                           SlowLoadCase{"AnsweredTooLate", "7", false},
                                           SlowLoadCase{"NeverAnswered", "1000000000", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards against a stale RV_upgrade: if it survived the next request, the reward for the revive
// video could also pay for the shop item.
TEST_F(GoogleAdManagerTest, AbandonedShopVideoIsNotPaidByTheNextRevive) {
  manager->UserChoseRewardedAd();
  manager->RV_upgrade = true;
  play(0.5f);
  mobileAds.pressClose();   // The shop video is closed before its reward
  play(0.5f);
  EXPECT_TRUE(manager->RV_ended_without_reward);
  manager->UserChoseRewardedAd();
  EXPECT_FALSE(manager->RV_upgrade) << "the abandoned request is lowered";
  EXPECT_FALSE(manager->RV_ended_without_reward);
  manager->RV_revive = true;
  play(2.0f);
  EXPECT_TRUE(manager->give_Revive);
  EXPECT_FALSE(manager->give_Upgrade) << "no purchase nobody asked for";
}

// Counted from the requests, the first loads at 0.1 s and the second at 0.6 s, showing until about
// 1.6 s. The checks at 0.3, 0.8 and 2.3 s fall before, during and after that showing.
TEST_F(GoogleAdManagerTest, DroppedRewardedObjectAsksTheCurrentOneToShow) {
  manager->UserChoseRewardedAd();
  const auto first = manager->rewardedAd.get();
  knob(services::kAdTestLoadDelay, "0.6");   // The second request takes longer to load
  manager->UserChoseRewardedAd();
  const auto second = manager->rewardedAd.get();
  manager->RV_revive = true;
  ASSERT_NE(first, second);
  play(0.3f);   // The first has loaded and asked the second, not yet loaded: nothing shows
  EXPECT_TRUE(first->isLoaded());
  EXPECT_FALSE(mobileAds.fullScreenShowing());
  play(0.5f);   // The second loads and shows itself
  EXPECT_TRUE(mobileAds.fullScreenShowing());
  play(1.5f);
  EXPECT_TRUE(second->rewardEarned());
  EXPECT_FALSE(first->rewardEarned());
  EXPECT_TRUE(first->isLoaded()) << "the first is never shown";
  EXPECT_TRUE(manager->give_Revive);
}

TEST_F(GoogleAdManagerTest, RewardOfAnEarlierVideoPaysNothing) {
  manager->UserChoseRewardedAd();
  const auto earlier = manager->rewardedAd.get();
  manager->UserChoseRewardedAd();
  manager->RV_revive = true;
  // The handler is called directly with the replaced video as sender and no frame is played, so
  // nothing but its check of the sender decides the outcome. RV_revive has to stay up for the
  // current video to pay.
  manager->HandleUserEarnedReward(*earlier, {{}, {"Reward", 1.0}});
  EXPECT_FALSE(manager->give_Revive);
  EXPECT_TRUE(manager->RV_revive);
}

// The first request would load at 0.5 s; the second, made at 0.2 s, loads at 0.7 s. The check at
// 0.6 s would therefore catch the first one showing, and the check at 0.8 s finds the second,
// which is gone by 2.3 s.
TEST_F(GoogleAdManagerTest, InterstitialRequestReplacesOneStillLoading) {
  knob(services::kAdTestLoadDelay, "0.5");
  manager->ShowInterstitial();
  play(0.2f);
  EXPECT_FALSE(mobileAds.fullScreenShowing());
  manager->ShowInterstitial();   // The first, still loading, is destroyed
  play(0.4f);
  EXPECT_FALSE(mobileAds.fullScreenShowing()) << "the destroyed one never answers";
  play(0.2f);
  EXPECT_TRUE(mobileAds.fullScreenShowing()) << "the new one shows once it has loaded";
  play(1.5f);
  EXPECT_FALSE(mobileAds.fullScreenShowing());
}

TEST_F(GoogleAdManagerTest, BannerLoadsAtStartAndItsLoadEventAsksTheInterstitialToShow) {
  ASSERT_TRUE(manager->bannerView);
  EXPECT_TRUE(manager->bannerView->isLoaded());
  EXPECT_TRUE(mobileAds.bannerShowing());
  // The interstitial made at start was never loaded: the banner's load event shows nothing.
  EXPECT_FALSE(mobileAds.fullScreenShowing());
  // A new banner replaces the old, which is destroyed.
  const auto old = manager->bannerView.get();
  manager->RequestBanner();
  // Checked before another frame runs: RequestBanner itself must destroy the old banner, not leave
  // that to a later update.
  EXPECT_TRUE(old->destroyed());
  play(0.2f);
  EXPECT_TRUE(mobileAds.bannerShowing());
}

TEST_F(GoogleAdManagerTest, ManagerSurvivesSceneLoadsAndASecondOneStepsAside) {
  // Scene 1 creates a manager of its own, so loading it produces a duplicate. The raised flag and
  // the banner pointer serve as marks that the surviving manager is the first one with its state
  // intact.
  engine.registerScene(1, [] { createObject("GoogleAdManager")->addComponent<GoogleAdManager>(); });
  manager->RV_upgrade = true;
  const auto banner = manager->bannerView.get();
  engine.loadScene(1);
  play(0.2f);
  EXPECT_EQ(GoogleAdManager::Instance.get(), manager);
  EXPECT_EQ(manager->bannerView.get(), banner);
  EXPECT_TRUE(manager->RV_upgrade);
  EXPECT_EQ(findComponents<GoogleAdManager>().size(), 1u);
}

TEST_F(GoogleAdManagerTest, WithoutAServiceARewardedRequestEndsWithoutAReward) {
  engine.removeSystem(&mobileAds);
  manager->UserChoseRewardedAd();
  ASSERT_TRUE(manager->rewardedAd);
  manager->RV_revive = true;
  // No frame has run since the request, so the failure must be reported within UserChoseRewardedAd
  // itself, and raising RV_revive afterwards must not clear it.
  EXPECT_TRUE(manager->RV_ended_without_reward);
  // play() still flushes mobileAds, which is a member of the fixture and outlives its removal from
  // the engine.
  play(2.0f);
  EXPECT_FALSE(manager->rewardedAd->isLoaded());
  EXPECT_FALSE(manager->give_Revive);
}

}  // namespace
}  // namespace ob::test
