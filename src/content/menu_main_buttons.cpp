/*
 * Lays out the menu's front page under one full-size object, kept in menu.MenuUI so that the whole
 * page can be reached at once. Everything else hangs in a column fixed to the left edge, and each
 * button is bound to a Menu operation by name.
 */
#include "content/menu_panels.h"

#include "content/menu_blocks.h"
#include "game/menu.h"
#include "platform/ui/tweeners.h"

namespace ob::content::menu_ui {

// The title and the main buttons in a column on the left; the street and its dead fill the right.
void buildMainButtons(GameObject* canvas, game::Menu& menu) {
  GameObject* ui = filling(canvas, "MenuUI");
  menu.MenuUI = ui;
  GameObject* column = &element(ui, "Column", {0.0f, 0.5f}, {64.0f, 0.0f}, {560.0f, 720.0f})->gameObject();
  const auto left = [&](Text* t) { t->horizontal = HorizontalAlign::Left; };
  // Same text and size as the title, 5 to the right of and 5 below its {0, 250}; move both
  // together.
  left(label(column, "TitleShadow", "OUTBREAK", 118.0f, {0.0f, 0.0f, 0.0f, 0.8f}, {0.0f, 0.5f}, {5.0f, 245.0f}, {640.0f, 140.0f}));
  Text* title = label(column, "Title", "OUTBREAK", 118.0f, kBlood, {0.0f, 0.5f}, {0.0f, 250.0f}, {640.0f, 140.0f});
  left(title);
  TweenColor* glow = title->gameObject().addComponent<TweenColor>();   // The title smoulders
  // Starts from the title's own colour, so the glow begins without a jump.
  glow->from = kBlood;
  glow->to = {0.90f, 0.15f, 0.10f, 1.0f};
  glow->duration = 2.2f;
  glow->curve = TweenCurve::EaseInOut;
  glow->style = TweenStyle::PingPong;
  left(label(column, "Tagline", "HOLD THE TOWN.  SURVIVE THE NIGHT.", 25.0f, kMutedInk, {0.0f, 0.5f}, {6.0f, 168.0f}, {640.0f, 40.0f}));
  // Half the 420 width, so x - 210 is 0 and the buttons' left edges meet the column's.
  const float x = 210.0f;   // The buttons' middle
  button(column, "PlayButton", "PLAY", {0.0f, 0.5f}, {x - 210.0f, 60.0f}, {420.0f, 124.0f}, Look::Primary, &menu, "OpenMissions");
  const Vec2 wide{420.0f, kTouch};
  // From here each button sits 100 below the last.
  button(column, "SettingsButton", "SETTINGS", {0.0f, 0.5f}, {x - 210.0f, -58.0f}, wide, Look::Secondary, &menu, "Setting");
  button(column, "RateUsButton", "RATE US", {0.0f, 0.5f}, {x - 210.0f, -158.0f}, wide, Look::Secondary, &menu, "RateUs");
  button(column, "QuitButton", "QUIT", {0.0f, 0.5f}, {x - 210.0f, -258.0f}, wide, Look::Secondary, &menu, "Quit");
}

}  // namespace ob::content::menu_ui
