#include <chrono>

#include "app/app.h"

namespace ob::app {
namespace {

// Taken while the executable's statics start, before main: as near the process's start as the
// program itself can see (the loader's work before it is not in it).
const std::chrono::steady_clock::time_point kStarted = std::chrono::steady_clock::now();

}  // namespace

double millisecondsSinceStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStarted).count();
}

}  // namespace ob::app
