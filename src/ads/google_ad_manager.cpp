/*
 * Requests banners, interstitials and rewarded videos from a mobile advertising service and turns
 * the result of a rewarded video into flags that other code polls. Each request builds a new
 * object, attaches its handlers, puts it in its slot and only then loads it. Loaded events show
 * the slot's advertisement directly, while rewarded outcomes are queued under a mutex by HandOver
 * and handled by update. The slot also decides which video counts: outcomes from one that has
 * since been replaced change no flags.
 */
#include "ads/google_ad_manager.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/device/service_settings.h"

namespace ob::game {
namespace {

using ads::AdEvent;

// A value already present wins over the setting.
void fillFromSetting(std::string& field, const services::ServiceSetting& setting) {
  if (field.empty()) field = services::text(setting);
}

}  // namespace

void GoogleAdManager::awake() {
  if (!registerInstance(this)) return;
  fillFromSetting(AdId_Banner, services::kAdIdBanner);
  fillFromSetting(AdId_Interstitial, services::kAdIdInterstitial);
  fillFromSetting(AdId_RewardedVideo, services::kAdIdRewardedVideo);
}

void GoogleAdManager::start() {
  keepAcrossLoads(&gameObject());
  if (ads::MobileAdsService* ads = Service()) ads->Initialize([] {});
  // These first objects carry no handlers and are never loaded; a later request puts a fully wired
  // one in the slot.
  interstitial = NewInterstitial(AdId_Interstitial);
  rewardedAd = NewRewarded(AdId_RewardedVideo);
  RequestBanner();
}

void GoogleAdManager::update() {
  std::vector<Outcome> outcomes;
  {
    std::lock_guard lock(outcomes_.mutex);
    // The handlers run on the swapped-out list with the mutex free, so the service thread can
    // queue further outcomes meanwhile; those wait for the next update.
    outcomes.swap(outcomes_.waiting);
  }
  // Outcomes are handled in the order they were reported. Each entry owns its sender, so the
  // dereference is valid even when a newer request has already emptied the slot of that video.
  for (const Outcome& o : outcomes) {
    switch (o.event) {
      case AdEvent::EarnedReward: HandleUserEarnedReward(*o.sender, o.args); break;
      case AdEvent::FailedToLoad: HandleRewardedAdFailedToLoad(*o.sender, o.args); break;
      case AdEvent::FailedToShow: HandleRewardedAdFailedToShow(*o.sender, o.args); break;
      case AdEvent::Closed: HandleRewardedAdClosed(*o.sender, o.args); break;
      // These two never enter the queue, because their handlers are called directly from the
      // event.
      case AdEvent::Loaded:
      case AdEvent::Opening: break;
    }
  }
  // Comes after the queue, so a failure already reported is recorded with its own reason before
  // the time limit is checked.
  GiveUpSlowLoad();
}

// A load the service never answers would leave its caller waiting for ever (the revive offer is
// hidden while its video loads): after kRewardedLoadSeconds it ends as a failed load does.
void GoogleAdManager::GiveUpSlowLoad() {
  // For a request made at 12.0 s the limit is 17.0 s: frames before that return here, and the
  // first frame at or after it goes on. The value -1 means no limit is set.
  if (rewardedLoadEndsAt_ < 0.0 || Time::unscaledTime() < rewardedLoadEndsAt_) return;
  // Lowered before the checks below, so each request is examined once, also when its load was
  // answered in time.
  rewardedLoadEndsAt_ = -1.0;
  const std::shared_ptr<ads::RewardedAd> ad = rewardedAd.get();
  if (!ad || !ad->loadPending()) return;
  log::info("Ads: rewarded video failed to load: no answer in %.0f s", kRewardedLoadSeconds);
  EndedWithoutReward(*ad, "failed to load");
  ad->destroy();   // A late answer must not open a page over a game that went on
}

void GoogleAdManager::onDestroy() {
  // The handlers capture a plain pointer to this manager, so they must be detached before it goes.
  // Objects already freed fail to lock and are skipped.
  for (const auto& weak : made_)
    if (auto ad = weak.lock()) ad->destroy();
  made_.clear();
}

void GoogleAdManager::RequestBanner() {
  if (auto old = bannerView.get()) old->destroy();
  auto banner = NewBanner(AdId_Banner);
  AttachFullScreenHandlers(*banner);
  bannerView = banner;
  banner->load(ads::AdRequest{});
}

void GoogleAdManager::RequestInterstitial() {
  if (auto old = interstitial.get()) old->destroy();
  auto ad = NewInterstitial(AdId_Interstitial);
  AttachFullScreenHandlers(*ad);
  // The slot must be filled before load is called: HandleOnAdLoaded shows whatever the slot holds,
  // and the loaded event comes from another thread.
  interstitial = ad;
  ad->load(ads::AdRequest{});
}

void GoogleAdManager::ShowInterstitial() { RequestInterstitial(); }

void GoogleAdManager::RequestRewardedAd() {
  auto ad = NewRewarded(AdId_RewardedVideo);   // The previous one is dropped, not destroyed
  AttachRewardedHandlers(*ad);
  // Stored before the load for two reasons: the loaded handler shows the slot's video, and
  // outcomes from a video the slot does not hold are ignored.
  rewardedAd = ad;
  ad->load(ads::AdRequest{});
  // Every request restarts the limit, so a second request made 3 s after the first gets its full 5
  // s.
  rewardedLoadEndsAt_ = Time::unscaledTime() + kRewardedLoadSeconds;
  // Raised at once, so a caller polling the flag does not sit through the time limit.
  if (!Service()) RV_ended_without_reward = true;   // Nothing will ever load it
}

void GoogleAdManager::UserChoseRewardedAd() {
  // A request left owed by an abandoned video must not be paid by this one's reward.
  RV_revive = false;
  RV_upgrade = false;
  // Must be lowered before the request, which raises it again straight away when there is no
  // service; lowering it afterwards would lose that answer.
  RV_ended_without_reward = false;
  RequestRewardedAd();
}

// Sets no time limit and does not touch the slot. The caller has to store the returned video in
// rewardedAd, since a reward from any other video pays nothing.
std::shared_ptr<ads::RewardedAd> GoogleAdManager::CreateAndLoadRewardedAd(const std::string& adUnitId) {
  auto ad = NewRewarded(adUnitId);
  ad->on(AdEvent::Loaded, [this](ads::AdObject& s, const ads::AdEventArgs& a) { HandleRewardedAdLoaded(s, a); });
  ad->on(AdEvent::EarnedReward, [this](ads::AdObject& s, const ads::AdEventArgs& a) { HandOver(s, AdEvent::EarnedReward, a); });
  ad->on(AdEvent::Closed, [this](ads::AdObject& s, const ads::AdEventArgs& a) { HandOver(s, AdEvent::Closed, a); });
  ad->load(ads::AdRequest{});
  return ad;
}

void GoogleAdManager::CreateAndLoadRewardedAd() { rewardedAd = CreateAndLoadRewardedAd(AdId_RewardedVideo); }

void GoogleAdManager::HandleRewardedAdLoaded(ads::AdObject&, const ads::AdEventArgs&) {
  log::info("Ads: rewarded video loaded");
  // Shows the current video and not the sender, so a replaced video that loads late never opens
  // its own page.
  if (auto current = rewardedAd.get()) current->Show();
}

void GoogleAdManager::HandleRewardedAdFailedToLoad(ads::AdObject& sender, const ads::AdEventArgs& args) {
  log::info("Ads: rewarded video failed to load: %s", args.message.c_str());
  EndedWithoutReward(sender, "failed to load");
}

void GoogleAdManager::HandleRewardedAdOpening(ads::AdObject&, const ads::AdEventArgs&) {
  log::info("Ads: rewarded video opening");
}

void GoogleAdManager::HandleRewardedAdFailedToShow(ads::AdObject& sender, const ads::AdEventArgs& args) {
  log::info("Ads: rewarded video failed to show: %s", args.message.c_str());
  EndedWithoutReward(sender, "failed to show");
}

void GoogleAdManager::HandleRewardedAdClosed(ads::AdObject& sender, const ads::AdEventArgs&) {
  log::info("Ads: rewarded video closed");
  // Closing is also the normal end of a paid video, so the sender is asked whether its reward was
  // earned. Earned then closed raises nothing here; closed alone raises RV_ended_without_reward.
  if (!sender.rewardEarned()) EndedWithoutReward(sender, "closed before its reward");
}

void GoogleAdManager::HandleUserEarnedReward(ads::AdObject& sender, const ads::AdEventArgs& args) {
  log::info("Ads: reward earned: %g %s (RV_revive %d, RV_upgrade %d)", args.reward.amount, args.reward.type.c_str(),
            RV_revive.load(), RV_upgrade.load());
  // Compares object identity: if video A was replaced by B, a late reward from A stops here and
  // leaves B's owed flags raised.
  if (!rewardedAd.holds(&sender)) {
    log::info("Ads: the reward of an earlier video pays nothing");
    return;
  }
  // exchange reads and lowers the owed flag in one step, so a repeated event pays nothing more.
  // With RV_revive raised and RV_upgrade lowered, the first event raises give_Revive only, and a
  // second finds both owed flags lowered.
  if (RV_revive.exchange(false)) give_Revive = true;
  if (RV_upgrade.exchange(false)) give_Upgrade = true;
  log::info("Ads: reward handed over");
}

void GoogleAdManager::HandleOnAdLoaded(ads::AdObject&, const ads::AdEventArgs&) {
  log::info("Ads: advertisement loaded");
  if (auto current = interstitial.get()) current->Show();
}

void GoogleAdManager::HandleOnAdFailedToLoad(ads::AdObject&, const ads::AdEventArgs&) {}

void GoogleAdManager::HandleOnAdOpened(ads::AdObject&, const ads::AdEventArgs&) { log::info("Ads: advertisement opened"); }

void GoogleAdManager::HandleOnAdClosed(ads::AdObject&, const ads::AdEventArgs&) { log::info("Ads: advertisement closed"); }

void GoogleAdManager::HandleOnAdLeavingApplication(ads::AdObject&, const ads::AdEventArgs&) {
  log::info("Ads: leaving the application");
}

MessageTable GoogleAdManager::messages() const {
  static constexpr MessageEntry table[] = {
      message<&GoogleAdManager::RequestBanner>("RequestBanner"),
      message<&GoogleAdManager::RequestInterstitial>("RequestInterstitial"),
      message<&GoogleAdManager::ShowInterstitial>("ShowInterstitial"),
      message<&GoogleAdManager::RequestRewardedAd>("RequestRewardedAd"),
      message<&GoogleAdManager::UserChoseRewardedAd>("UserChoseRewardedAd"),
  };
  return table;
}

ads::MobileAdsService* GoogleAdManager::Service() {
  ads::MobileAdsService* ads = Engine::current().system<ads::MobileAdsService>();
  // The lookup is repeated on every call, while the warning is given once per manager.
  if (!ads && !warnedNoService_) {
    log::warning("Ads: no advertising service is running; no advertisement will load");
    warnedNoService_ = true;
  }
  return ads;
}

std::shared_ptr<ads::BannerView> GoogleAdManager::NewBanner(const std::string& unitId) {
  ads::MobileAdsService* ads = Service();
  // The fallback object has a null service, so callers can use the result without a separate
  // branch for a missing service. NewInterstitial and NewRewarded follow the same pattern.
  auto ad = ads ? ads->CreateBanner(unitId, ads::AdSize::Banner(), ads::AdPosition::Bottom)
                : std::make_shared<ads::BannerView>(nullptr, unitId, ads::AdSize::Banner(), ads::AdPosition::Bottom);
  Keep(ad);
  return ad;
}

std::shared_ptr<ads::InterstitialAd> GoogleAdManager::NewInterstitial(const std::string& unitId) {
  ads::MobileAdsService* ads = Service();
  auto ad = ads ? ads->CreateInterstitial(unitId) : std::make_shared<ads::InterstitialAd>(nullptr, unitId);
  Keep(ad);
  return ad;
}

std::shared_ptr<ads::RewardedAd> GoogleAdManager::NewRewarded(const std::string& unitId) {
  ads::MobileAdsService* ads = Service();
  auto ad = ads ? ads->CreateRewarded(unitId) : std::make_shared<ads::RewardedAd>(nullptr, unitId);
  Keep(ad);
  return ad;
}

void GoogleAdManager::AttachFullScreenHandlers(ads::AdObject& ad) {
  ad.on(AdEvent::Loaded, [this](ads::AdObject& s, const ads::AdEventArgs& a) { HandleOnAdLoaded(s, a); });
  ad.on(AdEvent::FailedToLoad, [this](ads::AdObject& s, const ads::AdEventArgs& a) { HandleOnAdFailedToLoad(s, a); });
  ad.on(AdEvent::Opening, [this](ads::AdObject& s, const ads::AdEventArgs& a) { HandleOnAdOpened(s, a); });
  ad.on(AdEvent::Closed, [this](ads::AdObject& s, const ads::AdEventArgs& a) { HandleOnAdClosed(s, a); });
}

void GoogleAdManager::AttachRewardedHandlers(ads::AdObject& ad) {
  ad.on(AdEvent::Loaded, [this](ads::AdObject& s, const ads::AdEventArgs& a) { HandleRewardedAdLoaded(s, a); });
  ad.on(AdEvent::Opening, [this](ads::AdObject& s, const ads::AdEventArgs& a) { HandleRewardedAdOpening(s, a); });
  // These four decide the flags, so they go through the queue instead of calling their handlers.
  // The loop variable is captured by value because the events arrive long after the loop has
  // ended.
  for (const AdEvent outcome : {AdEvent::FailedToLoad, AdEvent::FailedToShow, AdEvent::EarnedReward, AdEvent::Closed})
    ad.on(outcome, [this, outcome](ads::AdObject& s, const ads::AdEventArgs& a) { HandOver(s, outcome, a); });
}

void GoogleAdManager::Keep(const std::shared_ptr<ads::AdObject>& ad) {
  // Weak pointers let a replaced video be freed once nothing else holds it, and pruning on every
  // addition stops the list growing with dead entries over a long run.
  std::erase_if(made_, [](const std::weak_ptr<ads::AdObject>& w) { return w.expired(); });
  made_.push_back(ad);
}

void GoogleAdManager::HandOver(ads::AdObject& sender, ads::AdEvent event, const ads::AdEventArgs& args) {
  std::lock_guard lock(outcomes_.mutex);
  // Taking shared ownership keeps the sender alive until update has handled it; this requires that
  // the object is already owned by a shared_ptr, as those from the New methods are.
  outcomes_.waiting.push_back({sender.shared_from_this(), event, args});
}

void GoogleAdManager::EndedWithoutReward(const ads::AdObject& sender, const char* why) {
  // Without this check, a late failure of a replaced video would tell the caller that the one now
  // loading had ended.
  if (!rewardedAd.holds(&sender)) return;   // An earlier, dropped video: nothing to report
  log::info("Ads: the rewarded video ended without a reward (%s)", why);
  RV_ended_without_reward = true;
}

}  // namespace ob::game
