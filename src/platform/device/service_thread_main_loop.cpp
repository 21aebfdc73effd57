// ServiceThread in a build without threads: the jobs run on the frame loop, inside advanceTo
// (see service_thread.h). Chosen by the build in place of service_thread.cpp.
#include "platform/device/service_thread.h"

namespace ob {

ServiceThread::ServiceThread() = default;

ServiceThread::~ServiceThread() { stop(); }

void ServiceThread::post(double delaySeconds, std::function<void()> job) {
  if (stopping_) return;
  const double delay = delaySeconds > 0.0 ? delaySeconds : 0.0;
  if (onServiceThread()) {
    jobs_.emplace(Key{now_ + delay, seq_++}, std::move(job));
    return;
  }
  fromGame_.emplace_back(delay, std::move(job));
}

void ServiceThread::advanceTo(double now) {
  if (runningJob_) return;   // A job that moves the clock: the jobs go on after it, in order
  if (now > now_) now_ = now;
  for (auto& [delay, job] : fromGame_) jobs_.emplace(Key{now_ + delay, seq_++}, std::move(job));
  fromGame_.clear();
  while (!stopping_ && dueLocked()) {
    auto first = jobs_.begin();
    std::function<void()> job = std::move(first->second);
    jobs_.erase(first);
    runningJob_ = true;
    job();
    job = nullptr;   // Whatever the job holds goes before the next is taken
    runningJob_ = false;
  }
}

void ServiceThread::flush() {}   // Every job due was run by advanceTo

void ServiceThread::stop() {
  stopping_ = true;
  std::map<Key, std::function<void()>> dropped;   // Freed after the flag is set: they may post
  dropped.swap(jobs_);
  fromGame_.clear();
}

double ServiceThread::now() const { return now_; }

bool ServiceThread::dueLocked() const { return !jobs_.empty() && jobs_.begin()->first.first <= now_; }

}  // namespace ob
