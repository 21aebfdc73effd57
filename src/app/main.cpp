#include <cstdio>

#include "app/app.h"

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
  return options.headless ? ob::app::runHeadless(options) : ob::app::runWindowed(options);
}
