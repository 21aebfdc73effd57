#include "content/menu_panels.h"

#include <string>
#include <string_view>

#include "content/menu_blocks.h"
#include "content/menu_scene.h"
#include "game/menu.h"

namespace ob::content::menu_ui {
namespace {

// The settings window: two columns of rows, each row a name on the left and its control on the
// right (or, for a slider, the name above a bar as wide as the row).
constexpr Vec2 kSettingsWindow{900.0f, 640.0f};   // Within the room above the banner
constexpr float kSettingsColumn = 400.0f;                 // A column's width
constexpr float kSettingsLeft = -215.0f;                  // The columns' middles, from the window's
constexpr float kSettingsRight = 215.0f;
constexpr float kSettingsRowTop = -122.0f;                // The first row's top edge
constexpr float kSettingsRowStep = 100.0f;

float settingsRow(int index) { return kSettingsRowTop - kSettingsRowStep * static_cast<float>(index); }

RectTransform* settingsRowAt(GameObject* window, const std::string& name, float x, int index) {
  return element(window, name + "Row", {0.5f, 1.0f}, {x, settingsRow(index)}, {kSettingsColumn, kTouch});
}

void rowLabel(RectTransform* row, const std::string& caption) {
  label(&row->gameObject(), "Label", caption, 26.0f, kInk, {0.0f, 0.5f}, {6.0f, 0.0f}, {230.0f, kTouch})->horizontal =
      HorizontalAlign::Left;
}

constexpr Vec2 kSwitchSize{160.0f, kTouch};

// The pressable part of a row, on its right; only takes the press, its children show the state.
Button* rowButton(RectTransform* row, game::Menu& menu, const char* operation) {
  RectTransform* sw = element(&row->gameObject(), "Switch", {1.0f, 0.5f}, {0.0f, 0.0f}, kSwitchSize);
  Image* hit = sw->gameObject().addComponent<Image>();
  hit->color = {1.0f, 1.0f, 1.0f, 0.0f};
  Button* b = sw->gameObject().addComponent<Button>();
  b->onClick.add(&menu, operation);
  return b;
}

// One switch row: its name on the left, the switch on the right. Child 0 of the switch shows on,
// child 1 off.
Button* switchRow(GameObject* window, const std::string& name, const std::string& caption, float x, int index, game::Menu& menu,
                  const char* operation) {
  RectTransform* row = settingsRowAt(window, name, x, index);
  rowLabel(row, caption);
  Button* b = rowButton(row, menu, operation);
  struct State {
    const char* name;
    const char* text;
    BoxStyle style;
  };
  const State states[] = {
      {"On", "ON", {{0.20f, 0.62f, 0.24f, 1.0f}, {0.10f, 0.38f, 0.13f, 1.0f}, {0.55f, 0.90f, 0.55f, 1.0f}, 2.5f}},
      {"Off", "OFF", {{0.26f, 0.26f, 0.28f, 1.0f}, {0.15f, 0.15f, 0.16f, 1.0f}, {0.45f, 0.45f, 0.47f, 1.0f}, 2.5f}}};
  for (const State& s : states) {
    GameObject* picture = filling(&b->gameObject(), s.name);
    box(picture, kSwitchSize, 42.0f, s.style);
    label(picture, "Caption", s.text, 30.0f, s.name == std::string_view("On") ? kInk : kMutedInk);
  }
  return b;
}

// The frame-rate row: each press moves to the next cap, the button's caption names the one chosen.
void frameCapRow(GameObject* window, float x, int index, game::Menu& menu) {
  RectTransform* row = settingsRowAt(window, "FrameCap", x, index);
  rowLabel(row, "FRAME RATE");
  Button* b = rowButton(row, menu, "FrameCapButton");
  box(filling(&b->gameObject(), "Picture"), kSwitchSize, 42.0f, styleOf(Look::Secondary));
  menu.settingControls.button_FrameCap = b;
  menu.settingControls.text_FrameCap = label(&b->gameObject(), "Caption", "", 24.0f, kInk);
}

// A slider row: its name above a bar that a finger drags, the bar filling up to the handle.
Slider* sliderRow(GameObject* window, const std::string& name, const std::string& caption, float x, int index, float min,
                  float max, game::Menu& menu, const char* operation) {
  RectTransform* row = settingsRowAt(window, name, x, index);
  label(&row->gameObject(), "Label", caption, 24.0f, kMutedInk, {0.0f, 1.0f}, {6.0f, 0.0f}, {kSettingsColumn, 30.0f})
      ->horizontal = HorizontalAlign::Left;
  const Vec2 barSize{kSettingsColumn - 24.0f, 36.0f};
  RectTransform* bar = element(&row->gameObject(), "Slider", {0.5f, 0.0f}, {0.0f, 6.0f}, barSize);
  box(&bar->gameObject(), barSize, 18.0f, {kSlateDark, kSlate, {0.35f, 0.35f, 0.37f, 1.0f}, 2.0f});
  Slider* slider = bar->gameObject().addComponent<Slider>();
  slider->minValue = min;
  slider->maxValue = max;
  RectTransform* fill = element(&bar->gameObject(), "Fill", {0.0f, 0.5f}, {}, {0.0f, barSize.y});
  fill->stretch();
  Image* fillImage = fill->gameObject().addComponent<Image>();
  fillImage->color = kBlood;
  fillImage->raycastTarget = false;
  slider->fillRect = fill;
  const Vec2 knob{40.0f, 56.0f};
  RectTransform* handle = element(&bar->gameObject(), "Handle", {0.5f, 0.5f}, {}, knob);
  box(&handle->gameObject(), knob, 14.0f, {kInk, {0.72f, 0.70f, 0.66f, 1.0f}, {0.25f, 0.25f, 0.25f, 1.0f}, 2.0f})
      ->raycastTarget = false;
  slider->handleRect = handle;
  slider->onValueChanged.add(&menu, operation);
  return slider;
}

}  // namespace

// Left: the switches of the sound and the feel of the game; right: the volumes, the look speed,
// the frame rate and the window.
void buildSettings(GameObject* canvas, game::Menu& menu) {
  const PopUp p = popUp(canvas, "SettingPop", kSettingsWindow, "SETTINGS");
  menu.SettingPop = p.root;
  game::SettingsControls& c = menu.settingControls;
  menu.button_Sound = switchRow(p.window, "Sound", "SOUND", kSettingsLeft, 0, menu, "SoundButton");
  menu.button_Music = switchRow(p.window, "Music", "MUSIC", kSettingsLeft, 1, menu, "MusicButton");
  menu.button_Vibration = switchRow(p.window, "Vibration", "VIBRATION", kSettingsLeft, 2, menu, "VibrationButton");
  c.button_InvertLook = switchRow(p.window, "InvertLook", "INVERT LOOK", kSettingsLeft, 3, menu, "InvertLookButton");
  c.button_LeftHanded = switchRow(p.window, "LeftHanded", "LEFT-HANDED", kSettingsLeft, 4, menu, "LeftHandedButton");
  c.slider_MusicVolume =
      sliderRow(p.window, "MusicVolume", "MUSIC VOLUME", kSettingsRight, 0, 0.0f, 1.0f, menu, "MusicVolumeSlider");
  c.slider_EffectsVolume =
      sliderRow(p.window, "EffectsVolume", "EFFECTS VOLUME", kSettingsRight, 1, 0.0f, 1.0f, menu, "EffectsVolumeSlider");
  c.slider_LookSensitivity =
      sliderRow(p.window, "LookSensitivity", "LOOK SPEED", kSettingsRight, 2, -1.0f, 1.0f, menu, "LookSensitivitySlider");
  frameCapRow(p.window, kSettingsRight, 3, menu);
  c.button_Fullscreen = switchRow(p.window, "Fullscreen", "FULLSCREEN", kSettingsRight, 4, menu, "FullscreenButton");
  c.group_Fullscreen = &c.button_Fullscreen->transform().parent()->gameObject();
  CloseToMenu* close = p.root->addComponent<CloseToMenu>();
  close->panel = p.root;
  close->menuUI = menu.MenuUI;
  close->voice = menu.MenuShot;
  Button* x = button(p.window, "CloseButton", "", {1.0f, 1.0f}, {18.0f, 10.0f}, {kTouch, kTouch}, Look::Primary, close,
                     "Close");
  label(&x->gameObject(), "Caption", "\xC3\x97", 60.0f, kInk);   // The multiplication sign
}

}  // namespace ob::content::menu_ui
