#include "platform/device/device.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/device/service_settings.h"
#include "platform/input/input.h"
#include "platform/settings/settings.h"

namespace ob {
namespace {

DeviceSystem& deviceOrFallback() {
  Engine* engine = Engine::currentOrNull();
  if (DeviceSystem* d = engine ? engine->findSystem<DeviceSystem>() : nullptr) return *d;
  static DeviceSystem fallback;   // Headless defaults, never plugged into an engine
  return fallback;
}

#ifdef __EMSCRIPTEN__
// The browser's side of the device (the page, outbreak_page.js, keeps what the tests read).
EM_JS(int, ob_web_vibrate, (int milliseconds), {
  if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return 0;
  return navigator.vibrate(milliseconds) ? 1 : 0;
});
// A new tab (or the installed app's browser) for the address; 0 when the browser refused it.
EM_JS(int, ob_web_open, (const char* address), {
  if (typeof window === 'undefined') return 0;
  const tab = window.open(UTF8ToString(address), '_blank');
  if (!tab) return 0;
  try { tab.opener = null; } catch (e) {}   // The page opened knows nothing of the game's
  return 1;
});
// A finger and no finer pointer (a mouse, a touchpad, a pen) anywhere on the device.
EM_JS(int, ob_web_touch_only, (), {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return 0;
  const coarse = window.matchMedia('(any-pointer: coarse)').matches;
  const fine = window.matchMedia('(any-pointer: fine)').matches;
  return coarse && !fine ? 1 : 0;
});
#endif

// Only s is lowered, so prefix must already be in lower case. The cast to unsigned char matters
// because std::tolower is undefined for negative values, which a plain char above 0x7F can be.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // What is left after whole seconds, so it is 0 to 999. The format pads it to three digits: 7 ms
  // prints as ".007Z".
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
  return buf;
}

}  // namespace

DeviceSystem::DeviceSystem(DeviceOptions options) : options_(std::move(options)) {}

DeviceSystem::~DeviceSystem() = default;


void DeviceSystem::vibrate() {
  ++vibrations_;
  if (options_.headless) {
    log::info("Device: vibrate");
    return;
  }
  rumble();
}

// The controllers are the input layer's: it opens them as they are plugged in. In the browser the
// phone itself shakes (navigator.vibrate); a controller rumbles where the browser has no vibration.
void DeviceSystem::rumble() {
  constexpr int kMilliseconds = 400;
#ifdef __EMSCRIPTEN__
  if (ob_web_vibrate(kMilliseconds) != 0) return;
#endif
  InputSystem* input = Engine::current().findSystem<InputSystem>();
  if (!input || !input->rumble(0.75f, kMilliseconds)) log::info("Device: vibrate (no rumble)");
}

bool DeviceSystem::networkReachable() const {
  // Tested before the headless shortcut so that forcing offline beats networkAssumedUp. The
  // setting is read on every call, so a change takes effect at once.
  if (services::text(services::kForceOffline) == "1") return false;
  if (options_.headless && options_.networkAssumedUp) return true;
  return anyNetworkInterfaceUp();
}

bool DeviceSystem::touchOnly() const {
  if (options_.headless) return options_.touchOnly;
#ifdef __EMSCRIPTEN__
  return ob_web_touch_only() != 0;
#else
  return false;   // The desktop build: a window with a mouse and keyboard
#endif
}

bool DeviceSystem::openUrl(std::string_view address) {
  if (!isSafeAddress(address)) {
    log::warning("Device: refused to open an address that is not https: or market: (%zu characters)",
                 address.size());
    return false;
  }
  const std::string scheme = addressScheme(address);
  if (!canOpenScheme(scheme)) {
    log::warning("Device: nothing on this device opens %s: addresses", scheme.c_str());
    return false;
  }
  opened_.emplace_back(address);
  if (options_.headless) {
    log::info("Device: open %s", opened_.back().c_str());
    return true;
  }
#ifdef __EMSCRIPTEN__
  // A browser has no store app: the store's address opens as its web page.
  const std::string web = scheme == "market" ? webStoreAddress(opened_.back()) : opened_.back();
  if (ob_web_open(web.c_str()) == 0) {
    log::warning("Device: the browser did not open the address (a blocked pop-up)");
    return false;
  }
#else
  if (SDL_OpenURL(opened_.back().c_str()) != 0) {
    log::warning("Device: could not open the address (%s)", SDL_GetError());
    return false;
  }
#endif
  return true;
}

// SDL hands the address to the system and reports success whatever becomes of it, so the
// system is asked first whether anything takes the scheme.
bool DeviceSystem::canOpenScheme(const std::string& scheme) const {
  if (options_.headless)
    return std::find(options_.openableSchemes.begin(), options_.openableSchemes.end(), scheme) != options_.openableSchemes.end();
#if defined(__EMSCRIPTEN__)
  return true;   // https: in a tab; market: as the store's web page
#elif defined(__linux__) && !defined(__ANDROID__)
  // The scheme is small letters only (isSafeAddress), so it is safe on a command line.
  const std::string command = "xdg-mime query default x-scheme-handler/" + scheme + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char handler[256] = {};
  const bool named = std::fgets(handler, sizeof handler, pipe) != nullptr && handler[0] != '\n';
  pclose(pipe);
  return named;
#else
  return true;
#endif
}

