/*
 * Builds the in-game interface in code as one tree under a canvas: a lobby screen next to an
 * in-game root that holds the status texts, flashes, touch controls and pop-ups. Small helpers
 * draw white textures and make labels, buttons and sliders, and the build functions combine them.
 * Presses are bound by operation name to the components in GameUiTargets, and objects needed later
 * are handed back as pointers in GameUi. Build order matters: later siblings draw on top, and the
 * handed controls and the escape key look up objects that earlier steps created. The in-game root
 * is switched off last, once the whole tree stands.
 */
#include "content/game_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ads/share_script.h"
#include "content/input_bindings.h"
#include "content/ui_blocks.h"
#include "game/game_escape_key.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/player_settings.h"
#include "game/pop_ups.h"
#include "game/scene_util.h"
#include "game/shared_types.h"
#include "platform/core/draw2d.h"
#include "platform/device/device.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/text.h"
#include "platform/ui/tweeners.h"
#include "platform/ui/widgets.h"
#include "player/mobile_manager.h"
#include "ui2d/handed_controls.h"
#include "weapons/shop.h"
#include "weapons/shop_detector.h"

namespace ob::content {
namespace {

constexpr Color kInk{0.94f, 0.92f, 0.87f, 1.0f};
constexpr Color kMutedInk{0.70f, 0.70f, 0.70f, 1.0f};
constexpr Color kGold{1.0f, 0.82f, 0.30f, 1.0f};
constexpr Color kBlood{0.80f, 0.12f, 0.08f, 1.0f};
constexpr Color kPanel{0.07f, 0.07f, 0.08f, 1.0f};
constexpr Color kChip{0.0f, 0.0f, 0.0f, 0.45f};       // Behind status labels over the world
constexpr Color kPrimary{0.72f, 0.12f, 0.09f, 0.95f};
constexpr Color kSecondary{0.20f, 0.21f, 0.23f, 0.95f};
constexpr Color kControl{0.10f, 0.10f, 0.11f, 0.55f};   // Touch controls, see-through
// White with zero alpha: an image in this colour exists and can be tweened, but shows nothing
// until something raises its alpha.
constexpr Color kClear{1.0f, 1.0f, 1.0f, 0.0f};

// Turns a 0..1 value into 0..255 and rounds to the nearest step, so 0.5 gives 127.5 and then 128.
// Clamping first keeps values outside the range from wrapping round in the cast.
std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A white picture from a coverage function over -1..1 squared, for tinting by the image colour.
template <class Coverage>
TextureId whiteTexture(int size, Coverage coverage) {
  // All four channels start at 255. The loop rewrites alpha alone, so the colour stays white even
  // where the picture is transparent and a tint comes through unchanged.
  Image2D img{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4), 255)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples at the pixel's centre, which keeps the picture symmetric: at size 128 column 0
      // gives u = -0.996 and column 127 gives +0.996.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      // The third argument is the width of one pixel in the same -1..1 units, 2 / 128 = 0.0156 for
      // a 128 texture, so the shapes can soften their borders by one pixel at any size.
      img.rgba[static_cast<std::size_t>((y * size + x) * 4 + 3)] = byte(coverage(u, v, 2.0f / static_cast<float>(size)));
    }
  return registerTexture(std::move(img));
}

// Coverage from a signed distance, negative inside the shape. It ramps over one pixel: half a
// pixel inside gives 1, on the border 0.5, half a pixel outside 0. This is what smooths the
// outlines without multisampling.
float edge(float distance, float pixel) { return std::clamp(0.5f - distance / pixel, 0.0f, 1.0f); }

TextureId discTexture() {
  // The radius stops at 0.97 so that the soft border ends before the texture does. With 1.0 the
  // ramp would be cut off flat at the four sides.
  return whiteTexture(128, [](float u, float v, float px) { return edge(std::sqrt(u * u + v * v) - 0.97f, px); });
}
TextureId ringTexture(float inner) {
  return whiteTexture(128, [inner](float u, float v, float px) {
    const float r = std::sqrt(u * u + v * v);
    // The smaller of the two coverages is the overlap of "inside the outer circle" and "outside
    // the inner one". The inner radius has to stay below kStickRingOuter, or no band is left
    // between them.
    return std::min(edge(r - kStickRingOuter, px), edge(inner - r, px));
  });
}
// Four strokes round an open middle.
TextureId crossTexture() {
  return whiteTexture(64, [](float u, float v, float px) {
    const float a = std::abs(u), b = std::abs(v);
    // The smaller coordinate measures the distance from the nearest axis and the larger one the
    // distance along it, so one formula draws all four strokes. At u = 0.5, v = 0.08 the stroke
    // edge is passed by 0.01, about a third of a pixel at size 64, and alpha falls to about 0.18.
    const float arm = std::min(edge(std::min(a, b) - 0.07f, px), edge(std::max(a, b) - 0.95f, px));
    // The middle is cut out as a square with a hard border, so the point being aimed at stays
    // visible.
    return std::max(a, b) < 0.35f ? 0.0f : arm;
  });
}
// A diagonal cross: the hit marker.
TextureId markerTexture() {
  return whiteTexture(64, [](float u, float v, float px) {
    // Distance to the nearer of the two diagonals; 0.7071 (one over the square root of two) turns
    // the coordinate difference into a true distance. At (0.5, 0.5) it is 0, on the stroke; at
    // (0.5, 0) it is 0.35, well off it.
    const float d = std::min(std::abs(u - v), std::abs(u + v)) * 0.7071f;
    const float r = std::max(std::abs(u), std::abs(v));
    return r < 0.35f ? 0.0f : std::min(edge(d - 0.08f, px), edge(r - 0.9f, px));
  });
}

