// The street behind the menu: a dark road between ruined houses, wrecks and a lamp, night fog, a
// moon, the main camera, and the dead shambling toward it.
#pragma once

namespace ob::content::menu_ui {

void buildStreet();

}  // namespace ob::content::menu_ui
