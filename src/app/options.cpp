/*
 * Turns the command line into Options, or into one error text for the first thing found wrong.
 * Each option checks its own value as it is read, and rules between options are checked once after
 * the loop, so their order on the command line makes no difference. The usage text repeats the
 * names and limits by hand, so a changed option has to be changed in both places.
 */
#include <charconv>
#include <cstring>
#include <string_view>

#include "app/app.h"
#include "app/start_moment.h"
#include "content/game_scene.h"
#include "content/menu_scene.h"

namespace ob::app {
namespace {

// Takes the text only if all of it is a number that fits Int: "12x", an empty text, "+5" and an
// overflowing value all fail. For an unsigned Int a minus sign fails too. The caller still has to
// check the range.
template <class Int>
bool parseInt(std::string_view text, Int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const char* usage() {
  return "usage: outbreak [options]\n"
         "  --headless        run without window, sound or GPU\n"
         "  --frames N        quit after N frames\n"
         "  --seed S          seed of the random generator\n"
         "  --data-dir DIR    where the settings store and logs live (default: the user's data folder)\n"
         "  --screenshot FILE write the last drawn frame as PNG before quitting\n"
         "  --screenshot-at S in the window, take the screenshot S seconds into the run (a shorter run: its last frame)\n"
         "  --size WxH        window size in pixels (default 1280x720)\n"
         "  --demo            start in the renderer demo instead of the main menu\n"
         "  --menu-panel P    open a menu panel at start: missions, settings, rateus or quit\n"
         "  --scene N         start in scene N: 0 the menu (default), 1 the game with the stored mission\n"
         "  --level M         store mission M (1..11) before starting, as the menu's mission list does\n"
         "  --game-moment G   a second into the game scene: pause, shop, complete, bridge, down or dry\n"
         "  --stats           print draw calls, instances, triangles and drawing time once a second\n"
         "  --autoplay        a bot plays from the menu, mission after mission, then quits\n"
         "  --autoplay-missions N  missions the bot plays (default 10; implies --autoplay)\n"
         "  --autoplay-endless S   seconds of game time the bot plays on after mission 10 (default 120; 0 none)\n"
         "  --autoplay-skill K     how the bot plays: expert (default) or novice (implies --autoplay)\n"
         "  --menu-trips N    window: go from the menu into mission 1 and back N times (pause, game over, pause...), then quit\n"
         "  --screenshot-menus DIR  window: write the first frame of each menu shown as DIR/menu-0.png, menu-1.png, ...\n"
         "  --frame-log FILE  window: write each frame's times to FILE (CSV: the frame, its parts, what it uploaded)\n"
         "  --record FILE     record the run's input to FILE, to be played back with --replay\n"
         "  --replay FILE     play a recording back (headless or in the window) instead of taking input\n"
         "  --help            this text\n";
}

// On false, error is set and out may already hold the options read before the bad one, so the
// caller shouldn't run with it. An option given twice keeps its last value.
bool parseArgs(int argc, char** argv, Options& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument whatever it looks like, so "--record --replay" records to a file
    // named "--replay". Moving i on keeps the loop from reading the value as an option.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    // Wider than the int fields, so the range checks see the true number before the cast:
    // 4294967297 is refused instead of becoming 1.
    long long n = 0;
    if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--stats") {
      out.stats = true;
    } else if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this, so a bad option further along still fails the call.
      out.help = true;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      // The comma sets the error and then yields false as the return value; the other checks use
      // the same form.
      if (!parseInt(v, n) || n < 0 || n > 100000000) return error = "--frames takes a count >= 0", false;
      out.frames = static_cast<int>(n);
    } else if (arg == "--seed") {
      if (!value(v)) return false;
      // Parsed apart from n, because a signed 64-bit number can't hold the upper half of the
      // seeds.
      std::uint64_t seed = 0;
      if (!parseInt(v, seed)) return error = "--seed takes a number from 0 to 18446744073709551615", false;
      out.seed = seed;
    } else if (arg == "--data-dir") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--data-dir needs a folder", false;
      out.dataDir = std::string(v);
    } else if (arg == "--screenshot") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--screenshot needs a file name", false;
      out.screenshot = std::string(v);
    } else if (arg == "--screenshot-at") {
      if (!value(v)) return false;
      double seconds = 0.0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
      // The range is written as a negated test because from_chars accepts "nan": every comparison
      // with it is false, so it is refused here, where "seconds < 0 || seconds > 1e6" would let it
      // through.
      if (ec != std::errc() || end != v.data() + v.size() || !(seconds >= 0.0 && seconds <= 1e6))
        return error = "--screenshot-at takes seconds from 0 to 1000000", false;
      out.screenshotAt = seconds;
    } else if (arg == "--demo") {
      out.demo = true;
    } else if (arg == "--menu-panel") {
      if (!value(v)) return false;
      if (!content::isMenuPanel(v)) return error = "--menu-panel takes missions, settings, rateus or quit", false;
      out.menuPanel = std::string(v);
    } else if (arg == "--scene") {
      if (!value(v)) return false;
      if (!parseInt(v, n) || n < 0 || n > 1) return error = "--scene takes 0 or 1", false;
      out.scene = static_cast<int>(n);
    } else if (arg == "--level") {
      if (!value(v)) return false;
      if (!parseInt(v, n) || n < 1 || n > 11) return error = "--level takes a mission from 1 to 11", false;
      out.level = static_cast<int>(n);
    } else if (arg == "--game-moment") {
      if (!value(v)) return false;
      if (!StartMoment::IsMoment(v)) return error = "--game-moment takes pause, shop, complete, bridge, down or dry", false;
      out.gameMoment = std::string(v);
    } else if (arg == "--autoplay") {
      out.autoplay = true;
    } else if (arg == "--autoplay-missions") {
      if (!value(v)) return false;
      if (!parseInt(v, n) || n < 1 || n > 1000) return error = "--autoplay-missions takes a count from 1 to 1000", false;
      // Set along with the value, so the bot starts without --autoplay being given, and the checks
      // after the loop treat this as an autoplay run.
      out.autoplay = true;
      out.autoplayMissions = static_cast<int>(n);
    } else if (arg == "--record" || arg == "--replay") {
      if (!value(v)) return false;
      // Both options share this branch, so the message takes its name from arg.
      if (v.empty()) return error = std::string(arg) + " needs a file name", false;
      (arg == "--record" ? out.record : out.replay) = std::string(v);
    } else if (arg == "--autoplay-endless") {
      if (!value(v)) return false;
      // Unlike the mission count, 0 is allowed here and turns the endless play off.
      if (!parseInt(v, n) || n < 0 || n > 1000000) return error = "--autoplay-endless takes seconds from 0 to 1000000", false;
      out.autoplay = true;
      out.autoplayEndless = static_cast<int>(n);
    } else if (arg == "--autoplay-skill") {
      if (!value(v)) return false;
      // Kept as text; the headless autoplay run hands it to parseSkill later.
      if (v != "expert" && v != "novice") return error = "--autoplay-skill takes expert or novice", false;
      out.autoplay = true;
      out.autoplaySkill = std::string(v);
    } else if (arg == "--menu-trips") {
      if (!value(v)) return false;
      if (!parseInt(v, n) || n < 1 || n > 100) return error = "--menu-trips takes a count from 1 to 100", false;
      out.menuTrips = static_cast<int>(n);
    } else if (arg == "--screenshot-menus") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--screenshot-menus needs a folder", false;
      out.menuShots = std::string(v);
    } else if (arg == "--frame-log") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--frame-log needs a file name", false;
      out.frameLog = std::string(v);
    } else if (arg == "--size") {
      if (!value(v)) return false;
      const std::size_t x = v.find('x');
      long long w = 0, h = 0;
      // The missing 'x' is tested first, so substr is never called with npos. "1280x720" splits
      // into 1280 and 720; "1280x720x2" splits at the first 'x' and fails on "720x2", and "x720"
      // fails on its empty width. Both sides must lie from 16 to 16384.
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
  // These three work only with a window. They are checked here because --headless may come after
  // them.
  if ((out.menuTrips > 0 || !out.menuShots.empty() || !out.frameLog.empty()) && out.headless)
    return error = "--menu-trips, --screenshot-menus and --frame-log are for the window", false;
  if (out.menuTrips > 0 && (out.autoplay || !out.replay.empty()))
    return error = "--menu-trips gives the input itself: it takes neither --autoplay nor --replay", false;
  // Any autoplay option triggers this, not only --autoplay itself: "--replay run --autoplay-skill
  // novice" is refused, since two sources would give the input.
  if (!out.replay.empty() && (!out.record.empty() || out.autoplay))
    return error = "--replay plays the recorded input: it takes neither --record nor --autoplay", false;
  // Any time from 0 up counts as given, 0 included, so a negative value is what marks the option
  // as absent.
  if (out.screenshotAt >= 0.0 && out.screenshot.empty()) return error = "--screenshot-at needs --screenshot FILE", false;
  return true;
}

}  // namespace ob::app