void DeviceSystem::quit() {
  log::info("Device: quit");
  if (Engine* e = Engine::currentOrNull()) e->quit();
}

std::string DeviceSystem::temporaryCachePath() {
  const std::string folder = options_.cacheFolder.empty() ? defaultCacheFolder() : options_.cacheFolder;
  // The flag is set only on success, so a failed attempt is repeated on the next call. The path is
  // returned either way, and callers must expect that the folder may not exist.
  if (!cacheMade_) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) log::warning("Device: cannot make the cache folder %s (%s)", folder.c_str(), ec.message().c_str());
    else cacheMade_ = true;
  }
  return folder;
}

void DeviceSystem::appendAnalytics(std::string_view file, std::string_view event) {
  const std::string folder = options_.dataFolder.empty() ? defaultDataFolder() : options_.dataFolder;
  const std::filesystem::path path = std::filesystem::path(folder) / file;
  const nlohmann::json line = {{"event", std::string(event)}, {"time", utcNow()}};
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out.flush();
  const std::string name(file);
  if (out) {
    if (failingAnalytics_.erase(name) == 1 && failingAnalytics_.empty())
      log::info("Analytics: writing to %s again", folder.c_str());
    return;
  }
  // A read-only or full folder fails every event: one warning until the files can be written again.
  if (failingAnalytics_.empty())
    log::warning("Analytics: cannot write %s; events are dropped until it can be written", path.string().c_str());
  failingAnalytics_.insert(name);
}

std::string defaultCacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored. With HOME unset or empty as well, the result is
  // "/tmp/.cache/outbreak".
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/outbreak";
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : "/tmp") + "/.cache/outbreak";
}

bool isSafeAddress(std::string_view address) {
  std::size_t schemeLength = 0;
  if (startsWithNoCase(address, "https:")) schemeLength = 6;
  else if (startsWithNoCase(address, "market:")) schemeLength = 7;
  else return false;
  // schemeLength counts the colon, so a bare "https:" (6 characters) is refused and "https:x" (7)
  // passes this test.
  if (address.size() <= schemeLength) return false;
  for (const char c : address) {
    const auto u = static_cast<unsigned char>(c);
    // Refuses space, the control characters and DEL. Bytes from 0x80 up pass; without the unsigned
    // cast they could be negative and be refused here.
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::string webStoreAddress(std::string_view address) {
  const std::size_t colon = address.find(':');
  std::string_view rest = address.substr(colon == std::string_view::npos ? 0 : colon + 1);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  constexpr std::string_view kStore = "https://play.google.com/store/";
  // "market://search?q=x" is the store's search; "details?id=x" and the rest are under its apps.
  if (startsWithNoCase(rest, "search")) return std::string(kStore) + std::string(rest);
  return std::string(kStore) + "apps/" + std::string(rest);
}

std::string addressScheme(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme;
  for (const char c : address.substr(0, colon)) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalpha(u)) return {};
    scheme += static_cast<char>(std::tolower(u));
  }
  return scheme;
}

bool anyNetworkInterfaceUp() {
#ifdef __EMSCRIPTEN__
  // A page sees no interfaces: the browser knows. With no browser about it (node) it counts as online.
  return EM_ASM_INT({ return (typeof navigator === 'undefined' || navigator.onLine) ? 1 : 0; }) != 0;
#else
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const int family = i->ifa_addr->sa_family;
    up = (family == AF_INET || family == AF_INET6) && (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
  }
  freeifaddrs(list);
  return up;
#endif
}

}  // namespace ob

namespace ob::Device {

void vibrate() { deviceOrFallback().vibrate(); }
bool networkReachable() { return deviceOrFallback().networkReachable(); }
bool touchOnly() { return deviceOrFallback().touchOnly(); }
bool openUrl(std::string_view address) { return deviceOrFallback().openUrl(address); }
void quit() { deviceOrFallback().quit(); }
std::string temporaryCachePath() { return deviceOrFallback().temporaryCachePath(); }

bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test makes errors from the final flush count. A failed open also ends up
  // here, since the write then does nothing and the stream stays failed. Empty bytes leave an
  // empty file.
  out.close();
  if (!out) {
    log::warning("Device: cannot write %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace ob::Device

namespace ob::Analytics {

void logEvent(std::string_view name) { deviceOrFallback().appendAnalytics(kEventsFile, name); }
void recordCustomEvent(std::string_view name) { deviceOrFallback().appendAnalytics(kCustomFile, name); }

}  // namespace ob::Analytics
