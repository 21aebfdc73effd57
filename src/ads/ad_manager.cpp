/*
 * Shows advertisements through a placement-based service that is looked up in the engine on each
 * use, so with no service running nothing is shown. Setup goes from identifiers and initialisation
 * in awake to the scene's banner choice in start. A rewarded video takes a longer path: the
 * request stores the caller's callback, the service drops its result into a locked inbox, and
 * update drains that inbox and pays only for a finished video.
 */
#include "ads/ad_manager.h"

#include "game/shared_types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/service_settings.h"

namespace ob::game {

AdManager* AdManager::Instance() {
  // A search that finds nothing leaves the cache empty, so the next call searches again.
  if (!instance) instance = Ref<AdManager>(findComponent<AdManager>());
  return instance.get();
}

bool AdManager::RewardedAvailable() const {
  const ads::PlacementAdsService* ads = Service();
  return ads && ads->IsReady(rewardedID);
}

bool AdManager::InterstitialAvailable() const {
  const ads::PlacementAdsService* ads = Service();
  return ads && ads->IsReady(interstitialID);
}

void AdManager::awake() {
  if (rewardedID.empty()) rewardedID = services::text(services::kAdRewardedPlacement);
  if (interstitialID.empty()) interstitialID = services::text(services::kAdInterstitialPlacement);
  if (ads::PlacementAdsService* ads = Service()) ads->Initialize(services::text(services::kAdGameId));
}

void AdManager::start() {
  if (activeScene() != kMenuScene) {
    if (ads::PlacementAdsService* ads = Service()) ads->HideBanner();
    return;
  }
  startRoutine(ShowBannerWhenInitialized());
}

void AdManager::update() {
  std::vector<ads::ShowResult> results;
  {
    std::lock_guard lock(inbox_.inbox->mutex);
    // Swapping the list out keeps the lock short and leaves it free while the callbacks run, so a
    // reward that requests another video cannot block on this mutex.
    results.swap(inbox_.inbox->results);
  }
  for (const ads::ShowResult r : results) RewardedCallbacks(r);
}

void AdManager::ShowInterstitial() {
  LogInitialized();
  if (InterstitialAvailable()) Service()->Show(interstitialID);
}

void AdManager::ShowRewardedVideoAd(std::function<void()> OnComplete) {
  LogInitialized();
  // When no video is ready, OnComplete is discarded without being called and an earlier stored
  // callback stays in place.
  if (!RewardedAvailable()) return;
  ads::ShowOptions options;
  // The callback holds the inbox and not the manager, so a result that arrives after the manager
  // is gone still has somewhere valid to land.
  options.resultCallback = [inbox = inbox_.inbox](ads::ShowResult result) {
    std::lock_guard lock(inbox->mutex);
    inbox->results.push_back(result);
  };
  RewardPlayer = std::move(OnComplete);
  Service()->Show(rewardedID, std::move(options));
}

void AdManager::RewardedCallbacks(ads::ShowResult result) {
  switch (result) {
    case ads::ShowResult::Failed:
      log::info("Ads: Rewarded Video failed to be shown");
      break;
    case ads::ShowResult::Skipped:
      log::info("Ads: Rewarded Video Skipped");
      break;
    case ads::ShowResult::Finished:
      log::info("Ads: Rewarded Video Completed");
      if (RewardPlayer) {
        // The callback is taken out and the member cleared before the call, so it pays once, and a
        // new callback stored by a nested request is not wiped afterwards.
        const std::function<void()> reward = std::move(RewardPlayer);
        RewardPlayer = nullptr;
        reward();
      }
      break;
  }
}

Routine AdManager::ShowBannerWhenInitialized() {
  ads::PlacementAdsService* ads = Service();
  if (!ads) co_return;
  ads->SetBannerPosition(ads::BannerPosition::BottomCenter);
  // Asks twice a second until the service is ready, then shows the banner once and ends.
  for (;;) {
    if (ads->IsInitialized()) {
      ads->ShowBanner(surfacingId);
      co_return;
    }
    co_await waitSeconds(0.5f);
  }
}

MessageTable AdManager::messages() const {
  static constexpr MessageEntry table[] = {message<&AdManager::ShowInterstitial>("ShowInterstitial")};
  return table;
}

ads::PlacementAdsService* AdManager::Service() const {
  return Engine::current().system<ads::PlacementAdsService>();
}

void AdManager::LogInitialized() const {
  const ads::PlacementAdsService* ads = Service();
  log::info("Ads: Initialized? %s", ads && ads->IsInitialized() ? "True" : "False");
}

}  // namespace ob::game
