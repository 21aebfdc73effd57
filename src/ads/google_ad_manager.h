// GoogleAdManager: the main advertising manager. One instance serves the whole run and survives
// scene loads; it shows the banner, requests and shows interstitials, and serves the rewarded
// videos that revive the player and pay for a purchase in the between-missions shop.
//
// The rewarded-video hand-off. A caller lowers any stale request with UserChoseRewardedAd()
// (which also requests the video), then, when rewardedAd is present, raises its own owed flag
// RV_revive or RV_upgrade. The earned-reward event moves each raised owed flag into its paid
// flag give_Revive or give_Upgrade; the caller's frame loop acts on a raised paid flag and lowers
// it. A video that ends without a reward (it failed to load or to show, or was closed early)
// raises RV_ended_without_reward instead, which the caller reads and lowers on its frame loop.
// A video whose load has not been answered kRewardedLoadSeconds after the request fails as a
// failed load does: the service may never answer, and the player must not wait on it for ever.
// While the video's page is up the game is held (mobile_ads.h): the outcomes wait here and are
// handled on the first frame after the page closes.
//
// Threads: the advertising service reports from its own thread (platform/device/mobile_ads.h).
// The loaded handlers run there and only ask the current advertisement to show. The outcomes of
// a rewarded video (earned reward, failed to load or to show, closed) are handed to the frame
// loop and handled in update(), so the owed and paid flags move on the game thread, in order with
// the callers' requests: a late or repeated event of an earlier video can never pay a request
// made after it. The flags are AtomicFlags all the same, safe to read from anywhere.
//
// Lifecycle:
//   awake   registers Instance by the singleton rule (a second manager removes its own object);
//           empty unit identifiers are read from the settings (platform/device/service_settings.h).
//   update  handles the rewarded outcomes reported since the last frame, then gives up a load that
//           took too long (it runs at time scale 0 too).
//   start   keeps its object across scene loads, initialises the service, creates (without
//           loading) the first interstitial and rewarded objects, and requests the banner.
//   onDestroy  detaches every advertisement object it made, so no handler runs afterwards.
// Without an advertising service in the engine it warns once; its advertisement objects are made
// but never load, and a rewarded request ends at once without a reward (RV_ended_without_reward).
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/singleton.h"
#include "platform/core/scene.h"
#include "platform/device/ad_slot.h"
#include "platform/device/atomic_flag.h"
#include "platform/device/mobile_ads.h"

namespace ob::game {

class GoogleAdManager : public ob::Component, public Singleton<GoogleAdManager> {
 public:
  static constexpr double kRewardedLoadSeconds = 5.0;   // Unscaled seconds a rewarded load may take
  // Instance (Singleton): the registered manager.
  ads::AdSlot<ads::BannerView> bannerView;     // The current banner; replaced by every RequestBanner
  ads::AdSlot<ads::RewardedAd> rewardedAd;     // The current rewarded video; replaced by every RequestRewardedAd
  std::string AdId_Banner;                     // Banner unit (from the settings when the scene leaves it empty)
  std::string AdId_Interstitial;               // Interstitial unit (likewise)
  std::string AdId_RewardedVideo;              // Rewarded unit (likewise)
  Ref<GameObject> TestReward;                  // Not read
  AtomicFlag RV_revive = false;                // A revive video was requested; its reward is owed to the revive
  AtomicFlag RV_upgrade = false;               // A shop video was requested; its reward is owed to the shop
  AtomicFlag give_Upgrade = false;             // Reward earned for the shop; lowered by its consumer
  AtomicFlag give_Revive = false;              // Reward earned for the revive; lowered by its consumer
  AtomicFlag RV_ended_without_reward = false;  // The current video ended without a reward; lowered by its consumer

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  void RequestBanner();
  void RequestInterstitial();
  void ShowInterstitial();                     // Requests one; it shows when it has loaded
  void RequestRewardedAd();
  void UserChoseRewardedAd();                  // Lowers the owed flags, then requests a video shown once loaded
  std::shared_ptr<ads::RewardedAd> CreateAndLoadRewardedAd(const std::string& adUnitId);
  void CreateAndLoadRewardedAd();

  // Event handlers: the loaded ones on the service thread, the rest on the frame loop (update).
  void HandleRewardedAdLoaded(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleRewardedAdFailedToLoad(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleRewardedAdOpening(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleRewardedAdFailedToShow(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleRewardedAdClosed(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleUserEarnedReward(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleOnAdLoaded(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleOnAdFailedToLoad(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleOnAdOpened(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleOnAdClosed(ads::AdObject& sender, const ads::AdEventArgs& args);
  void HandleOnAdLeavingApplication(ads::AdObject& sender, const ads::AdEventArgs& args);

  MessageTable messages() const override;

 private:
  // Rewarded outcomes waiting for the frame loop (filled on the service thread).
  struct Outcome {
    std::shared_ptr<ads::AdObject> sender;
    ads::AdEvent event = ads::AdEvent::Closed;
    ads::AdEventArgs args;
  };
  struct Outcomes {
    std::mutex mutex;
    std::vector<Outcome> waiting;
    Outcomes() = default;
    Outcomes(const Outcomes&) {}   // A copy starts empty
    Outcomes& operator=(const Outcomes&) { return *this; }
  };

  ads::AdSlot<ads::InterstitialAd> interstitial;          // The current interstitial
  ads::AdSlot<ads::RewardedAd> gameOverRewardedAd;        // Not read or written
  ads::AdSlot<ads::RewardedAd> extraCoinsRewardedAd;      // Not read or written

  ads::MobileAdsService* Service();
  // New advertisement objects from the service; without one, objects that never load.
  std::shared_ptr<ads::BannerView> NewBanner(const std::string& unitId);
  std::shared_ptr<ads::InterstitialAd> NewInterstitial(const std::string& unitId);
  std::shared_ptr<ads::RewardedAd> NewRewarded(const std::string& unitId);
  void AttachFullScreenHandlers(ads::AdObject& ad);
  void AttachRewardedHandlers(ads::AdObject& ad);
  void Keep(const std::shared_ptr<ads::AdObject>& ad);    // Remembered, to be detached on destroy
  void EndedWithoutReward(const ads::AdObject& sender, const char* why);
  void HandOver(ads::AdObject& sender, ads::AdEvent event, const ads::AdEventArgs& args);   // Service thread
  void GiveUpSlowLoad();
  Outcomes outcomes_;
  double rewardedLoadEndsAt_ = -1.0;   // Unscaled time the current rewarded load is given up at; negative when none waits
  std::vector<std::weak_ptr<ads::AdObject>> made_;        // Objects made and still alive (game thread only)
  bool warnedNoService_ = false;
};

}  // namespace ob::game
