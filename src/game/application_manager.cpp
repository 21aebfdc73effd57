/*
 * Turns the scene message named "Quit" into a quit request to the device, through
 * quitApplication().
 */
#include "game/application_manager.h"

#include "platform/device/device.h"

namespace ob::game {

void quitApplication() {
  Device::quit();
}

MessageTable ApplicationManager::messages() const {
  static constexpr MessageEntry table[] = {message<&ApplicationManager::Quit>("Quit")};
  return table;
}

}  // namespace ob::game
