// The first advertising service: banner, interstitial and rewarded advertisements addressed by
// unit identifiers, each an object with load, show and events.
//
// This build carries no advertising network: the service serves test advertisements. A load is
// answered after "AdTest.LoadDelay" seconds, filled at the rate "AdTest.FillRate", and the
// failure modes of "AdTest.Failure" apply (service_settings.h). A full-screen advertisement shows
// a countdown of "AdTest.ShowSeconds"; a rewarded one earns its reward only when the countdown
// ends; closing it earlier (the close button, pressClose()) ends it without one. In a window the
// interface draws it over the game, and the banner as a strip at the bottom of the screen
// (service_overlay.h), and the player closes it; headless nothing is drawn, the advertisement
// closes itself when its countdown ends, and every event comes at the same time.
//
// A full-screen advertisement is a page of its own in front of the game: while one is up the
// service holds the game (holdsGame, engine.h), and only the service, its overlay and the page
// go on. Its events still reach the handlers as they happen; the game acts on what they report
// on the first frame after the page closes. The banner holds nothing.
//
// Threads. Like a real advertising library, the service reports every event from a thread of
// its own, so handlers must only set flags that are safe to set from there (AtomicFlag), write
// log lines or ask an advertisement to show. Create objects, attach handlers and load on the
// game thread; show() may be called from a handler. Times follow the frame loop's real clock
// (Time::realTime, advanced in onUpdate), so advertisements play on while the game is paused or
// held, and a request made during a frame is answered no sooner than the next frame.
//
// Showing an advertisement that has not loaded (or was destroyed, or was shown already) shows
// nothing and writes one log line. Every object shows at most once; a new request needs a new
// object.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/engine.h"
#include "platform/device/ad_slot.h"

namespace ob::ads {

class AdNetwork;
struct TestKnobs;

enum class AdEvent { Loaded, FailedToLoad, Opening, FailedToShow, EarnedReward, Closed };

struct Reward {
  std::string type;      // "Reward" for the test advertisements
  double amount = 0.0;   // 1 for the test advertisements
};

struct AdEventArgs {
  std::string message;   // The service's message for a failure; empty otherwise
  Reward reward;         // For EarnedReward
};

struct AdRequest {};     // An empty advertisement request

enum class AdPosition { Bottom, Top };
struct AdSize {
  int width = 320;       // Density-independent pixels
  int height = 50;
  static AdSize Banner() { return {}; }   // The service's standard banner size
};

enum class AdKind { Banner, Interstitial, Rewarded };

class AdObject;
using AdHandler = std::function<void(AdObject& sender, const AdEventArgs& args)>;

// An advertisement object. Held through std::shared_ptr; it stays valid after the service is gone
// (then it answers nothing).
class AdObject : public std::enable_shared_from_this<AdObject> {
 public:
  AdObject(std::shared_ptr<AdNetwork> network, AdKind kind, std::string unitId);
  virtual ~AdObject();
  AdObject(const AdObject&) = delete;

  AdKind kind() const { return kind_; }
  const std::string& unitId() const { return unitId_; }
  void on(AdEvent event, AdHandler handler);      // Attach before load(); one handler per event
  void load(const AdRequest& request);            // Game thread
  bool isLoaded() const { return loaded_.load(); }
  bool loadPending() const { return loading_.load(); }   // load() was called and the service has not answered yet
  bool rewardEarned() const { return earned_.load(); }   // A rewarded showing reached its reward
  bool destroyed() const { return destroyed_.load(); }
  void destroy();   // No more events from it (once this returns, no handler of it runs); a banner leaves the screen

 protected:
  void showFullScreen();          // Interstitial and rewarded
  void fire(AdEvent event, const AdEventArgs& args = {});
  std::shared_ptr<AdNetwork> network_;

 private:
  void answerLoad(bool filled, bool failAll);
  const AdKind kind_;
  const std::string unitId_;
  std::recursive_mutex handlersMutex_;   // Held while a handler runs, so destroy() waits for it
  AdHandler handlers_[6];
  std::atomic<bool> loaded_{false};
  std::atomic<bool> loading_{false};
  std::atomic<bool> shown_{false};
  std::atomic<bool> earned_{false};
  std::atomic<bool> destroyed_{false};
  std::shared_ptr<const TestKnobs> knobs_;   // Read at load()
};

class BannerView : public AdObject {
 public:
  BannerView(std::shared_ptr<AdNetwork> network, std::string unitId, AdSize size, AdPosition position);
  void Hide();   // Off the screen, kept loaded
  void Show();   // Back on the screen once loaded
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }

 private:
  AdSize size_;
  AdPosition position_;
};

class InterstitialAd : public AdObject {
 public:
  InterstitialAd(std::shared_ptr<AdNetwork> network, std::string unitId);
  void Show() { showFullScreen(); }
};

class RewardedAd : public AdObject {
 public:
  RewardedAd(std::shared_ptr<AdNetwork> network, std::string unitId);
  void Show() { showFullScreen(); }
};

class MobileAdsService : public System {
 public:
  // pagesCloseThemselves: each full-screen advertisement closes itself at the end of its countdown
  // (headless runs); otherwise it waits for its close button.
  explicit MobileAdsService(bool pagesCloseThemselves = true, std::uint32_t seed = 1);
  ~MobileAdsService() override;   // Stops the service thread; objects still held answer nothing more


  void Initialize(std::function<void()> onComplete);   // onComplete runs on the service thread
  std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size, AdPosition position);
  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId);
  std::shared_ptr<RewardedAd> CreateRewarded(const std::string& unitId);

  void onUpdate(float dtSeconds) override;   // Moves the service clock to the real time
  bool holdsGame() const override { return fullScreenShowing(); }
  bool runsWhileHeld() const override { return true; }

  // For the overlay, tests and drivers.
  bool fullScreenShowing() const;
  bool bannerShowing() const;
  void pressClose();                  // The full-screen advertisement's close button
  void flush();                       // Wait until every event due by now has been reported
  void setRepeatRewards(bool on);     // Report each earned reward twice, as some services do
  int rewardsEarned() const;          // Rewarded showings that reached their reward
  std::shared_ptr<AdNetwork> network() const { return network_; }

 private:
  std::shared_ptr<AdNetwork> network_;
};

}  // namespace ob::ads
