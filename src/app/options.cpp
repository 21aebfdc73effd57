#include <charconv>
#include <cstring>
#include <string_view>

#include "app/app.h"

namespace ob::app {
namespace {

bool parseInt(std::string_view text, long long& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const char* usage() {
  return "usage: outbreak [options]\n"
         "  --headless        run without window, sound or GPU\n"
         "  --frames N        quit after N frames\n"
         "  --seed S          seed of the random generator\n"
         "  --data-dir DIR    where the settings store and logs live (default: the user's data folder)\n"
         "  --screenshot FILE write the last drawn frame as PNG before quitting\n"
         "  --size WxH        window size in pixels (default 1280x720)\n"
         "  --stats           print draw calls, instances, triangles and drawing time once a second\n"
         "  --help            this text\n";
}

bool parseArgs(int argc, char** argv, Options& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    long long n = 0;
    if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--stats") {
      out.stats = true;
    } else if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      if (!parseInt(v, n) || n < 0 || n > 100000000) return error = "--frames takes a count >= 0", false;
      out.frames = static_cast<int>(n);
    } else if (arg == "--seed") {
      if (!value(v)) return false;
      if (!parseInt(v, n) || n < 0) return error = "--seed takes a number >= 0", false;
      out.seed = static_cast<std::uint64_t>(n);
    } else if (arg == "--data-dir") {
      if (!value(v)) return false;
      out.dataDir = std::string(v);
    } else if (arg == "--screenshot") {
      if (!value(v)) return false;
      out.screenshot = std::string(v);
    } else if (arg == "--size") {
      if (!value(v)) return false;
      const std::size_t x = v.find('x');
      long long w = 0, h = 0;
      if (x == std::string_view::npos || !parseInt(v.substr(0, x), w) || !parseInt(v.substr(x + 1), h) || w < 16 ||
          h < 16 || w > 16384 || h > 16384)
        return error = "--size takes WxH, e.g. 1280x720", false;
      out.width = static_cast<int>(w);
      out.height = static_cast<int>(h);
    } else {
      error = "unknown option " + std::string(arg);
      return false;
    }
  }
  return true;
}

}  // namespace ob::app
