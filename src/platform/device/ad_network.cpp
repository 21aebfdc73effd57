/*
 * Simulates an advertisement display with one full-screen slot and a banner strip, both held in a
 * view guarded by the mutex. Opening a showing takes the slot and a new token, then posts delayed
 * steps that end the countdown and close it. Each step carries its token, so one left over from an
 * earlier showing does nothing. The callbacks run with the mutex released, so they may call back
 * into this class.
 */
#include <algorithm>

#include "platform/device/ad_network_internal.h"
#include "platform/device/service_settings.h"

namespace ob::ads {

TestKnobs TestKnobs::fromSettings() {
  TestKnobs k;
  k.loadDelay = std::max(0.0, services::number(services::kAdTestLoadDelay));
  k.fillRate = std::clamp(services::number(services::kAdTestFillRate), 0.0, 1.0);
  k.failure = services::text(services::kAdTestFailure);
  k.showSeconds = std::max(0.0, services::number(services::kAdTestShowSeconds));
  k.initDelay = std::max(0.0, services::number(services::kAdTestInitDelay));
  return k;
}

bool AdNetwork::drawFill(double fillRate) {
  // At either end of the range no random number is drawn, so the generator's sequence does not
  // advance.
  if (fillRate >= 1.0) return true;
  if (fillRate <= 0.0) return false;
  return rng_.unit() < fillRate;
}

bool AdNetwork::openFullScreen(std::string title, bool rewarded, const TestKnobs& knobs,
                               std::function<void()> onCountdownEnd, std::function<void(bool)> onClosed) {
  std::uint64_t token = 0;
  {
    std::lock_guard lock(mutex_);
    if (view_.fullScreen) return false;
    token = ++token_;
    view_.fullScreen = true;
    view_.rewarded = rewarded;
    view_.countdownOver = false;
    view_.endsAt = thread_.now() + knobs.showSeconds;
    view_.title = std::move(title);
    onClosed_ = std::move(onClosed);
  }
  thread_.post(knobs.showSeconds, [this, token, end = std::move(onCountdownEnd)] {
    {
      std::lock_guard lock(mutex_);
      if (!view_.fullScreen || token_ != token) return;
      view_.countdownOver = true;
    }
    // Runs before any self-close, so the countdown callback comes ahead of onClosed(false).
    if (end) end();
    if (closesItself_) closeNow(token);
  });
  // A 5 second showing is cut at 1 second, a 1 second one at 0.5; the countdown step then finds
  // the slot empty and never calls onCountdownEnd.
  if (knobs.skips()) thread_.post(std::min(1.0, knobs.showSeconds * 0.5), [this, token] { closeNow(token); });
  return true;
}

void AdNetwork::requestClose() {
  std::uint64_t token = 0;
  {
    std::lock_guard lock(mutex_);
    if (!view_.fullScreen) return;
    token = token_;
  }
  // Posted so that onClosed runs on the service thread, not the caller's.
  thread_.post(0.0, [this, token] { closeNow(token); });
}

void AdNetwork::closeNow(std::uint64_t token) {
  std::function<void(bool)> closed;
  bool early = false;
  {
    std::lock_guard lock(mutex_);
    if (!view_.fullScreen || token_ != token) return;
    early = !view_.countdownOver;
    view_.fullScreen = false;
    closed = std::move(onClosed_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    onClosed_ = nullptr;
  }
  if (closed) closed(early);
}

void AdNetwork::shutDown() {
  thread_.stop();
  std::function<void(bool)> closed;   // Freed after the lock: it may hold anything
  std::lock_guard lock(mutex_);
  view_.fullScreen = false;
  // Taken out but not called: a showing cut off here gets no onClosed.
  closed.swap(onClosed_);
}

void AdNetwork::setBanner(bool shown, std::string title) {
  std::lock_guard lock(mutex_);
  view_.banner = shown;
  view_.bannerTitle = std::move(title);
}

ScreenView AdNetwork::view() const {
  std::lock_guard lock(mutex_);
  return view_;
}

}  // namespace ob::ads
