/*
 * Checks that a built Menu has the objects, components and clips it needs, and reports each gap
 * through contentError with a text naming the part. It only reads the Menu, so it has to run after
 * the builders have filled the fields.
 */
#include "content/menu_scene.h"

#include <string>
#include <utility>

#include "content/settings_check.h"
#include "content/tuning.h"
#include "game/menu.h"
#include "platform/core/data_root.h"
#include "platform/ui/tweeners.h"

namespace ob::content {
namespace {

bool hasTweener(const Ref<GameObject>& panel) { return panel && panel->getComponent<TweenScale>(); }

void checkSwitch(const Ref<Button>& b, const char* name) {
  // Leaves here because the next test dereferences the button.
  if (!b) return contentError(std::string("Menu: no ") + name + " switch");
  // Exactly two children are allowed, so a caption added to a switch would be reported too.
  if (b->transform().childCount() != 2)
    contentError(std::string("Menu: the ") + name + " switch needs two pictures, on then off");
}

}  // namespace

void checkMenuContent(const game::Menu& menu) {
  if (menu.MissionsList.size() != static_cast<std::size_t>(kMissionCount))
    contentError("Menu: " + std::to_string(menu.MissionsList.size()) + " mission buttons, wanted " +
                 std::to_string(kMissionCount));
  // Runs over the real list size, so a wrong count is still safe to walk. Messages count from 1:
  // index 0 is reported as button 1.
  for (std::size_t i = 0; i < menu.MissionsList.size(); ++i) {
    const GameObject* entry = menu.MissionsList[i].get();
    if (!entry || !entry->getComponent<Button>() || !entry->getComponent<Image>())
      contentError("Menu: mission button " + std::to_string(i + 1) + " needs a button and an image");
  }
  // The pairs point at the Menu's own fields, which spares copying the references.
  const std::pair<const Ref<GameObject>*, const char*> panels[] = {
      {&menu.MissionPanel, "MissionPanel"}, {&menu.SettingPop, "SettingPop"}, {&menu.RateUsPop, "RateUsPop"}, {&menu.QuitPop, "QuitPop"}};
  for (const auto& [panel, name] : panels)
    if (!hasTweener(*panel)) contentError(std::string("Menu: ") + name + " is missing or has no scale tweener");
  if (!menu.MenuUI) contentError("Menu: no MenuUI");
  checkSwitch(menu.button_Sound, "sound");
  checkSwitch(menu.button_Music, "music");
  checkSwitch(menu.button_Vibration, "vibration");
  checkSettingsControls(menu.settingControls, "Menu");
  // The order matters: source, then clip, then frames, each test guarding the next dereference.
  if (!menu.MenuSource || !menu.MenuSource->clip || menu.MenuSource->clip->frames() == 0) contentError("Menu: no menu music");
  if (!menu.MenuShot) contentError("Menu: no MenuShot source");
  if (!menu.clip_Button || menu.clip_Button->frames() == 0) contentError("Menu: no button click");
  const std::pair<const ClipPtr*, const char*> lines[] = {
      {&menu.clip_Description, "MenuDescription"}, {&menu.clip_MissionSelect, "MenuMissionSelect"},
      {&menu.clip_Setting, "MenuSetting"}, {&menu.clip_RateUs, "MenuRateUs"}, {&menu.clip_Quit, "MenuQuit"}};
  // A clip without frames counts as silent, just like a null one. The name doubles as the file
  // name, so MenuQuit points to MenuQuit.wav in the voices folder.
  for (const auto& [clip, name] : lines)
    if (!*clip || (*clip)->frames() == 0)
      contentError(std::string("Menu: the spoken line ") + name + " is silent; " + dataPath("voices") + "/" + name +
                   ".wav is missing or unreadable");
}

}  // namespace ob::content
