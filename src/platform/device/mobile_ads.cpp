/*
 * Runs test advertisements as objects whose work is split between the caller's thread and the
 * network's service thread: a load or a showing is checked and marked at once, then posted, and
 * its outcome comes back through fire(). The service and its objects share one AdNetwork, and
 * posted tasks hold their object by shared_from_this, so neither vanishes under a pending answer.
 * Atomic flags carry an object from loading to loaded to shown, and destroy() can end it at any
 * stage. The per-frame update moves the network's clock and waits for what has fallen due.
 */
#include "platform/device/mobile_ads.h"

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/device/ad_network_internal.h"

namespace ob::ads {
namespace {

const char* kindName(AdKind k) {
  switch (k) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
  }
  return "advertisement";
}

}  // namespace

AdObject::AdObject(std::shared_ptr<AdNetwork> network, AdKind kind, std::string unitId)
    : network_(std::move(network)), kind_(kind), unitId_(std::move(unitId)) {}

AdObject::~AdObject() = default;

void AdObject::on(AdEvent event, AdHandler handler) {
  std::lock_guard lock(handlersMutex_);
  // The event's value is the index, so a new AdEvent needs a longer handlers_ array. A second
  // handler for an event replaces the first.
  handlers_[static_cast<int>(event)] = std::move(handler);
}

void AdObject::load(const AdRequest&) {
  if (destroyed_ || !network_) return;
  auto knobs = std::make_shared<TestKnobs>(TestKnobs::fromSettings());
  // Drawn here and not when the answer falls due, so the draws follow the order of load() calls
  // whatever the delays are. The failure mode does not skip the draw.
  const bool filled = network_->drawFill(knobs->fillRate);
  const bool failAll = knobs->failsLoads();
  const double delay = knobs->loadDelay;
  // The showing uses the settings kept here, so a change made after load() does not reach it.
  // showFullScreen() relies on this being set, which loaded_ implies.
  knobs_ = std::move(knobs);
  loading_ = true;
  network_->thread().post(delay, [self = shared_from_this(), filled, failAll] { self->answerLoad(filled, failAll); });
}

void AdObject::answerLoad(bool filled, bool failAll) {
  loading_ = false;
  if (destroyed_) return;
  if (failAll || !filled) {
    fire(AdEvent::FailedToLoad, {failAll ? "Load failed (test failure mode)" : "No fill", {}});
    return;
  }
  // Set before the event is fired, so a Loaded handler can show the advertisement straight away.
  loaded_ = true;
  if (kind_ == AdKind::Banner) network_->setBanner(true, "Test banner: " + unitId_);
  fire(AdEvent::Loaded);
}

void AdObject::destroy() {
  std::lock_guard lock(handlersMutex_);   // Waits for a handler of this object that is running
  if (destroyed_.exchange(true)) return;
  for (AdHandler& h : handlers_) h = nullptr;
  // Only a banner that had loaded clears the strip; destroying one still waiting for its answer
  // leaves the screen as it is.
  if (kind_ == AdKind::Banner && loaded_ && network_) network_->setBanner(false);
  loaded_ = false;
  loading_ = false;
}

void AdObject::showFullScreen() {
  // The exchange must come last: a call made too early stops at loaded_ and does not use up the
  // single showing, so a later call can still succeed.
  if (destroyed_ || !loaded_ || shown_.exchange(true)) {
    log::info("Ads: the %s advertisement for %s is not loaded; nothing shown", kindName(kind_), unitId_.c_str());
    return;
  }
  network_->thread().post(0.0, [self = shared_from_this()] {
    AdObject& ad = *self;
    const TestKnobs& knobs = *ad.knobs_;
    if (ad.destroyed_) return;
    if (knobs.failsShows()) {
      ad.fire(AdEvent::FailedToShow, {"Show failed (test failure mode)", {}});
      return;
    }
    const bool rewarded = ad.kind_ == AdKind::Rewarded;
    // An object destroyed while its page is up earns nothing and is not counted. With
    // repeatRewards on, one showing adds 1 to the count but fires EarnedReward twice.
    auto atEnd = [self] {
      if (self->kind_ != AdKind::Rewarded || self->destroyed_) return;
      self->earned_ = true;
      ++self->network_->rewards;
      const AdEventArgs reward{{}, {"Reward", 1.0}};
      self->fire(AdEvent::EarnedReward, reward);
      if (self->network_->repeatRewards) self->fire(AdEvent::EarnedReward, reward);
    };
    // The early flag is dropped: a handler tells an early close by the EarnedReward that did not
    // come before it.
    auto closed = [self](bool) { self->fire(AdEvent::Closed); };
    const std::string title = std::string(rewarded ? "Test rewarded video" : "Test advertisement") + ": " + ad.unitId_;
    if (!ad.network_->openFullScreen(title, rewarded, knobs, atEnd, closed)) {
      ad.fire(AdEvent::FailedToShow, {"Another advertisement is showing", {}});
      return;
    }
    ad.loaded_ = false;
    ad.fire(AdEvent::Opening);
  });
}

