// A thousand rewarded videos requested by the frame loop while the service's thread loads,
// shows and rewards them (every reward reported twice, some videos unfilled or closed early):
// exactly the rewards earned are granted, each to the request it was shown for. Run under the
// thread sanitizer too (scripts/test tsan).
#include <gtest/gtest.h>

#include "ads/google_ad_manager.h"
#include "ads_fixture.h"

namespace ob::test {
namespace {

using game::GoogleAdManager;

TEST(RewardedStressTest, ThousandRequestsGrantExactlyTheRewardsEarned) {
  Engine engine;
  SettingsSystem settings{makeTempDir()};
  ads::MobileAdsService service(true, 7);
  engine.addSystem(&settings);
  engine.addSystem(&service);
  Settings::setString(services::kAdTestLoadDelay.key, "0");
  Settings::setString(services::kAdTestShowSeconds.key, "0.05");
  Settings::setString(services::kAdTestFillRate.key, "0.8");
  service.setRepeatRewards(true);
  log::setEnabled(false);
  auto* manager = createObject("GoogleAdManager")->addComponent<GoogleAdManager>();
  engine.step(kFrame);

  constexpr int kRequests = 1000;
  int requests = 0;
  int revives = 0;
  int purchases = 0;
  int unrewarded = 0;
  bool waiting = false;
  bool closeThisOne = false;
  int frames = 0;
  // The frame loop runs without waiting for the service: its thread answers whenever it can.
  while ((requests < kRequests || waiting) && frames < 2'000'000) {
    if (!waiting) {
      manager->UserChoseRewardedAd();
      ((requests % 2) ? manager->RV_upgrade : manager->RV_revive) = true;
      closeThisOne = requests % 7 == 3;
      waiting = true;
      ++requests;
    }
    if (closeThisOne && service.fullScreenShowing()) {
      service.pressClose();
      closeThisOne = false;
    }
    engine.step(kFrame);
    ++frames;
    if (manager->give_Revive) {
      manager->give_Revive = false;
      ++revives;
      waiting = false;
    }
    if (manager->give_Upgrade) {
      manager->give_Upgrade = false;
      ++purchases;
      waiting = false;
    }
    if (manager->RV_ended_without_reward) {
      manager->RV_ended_without_reward = false;
      ++unrewarded;
      waiting = false;
    }
  }
  // Let anything still on its way arrive: nothing more may be granted.
  for (int i = 0; i < 30; ++i) {
    engine.step(kFrame);
    service.flush();
  }
  log::setEnabled(true);
  EXPECT_EQ(requests, kRequests);
  EXPECT_FALSE(manager->give_Revive);
  EXPECT_FALSE(manager->give_Upgrade);
  EXPECT_EQ(revives + purchases, service.rewardsEarned());
  EXPECT_EQ(revives + purchases + unrewarded, kRequests);
  EXPECT_GT(unrewarded, 0);
  EXPECT_GT(revives, 0);
  EXPECT_GT(purchases, 0);
}

}  // namespace
}  // namespace ob::test
