#include "content/menu_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "content/models.h"
#include "content/settings_check.h"
#include "content/synth.h"
#include "content/tuning.h"
#include "content/ui_blocks.h"
#include "content/voices.h"
#include "game/application_manager.h"
#include "game/menu.h"
#include "game/scene_util.h"
#include "platform/core/data_root.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/ui/ui.h"

namespace ob::content {
namespace {

using game::Menu;

// ---- Look ----

constexpr float kTouch = 84.0f;               // The smallest side of anything a thumb presses

constexpr Color kInk{0.94f, 0.92f, 0.87f, 1.0f};          // Light text
constexpr Color kMutedInk{0.66f, 0.66f, 0.66f, 1.0f};
constexpr Color kDarkInk{0.10f, 0.10f, 0.11f, 1.0f};       // Text on light tiles
constexpr Color kBlood{0.74f, 0.09f, 0.07f, 1.0f};
constexpr Color kBloodDark{0.42f, 0.03f, 0.03f, 1.0f};
constexpr Color kSlate{0.17f, 0.18f, 0.20f, 1.0f};
constexpr Color kSlateDark{0.09f, 0.10f, 0.11f, 1.0f};
constexpr Color kPanelTop{0.11f, 0.12f, 0.13f, 0.97f};
constexpr Color kPanelBottom{0.06f, 0.06f, 0.07f, 0.97f};
constexpr Color kFog{0.16f, 0.07f, 0.07f, 1.0f};           // Dark red night fog behind the title
constexpr Color kLocked{0.32f, 0.32f, 0.34f, 0.9f};        // A locked mission tile's tint

// ---- Pictures made in code ----

struct BoxStyle {
  Color top, bottom, border;
  float borderPx = 0.0f;
};

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// The name a picture is kept under for the run: what it is, then every number that shapes it.
std::string pictureName(const char* kind, std::initializer_list<float> values) {
  std::string name = kind;
  char buf[24];
  for (const float v : values) {
    std::snprintf(buf, sizeof buf, " %.4g", static_cast<double>(v));
    name += buf;
  }
  return name;
}

// A rounded box with a vertical gradient and a border, at twice the canvas size so it stays crisp
// on a 1080-line phone.
Image2D drawBox(int w, int h, float r, const BoxStyle& s) {
  Image2D img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
  const float border = s.borderPx * 2.0f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Signed distance to the rounded rectangle's edge (negative inside), pixels.
      const float px = std::abs(static_cast<float>(x) + 0.5f - 0.5f * static_cast<float>(w)) - (0.5f * static_cast<float>(w) - r);
      const float py = std::abs(static_cast<float>(y) + 0.5f - 0.5f * static_cast<float>(h)) - (0.5f * static_cast<float>(h) - r);
      const float outside = std::sqrt(std::max(px, 0.0f) * std::max(px, 0.0f) + std::max(py, 0.0f) * std::max(py, 0.0f));
      const float d = outside + std::min(std::max(px, py), 0.0f) - r;
      const float coverage = clamp01(0.5f - d);
      const float t = static_cast<float>(y) / static_cast<float>(h - 1);
      Color c = lerp(s.top, s.bottom, t);
      if (border > 0.0f) c = lerp(c, s.border, clamp01(d + border + 0.5f));
      std::uint8_t* p = &img.rgba[static_cast<std::size_t>((y * w + x) * 4)];
      p[0] = byte(c.r);
      p[1] = byte(c.g);
      p[2] = byte(c.b);
      p[3] = byte(c.a * coverage);
    }
  return img;
}

// A box's picture, kept for the run (sharedTexture): the menu is built again on every return to
// it. Drawn the first time a frame shows it, so the pop-ups' boxes wait until a pop-up opens.
TextureId boxTexture(Vec2 size, float radius, const BoxStyle& s) {
  const int w = std::max(4, static_cast<int>(size.x * 2.0f));
  const int h = std::max(4, static_cast<int>(size.y * 2.0f));
  const float r = std::min(radius * 2.0f, 0.5f * static_cast<float>(std::min(w, h)));
  const std::string name = pictureName(
      "menu box", {static_cast<float>(w), static_cast<float>(h), std::floor(r), s.top.r, s.top.g, s.top.b, s.top.a,
                   s.bottom.r, s.bottom.g, s.bottom.b, s.bottom.a, s.border.r, s.border.g, s.border.b, s.border.a,
                   s.borderPx});
  return sharedTexture(name, w, h, [w, h, r, s] { return drawBox(w, h, r, s); });
}

// Darkens the screen's edges and bottom, so the interface reads over the street.
TextureId vignetteTexture() {
  constexpr int kW = 256, kH = 144;
  return sharedTexture("menu vignette", kW, kH, [] {
    Image2D img{kW, kH, std::vector<std::uint8_t>(kW * kH * 4, 0)};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / kW * 2.0f - 1.0f;
        const float v = (static_cast<float>(y) + 0.5f) / kH * 2.0f - 1.0f;   // -1 top, 1 bottom
        const float edge = clamp01((std::sqrt(u * u * 0.8f + v * v) - 0.45f) / 0.9f);
        const float floor = clamp01((v - 0.2f) / 0.8f) * 0.55f;
        img.rgba[static_cast<std::size_t>((y * kW + x) * 4 + 3)] = byte(std::max(edge * 0.9f, floor));
      }
    return img;
  });
}

