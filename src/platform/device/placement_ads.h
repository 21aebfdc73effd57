// The second advertising service: addressed by a game identifier and placement identifiers, with
// a banner and a show call that reports failed, skipped or finished.
//
// Test advertisements, as in mobile_ads.h: initialising takes "AdTest.InitDelay" seconds; a
// placement is ready once the service is initialised and, after each showing, again
// "AdTest.LoadDelay" seconds later, unless "AdTest.Failure" is "load" or "AdTest.FillRate" is 0.
// A showing runs a countdown of "AdTest.ShowSeconds": closed before its end it is skipped,
// otherwise finished; "show" makes every show fail. Results and the initialisation come from the
// service's own thread, on the frame loop's real clock; call everything else on the game thread.
// A showing holds the game while it is up, as the other service's full-screen advertisements do.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/core/engine.h"

namespace ob::ads {

class AdNetwork;

enum class ShowResult { Failed, Skipped, Finished };
const char* showResultName(ShowResult r);   // "Failed", "Skipped", "Finished"

enum class BannerPosition { BottomCenter, TopCenter };

struct ShowOptions {
  std::function<void(ShowResult)> resultCallback;   // Runs on the service thread; may be empty
};

class PlacementAdsService : public System {
 public:
  explicit PlacementAdsService(bool pagesCloseThemselves = true, std::uint32_t seed = 2);   // As MobileAdsService's
  ~PlacementAdsService() override;


  void Initialize(const std::string& gameId, bool testMode = true);   // Again: nothing new
  bool IsInitialized() const { return initialized_.load(); }
  void SetBannerPosition(BannerPosition position) { bannerPosition_ = position; }
  void ShowBanner(const std::string& placement);   // Once initialised; otherwise one log line
  void HideBanner();                               // Off the screen, not destroyed
  bool IsReady(const std::string& placement) const;
  void Show(const std::string& placement, ShowOptions options = {});

  void onUpdate(float dtSeconds) override;
  bool holdsGame() const override { return fullScreenShowing(); }
  bool runsWhileHeld() const override { return true; }

  // For the overlay, tests and drivers.
  BannerPosition bannerPosition() const { return bannerPosition_; }
  bool bannerShowing() const;
  bool fullScreenShowing() const;
  int bannerShows() const { return bannerShows_; }   // ShowBanner calls that put the banner up
  void pressClose();
  void flush();
  std::shared_ptr<AdNetwork> network() const { return network_; }

 private:
  void makeReady(const std::string& placement, double delay);
  std::shared_ptr<AdNetwork> network_;
  std::atomic<bool> initialized_{false};
  bool initStarted_ = false;
  BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
  int bannerShows_ = 0;
  mutable std::mutex mutex_;
  std::set<std::string> busy_;   // Placements showing or reloading after a showing
};

}  // namespace ob::ads