Image* paint(GameObject* o, Color color, TextureId texture = 0) {
  Image* image = o->addComponent<Image>();
  image->color = color;
  // Texture 0 stands for "no picture": the image then keeps its default sprite and only the colour
  // is set.
  if (texture) image->sprite = Sprite::fromTexture(texture);
  return image;
}

Text* label(GameObject* parent, const std::string& name, const std::string& text, float fontSize, Color color,
            Vec2 anchor, Vec2 position, Vec2 size, HorizontalAlign align = HorizontalAlign::Center) {
  RectTransform* rt = element(parent, name, anchor, position, size);
  Text* t = rt->gameObject().addComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->fontStyle = FontStyle::Bold;
  t->color = color;
  t->horizontal = align;
  t->vertical = VerticalAlign::Middle;
  // Text never takes presses itself, so a caption does not block the button it lies on, and labels
  // over the world do not swallow touches.
  t->raycastTarget = false;
  return t;
}

Text* caption(GameObject* parent, const std::string& text, float fontSize) {
  // The zero size is only a start value; stretch() on the next line ties the text to its parent's
  // rectangle, so the caption follows whatever size the button has.
  Text* t = label(parent, "Caption", text, fontSize, kInk, {0.5f, 0.5f}, {}, {0.0f, 0.0f});
  t->gameObject().getComponent<RectTransform>()->stretch();
  t->wordWrap = true;
  return t;
}

// Makes a flat button whose press calls the named operation on target. The operation is a plain
// string, so renaming it on the component's side means changing it here as well; the compiler will
// not notice a mismatch.
Button* button(GameObject* parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position,
               Vec2 size, Color color, Component* target, const char* operation) {
  RectTransform* rt = element(parent, name, anchor, position, size);
  paint(&rt->gameObject(), color);
  Button* b = rt->gameObject().addComponent<Button>();
  b->pressedColor = {0.70f, 0.70f, 0.70f, 1.0f};
  b->disabledColor = {0.45f, 0.45f, 0.45f, 0.6f};
  if (target) b->onClick.add(target, operation);
  // An empty text adds no child at all. settingSwitch() depends on that, since its state objects
  // have to be children 0 and 1, and the frame-rate button brings its own two labels.
  if (!text.empty()) caption(&rt->gameObject(), text, size.y >= 100.0f ? 34.0f : 26.0f);
  return b;
}

// A round touch control: a see-through disc with a caption.
GameObject* roundControl(GameObject* parent, const std::string& name, const std::string& text, Vec2 position, float size) {
  // Anchored to the lower right corner, so callers pass a negative x to move left and a positive y
  // to move up.
  RectTransform* rt = element(parent, name, {1.0f, 0.0f}, position, {size, size});
  paint(&rt->gameObject(), kControl, discTexture());
  caption(&rt->gameObject(), text, size >= 140.0f ? 30.0f : 22.0f);
  // Returns the bare object and not a Button, because BUY needs separate press and release events
  // and adds a PointerTrigger instead.
  return &rt->gameObject();
}

Button* roundButton(GameObject* parent, const std::string& name, const std::string& text, Vec2 position, float size,
                    Component* target, const char* operation) {
  GameObject* o = roundControl(parent, name, text, position, size);
  Button* b = o->addComponent<Button>();
  b->onClick.add(target, operation);
  return b;
}

// A colour tweener that fades from `shown` to clear; restarted by whoever flashes it.
void flash(GameObject* o, Color shown, float seconds) {
  TweenColor* fade = o->addComponent<TweenColor>();
  fade->from = shown;
  // Fades to the same red, green and blue with zero alpha rather than to kClear, so the flash does
  // not turn whitish on its way out.
  fade->to = {shown.r, shown.g, shown.b, 0.0f};
  fade->duration = seconds;
  fade->curve = TweenCurve::EaseIn;
  // Starts switched off; otherwise every flash would play once as soon as the interface appears.
  fade->setEnabled(false);
}

