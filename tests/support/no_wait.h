// For tests of things that must never wait (opening a FIFO, reading a device): the call runs with
// an alarm due, whose signal interrupts a system call that waits instead of letting the test hang.
#pragma once
#include <functional>

namespace ob::test {

// Runs fn with SIGALRM due after `seconds` (its handler does nothing and restarts no call, so a
// waiting open() or read() fails with EINTR), then cancels the alarm. Returns the seconds fn took.
double secondsTaken(const std::function<void()>& fn, unsigned seconds = 2);

}  // namespace ob::test
