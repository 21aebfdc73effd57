#include "platform/core/frame_pacer.h"

#include <chrono>
#include <thread>
#include <utility>

namespace ob {
namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

FramePacer::FramePacer() : FramePacer(&steadySeconds, &sleepSeconds) {}

FramePacer::FramePacer(Clock clock, Sleep sleep) : clock_(std::move(clock)), sleep_(std::move(sleep)) {}

void FramePacer::setFrameRateCap(int framesPerSecond) { cap_ = framesPerSecond > 0 ? framesPerSecond : 0; }

void FramePacer::waitForNextFrame() {
  const double now = clock_();
  // Uncapped calls still record their time, so a cap set later has a start to count from.
  if (cap_ <= 0 || frameStart_ < 0.0) {
    frameStart_ = now;
    return;
  }
  const double slot = 1.0 / cap_;
  const double due = frameStart_ + slot;
  // Cap 50, start 10.00: at 10.03 the start becomes 10.02 without sleeping; at 10.05 it becomes
  // 10.05.
  if (now >= due + slot) {
    frameStart_ = now;   // Late by a whole slot: start over rather than race to catch up
    return;
  }
  if (now < due) sleep_(due - now);
  frameStart_ = due;
}

bool FramePacer::frameDue() {
  const double now = clock_();
  const double refresh = lastCall_ >= 0.0 ? now - lastCall_ : 0.0;
  lastCall_ = now;
  if (cap_ <= 0 || frameStart_ < 0.0) {
    frameStart_ = now;
    return true;
  }
  const double slot = 1.0 / cap_;
  const double due = frameStart_ + slot;
  if (now >= due + slot) {
    frameStart_ = now;   // Late by a whole slot: start over rather than race to catch up
    return true;
  }
  if (now + 0.5 * refresh < due) return false;   // The next refresh comes nearer the slot's start
  frameStart_ = due;
  return true;
}

}  // namespace ob