// ---- Interface building blocks ----

Image* box(GameObject* o, Vec2 size, float radius, const BoxStyle& style) {
  Image* image = o->addComponent<Image>();
  image->sprite = Sprite::fromTexture(boxTexture(size, radius, style));
  return image;
}

Text* label(GameObject* parent, const std::string& name, const std::string& text, float fontSize, Color color,
            Vec2 anchor = {0.5f, 0.5f}, Vec2 position = {}, Vec2 size = {0.0f, 0.0f}) {
  GameObject* o = createObject(name, parent);
  RectTransform* rt = o->addComponent<RectTransform>();
  if (size.x > 0.0f) {
    rt->pivot = anchor;
    rt->setFixed(anchor, position, size);
  } else {
    rt->stretch();
  }
  Text* t = o->addComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->fontStyle = FontStyle::Bold;
  t->color = color;
  t->horizontal = HorizontalAlign::Center;
  t->vertical = VerticalAlign::Middle;
  return t;
}

enum class Look { Primary, Secondary, Dialog };

BoxStyle styleOf(Look look) {
  switch (look) {
    case Look::Primary: return {{0.86f, 0.14f, 0.10f, 1.0f}, kBloodDark, {1.0f, 0.45f, 0.35f, 1.0f}, 3.0f};
    case Look::Secondary: return {kSlate, kSlateDark, {0.55f, 0.16f, 0.13f, 1.0f}, 2.5f};
    case Look::Dialog: return {kPanelTop, kPanelBottom, {0.45f, 0.12f, 0.10f, 1.0f}, 3.0f};
  }
  return {};
}

// A pressable box with a caption, bound to one operation of target.
Button* button(GameObject* parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 position,
               Vec2 size, Look look, Component* target, const char* operation, int argument = 0) {
  RectTransform* rt = element(parent, name, anchor, position, size);
  box(&rt->gameObject(), size, 18.0f, styleOf(look));
  Button* b = rt->gameObject().addComponent<Button>();
  b->pressedColor = {0.72f, 0.72f, 0.72f, 1.0f};
  b->onClick.add(target, operation, argument);
  const float fontSize = size.y > 110.0f ? 52.0f : 30.0f;   // The big play button shouts
  if (!caption.empty()) label(&rt->gameObject(), "Caption", caption, fontSize, kInk);
  return b;
}

// A full-screen pop-up: a dark veil that takes every press, and a window in the middle that the
// scale tweener grows from nothing (a small overshoot, so it lands with a bump).
struct PopUp {
  GameObject* root = nullptr;
  GameObject* window = nullptr;
};

