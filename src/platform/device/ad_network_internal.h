// What the two test advertising services share: their thread, the full-screen advertisement
// with its countdown, the banner strip, and the configuration read from the settings.
// Internal to platform/device; no promise of stability.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/core/random.h"
#include "platform/device/service_thread.h"

namespace ob::ads {

// The test knobs (service_settings.h), read on the game thread when a request is made.
struct TestKnobs {
  double loadDelay = 1.0;
  double fillRate = 1.0;
  std::string failure = "none";
  double showSeconds = 5.0;
  double initDelay = 0.5;

  static TestKnobs fromSettings();
  bool failsLoads() const { return failure == "load"; }
  bool failsShows() const { return failure == "show"; }
  bool skips() const { return failure == "skip"; }
};

// What the overlay draws, as one consistent copy.
struct ScreenView {
  bool fullScreen = false;       // A full-screen advertisement is up
  bool rewarded = false;
  bool countdownOver = false;
  double endsAt = 0.0;           // Service clock time at which the countdown ends
  std::string title;
  bool banner = false;           // The banner strip is up
  std::string bannerTitle;
};

class AdNetwork {
 public:
  // closesItself: each full-screen advertisement closes itself when its countdown ends, as
  // nobody is there to close it (headless runs); otherwise it waits for requestClose().
  AdNetwork(bool closesItself, std::uint32_t seed) : closesItself_(closesItself), rng_(seed) {}

  ServiceThread& thread() { return thread_; }
  bool closesItself() const { return closesItself_; }
  bool drawFill(double fillRate);   // Game thread: true when this load gets an advertisement

  // Service thread: put a full-screen advertisement up. False when one is already up.
  // onCountdownEnd runs when the countdown ends; onClosed(early) when it is closed, early when
  // before the end. With closesItself, it closes itself when the countdown ends.
  bool openFullScreen(std::string title, bool rewarded, const TestKnobs& knobs, std::function<void()> onCountdownEnd,
                      std::function<void(bool early)> onClosed);
  void requestClose();   // Any thread: the close button
  // Game thread, when the service goes: stops the service thread and drops the showing that is up,
  // whose callbacks hold the advertisement (which holds this network) and would otherwise keep both.
  void shutDown();

  void setBanner(bool shown, std::string title = {});
  ScreenView view() const;

  std::atomic<bool> repeatRewards{false};   // Each earned reward is reported twice
  std::atomic<int> rewards{0};              // Rewarded showings that reached their reward

 private:
  void closeNow(std::uint64_t token);

  const bool closesItself_;
  Rng rng_;   // Game thread only
  mutable std::mutex mutex_;
  ScreenView view_;
  std::uint64_t token_ = 0;   // Which full-screen showing is up
  std::function<void(bool)> onClosed_;
  ServiceThread thread_;      // Last, so it stops before the rest goes
};

}  // namespace ob::ads
