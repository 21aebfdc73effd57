// Declared for callers; its own issue fills it in.
#pragma once
#include <memory>

#include "game/singleton.h"
#include "platform/core/scene.h"

namespace ob::game {

class GoogleAdManager : public Component, public Singleton<GoogleAdManager> {
 public:
  std::shared_ptr<void> rewardedAd;   // The current rewarded advertisement
  bool RV_upgrade = false;     // A shop video has been requested and its reward is owed
  bool give_Upgrade = false;   // Reward earned for the shop

  void awake() override { registerInstance(this); }
  void UserChoseRewardedAd() {}
};

}  // namespace ob::game