PopUp popUp(GameObject* canvas, const std::string& name, Vec2 windowSize, const std::string& title) {
  PopUp p;
  p.root = filling(canvas, name);
  Image* veil = p.root->addComponent<Image>();
  veil->color = {0.0f, 0.0f, 0.0f, 0.55f};
  TweenScale* grow = p.root->addComponent<TweenScale>();
  grow->from = Vec3{0.0f, 0.0f, 1.0f};
  grow->to = Vec3::one();
  grow->duration = 0.28f;
  grow->curve = TweenCurve::Custom;
  grow->customCurve = AnimationCurve({{0.0f, 0.0f, 0.0f, 3.2f}, {0.7f, 1.06f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
  grow->setEnabled(false);
  p.root->transform().setLocalScale({0.0f, 0.0f, 1.0f});
  p.root->setActive(false);

  RectTransform* w = element(p.root, "Window", {0.5f, 0.5f}, kAboveBanner, windowSize);
  box(&w->gameObject(), windowSize, 26.0f, styleOf(Look::Dialog));
  p.window = &w->gameObject();
  label(p.window, "Title", title, 46.0f, kInk, {0.5f, 1.0f}, {0.0f, -24.0f}, {windowSize.x - 60.0f, 64.0f});
  RectTransform* rule = element(p.window, "Rule", {0.5f, 1.0f}, {0.0f, -96.0f}, {windowSize.x - 120.0f, 4.0f});
  Image* ruleImage = rule->gameObject().addComponent<Image>();
  ruleImage->color = kBlood;
  ruleImage->raycastTarget = false;
  return p;
}

// ---- The street behind the menu ----

// A dead man shuffling toward the camera out of the fog, and back into it when he comes too close.
class Shambler : public Component {
 public:
  float speed = 0.5f;     // Metres per second
  float phase = 0.0f;     // Walk cycle, in strides
  float nearZ = 2.0f;     // Where he fades back into the fog
  float farZ = 26.0f;

  void update() override {
    phase += Time::deltaTime() * speed * 0.9f;
    Vec3 p = transform().position();
    p.z -= speed * Time::deltaTime();
    if (p.z < nearZ) p.z = farZ;
    transform().setPosition(p);
    if (GameObject* model = transform().childCount() > 0 ? &transform().child(0).gameObject() : nullptr)
      models::poseWalker(*model, phase, 0.0f, 0.0f);
  }
};

void buildStreet() {
  renderSettings().ambientLight = {0.27f, 0.22f, 0.24f, 1.0f};
  renderSettings().fog = true;
  renderSettings().fogColor = kFog;
  renderSettings().fogStart = 4.0f;
  renderSettings().fogEnd = 30.0f;

  GameObject* cam = createObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().setPosition({0.0f, 1.7f, -3.0f});
  cam->transform().lookAt({-3.4f, 1.5f, 12.0f});   // The street's far end sits right of the buttons
  Camera* camera = cam->addComponent<Camera>();
  camera->backgroundColor = kFog;
  camera->fieldOfView = 55.0f;
  cam->addComponent<AudioListener>();

  GameObject* moon = createObject("Moonlight");
  moon->transform().setEulerAngles({28.0f, -150.0f, 0.0f});
  Light* light = moon->addComponent<Light>();
  light->color = {0.70f, 0.62f, 0.72f, 1.0f};
  light->intensity = 0.7f;

  GameObject* street = createObject("Street");
  models::part(street, "Road", models::Shape::Box, {0.10f, 0.10f, 0.11f, 1.0f}, {0.0f, -0.05f, 20.0f}, {40.0f, 0.1f, 60.0f});
  const Color walls[] = {{0.30f, 0.27f, 0.25f, 1.0f}, {0.24f, 0.25f, 0.27f, 1.0f}, {0.33f, 0.29f, 0.26f, 1.0f}};
  for (int i = 0; i < 5; ++i) {
    const float z = 4.0f + 8.5f * static_cast<float>(i);
    const Vec3 size{6.0f, 9.0f + 3.0f * static_cast<float>(i % 3), 7.5f};
    GameObject* left = models::building(street, ("West" + std::to_string(i)).c_str(), size, walls[i % 3]);
    left->transform().setPosition({-8.5f, 0.0f, z});
    left->transform().setEulerAngles({0.0f, 90.0f, 0.0f});
    GameObject* right = models::building(street, ("East" + std::to_string(i)).c_str(), size + Vec3{0.0f, 2.0f, 0.0f}, walls[(i + 1) % 3]);
    right->transform().setPosition({8.5f, 0.0f, z + 3.0f});
    right->transform().setEulerAngles({0.0f, -90.0f, 0.0f});
  }
  models::car(street, "Wreck", {0.35f, 0.08f, 0.07f, 1.0f})->transform().setPosition({-3.2f, 0.0f, 8.0f});
  GameObject* wreck2 = models::car(street, "Wreck2", {0.18f, 0.22f, 0.26f, 1.0f});
  wreck2->transform().setPosition({3.6f, 0.0f, 16.0f});
  wreck2->transform().setEulerAngles({0.0f, 30.0f, 0.0f});
  GameObject* barrier = models::barrier(street, "Barrier", 3.0f);
  barrier->transform().setPosition({-1.8f, 0.0f, 13.0f});
  barrier->transform().setEulerAngles({0.0f, 20.0f, 0.0f});
  models::lamp(street, "Lamp")->transform().setPosition({-5.0f, 0.0f, 6.0f});

  const Vec3 starts[] = {{1.4f, 0.0f, 6.0f}, {3.2f, 0.0f, 9.5f}, {0.4f, 0.0f, 13.0f}, {2.4f, 0.0f, 18.0f}};
  for (int i = 0; i < 4; ++i) {
    GameObject* walker = createObject("Shambler" + std::to_string(i + 1), street);
    walker->transform().setPosition(starts[i]);
    walker->transform().setEulerAngles({0.0f, 180.0f + 12.0f * static_cast<float>(i % 2 ? 1 : -1), 0.0f});
    models::zombie(walker);
    Shambler* s = walker->addComponent<Shambler>();
    s->speed = 0.35f + 0.08f * static_cast<float>(i);
    s->phase = 0.3f * static_cast<float>(i);
  }
}

// ---- The menu's parts ----

struct Clips {
  Voices voices;
  ClipPtr music, click;
};

Clips loadClips() {
  Clips c;
  c.voices = loadVoices(nullptr, dataPath("voices"));
  c.music = makeMusicOutside();
  c.click = makeButtonClick();
  return c;
}

void buildAudio(Menu& menu, const Clips& clips) {
  GameObject* music = createObject("MenuMusic", &menu.gameObject());
  AudioSource* source = music->addComponent<AudioSource>();
  source->clip = clips.music;
  source->loop = true;
  source->channel = AudioChannel::Music;
  menu.MenuSource = source;
  AudioSource* shot = createObject("MenuShot", &menu.gameObject())->addComponent<AudioSource>();
  shot->playOnAwake = false;
  menu.MenuShot = shot;
  menu.clip_Description = clips.voices.MenuDescription;
  menu.clip_MissionSelect = clips.voices.MenuMissionSelect;
  menu.clip_Setting = clips.voices.MenuSetting;
  menu.clip_RateUs = clips.voices.MenuRateUs;
  menu.clip_Quit = clips.voices.MenuQuit;
  menu.clip_Button = clips.click;
}

// The title and the main buttons in a column on the left; the street and its dead fill the right.
void buildMainButtons(GameObject* canvas, Menu& menu) {
  GameObject* ui = filling(canvas, "MenuUI");
  menu.MenuUI = ui;
  GameObject* column = &element(ui, "Column", {0.0f, 0.5f}, {64.0f, 0.0f}, {560.0f, 720.0f})->gameObject();
  const auto left = [&](Text* t) { t->horizontal = HorizontalAlign::Left; };
  left(label(column, "TitleShadow", "OUTBREAK", 118.0f, {0.0f, 0.0f, 0.0f, 0.8f}, {0.0f, 0.5f}, {5.0f, 245.0f}, {640.0f, 140.0f}));
  Text* title = label(column, "Title", "OUTBREAK", 118.0f, kBlood, {0.0f, 0.5f}, {0.0f, 250.0f}, {640.0f, 140.0f});
  left(title);
  TweenColor* glow = title->gameObject().addComponent<TweenColor>();   // The title smoulders
  glow->from = kBlood;
  glow->to = {0.90f, 0.15f, 0.10f, 1.0f};
  glow->duration = 2.2f;
  glow->curve = TweenCurve::EaseInOut;
  glow->style = TweenStyle::PingPong;
  left(label(column, "Tagline", "HOLD THE TOWN.  SURVIVE THE NIGHT.", 25.0f, kMutedInk, {0.0f, 0.5f}, {6.0f, 168.0f}, {640.0f, 40.0f}));
  const float x = 210.0f;   // The buttons' middle
  button(column, "PlayButton", "PLAY", {0.0f, 0.5f}, {x - 210.0f, 60.0f}, {420.0f, 124.0f}, Look::Primary, &menu, "OpenMissions");
  const Vec2 wide{420.0f, kTouch};
  button(column, "SettingsButton", "SETTINGS", {0.0f, 0.5f}, {x - 210.0f, -58.0f}, wide, Look::Secondary, &menu, "Setting");
  button(column, "RateUsButton", "RATE US", {0.0f, 0.5f}, {x - 210.0f, -158.0f}, wide, Look::Secondary, &menu, "RateUs");
  button(column, "QuitButton", "QUIT", {0.0f, 0.5f}, {x - 210.0f, -258.0f}, wide, Look::Secondary, &menu, "Quit");
}

void buildMissionPanel(GameObject* canvas, Menu& menu) {
  const PopUp p = popUp(canvas, "MissionPanel", {940.0f, 640.0f}, "SELECT MISSION");
  menu.MissionPanel = p.root;
  label(p.window, "Hint", "Win a mission to unlock the next one", 24.0f, kMutedInk, {0.5f, 1.0f}, {0.0f, -112.0f},
        {860.0f, 36.0f});
  GameObject* grid = filling(p.window, "Missions");
  const Vec2 tile{140.0f, 140.0f};
  const BoxStyle tileStyle{{1.0f, 1.0f, 1.0f, 1.0f}, {0.80f, 0.80f, 0.80f, 1.0f}, {0.25f, 0.25f, 0.25f, 1.0f}, 3.0f};
  for (int m = 1; m <= kMissionCount; ++m) {
    const int column = (m - 1) % 5;
    const int row = (m - 1) / 5;
    const Vec2 at{(static_cast<float>(column) - 2.0f) * 160.0f, 66.0f - static_cast<float>(row) * 160.0f};
    RectTransform* rt = element(grid, "Mission" + std::to_string(m), {0.5f, 0.5f}, at, tile);
    box(&rt->gameObject(), tile, 20.0f, tileStyle);
    Button* b = rt->gameObject().addComponent<Button>();
    b->disabledColor = kLocked;
    b->onClick.add(&menu, "Play", m);
    label(&rt->gameObject(), "Caption", "MISSION", 19.0f, kDarkInk, {0.5f, 1.0f}, {0.0f, -12.0f}, {130.0f, 26.0f});
    label(&rt->gameObject(), "Number", std::to_string(m), 64.0f, kDarkInk, {0.5f, 0.5f}, {0.0f, -12.0f}, {130.0f, 86.0f});
    menu.MissionsList.push_back(&rt->gameObject());
  }
  button(p.window, "BackButton", "BACK", {0.5f, 0.0f}, {0.0f, 24.0f}, {260.0f, kTouch}, Look::Secondary, &menu,
         "MissionsPanelBack");
}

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
Button* rowButton(RectTransform* row, Menu& menu, const char* operation) {
  RectTransform* sw = element(&row->gameObject(), "Switch", {1.0f, 0.5f}, {0.0f, 0.0f}, kSwitchSize);
  Image* hit = sw->gameObject().addComponent<Image>();
  hit->color = {1.0f, 1.0f, 1.0f, 0.0f};
  Button* b = sw->gameObject().addComponent<Button>();
  b->onClick.add(&menu, operation);
  return b;
}

// One switch row: its name on the left, the switch on the right. Child 0 of the switch shows on,
// child 1 off.
Button* switchRow(GameObject* window, const std::string& name, const std::string& caption, float x, int index, Menu& menu,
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
void frameCapRow(GameObject* window, float x, int index, Menu& menu) {
  RectTransform* row = settingsRowAt(window, "FrameCap", x, index);
  rowLabel(row, "FRAME RATE");
  Button* b = rowButton(row, menu, "FrameCapButton");
  box(filling(&b->gameObject(), "Picture"), kSwitchSize, 42.0f, styleOf(Look::Secondary));
  menu.settingControls.button_FrameCap = b;
  menu.settingControls.text_FrameCap = label(&b->gameObject(), "Caption", "", 24.0f, kInk);
}

// A slider row: its name above a bar that a finger drags, the bar filling up to the handle.
Slider* sliderRow(GameObject* window, const std::string& name, const std::string& caption, float x, int index, float min,
                  float max, Menu& menu, const char* operation) {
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

// Left: the switches of the sound and the feel of the game; right: the volumes, the look speed,
// the frame rate and the window.
void buildSettings(GameObject* canvas, Menu& menu) {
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
  CloseToMenu* close = p.root->addComponent<CloseToMenu>();
  close->panel = p.root;
  close->menuUI = menu.MenuUI;
  close->voice = menu.MenuShot;
  Button* x = button(p.window, "CloseButton", "", {1.0f, 1.0f}, {18.0f, 10.0f}, {kTouch, kTouch}, Look::Primary, close,
                     "Close");
  label(&x->gameObject(), "Caption", "\xC3\x97", 60.0f, kInk);   // The multiplication sign
}

// A question with two answers.
GameObject* dialog(GameObject* canvas, Menu& menu, const std::string& name, const std::string& title,
                   const std::string& question, const char* yes, const char* yesOperation, const char* no,
                   const char* noOperation) {
  const PopUp p = popUp(canvas, name, {700.0f, 400.0f}, title);
  label(p.window, "Question", question, 30.0f, kInk, {0.5f, 1.0f}, {0.0f, -130.0f}, {620.0f, 110.0f})->wordWrap = true;
  button(p.window, "NoButton", no, {0.5f, 0.0f}, {-150.0f, 40.0f}, {260.0f, kTouch}, Look::Secondary, &menu, noOperation);
  button(p.window, "YesButton", yes, {0.5f, 0.0f}, {150.0f, 40.0f}, {260.0f, kTouch}, Look::Primary, &menu, yesOperation);
  return p.root;
}

// ---- The desktop's Escape key ----

// Escape presses what a player would reach for: the open pop-up's way back (its close, back or
// "no" button), or on the main buttons the quit button. The buttons do the work, so the key and
// a tap behave alike.
class EscapeKey : public Component {
 public:
  struct Way {
    Ref<GameObject> panel;
    Ref<Button> back;
  };
  std::vector<Way> ways;       // Each pop-up and its way back
  Ref<GameObject> menuUI;
  Ref<Button> quit;

  void update() override {
    if (!Input::keyDown(Key::Escape)) return;
    for (const Way& w : ways)
      if (isOpen(w.panel)) return press(w.back);
    if (menuUI && menuUI->activeSelf()) press(quit);
  }

 private:
  static bool isOpen(const Ref<GameObject>& panel) {
    const TweenScale* grow = game::tweenerOf<TweenScale>(panel);
    return panel && panel->activeSelf() && grow && grow->forward();
  }
  static void press(const Ref<Button>& b) {
    if (b) b->click();
  }
};

Button* buttonAt(GameObject* root, std::string_view path) {
  Transform* t = root ? root->transform().find(path) : nullptr;
  return t ? t->gameObject().getComponent<Button>() : nullptr;
}

void addEscapeKey(GameObject* menuObject, const Menu& menu) {
  EscapeKey* key = menuObject->addComponent<EscapeKey>();
  key->ways = {{menu.MissionPanel, buttonAt(menu.MissionPanel.get(), "Window/BackButton")},
               {menu.SettingPop, buttonAt(menu.SettingPop.get(), "Window/CloseButton")},
               {menu.RateUsPop, buttonAt(menu.RateUsPop.get(), "Window/NoButton")},
               {menu.QuitPop, buttonAt(menu.QuitPop.get(), "Window/NoButton")}};
  key->menuUI = menu.MenuUI;
  key->quit = buttonAt(menu.MenuUI.get(), "Column/QuitButton");
}

// ---- Checks ----

bool hasTweener(const Ref<GameObject>& panel) { return panel && panel->getComponent<TweenScale>(); }

void checkSwitch(const Ref<Button>& b, const char* name) {
  if (!b) return contentError(std::string("Menu: no ") + name + " switch");
  if (b->transform().childCount() != 2)
    contentError(std::string("Menu: the ") + name + " switch needs two pictures, on then off");
}

// Opens one panel on the first frame, through the Menu's own operation, as a tap would.
class OpenPanelAtStart : public Component {
 public:
  Ref<Menu> menu;
  std::string operation;   // A name in the Menu's messages() table

  void start() override {
    if (menu) menu->receiveMessage(operation);
  }
};

const char* operationFor(std::string_view panel) {
  if (panel == "missions") return "OpenMissions";
  if (panel == "settings") return "Setting";
  if (panel == "rateus") return "RateUs";
  if (panel == "quit") return "Quit";
  return nullptr;
}

}  // namespace

bool isMenuPanel(std::string_view name) { return operationFor(name) != nullptr; }

void checkMenuContent(const Menu& menu) {
  if (menu.MissionsList.size() != static_cast<std::size_t>(kMissionCount))
    contentError("Menu: " + std::to_string(menu.MissionsList.size()) + " mission buttons, wanted " +
                 std::to_string(kMissionCount));
  for (std::size_t i = 0; i < menu.MissionsList.size(); ++i) {
    const GameObject* entry = menu.MissionsList[i].get();
    if (!entry || !entry->getComponent<Button>() || !entry->getComponent<Image>())
      contentError("Menu: mission button " + std::to_string(i + 1) + " needs a button and an image");
  }
  const std::pair<const Ref<GameObject>*, const char*> panels[] = {
      {&menu.MissionPanel, "MissionPanel"}, {&menu.SettingPop, "SettingPop"}, {&menu.RateUsPop, "RateUsPop"}, {&menu.QuitPop, "QuitPop"}};
  for (const auto& [panel, name] : panels)
    if (!hasTweener(*panel)) contentError(std::string("Menu: ") + name + " is missing or has no scale tweener");
  if (!menu.MenuUI) contentError("Menu: no MenuUI");
  checkSwitch(menu.button_Sound, "sound");
  checkSwitch(menu.button_Music, "music");
  checkSwitch(menu.button_Vibration, "vibration");
  checkSettingsControls(menu.settingControls, "Menu");
  if (!menu.MenuSource || !menu.MenuSource->clip || menu.MenuSource->clip->frames() == 0) contentError("Menu: no menu music");
  if (!menu.MenuShot) contentError("Menu: no MenuShot source");
  if (!menu.clip_Button || menu.clip_Button->frames() == 0) contentError("Menu: no button click");
  const std::pair<const ClipPtr*, const char*> lines[] = {
      {&menu.clip_Description, "MenuDescription"}, {&menu.clip_MissionSelect, "MenuMissionSelect"},
      {&menu.clip_Setting, "MenuSetting"}, {&menu.clip_RateUs, "MenuRateUs"}, {&menu.clip_Quit, "MenuQuit"}};
  for (const auto& [clip, name] : lines)
    if (!*clip || (*clip)->frames() == 0)
      contentError(std::string("Menu: the spoken line ") + name + " is silent; " + dataPath("voices") + "/" + name +
                   ".wav is missing or unreadable");
}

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
  vignette->raycastTarget = false;

  buildMainButtons(canvasObject, *menu);
  buildMissionPanel(canvasObject, *menu);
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
  if (const char* operation = operationFor(options.openPanel)) {
    OpenPanelAtStart* opener = menuObject->addComponent<OpenPanelAtStart>();
    opener->menu = menu;
    opener->operation = operation;
  }
}

}  // namespace ob::content
