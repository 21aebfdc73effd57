// The check both settings pop-ups (the menu's, the pause one) share: every control of the
// player's settings is there and has what SettingsControls drives.
#pragma once
#include <string_view>

#include "game/player_settings.h"

namespace ob::content {

// A content error, naming where, for each control that is missing or cannot show its value.
void checkSettingsControls(const game::SettingsControls& c, std::string_view where);

}  // namespace ob::content
