#include "platform/device/service_thread.h"

namespace ob {

ServiceThread::ServiceThread() : thread_([this] { run(); }) {}

ServiceThread::~ServiceThread() { stop(); }

void ServiceThread::post(double delaySeconds, std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  const double delay = delaySeconds > 0.0 ? delaySeconds : 0.0;
  if (onServiceThread()) {
    jobs_.emplace(Key{now_ + delay, seq_++}, std::move(job));
    return;
  }
  fromGame_.emplace_back(delay, std::move(job));
}

void ServiceThread::advanceTo(double now) {
  bool due = false;
  {
    std::lock_guard lock(mutex_);
    if (now > now_) now_ = now;
    for (auto& [delay, job] : fromGame_) jobs_.emplace(Key{now_ + delay, seq_++}, std::move(job));
    fromGame_.clear();
    due = dueLocked();
  }
  // The thread sleeps until a job is due (or it is stopped), so a frame with nothing due need not
  // wake it: on a single core each needless wake-up costs two switches.
  if (due) wake_.notify_one();
}

void ServiceThread::flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return stopping_ || (!busy_ && !dueLocked()); });
}

void ServiceThread::stop() {
  std::map<Key, std::function<void()>> dropped;   // Freed after the lock: they may hold anything
  std::vector<std::pair<double, std::function<void()>>> droppedFromGame;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    dropped.swap(jobs_);
    droppedFromGame.swap(fromGame_);
  }
  wake_.notify_all();
  idle_.notify_all();
  if (!thread_.joinable()) return;
  if (onServiceThread()) thread_.detach();   // Stopped from one of its own jobs
  else thread_.join();
}

double ServiceThread::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool ServiceThread::dueLocked() const { return !jobs_.empty() && jobs_.begin()->first.first <= now_; }

void ServiceThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || dueLocked(); });
    if (stopping_) break;
    auto first = jobs_.begin();
    std::function<void()> job = std::move(first->second);
    jobs_.erase(first);
    busy_ = true;
    lock.unlock();
    job();
    job = nullptr;   // Whatever the job holds goes before the next is taken
    lock.lock();
    busy_ = false;
    if (!dueLocked()) idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace ob