// A full-screen pop-up: a dark veil that takes every press, and a window in its middle.
PopUp popUp(GameObject* parent, const std::string& name, Vec2 size, const std::string& title) {
  // This PopUp is the pair of root and window objects. The enum game::PopUp, used in
  // buildPopUps(), is a different type with the same short name.
  PopUp p;
  p.root = filling(parent, name);
  // The veil keeps its raycast target on, unlike the decorations, and that is how it catches
  // presses meant for the controls behind it.
  paint(p.root, {0.0f, 0.0f, 0.0f, 0.66f});
  p.window = &element(p.root, "Window", {0.5f, 0.5f}, kAboveBanner, size)->gameObject();
  paint(p.window, kPanel);
  RectTransform* band = element(p.window, "Band", {0.5f, 1.0f}, {}, {size.x, 8.0f});
  paint(&band->gameObject(), kBlood)->raycastTarget = false;
  label(p.window, "Title", title, 44.0f, kInk, {0.5f, 1.0f}, {0.0f, -24.0f}, {size.x - 40.0f, 60.0f});
  // Hidden from the start. Callers go on filling the window after this, and showing the root
  // brings up veil and contents together.
  p.root->setActive(false);
  return p;
}

// ---- The parts ----

void buildStatus(GameObject* ui) {
  // Upper left: who the player is.
  RectTransform* status = element(ui, "CharacterStatus", {0.0f, 1.0f}, {20.0f, -16.0f}, {330.0f, 176.0f});
  // None of the status texts go into GameUi, so code holding only that struct has to reach them
  // through the tree. Their object names and nesting are therefore part of the interface.
  paint(&status->gameObject(), kChip)->raycastTarget = false;
  GameObject* s = &status->gameObject();
  const HorizontalAlign left = HorizontalAlign::Left;
  label(s, "HealthText", "100", 34.0f, {0.55f, 0.95f, 0.55f, 1.0f}, {0.0f, 1.0f}, {14.0f, -6.0f}, {300.0f, 44.0f}, left);
  label(s, "LevelText", "1", 26.0f, kGold, {0.0f, 1.0f}, {14.0f, -50.0f}, {300.0f, 34.0f}, left);
  Text* exp = label(s, "ExpText", "Exp: 0 / 30", 22.0f, kInk, {0.0f, 1.0f}, {14.0f, -84.0f}, {300.0f, 30.0f}, left);
  // The experience bar is a child of the ExpText label, not of the status box, so it moves and
  // hides along with that text.
  RectTransform* bar = element(&exp->gameObject(), "Slider", {0.0f, 0.0f}, {0.0f, -14.0f}, {300.0f, 12.0f});
  paint(&bar->gameObject(), {0.2f, 0.2f, 0.22f, 0.9f});
  Slider* slider = bar->gameObject().addComponent<Slider>();
  // Shows progress only: the player must not be able to drag the experience value.
  slider->interactable = false;
  RectTransform* fill = element(&bar->gameObject(), "Fill", {0.0f, 0.5f}, {}, {0.0f, 12.0f});
  fill->stretch();
  paint(&fill->gameObject(), {0.35f, 0.65f, 1.0f, 1.0f})->raycastTarget = false;
  slider->fillRect = fill;
  label(s, "FundText", "Fund: 0 $", 26.0f, kGold, {0.0f, 1.0f}, {14.0f, -136.0f}, {300.0f, 34.0f}, left);
}

void buildInfo(GameObject* ui) {
  // These texts are created empty and stay invisible until something writes to them.
  // ItemTitleText, ItemDescriptionText and NoticeText also exist under the shop pop-up's window,
  // so a lookup has to include the parent to tell the two sets apart.
  GameObject* info = filling(ui, "Info");
  label(info, "RewardText", "", 30.0f, kGold, {0.5f, 0.5f}, {0.0f, -70.0f}, {600.0f, 40.0f});
  label(info, "WarningText", "", 30.0f, {1.0f, 0.45f, 0.35f, 1.0f}, {0.5f, 0.5f}, {0.0f, 120.0f}, {800.0f, 44.0f});
  label(info, "ShopText", "", 30.0f, kInk, {0.5f, 0.5f}, {0.0f, -120.0f}, {800.0f, 40.0f});
  label(info, "NoticeText", "", 30.0f, kGold, {0.5f, 0.5f}, {0.0f, 70.0f}, {800.0f, 40.0f});
  // Under the ammunition counter, which reads "0 / 0" then.
  label(info, "OutOfAmmoText", "", 30.0f, {1.0f, 0.45f, 0.35f, 1.0f}, {1.0f, 1.0f}, {-20.0f, -222.0f}, {640.0f, 40.0f},
        HorizontalAlign::Right);
  label(info, "ItemTitleText", "", 28.0f, kGold, {0.5f, 0.5f}, {0.0f, -160.0f}, {800.0f, 36.0f});
  label(info, "ItemDescriptionText", "", 22.0f, kMutedInk, {0.5f, 0.5f}, {0.0f, -192.0f}, {800.0f, 30.0f});
}

void buildWeaponStatus(GameObject* ui) {
  RectTransform* ws = element(ui, "WeaponStatus", {1.0f, 1.0f}, {-20.0f, -118.0f}, {300.0f, 96.0f});
  paint(&ws->gameObject(), kChip)->raycastTarget = false;
  GameObject* w = &ws->gameObject();
  label(w, "WeaponNameText", "", 28.0f, kInk, {1.0f, 1.0f}, {-14.0f, -6.0f}, {280.0f, 36.0f}, HorizontalAlign::Right);
  label(w, "AmmoText", "", 36.0f, kGold, {1.0f, 1.0f}, {-14.0f, -44.0f}, {280.0f, 44.0f}, HorizontalAlign::Right);
}

