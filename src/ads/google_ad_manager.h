// Declared for callers; its own issue fills it in.
#pragma once
#include <memory>

#include "game/singleton.h"
#include "platform/core/scene.h"

namespace ob::game {

struct RewardedAd {};   // The rewarded advertisement object

class GoogleAdManager : public Component, public Singleton<GoogleAdManager> {
 public:
  std::shared_ptr<RewardedAd> rewardedAd;   // The current rewarded advertisement
  bool RV_revive = false;                   // A revive video was requested; its reward is owed to the revive
  bool give_Revive = false;                 // Reward earned for the revive; lowered by GameManager
  bool RV_upgrade = false;                  // A shop video was requested; its reward is owed to the shop
  bool give_Upgrade = false;                // Reward earned for the shop; lowered by GameProgression
  bool videoEndedWithoutReward = false;     // The requested video failed or was closed before its reward

  void awake() override { registerInstance(this); }
  void ShowInterstitial() {}
  void UserChoseRewardedAd() {}
};

}  // namespace ob::game
