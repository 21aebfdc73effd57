/*
 * Assembles the menu scene in one pass: the street, the Menu object and its audio, then a canvas
 * holding the main buttons, panels and dialogs. The Menu component is the shared state: the
 * builders store in it what they made, and later steps read it back. The order therefore matters,
 * with the escape key and the content check coming after the panels. CloseToMenu handles the
 * settings pop-up's own way out.
 */
#include "content/menu_scene.h"

#include <string>

#include "ads/ad_manager.h"
#include "content/menu_audio.h"
#include "content/menu_blocks.h"
#include "content/menu_panels.h"
#include "content/menu_street.h"
#include "game/application_manager.h"
#include "game/menu.h"
#include "game/menu_escape_key.h"
#include "game/open_panel_at_start.h"
#include "game/scene_util.h"
#include "platform/ui/tweeners.h"

namespace ob::content {
namespace {

using game::Menu;
using namespace menu_ui;

// Pairs each panel with the button that dismisses it. The buttons are looked up by path, so
// renaming "Window" or a button in its builder means changing the path here too. Call it once the
// Menu's panel references are filled.
void addEscapeKey(GameObject* menuObject, const Menu& menu) {
  game::MenuEscapeKey* key = menuObject->addComponent<game::MenuEscapeKey>();
  key->ways = {{menu.MissionPanel, buttonAt(menu.MissionPanel.get(), "Window/BackButton")},
               {menu.SettingPop, buttonAt(menu.SettingPop.get(), "Window/CloseButton")},
               {menu.RateUsPop, buttonAt(menu.RateUsPop.get(), "Window/NoButton")},
               {menu.QuitPop, buttonAt(menu.QuitPop.get(), "Window/NoButton")}};
  key->menuUI = menu.MenuUI;
  key->quit = buttonAt(menu.MenuUI.get(), "Column/QuitButton");
}

// Null marks an unknown name; isMenuPanel and buildMenuScene both rely on that. A new panel needs
// a line here as well as an entry in kMenuPanels.
const char* operationFor(std::string_view panel) {
  if (panel == "missions") return "OpenMissions";
  if (panel == "settings") return "Setting";
  if (panel == "rateus") return "RateUs";
  if (panel == "quit") return "Quit";
  return nullptr;
}

}  // namespace

bool isMenuPanel(std::string_view name) { return operationFor(name) != nullptr; }

// The main buttons return at once, while the pop-up is still shrinking. The tweener and the voice
// are both optional: without a tweener the panel is left as it is.
void CloseToMenu::Close() {
  game::setActive(menuUI, true);
  if (auto* shrink = game::tweenerOf<TweenScale>(panel)) shrink->playReverse();
  if (voice) voice->stop();
}

MessageTable CloseToMenu::messages() const {
  static constexpr MessageEntry table[] = {message<&CloseToMenu::Close>("Close")};
  return table;
}

void buildMenuScene(const MenuSceneOptions& options) {
  buildStreet();
  const Clips clips = loadClips();

  GameObject* menuObject = createObject(std::string(menu_names::kMenu));
  Menu* menu = menuObject->addComponent<Menu>();
  menuObject->addComponent<game::ApplicationManager>();
  buildAudio(*menu, clips);

  GameObject* canvasObject = createObject("UI");
  Canvas* canvas = canvasObject->addComponent<Canvas>();
  canvas->referenceResolution = kCanvasReference;
  canvas->matchWidthOrHeight = 1.0f;
  GameObject* shade = filling(canvasObject, "Vignette");
  Image* vignette = shade->addComponent<Image>();
  vignette->sprite = Sprite::fromTexture(vignetteTexture());
  // The shade covers the whole canvas, so it must not take presses meant for the buttons.
  vignette->raycastTarget = false;

  buildMainButtons(canvasObject, *menu);
  buildMissionPanel(canvasObject, *menu);
  // buildSettings copies menu.MenuUI and menu.MenuShot into its CloseToMenu as they are at that
  // moment, so the audio and the main buttons have to be built before it.
  buildSettings(canvasObject, *menu);
  menu->RateUsPop = dialog(canvasObject, *menu, "RateUsPop", "ENJOYING OUTBREAK?",
                           "Tell other survivors what you think: rate us in the store.", "RATE NOW", "RateUsYes",
                           "LATER", "RateUsNo");
  if (const Transform* question = menu->RateUsPop->transform().find("Window/Question"))
    menu->text_RateUs = question->gameObject().getComponent<Text>();
  menu->QuitPop = dialog(canvasObject, *menu, "QuitPop", "LEAVE THE TOWN?", "The dead will still be here\nwhen you come back.",
                         "QUIT", "QuitYes", "STAY", "QuitNo");

  // Advertising: the second service's manager shows its banner once the service is up; the
  // banner sits along the bottom edge, below everything the menu draws.
  createObject("AdManager")->addComponent<game::AdManager>();

  addEscapeKey(menuObject, *menu);
  checkMenuContent(*menu);
  // A name with no operation adds no opener, and the menu starts on its main buttons.
  if (const char* operation = operationFor(options.openPanel)) {
    game::OpenPanelAtStart* opener = menuObject->addComponent<game::OpenPanelAtStart>();
    opener->menu = menu;
    opener->operation = operation;
  }
}

}  // namespace ob::content