// The handler runs with the mutex held, so a slow one keeps a destroy() on the game thread
// waiting. An event without a handler is dropped.
void AdObject::fire(AdEvent event, const AdEventArgs& args) {
  std::lock_guard lock(handlersMutex_);
  if (destroyed_) return;
  if (const AdHandler& h = handlers_[static_cast<int>(event)]) h(*this, args);
}

BannerView::BannerView(std::shared_ptr<AdNetwork> network, std::string unitId, AdSize size, AdPosition position)
    : AdObject(std::move(network), AdKind::Banner, std::move(unitId)), size_(size), position_(position) {}

void BannerView::Hide() {
  // loaded_ is left alone, which lets Show() bring the strip back without another load.
  if (network_ && isLoaded()) network_->setBanner(false);
}

void BannerView::Show() {
  if (network_ && isLoaded()) network_->setBanner(true, "Test banner: " + unitId());
}

InterstitialAd::InterstitialAd(std::shared_ptr<AdNetwork> network, std::string unitId)
    : AdObject(std::move(network), AdKind::Interstitial, std::move(unitId)) {}

RewardedAd::RewardedAd(std::shared_ptr<AdNetwork> network, std::string unitId)
    : AdObject(std::move(network), AdKind::Rewarded, std::move(unitId)) {}

MobileAdsService::MobileAdsService(bool pagesCloseThemselves, std::uint32_t seed)
    : network_(std::make_shared<AdNetwork>(pagesCloseThemselves, seed)) {}

MobileAdsService::~MobileAdsService() { network_->shutDown(); }


void MobileAdsService::Initialize(std::function<void()> onComplete) {
  if (onComplete) network_->thread().post(0.0, std::move(onComplete));
}

std::shared_ptr<BannerView> MobileAdsService::CreateBanner(const std::string& unitId, AdSize size, AdPosition position) {
  return std::make_shared<BannerView>(network_, unitId, size, position);
}

std::shared_ptr<InterstitialAd> MobileAdsService::CreateInterstitial(const std::string& unitId) {
  return std::make_shared<InterstitialAd>(network_, unitId);
}

std::shared_ptr<RewardedAd> MobileAdsService::CreateRewarded(const std::string& unitId) {
  return std::make_shared<RewardedAd>(network_, unitId);
}

// The events due by now are all reported before the frame goes on, so what the game sees on a
// frame never hangs on how fast the service thread ran: the same frames give the same game.
void MobileAdsService::onUpdate(float) {
  // The clock moves first, since flush() waits only for what is due. A task posted at 10.0 with a
  // delay of 0.5 is reported in the first update at 10.5 or later.
  network_->thread().advanceTo(Time::realTime());
  network_->thread().flush();
}

bool MobileAdsService::fullScreenShowing() const { return network_->view().fullScreen; }
bool MobileAdsService::bannerShowing() const { return network_->view().banner; }
void MobileAdsService::pressClose() { network_->requestClose(); }
void MobileAdsService::flush() { network_->thread().flush(); }
void MobileAdsService::setRepeatRewards(bool on) { network_->repeatRewards = on; }
int MobileAdsService::rewardsEarned() const { return network_->rewards.load(); }

}  // namespace ob::ads
