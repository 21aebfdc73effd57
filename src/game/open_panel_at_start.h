// Opens one of the menu's panels on the first frame, through the Menu's own operation, as a tap
// would (--menu-panel: screenshots, checks by eye).
#pragma once
#include <string>

#include "game/menu.h"
#include "platform/core/scene.h"

namespace ob::game {

class OpenPanelAtStart : public Component {
 public:
  Ref<Menu> menu;
  std::string operation;   // A name in the Menu's messages() table

  void start() override;
};

}  // namespace ob::game
