// The phone and the outside services that the game flow asks for: vibration, network
// reachability, opening the store listing, and the two analytics services (named events and
// custom events, each a bare event name).
//
// The game reaches them through the free functions below, which find the Device plugged into
// the running engine (Engine::current().system<Device>()). With none plugged in, each call gives
// one warning the first time and a safe default: no vibration, no network, nothing opened,
// events dropped.
//
// RecordingDevice is the headless one: it keeps a record of every call (tests read it) and
// answers reachability from a flag.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace ob::game {

class Device : public System {
 public:
  virtual void vibrate() = 0;                              // One short vibration
  virtual bool networkReachable() const = 0;               // A network connection is up
  virtual void openAddress(std::string_view address) = 0;  // In the browser or store; only safe addresses reach it
  virtual std::string storeListingAddress() const = 0;     // The game's store page (a setting)
  virtual void logEvent(std::string_view name) = 0;        // Analytics: a named event
  virtual void customEvent(std::string_view name) = 0;     // Analytics: a custom event
};

class RecordingDevice : public Device {
 public:
  bool reachable = true;   // What networkReachable() answers
  std::string storeAddress = "https://play.google.com/store/apps/details?id=com.outbreak.game";

  int vibrations = 0;
  std::vector<std::string> openedAddresses;
  std::vector<std::string> events;         // logEvent names, in order
  std::vector<std::string> customEvents;   // customEvent names, in order

  void vibrate() override { ++vibrations; }
  bool networkReachable() const override { return reachable; }
  void openAddress(std::string_view address) override { openedAddresses.emplace_back(address); }
  std::string storeListingAddress() const override { return storeAddress; }
  void logEvent(std::string_view name) override { events.emplace_back(name); }
  void customEvent(std::string_view name) override { customEvents.emplace_back(name); }
};

// True for an address the game may hand to the system's URL opener: "https:" or "market:"
// followed by something, with no control characters or spaces.
bool isSafeStoreAddress(std::string_view address);

void vibrate();
bool networkReachable();
void logEvent(std::string_view name);
void customEvent(std::string_view name);
// Opens the store listing when its address is safe; otherwise a warning and nothing. True when opened.
bool openStoreListing();

}  // namespace ob::game
