// The menu's panels: the main buttons, the mission list, the settings pop-up. Each binds its
// buttons to the Menu's operations and fills the Menu's references to what it built.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {
class Menu;
}

namespace ob::content::menu_ui {

void buildMainButtons(GameObject* canvas, game::Menu& menu);   // The title and the main buttons (menu_main_buttons.cpp)
void buildMissionPanel(GameObject* canvas, game::Menu& menu);  // The mission list (menu_missions.cpp)
void buildSettings(GameObject* canvas, game::Menu& menu);      // The settings pop-up (menu_settings.cpp)

}  // namespace ob::content::menu_ui
