/*
 * Turns the command line into a run: it prepares the replay, then the data folder, and starts the
 * game headless or in a window. A failed step prints its error and ends the program first.
 */
#include <csignal>
#include <cstdio>

#include "app/app.h"
#include "app/replay.h"

int main(int argc, char** argv) {
  ob::app::Options options;
  std::string error;
  if (!ob::app::parseArgs(argc, argv, options, error)) {
    std::fprintf(stderr, "outbreak: %s\n%s", error.c_str(), ob::app::usage());
    return 2;
  }
  if (options.help) {
    std::fputs(ob::app::usage(), stdout);
    return 0;
  }
  // The status is passed on as it comes.
  if (const int status = ob::app::prepareReplay(options, error); status != 0) {
    std::fprintf(stderr, "outbreak: %s\n", error.c_str());
    return status;
  }
  // A file-size limit makes a write fail (and be reported) instead of ending the game.
  std::signal(SIGXFSZ, SIG_IGN);
  if (!ob::app::prepareDataFolder(options, error)) {
    std::fprintf(stderr, "outbreak: %s\n", error.c_str());
    return 2;
  }
  return options.headless ? ob::app::runHeadless(options) : ob::app::runWindowed(options);
}
