// The second advertising service's manager: its banner by scene, and the rewarded video's callback.
#include "ads/ad_manager.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace ob::test {
namespace {

using ads::ShowResult;
using game::AdManager;

class AdManagerTest : public AdsTest {
 protected:
  AdManagerTest() {
    // Both scenes build their own manager, so a scene load replaces the instance under test.
    for (int scene : {0, 1}) engine.registerScene(scene, [] { createObject("AdManager")->addComponent<AdManager>(); });
  }
  AdManager* manager() { return AdManager::Instance(); }
};

TEST_F(AdManagerTest, MenuBannerWaitsForTheServiceThenShowsOnce) {
  // A delay of 1.2 s falls between the tests at 1.0 and 1.5 s, so the banner is due at 1.5 s, not
  // as soon as the service is ready.
  knob(services::kAdTestInitDelay, "1.2");
  engine.loadSceneNow(0);
  play(1.4f);   // Tests at 0, 0.5 and 1.0 s found the service not initialised
  EXPECT_FALSE(placementAds.bannerShowing());
  play(0.2f);   // The test at 1.5 s finds it initialised
  EXPECT_TRUE(placementAds.bannerShowing());
  play(2.0f);
  // Two more seconds would cover four further tests; the count must stay at one.
  EXPECT_EQ(placementAds.bannerShows(), 1);
  EXPECT_EQ(placementAds.bannerPosition(), ads::BannerPosition::BottomCenter);
}

TEST_F(AdManagerTest, GameSceneHidesTheBanner) {
  engine.loadSceneNow(0);
  play(1.0f);
  ASSERT_TRUE(placementAds.bannerShowing());
  engine.loadScene(1);
  play(0.1f);
  EXPECT_FALSE(placementAds.bannerShowing());
  // The count is still the menu's single show, so the game scene hid the banner without showing it
  // again.
  EXPECT_EQ(placementAds.bannerShows(), 1);
}

TEST_F(AdManagerTest, InstanceFindsTheSceneManagerAgainAfterALoad) {
  engine.loadSceneNow(0);
  AdManager* first = manager();
  ASSERT_NE(first, nullptr);
  engine.loadScene(1);
  play(0.1f);
  ASSERT_NE(manager(), nullptr) << "the cache read empty and the new scene's manager was found";
  EXPECT_EQ(manager(), findComponent<AdManager>());
}

struct RewardedCase {
  const char* name;
  // Value given to the kAdTestFailure setting; "show" makes the video fail when it is shown.
  const char* failure;
  // Presses close halfway through the one-second video.
  bool closeEarly;
  // Callback runs expected before the extra Finished result at the end of the test.
  int rewardsPaid;
};

void PrintTo(const RewardedCase& c, std::ostream* os) { *os << c.name; }

const RewardedCase kRewardedCases[] = {
    {"FinishedPaysOnce", "none", false, 1},
    {"SkippedPaysNothing", "none", true, 0},
    {"FailedPaysNothing", "show", false, 0},
};

class RewardedVideoTest : public AdManagerTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedVideoTest, OnCompleteRunsOnlyWhenFinished) {
  const RewardedCase& c = GetParam();
  engine.loadSceneNow(1);
  play(0.5f);
  // Set after the half second of play, when the video has had time to become ready, so the
  // availability check below holds in the "show" case too.
  knob(services::kAdTestFailure, c.failure);
  int paid = 0;
  ASSERT_TRUE(manager()->RewardedAvailable());
  manager()->ShowRewardedVideoAd([&paid] { ++paid; });
  play(0.5f);
  if (c.closeEarly) placementAds.pressClose();
  play(1.0f);
  EXPECT_EQ(paid, c.rewardsPaid);
  // A later finished result without a new show finds no callback (or the kept one after a failure).
  manager()->RewardedCallbacks(ShowResult::Finished);
  // The finished case stays at 1 because its callback is used up. The skipped and failed cases go
  // from 0 to 1 here, because their callback was kept and the late Finished result runs it.
  EXPECT_EQ(paid, 1) << "a callback runs at most once";
}

INSTANTIATE_TEST_SUITE_P(Cases, RewardedVideoTest, ::testing::ValuesIn(kRewardedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike a skipped or failed show, a request made with no ready video must not keep its callback:
// the Finished result sent by hand finds nothing to run.
TEST_F(AdManagerTest, NoReadyVideoNeverCallsBack) {
  engine.loadSceneNow(1);   // Shown before the service has initialised
  int paid = 0;
  manager()->ShowRewardedVideoAd([&paid] { ++paid; });
  play(1.0f);
  manager()->RewardedCallbacks(ShowResult::Finished);
  EXPECT_EQ(paid, 0);
  EXPECT_FALSE(placementAds.fullScreenShowing());
}

TEST_F(AdManagerTest, InterstitialShowsOnlyWhenReady) {
  engine.loadSceneNow(1);
  // No frame has played yet, so the 0.2 s initialisation cannot be over; the second request comes
  // after 0.6 s.
  manager()->ShowInterstitial();
  play(0.1f);
  EXPECT_FALSE(placementAds.fullScreenShowing());
  play(0.5f);
  manager()->ShowInterstitial();
  play(0.1f);
  EXPECT_TRUE(placementAds.fullScreenShowing());
}

}  // namespace
}  // namespace ob::test
