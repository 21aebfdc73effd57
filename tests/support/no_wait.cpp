/*
 * Runs a call with SIGALRM due, behind a do-nothing handler that is installed before the alarm is
 * set and swapped for the earlier one after it is cancelled.
 */
#include "support/no_wait.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace ob::test {

double secondsTaken(const std::function<void()>& fn, unsigned seconds) {
  struct sigaction quiet {};
  // The signal's default action would end the whole test process.
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;   // No SA_RESTART: the waiting call returns EINTR
  struct sigaction before {};
  sigaction(SIGALRM, &quiet, &before);
  const auto start = std::chrono::steady_clock::now();
  alarm(seconds);
  fn();
  alarm(0);
  const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sigaction(SIGALRM, &before, nullptr);
  return taken;
}

}  // namespace ob::test
