/*
 * Sends the menu one named operation, if a menu is set.
 */
#include "game/open_panel_at_start.h"

namespace ob::game {

void OpenPanelAtStart::start() {
  if (menu) menu->receiveMessage(operation);
}

}  // namespace ob::game
