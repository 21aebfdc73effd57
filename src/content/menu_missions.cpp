/*
 * Fills the canvas with a mission pop-up whose tiles and back button are bound by name to
 * operations of the Menu, and leaves the panel and its tiles in the Menu's own fields.
 */
#include "content/menu_panels.h"

#include <string>

#include "content/menu_blocks.h"
#include "content/tuning.h"
#include "game/menu.h"

namespace ob::content::menu_ui {

void buildMissionPanel(GameObject* canvas, game::Menu& menu) {
  const PopUp p = popUp(canvas, "MissionPanel", {940.0f, 640.0f}, "SELECT MISSION");
  menu.MissionPanel = p.root;
  label(p.window, "Hint", "Win a mission to unlock the next one", 24.0f, kMutedInk, {0.5f, 1.0f}, {0.0f, -112.0f},
        {860.0f, 36.0f});
  GameObject* grid = filling(p.window, "Missions");
  const Vec2 tile{140.0f, 140.0f};
  const BoxStyle tileStyle{{1.0f, 1.0f, 1.0f, 1.0f}, {0.80f, 0.80f, 0.80f, 1.0f}, {0.25f, 0.25f, 0.25f, 1.0f}, 3.0f};
  for (int m = 1; m <= kMissionCount; ++m) {
    // Five tiles to a row, 160 apart, so tiles 140 wide leave gaps of 20. Mission 7 falls in
    // column 1 of row 1 and lands at x = -160, y = -94.
    const int column = (m - 1) % 5;
    const int row = (m - 1) / 5;
    const Vec2 at{(static_cast<float>(column) - 2.0f) * 160.0f, 66.0f - static_cast<float>(row) * 160.0f};
    RectTransform* rt = element(grid, "Mission" + std::to_string(m), {0.5f, 0.5f}, at, tile);
    box(&rt->gameObject(), tile, 20.0f, tileStyle);
    Button* b = rt->gameObject().addComponent<Button>();
    b->disabledColor = kLocked;
    // The mission number travels with the binding, so one operation serves all the tiles.
    b->onClick.add(&menu, "Play", m);
    label(&rt->gameObject(), "Caption", "MISSION", 19.0f, kDarkInk, {0.5f, 1.0f}, {0.0f, -12.0f}, {130.0f, 26.0f});
    label(&rt->gameObject(), "Number", std::to_string(m), 64.0f, kDarkInk, {0.5f, 0.5f}, {0.0f, -12.0f}, {130.0f, 86.0f});
    // Added in mission order: in a list that starts empty, mission m sits at index m - 1.
    menu.MissionsList.push_back(&rt->gameObject());
  }
  button(p.window, "BackButton", "BACK", {0.5f, 0.0f}, {0.0f, 24.0f}, {260.0f, kTouch}, Look::Secondary, &menu,
         "MissionsPanelBack");
}

}  // namespace ob::content::menu_ui