void buildFlashes(GameObject* ui, GameUi& out) {
  GameObject* damage = filling(ui, "DamageEffect");
  // Covers the whole screen, so it must not be a raycast target, or it could take presses even
  // while fully clear.
  paint(damage, kClear)->raycastTarget = false;
  flash(damage, {0.75f, 0.0f, 0.0f, 0.45f}, 0.5f);
  out.damageFlash = damage;

  RectTransform* cross = element(ui, "Crosshair", {0.5f, 0.5f}, {}, {44.0f, 44.0f});
  out.crosshair = paint(&cross->gameObject(), {1.0f, 1.0f, 1.0f, 0.85f}, crossTexture());
  out.crosshair->raycastTarget = false;
  RectTransform* marker = element(ui, "HitMarker", {0.5f, 0.5f}, {}, {40.0f, 40.0f});
  paint(&marker->gameObject(), kClear, markerTexture())->raycastTarget = false;
  flash(&marker->gameObject(), {1.0f, 0.95f, 0.9f, 1.0f}, 0.25f);
  out.hitMarker = &marker->gameObject();
  // Despite its name this is a text; it starts clear like the other flashes and fades from red
  // over 0.9 seconds.
  Text* head = label(ui, "HeadShotImage", "HEADSHOT!", 44.0f, kClear, {0.5f, 0.5f}, {0.0f, 70.0f}, {500.0f, 60.0f});
  flash(&head->gameObject(), {1.0f, 0.25f, 0.15f, 1.0f}, 0.9f);
  out.headShot = &head->gameObject();
}

void addHandedControls(GameObject* ui, std::initializer_list<const char*> names) {
  game::HandedControls* handed = ui->addComponent<game::HandedControls>();
  // A name that is not found directly under ui is skipped without an error, so the buttons must
  // already exist when this runs, and renaming one drops it from the list unnoticed.
  for (const char* name : names)
    if (const Transform* t = ui->transform().find(name)) handed->controls.emplace_back(t->gameObject().getComponent<RectTransform>());
  handed->update();   // Laid out for the stored setting before the first frame is drawn
}

void buildControls(GameObject* ui, const GameUiTargets& t, GameUi& out) {
  // Lower left: the joystick that walks.
  RectTransform* ring = element(ui, "Joystick", {0.0f, 0.0f}, {70.0f, 90.0f}, {240.0f, 240.0f});
  paint(&ring->gameObject(), {1.0f, 1.0f, 1.0f, 0.35f}, ringTexture(kStickRingInner));
  RectTransform* knob = element(&ring->gameObject(), "Handle", {0.5f, 0.5f}, {}, {104.0f, 104.0f});
  // The knob ignores presses so that they land on the ring, the object that carries the Joystick.
  paint(&knob->gameObject(), {0.95f, 0.95f, 0.95f, 0.6f}, discTexture())->raycastTarget = false;
  out.joystick = ring->gameObject().addComponent<Joystick>();
  out.joystick->background = ring;
  out.joystick->handle = knob;
  out.joystick->deadZone = 0.08f;
  // Halfway between the ring's inner and outer radius. The picture is drawn from the same two
  // constants, so changing them moves the drawn band and the knob's travel together.
  out.joystick->handleRange = (kStickRingInner + kStickRingOuter) * 0.5f;

  // Lower right: shooting and the gun.
  roundButton(ui, "ShootButton", "FIRE", {-50.0f, 96.0f}, 170.0f, t.mobile, "ShootButton")->inputButton = buttons::kShoot;
  roundButton(ui, "ReloadButton", "RELOAD", {-240.0f, 86.0f}, 110.0f, t.mobile, "ReloadButtonDown");
  roundButton(ui, "SwitchWeaponButton", "SWITCH", {-80.0f, 290.0f}, 110.0f, t.progression, "SwitchWeapon");
  GameObject* buy = roundControl(ui, "BuyButton", "BUY", {-250.0f, 226.0f}, 110.0f);
  // Buying is a hold, so both the press and the release have to be reported; a Button's click
  // would give just one event.
  PointerTrigger* hold = buy->addComponent<PointerTrigger>();
  hold->onDown.add(t.mobile, "BuyButton");
  hold->onUp.add(t.mobile, "BuyButtonUp");
  // Replaces the grey that roundControl() painted, which makes BUY stand out from the other discs.
  buy->getComponent<Image>()->color = {0.65f, 0.48f, 0.05f, 0.8f};
  out.buyButton = buy;

  addHandedControls(ui, {"ShootButton", "ReloadButton", "SwitchWeaponButton", "BuyButton"});

  // Upper right: pause and share.
  button(ui, "PauseButton", "II", {1.0f, 1.0f}, {-20.0f, -16.0f}, {kTouch, kTouch}, kSecondary, t.gameManager, "Pause")
      ->inputButton = buttons::kPause;
  button(ui, "ShareButton", "SHARE", {1.0f, 1.0f}, {-120.0f, -16.0f}, {140.0f, kTouch}, kSecondary, t.share, "ShareButton");
}

