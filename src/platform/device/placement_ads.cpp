/*
 * Shows advertisements addressed by placement name, with no object for the caller to hold. Show()
 * marks the placement busy at once and opens the page from the service thread; closing the page
 * schedules the placement's return and reports the result. The busy set is touched from both
 * threads and so is guarded by mutex_.
 */
#include "platform/device/placement_ads.h"

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/device/ad_network_internal.h"

namespace ob::ads {

const char* showResultName(ShowResult r) {
  switch (r) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "Failed";
}

PlacementAdsService::PlacementAdsService(bool pagesCloseThemselves, std::uint32_t seed)
    : network_(std::make_shared<AdNetwork>(pagesCloseThemselves, seed)) {}

// Posted tasks hold a bare pointer to this service, so the thread is stopped here in the body,
// while busy_ and mutex_ still exist.
PlacementAdsService::~PlacementAdsService() { network_->shutDown(); }


void PlacementAdsService::Initialize(const std::string& gameId, bool testMode) {
  // Separate from initialized_, which turns true only after the delay, so a second call during the
  // wait posts nothing.
  if (initStarted_) return;
  initStarted_ = true;
  log::info("Ads: initialising game %s%s", gameId.c_str(), testMode ? " (test mode)" : "");
  network_->thread().post(TestKnobs::fromSettings().initDelay, [this] { initialized_ = true; });
}

void PlacementAdsService::ShowBanner(const std::string& placement) {
  if (!initialized_) {
    log::info("Ads: banner %s asked for before the service is initialised; nothing shown", placement.c_str());
    return;
  }
  ++bannerShows_;
  network_->setBanner(true, "Test banner: " + placement);
}

void PlacementAdsService::HideBanner() { network_->setBanner(false); }

bool PlacementAdsService::IsReady(const std::string& placement) const {
  if (!initialized_) return false;
  const TestKnobs knobs = TestKnobs::fromSettings();
  // The rate is not drawn here: at 0.3 a free placement is ready every time, and only 0 or less
  // makes it unready.
  if (knobs.failsLoads() || knobs.fillRate <= 0.0) return false;
  std::lock_guard lock(mutex_);
  return !busy_.contains(placement);
}

void PlacementAdsService::Show(const std::string& placement, ShowOptions options) {
  auto report = [cb = std::move(options.resultCallback)](ShowResult r) {
    if (cb) cb(r);
  };
  const TestKnobs knobs = TestKnobs::fromSettings();
  // IsReady() locks mutex_ itself and the mutex is not recursive, so this check has to stay
  // outside the lock below.
  if (!IsReady(placement) || knobs.failsShows()) {
    log::info("Ads: placement %s is not ready; nothing shown", placement.c_str());
    // Posted, not called directly, so a failure also reaches the callback on the service thread
    // and not from inside Show().
    network_->thread().post(0.0, [report] { report(ShowResult::Failed); });
    return;
  }
  {
    std::lock_guard lock(mutex_);
    busy_.insert(placement);
  }
  network_->thread().post(0.0, [this, placement, knobs, report] {
    auto closed = [this, placement, knobs, report](bool early) {
      makeReady(placement, knobs.loadDelay);
      report(early ? ShowResult::Skipped : ShowResult::Finished);
    };
    // There is no callback for the countdown's end: the early flag at closing already separates
    // Skipped from Finished. If the page cannot open, nothing was used up, so the placement is
    // released without the reload delay.
    if (!network_->openFullScreen("Test video: " + placement, true, knobs, nullptr, closed)) {
      makeReady(placement, 0.0);
      report(ShowResult::Failed);
    }
  });
}

void PlacementAdsService::makeReady(const std::string& placement, double delay) {
  network_->thread().post(delay, [this, placement] {
    std::lock_guard lock(mutex_);
    busy_.erase(placement);
  });
}

// As the other advertising service: every event due by now is reported before the frame goes on.
void PlacementAdsService::onUpdate(float) {
  network_->thread().advanceTo(Time::realTime());
  network_->thread().flush();
}

bool PlacementAdsService::bannerShowing() const { return network_->view().banner; }
bool PlacementAdsService::fullScreenShowing() const { return network_->view().fullScreen; }
void PlacementAdsService::pressClose() { network_->requestClose(); }
void PlacementAdsService::flush() { network_->thread().flush(); }

}  // namespace ob::ads
