// AdManager: drives the second advertising service (a game identifier and placements). It shows
// that service's banner in the menu scene and hides it elsewhere, and offers an interstitial and
// a rewarded video with a completion callback. One per scene that holds it.
//
// Threads: the service reports show results from its own thread; they are handed to the frame
// loop and RewardedCallbacks runs there, in update(), so RewardPlayer runs on the game thread.
//
// Lifecycle:
//   awake   initialises the service with the game identifier (a setting); empty placement
//           identifiers are read from the settings.
//   start   scene 0: starts ShowBannerWhenInitialized; any other scene: hides the banner.
//   update  runs RewardedCallbacks for every show result that came in since the last frame.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/device/placement_ads.h"

namespace ob::game {

class AdManager : public ob::Component {
 public:
  std::string surfacingId = "bannerPlacement";   // Placement of the banner

  static AdManager* Instance();                  // The cached manager, else the first found in the scene (or null)
  bool RewardedAvailable() const;                // The service reports rewardedID ready
  bool InterstitialAvailable() const;            // The service reports interstitialID ready

  void awake() override;
  void start() override;
  void update() override;

  void ShowInterstitial();
  void ShowRewardedVideoAd(std::function<void()> OnComplete);
  void RewardedCallbacks(ads::ShowResult result);
  Routine ShowBannerWhenInitialized();

  MessageTable messages() const override;

 private:
  // Show results waiting for the frame loop; shared with the callbacks, which may outlive the manager.
  struct Inbox {
    std::mutex mutex;
    std::vector<ads::ShowResult> results;
  };
  struct InboxHandle {
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    InboxHandle() = default;
    InboxHandle(const InboxHandle&) {}   // A copy gets its own
    InboxHandle& operator=(const InboxHandle&) { return *this; }
  };

  std::string rewardedID;                        // Rewarded placement (from the settings when empty)
  std::string interstitialID;                    // Interstitial placement (likewise)
  static inline Ref<AdManager> instance;         // Cache behind Instance()
  std::function<void()> RewardPlayer;            // What to run when the current rewarded video finishes
  InboxHandle inbox_;

  ads::PlacementAdsService* Service() const;
  void LogInitialized() const;
};

}  // namespace ob::game