// The pause pop-up's settings fill its right side: the three sliders across it, then the switches
// two to a row.
constexpr float kSettingsWidth = 490.0f;
constexpr Vec2 kSettingSwitch{240.0f, kTouch};

// A labelled slider of the player's settings, bound to one GameManager operation.
Slider* settingSlider(GameObject* parent, const std::string& name, const std::string& text, float y, float min, float max,
                      Component* target, const char* operation) {
  // The row is named after the setting with "Row" added and the bar inside gets the plain name.
  // The 26-unit label at the top and the 36-unit bar raised by 4 fit the height of 70 with 4 to
  // spare.
  RectTransform* row = element(parent, name + "Row", {1.0f, 1.0f}, {-30.0f, y}, {kSettingsWidth, 70.0f});
  label(&row->gameObject(), "Label", text, 22.0f, kMutedInk, {0.0f, 1.0f}, {}, {kSettingsWidth, 26.0f}, HorizontalAlign::Left);
  RectTransform* bar = element(&row->gameObject(), name, {0.0f, 0.0f}, {0.0f, 4.0f}, {kSettingsWidth, 36.0f});
  paint(&bar->gameObject(), {0.22f, 0.22f, 0.24f, 1.0f});
  Slider* slider = bar->gameObject().addComponent<Slider>();
  slider->minValue = min;
  slider->maxValue = max;
  RectTransform* fill = element(&bar->gameObject(), "Fill", {0.0f, 0.5f}, {}, {0.0f, 36.0f});
  fill->stretch();
  paint(&fill->gameObject(), kPrimary)->raycastTarget = false;
  slider->fillRect = fill;
  RectTransform* handle = element(&bar->gameObject(), "Handle", {0.5f, 0.5f}, {}, {30.0f, 52.0f});
  paint(&handle->gameObject(), kInk)->raycastTarget = false;
  slider->handleRect = handle;
  if (target) slider->onValueChanged.add(target, operation);
  return slider;
}

// Where switch number index (0 left, 1 right) of a switch row sits.
Vec2 settingSwitchAt(int index, float y) {
  // Measured from the window's right edge. With these sizes index 1 sits at x = -30 and index 0 at
  // -30 - (490 - 240) = -280. The step of 250 leaves a gap of 10 between two switches 240 wide.
  return {-30.0f - static_cast<float>(1 - index) * (kSettingsWidth - kSettingSwitch.x), y};
}

// A switch whose child 0 shows the "on" state and child 1 the "off" one.
Button* settingSwitch(GameObject* parent, const std::string& name, const std::string& on, const std::string& off, Vec2 at,
                      Component* target, const char* operation) {
  // The empty text keeps button() from adding a caption, which would otherwise become child 0 and
  // shift both states by one.
  Button* b = button(parent, name, "", {1.0f, 1.0f}, at, kSettingSwitch, kSecondary, target, operation);
  // The order of this list fixes the child order, "on" before "off". Both objects are left active
  // here, so the code that shows the setting has to hide one of them.
  for (const std::string& text : {on, off}) {
    GameObject* state = filling(&b->gameObject(), text);
    caption(state, text, 22.0f);
  }
  return b;
}

void buildPauseSettings(GameObject* window, const GameUiTargets& t, game::SettingsControls& c) {
  // The slider rows are 70 high and 80 apart, which leaves 10 between them; a new row means moving
  // the switch rows at -356 and -452 too. Only the ranges are set here, not the player's stored
  // values.
  c.slider_LookSensitivity =
      settingSlider(window, "LookSensitivity", "LOOK SPEED", -106.0f, -1.0f, 1.0f, t.gameManager, "LookSensitivitySlider");
  c.slider_MusicVolume = settingSlider(window, "MusicVolume", "MUSIC", -186.0f, 0.0f, 1.0f, t.gameManager, "MusicVolumeSlider");
  c.slider_EffectsVolume =
      settingSlider(window, "EffectsVolume", "EFFECTS", -266.0f, 0.0f, 1.0f, t.gameManager, "EffectsVolumeSlider");
  c.button_InvertLook = settingSwitch(window, "InvertLook", "LOOK: INVERTED", "LOOK: STANDARD", settingSwitchAt(0, -356.0f),
                                      t.gameManager, "InvertLookButton");
  // Not a settingSwitch(), because it shows a value instead of one of two states: a fixed heading
  // and below it a text that starts empty.
  c.button_FrameCap = button(window, "FrameCap", "", {1.0f, 1.0f}, settingSwitchAt(1, -356.0f), kSettingSwitch, kSecondary,
                             t.gameManager, "FrameCapButton");
  GameObject* frameCap = &c.button_FrameCap->gameObject();
  label(frameCap, "Heading", "FRAME RATE", 20.0f, kMutedInk, {0.5f, 1.0f}, {0.0f, -6.0f}, {220.0f, 26.0f});
  c.text_FrameCap = label(frameCap, "Caption", "", 24.0f, kInk, {0.5f, 0.0f}, {0.0f, 6.0f}, {220.0f, 40.0f});
  c.button_LeftHanded = settingSwitch(window, "LeftHanded", "LEFT-HANDED", "RIGHT-HANDED", settingSwitchAt(0, -452.0f),
                                      t.gameManager, "LeftHandedButton");
  c.button_Fullscreen = settingSwitch(window, "Fullscreen", "FULLSCREEN", "WINDOWED", settingSwitchAt(1, -452.0f),
                                      t.gameManager, "FullscreenButton");
  // The group is the button's own object, so hiding it removes the whole switch together with its
  // two captions.
  c.group_Fullscreen = &c.button_Fullscreen->gameObject();
}

