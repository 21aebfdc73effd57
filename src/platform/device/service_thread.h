// The thread an outside service reports from, on the game's clock.
//
// Jobs are posted with a delay in seconds of unscaled game time and run, in order of their due
// time (then of posting), on the service's own thread once the frame loop has moved the clock
// past it (advanceTo, called by the service in its onUpdate). A job posted from the game thread
// is first seen at the next advanceTo, as a request sent to a real service is answered no
// sooner than the next frame; a job posted from the service thread (a chain of events) joins at
// once. Because the clock only moves with the frame loop, the same frames give the same events.
//
// A build without threads (the browser's) has the same class on the frame loop instead
// (service_thread_main_loop.cpp): advanceTo runs the jobs that are due, and those they post
// without delay, before it returns, so flush has nothing to wait for. The order and the timing
// of the jobs on the game's clock are the same.
// Internal to platform/device.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ob {

class ServiceThread {
 public:
  ServiceThread();
  ~ServiceThread();                       // Stops the thread; jobs not yet run are dropped
  ServiceThread(const ServiceThread&) = delete;

  void post(double delaySeconds, std::function<void()> job);   // From any thread
  void advanceTo(double now);             // Game thread: the clock in seconds (only moves forward)
  void flush();                           // Game thread: wait until every job due by now has run
  void stop();                            // Joins the thread; later posts are dropped
  double now() const;
#ifdef OB_NO_THREADS
  bool onServiceThread() const { return runningJob_; }
#else
  bool onServiceThread() const { return std::this_thread::get_id() == thread_.get_id(); }
#endif

 private:
  using Key = std::pair<double, std::uint64_t>;
  bool dueLocked() const;
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<Key, std::function<void()>> jobs_;
  std::vector<std::pair<double, std::function<void()>>> fromGame_;   // Delays, released at the next advanceTo
  double now_ = 0.0;
  std::uint64_t seq_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
#ifdef OB_NO_THREADS
  bool runningJob_ = false;   // advanceTo is running a job
#else
  std::thread thread_;
#endif
};

}  // namespace ob
