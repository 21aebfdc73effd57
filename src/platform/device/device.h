// The device: vibration, network reachability, opening an address, quitting, the temporary
// cache folder and writing files, and whether the player has only a touch screen to play with;
// and the two analytics services.
//
// Game code calls the free functions below (ob::Device, ob::Analytics). They act through the
// DeviceSystem plugged into the running engine; with none plugged in they act as a headless
// DeviceSystem with default options would, without keeping its records.
//
//   ob::DeviceSystem device({.headless = false, .dataFolder = dataDir});
//   engine.addSystem(&device);
//   if (ob::Device::networkReachable()) ...
//   ob::Analytics::logEvent("Menu");
//
// Every call is made on the game thread.
#pragma once
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace ob {

struct DeviceOptions {
  bool headless = true;       // Vibrations and addresses are only recorded (and logged)
  std::string dataFolder;     // For the analytics files; empty: defaultDataFolder() (platform/settings)
  std::string cacheFolder;    // The temporary cache folder; empty: the user's cache folder for the game
  bool networkAssumedUp = false;   // Headless only: reachable whatever the real network (tests); forcing off still wins
  // Headless only: the address schemes something on the pretend device opens (tests). With a
  // window the system is asked (on a Linux desktop, the handler xdg-mime names for the scheme).
  std::vector<std::string> openableSchemes = {"https", "market"};
  // Headless only: the pretend device is a phone or tablet, a touch screen with no mouse (tests).
  // With a window the system is asked: the desktop build has a mouse and keyboard; in a browser,
  // the page's pointers tell (a finger and nothing finer).
  bool touchOnly = false;
};

class DeviceSystem : public System {
 public:
  explicit DeviceSystem(DeviceOptions options = {});
  ~DeviceSystem() override;
  DeviceSystem(const DeviceSystem&) = delete;


  // What the device was asked to do (kept in both modes; tests and the autoplay read them).
  int vibrations() const { return vibrations_; }
  const std::vector<std::string>& openedAddresses() const { return opened_; }   // Only the accepted ones

  // The operations behind ob::Device and ob::Analytics.
  void vibrate();
  bool networkReachable() const;
  bool touchOnly() const;
  bool openUrl(std::string_view address);
  void quit();
  std::string temporaryCachePath();
  void appendAnalytics(std::string_view file, std::string_view event);
  const DeviceOptions& options() const { return options_; }

 private:
  void rumble();
  bool canOpenScheme(const std::string& scheme) const;
  DeviceOptions options_;
  int vibrations_ = 0;
  std::vector<std::string> opened_;
  bool cacheMade_ = false;
  std::set<std::string> failingAnalytics_;   // Analytics files whose last write failed (warned once for all)
};

// The user's cache folder for the game: "$XDG_CACHE_HOME/outbreak" when XDG_CACHE_HOME is an
// absolute path, else "$HOME/.cache/outbreak". Not made here.
std::string defaultCacheFolder();

// True for the addresses the game may hand to the system: "https:" or "market:" (any letter case)
// followed by at least one character, with no blanks or control characters.
bool isSafeAddress(std::string_view address);

// The store's web page for a "market:" address, where there is no store app (a browser):
// "market://details?id=x" is "https://play.google.com/store/apps/details?id=x", "market://search?q=x"
// the store's search page.
std::string webStoreAddress(std::string_view address);

// The scheme of an address, in small letters ("market" for "MARKET://x"); empty when it has none.
std::string addressScheme(std::string_view address);

// True when some network interface other than the loopback is up and running with an address.
bool anyNetworkInterfaceUp();

}  // namespace ob

namespace ob::Device {

void vibrate();                          // The phone's vibration in a browser that has it, else rumble on a connected controller, else a log line
bool networkReachable();                 // Real network state; false when "Device.ForceOffline" is "1"
// True when the player's only pointer is a finger: a phone or tablet, where the on-screen
// controls are the only controls and full screen is the page's (asked for on the first tap). False on the desktop and in a
// browser with a mouse or touchpad beside a touch screen, where keys and a mouse are to hand.
bool touchOnly();
// Browser or store; refused (false, a warning) unless isSafeAddress, and false with a warning
// when nothing on the device opens the address's scheme (a desktop has no store for "market:").
bool openUrl(std::string_view address);
void quit();                             // Ends the run after this frame
std::string temporaryCachePath();        // The cache folder, made on first use; no trailing separator
// Writes bytes to path, replacing any file there; false with a warning when it cannot.
bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace ob::Device

// Two analytics services, each taking a bare event name. Each appends one JSON line per event,
// {"event": name, "time": UTC time with milliseconds}, to its own file in the data folder.
namespace ob::Analytics {

inline constexpr std::string_view kEventsFile = "analytics-events.jsonl";   // Named events
inline constexpr std::string_view kCustomFile = "analytics-custom.jsonl";   // Custom events

void logEvent(std::string_view name);            // The service that logs named events
void recordCustomEvent(std::string_view name);   // The service that records custom events

}  // namespace ob::Analytics