void buildPause(GameObject* ui, const GameUiTargets& t, GameUi& out) {
  // The width of 940 is fully used: 30 margin, 360 for the buttons, 30 gap, kSettingsWidth of 490
  // and 30 margin. Widening either column needs a wider window.
  const PopUp p = popUp(ui, "PausePop", {940.0f, 580.0f}, "PAUSED");
  const Vec2 wide{360.0f, kTouch};
  // Start pauses and, with the pop-up on top, resumes.
  button(p.window, "ResumeButton", "RESUME", {0.0f, 1.0f}, {30.0f, -110.0f}, {360.0f, 100.0f}, kPrimary, t.gameManager,
         "Resume")
      ->inputButton = buttons::kPause;
  button(p.window, "RestartButton", "RESTART", {0.0f, 1.0f}, {30.0f, -230.0f}, wide, kSecondary, t.gameManager, "Restart");
  button(p.window, "MenuButton", "MAIN MENU", {0.0f, 1.0f}, {30.0f, -334.0f}, wide, kSecondary, t.gameManager, "Menu");
  buildPauseSettings(p.window, t, out.pauseSettings);
  out.pausePop = p.root;
}

void buildRevive(GameObject* ui, const GameUiTargets& t, GameUi& out) {
  const PopUp p = popUp(ui, "RevivePop", {620.0f, 500.0f}, "YOU ARE DOWN");
  RectTransform* ring = element(p.window, "ReviveRing", {0.5f, 1.0f}, {0.0f, -100.0f}, {150.0f, 150.0f});
  Image* fill = paint(&ring->gameObject(), kBlood, ringTexture(0.74f));
  fill->fillMethod = FillMethod::Radial360;
  fill->fillOrigin = 2;
  fill->raycastTarget = false;
  // Empties the ring from full to nothing. No duration is set here and the tweener is off, so
  // whoever opens the pop-up has to supply the time and start it.
  TweenFill* run = ring->gameObject().addComponent<TweenFill>();
  run->from = 1.0f;
  run->to = 0.0f;
  run->setEnabled(false);
  out.reviveFill = fill;
  out.reviveSeconds = label(&ring->gameObject(), "SecondsText", "", 56.0f, kInk, {0.5f, 0.5f}, {}, {120.0f, 80.0f});
  out.reviveKills = label(p.window, "KillsText", "0", 30.0f, kInk, {0.5f, 1.0f}, {0.0f, -262.0f}, {560.0f, 40.0f});
  button(p.window, "ReviveButton", "REVIVE  (WATCH VIDEO)", {0.5f, 0.0f}, {0.0f, 40.0f}, {460.0f, 100.0f}, kPrimary,
         t.gameManager, "ReviveReward");
  RectTransform* warn = element(p.window, "ReviveWarning", {0.5f, 0.0f}, {0.0f, 150.0f}, {560.0f, 44.0f});
  paint(&warn->gameObject(), {0.35f, 0.05f, 0.04f, 0.95f});
  caption(&warn->gameObject(), "No network: connect to watch the video", 24.0f);
  TweenScale* pop = warn->gameObject().addComponent<TweenScale>();
  pop->from = Vec3{0.0f, 0.0f, 1.0f};
  pop->to = Vec3::one();
  pop->duration = 0.25f;
  pop->curve = TweenCurve::EaseOut;
  pop->setEnabled(false);
  // The tweener is disabled and has not applied its start value, so the scale is set to zero by
  // hand. The warning stays active in the tree but has no visible size until the tween runs.
  warn->gameObject().transform().setLocalScale({0.0f, 0.0f, 1.0f});
  out.reviveWarning = &warn->gameObject();
  out.revivePop = p.root;
}

void buildGameOver(GameObject* ui, const GameUiTargets& t, GameUi& out) {
  const PopUp over = popUp(ui, "GameOverPop", {560.0f, 360.0f}, "GAME OVER");
  label(over.window, "Message", "The dead have taken the town.", 26.0f, kMutedInk, {0.5f, 1.0f}, {0.0f, -88.0f},
        {500.0f, 40.0f});
  button(over.window, "RestartButton", "TRY AGAIN", {0.5f, 0.0f}, {0.0f, 130.0f}, {380.0f, 92.0f}, kPrimary, t.gameManager,
         "Restart");
  button(over.window, "MenuButton", "MAIN MENU", {0.5f, 0.0f}, {0.0f, 30.0f}, {380.0f, kTouch}, kSecondary, t.gameManager,
         "Menu");
  // The pop-up offers just Restart and Menu, the same two operations as the pause window, and has
  // no way back into the lost game.
  out.gameOverPop = over.root;
}

