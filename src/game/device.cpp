/*
 * Gives game code free functions for phone services, so callers need no device pointer or null
 * check. Each call looks the device up afresh, so one plugged in later is picked up.
 */
#include "game/device.h"

#include "platform/core/log.h"

namespace ob::game {
namespace {

Device* findDevice() {
  Engine* engine = Engine::currentOrNull();
  Device* device = engine ? engine->system<Device>() : nullptr;
  static bool warned = false;
  if (!device && !warned) {
    warned = true;
    log::warning("device: no device service; vibration, network and analytics are off");
  }
  return device;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// Scheme matching is case-sensitive and the length test rejects a bare scheme: "https:" fails,
// "https:x" passes. The unsigned cast keeps bytes from 0x80 up from counting as negative and being
// refused.
bool isSafeStoreAddress(std::string_view address) {
  for (const char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  for (const std::string_view scheme : {std::string_view("https:"), std::string_view("market:")})
    if (startsWith(address, scheme) && address.size() > scheme.size()) return true;
  return false;
}

void vibrate() {
  if (Device* d = findDevice()) d->vibrate();
}

bool networkReachable() {
  Device* d = findDevice();
  return d && d->networkReachable();
}

void logEvent(std::string_view name) {
  if (Device* d = findDevice()) d->logEvent(name);
}

void customEvent(std::string_view name) {
  if (Device* d = findDevice()) d->customEvent(name);
}

bool openStoreListing() {
  Device* d = findDevice();
  if (!d) return false;
  const std::string address = d->storeListingAddress();
  if (!isSafeStoreAddress(address)) {
    log::warning("rate us: the store address is not an https: or market: address; nothing opened");
    return false;
  }
  // True means the address was handed over, not that a page appeared.
  d->openAddress(address);
  return true;
}

}  // namespace ob::game
