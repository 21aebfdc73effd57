#include "app/app.h"
#include "platform/core/log.h"

namespace ob::app {

// Until the renderer lands, the window build runs the same frames headless.
int runWindowed(const Options& options) {
  log::warning("this build has no window yet; running headless");
  return runHeadless(options);
}

}  // namespace ob::app