void buildMissionComplete(GameObject* ui, const GameUiTargets& t, GameUi& out) {
  const PopUp p = popUp(ui, "MissionCompletePop", {720.0f, 520.0f}, "MISSION COMPLETE");
  label(p.window, "NextLabel", "NEXT OBJECTIVE", 22.0f, kMutedInk, {0.5f, 1.0f}, {0.0f, -100.0f}, {660.0f, 30.0f});
  Text* objective = label(p.window, "ObjectiveText", "", 30.0f, kInk, {0.5f, 1.0f}, {0.0f, -136.0f}, {660.0f, 90.0f});
  objective->wordWrap = true;
  out.objectiveText = &objective->gameObject();
  Text* unlocked = label(p.window, "GunUnlockedText", "NEW GUN UNLOCKED AT THE SHOP", 28.0f, kGold, {0.5f, 1.0f},
                         {0.0f, -236.0f}, {660.0f, 40.0f});
  // The text is fixed, so it is hidden by switching the object off, unlike the objective above,
  // which starts empty and is filled in.
  unlocked->gameObject().setActive(false);
  out.gunUnlockedText = &unlocked->gameObject();
  button(p.window, "ContinueButton", "CONTINUE", {0.5f, 0.0f}, {-170.0f, 36.0f}, {300.0f, 100.0f}, kPrimary, t.progression,
         "NextMission");
  // Kept in GameUi as a Button, while CONTINUE is reachable only through the tree. The two are 300
  // wide with centres 340 apart, which leaves 40 between them.
  out.upgradeButton = button(p.window, "UpgradeButton", "FREE ITEM (VIDEO)", {0.5f, 0.0f}, {170.0f, 36.0f},
                             {300.0f, 100.0f}, kSecondary, t.progression, "UpgradeReward");
  out.missionCompletePop = p.root;
}

void buildShop(GameObject* ui, const GameUiTargets& t, GameUi& out) {
  const PopUp p = popUp(ui, "ShopPop", {700.0f, 500.0f}, "SHOP");
  label(p.window, "Hint", "Aim at an item and hold BUY to pay for it,\nor watch a video to take it free.", 22.0f,
        kMutedInk, {0.5f, 1.0f}, {0.0f, -96.0f}, {640.0f, 70.0f})
      ->wordWrap = true;
  label(p.window, "ItemTitleText", "", 30.0f, kGold, {0.5f, 1.0f}, {0.0f, -172.0f}, {640.0f, 40.0f});
  label(p.window, "ItemDescriptionText", "", 22.0f, kInk, {0.5f, 1.0f}, {0.0f, -212.0f}, {640.0f, 32.0f});
  label(p.window, "NoticeText", "", 26.0f, kGold, {0.5f, 1.0f}, {0.0f, -256.0f}, {640.0f, 36.0f});
  // Calls the same UpgradeReward operation as the button in the mission-complete pop-up, so a
  // change to that operation affects both places.
  button(p.window, "VideoBuyButton", "FREE (WATCH VIDEO)", {0.5f, 0.0f}, {0.0f, 132.0f}, {440.0f, 96.0f}, kPrimary,
         t.progression, "UpgradeReward");
  button(p.window, "BackButton", "BACK", {0.5f, 0.0f}, {0.0f, 30.0f}, {300.0f, kTouch}, kSecondary, t.progression,
         "ShopBackButton");
  out.shopPop = p.root;
}

void buildHint(GameObject* ui) {
  RectTransform* box = element(ui, "ControlsHint", {0.5f, 1.0f}, {0.0f, -226.0f}, {820.0f, 84.0f});
  paint(&box->gameObject(), kChip)->raycastTarget = false;
  Text* t = caption(&box->gameObject(), controlsHint(Device::touchOnly()), 24.0f);
  t->raycastTarget = false;
  // The text and its box each have their own colour, so each needs its own tweener. Delay and
  // duration must match in both, 14 + 2 = 16 seconds, or one would vanish before the other.
  TweenColor* fade = t->gameObject().addComponent<TweenColor>();
  fade->from = kInk;
  fade->to = kClear;
  fade->delay = 14.0f;
  fade->duration = 2.0f;
  TweenColor* fadeBox = box->gameObject().addComponent<TweenColor>();
  fadeBox->from = kChip;
  fadeBox->to = kClear;
  fadeBox->delay = 14.0f;
  fadeBox->duration = 2.0f;
}

