// The thread outside services report from, on the game's clock. The same cases run against both
// forms: the thread (platform_device_tests) and the frame loop's, for builds without threads
// (service_thread_main_loop_tests, built from this file with OB_NO_THREADS).
#include "platform/device/service_thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace ob {
namespace {

// What the jobs did, in order; jobs may run on the service's thread.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> entries;
  void add(std::string e) {
    const std::lock_guard lock(mutex);
    entries.push_back(std::move(e));
  }
  std::vector<std::string> read() {
    const std::lock_guard lock(mutex);
    return entries;
  }
};

void advance(ServiceThread& t, double now) {
  t.advanceTo(now);
  t.flush();
}

TEST(ServiceThreadTest, JobsRunOnceTheClockReachesThemInDueThenPostingOrder) {
  Journal journal;
  ServiceThread thread;
  thread.post(0.5, [&] { journal.add("late"); });
  thread.post(0.0, [&] { journal.add("first"); });
  thread.post(-1.0, [&] { journal.add("second"); });   // A negative delay is none
  EXPECT_TRUE(journal.read().empty()) << "nothing runs before the frame loop moves the clock";
  advance(thread, 0.0);
  EXPECT_EQ(journal.read(), (std::vector<std::string>{"first", "second"}));
  advance(thread, 0.4);
  EXPECT_EQ(journal.read().size(), 2u);
  advance(thread, 0.6);
  EXPECT_EQ(journal.read(), (std::vector<std::string>{"first", "second", "late"}));
  advance(thread, 0.3);   // The clock never goes back
  EXPECT_DOUBLE_EQ(thread.now(), 0.6);
}

TEST(ServiceThreadTest, AJobsOwnPostsJoinAtOnceAndRunOnTheServiceSide) {
  Journal journal;
  ServiceThread thread;
  EXPECT_FALSE(thread.onServiceThread());
  thread.post(0.0, [&] {
    journal.add(thread.onServiceThread() ? "request on the service side" : "request on the game side");
    thread.post(0.0, [&] { journal.add("answer"); });          // A chain of events: the same frame
    thread.post(1.0, [&] { journal.add("answer a second on"); });
  });
  advance(thread, 2.0);
  EXPECT_EQ(journal.read(), (std::vector<std::string>{"request on the service side", "answer"}));
  advance(thread, 3.0);
  EXPECT_EQ(journal.read().back(), "answer a second on");
  EXPECT_FALSE(thread.onServiceThread());
}

TEST(ServiceThreadTest, StopDropsWhatIsLeftAndLaterPosts) {
  Journal journal;
  ServiceThread thread;
  thread.post(0.0, [&] { journal.add("run"); });
  thread.post(5.0, [&] { journal.add("dropped"); });
  advance(thread, 1.0);
  thread.stop();
  thread.post(0.0, [&] { journal.add("after stop"); });
  thread.advanceTo(10.0);
  thread.flush();
  EXPECT_EQ(journal.read(), (std::vector<std::string>{"run"}));
}

}  // namespace
}  // namespace ob