void buildLobby(GameObject* canvas, GameUi& out) {
  out.lobbyUI = filling(canvas, "LobbyUI");
  // The tint is a normal raycast target over the full screen, so it catches presses for as long as
  // the lobby is shown.
  paint(out.lobbyUI, {0.0f, 0.0f, 0.0f, 0.35f});
  label(out.lobbyUI, "Title", "OUTBREAK", 96.0f, kBlood, {0.5f, 0.5f}, {0.0f, 40.0f}, {900.0f, 120.0f});
  label(out.lobbyUI, "Loading", "Entering the town...", 30.0f, kInk, {0.5f, 0.5f}, {0.0f, -50.0f}, {900.0f, 40.0f});
}

void addEscapeKey(GameObject* ui, const GameUi& out) {
  game::GameEscapeKey* key = ui->addComponent<game::GameEscapeKey>();
  // The paths rely on the name "Window" that popUp() gives its inner object and on the button
  // names used in the builders; rename them together. Runs after buildControls() and
  // buildPopUps(), which create these buttons.
  key->resume = buttonAt(out.pausePop, "Window/ResumeButton");
  key->shopBack = buttonAt(out.shopPop, "Window/BackButton");
  key->pause = buttonAt(ui, "PauseButton");
}

// The pop-ups, built from the back to the front of the order they stand in, so the one in front
// draws on top and takes the taps.
void buildPopUps(GameObject* ui, const GameUiTargets& t, GameUi& out) {
  // game::kFrontFirst lists the front one first, so it is walked backwards: for an order A, B, C
  // this builds C, then B, then A, and A ends up on top. The break statements leave the switch,
  // not the loop. A pop-up missing from that list is not built, and addEscapeKey() needs Pause and
  // Shop.
  for (auto p = std::rbegin(game::kFrontFirst); p != std::rend(game::kFrontFirst); ++p) switch (*p) {
      case game::PopUp::Pause: buildPause(ui, t, out); break;
      case game::PopUp::Shop: buildShop(ui, t, out); break;
      case game::PopUp::MissionComplete: buildMissionComplete(ui, t, out); break;
      case game::PopUp::GameOver: buildGameOver(ui, t, out); break;
      case game::PopUp::Revive: buildRevive(ui, t, out); break;
      case game::PopUp::None: break;
    }
}

}  // namespace

std::string controlsHint(bool touchOnly) {
  const char* controls = touchOnly ? "Left stick walks, drag the right side to look"
                                   : "WASD walk, the mouse looks, Shift runs, Space jumps";
  // The second line is the same for touch and keyboard. The line break splits the hint in two
  // inside the box that buildHint() makes 84 high.
  return std::string(controls) + "\nYour gun fires by itself while an enemy is in the sights";
}

// Creates the whole tree and returns pointers into it; the objects belong to the scene, not to the
// struct. The controls hint is built for a first mission only.
GameUi buildGameUi(const GameUiTargets& targets, bool firstMission) {
  GameUi out;
  out.canvas = createObject("UI");
  Canvas* canvas = out.canvas->addComponent<Canvas>();
  canvas->referenceResolution = kCanvasReference;
  canvas->matchWidthOrHeight = 1.0f;
  // The lobby is made before InGameUI, so it lies behind it in drawing order; at the end of the
  // build it is the one left showing.
  buildLobby(out.canvas, out);

  GameObject* ui = filling(out.canvas, "InGameUI");
  out.inGameUI = ui;
  // The flashes come first among the children, which puts the damage tint beneath the texts,
  // controls and pop-ups added afterwards.
  buildFlashes(ui, out);
  buildDamageIndicator(ui);
  buildStatus(ui);
  buildInfo(ui);
  buildWeaponStatus(ui);
  out.tempKills = label(ui, "KillsText", "", 32.0f, kInk, {0.5f, 1.0f}, {0.0f, -18.0f}, {420.0f, 44.0f});
  // The spawner's developer line: kept in the tree, never shown to players.
  out.debugText = label(ui, "DebugText", "", 18.0f, kMutedInk, {0.5f, 1.0f}, {0.0f, -62.0f}, {420.0f, 24.0f});
  out.debugText->gameObject().setActive(false);
  out.countdown = &label(ui, "Countdown", "", 38.0f, kInk, {0.5f, 0.5f}, {0.0f, 200.0f}, {900.0f, 110.0f})->gameObject();
  out.countdown->getComponent<Text>()->wordWrap = true;
  Text* door = label(ui, "DoorUnlockText", "THE LAB DOOR IS OPEN", 30.0f, {0.45f, 1.0f, 0.55f, 1.0f}, {0.5f, 1.0f},
                     {0.0f, -90.0f}, {700.0f, 40.0f});
  // Like the unlocked-gun line, this has its final text already and is hidden through its object.
  door->gameObject().setActive(false);
  out.doorUnlockText = &door->gameObject();
  if (firstMission) buildHint(ui);
  buildControls(ui, targets, out);
  buildPopUps(ui, targets, out);
  addEscapeKey(ui, out);
  // Has to come last in effect: the in-game part stays hidden behind the lobby until it is
  // activated, which then brings up everything beneath it except the objects switched off on their
  // own.
  ui->setActive(false);
  return out;
}

}  // namespace ob::content
