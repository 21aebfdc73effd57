// The game scene as the game builds it, on the real services (physics, navigation, animation,
// headless audio, the settings store in a temporary folder, the headless device and advertising):
// no content error or warning at build, and a minute of mission 1 played with a thumb on the
// joystick and a look drag on the right half, still without a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "content/game_ui.h"
#include "player/damage_indicator.h"
#include "content/game_scene.h"
#include "content/game_ui.h"
#include "content/input_bindings.h"
#include "content/tuning.h"
#include "content/map.h"
#include "enemies/chasing.h"
#include "enemies/enemy_spawner.h"
#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/fund_system.h"
#include "game/game_progression.h"
#include "game/level_system.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/data_root.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/device/device_services.h"
#include "platform/device/service_overlay.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "player/mobile_manager.h"
#include "weapons/ammo_guide.h"
#include "weapons/shop_detector.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"
#include "content/game_scene_fixture.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {


class GameSceneTest : public GameSceneFixture {
 protected:
  int warningsBefore = 0;


  void load(int mission) {
    Settings::setInt(game::saved::kLevel, mission);
    loadAsStored();
  }
  // Loads the game scene on what the store holds.
  void loadAsStored() {
    warningsBefore = log::warningCount();
    engine.loadSceneNow(game::kGameScene);
    frame();
  }


  static Rect screenRect(std::string_view path) {
    GameObject* o = findObject(path);
    if (!o) ADD_FAILURE() << "no active object " << path;
    const RectTransform* rt = o ? o->getComponent<RectTransform>() : nullptr;
    return rt ? rt->screenRect() : Rect{};
  }
  // A finger lands on the middle of the object and lifts, as a player taps it.
  void tap(std::string_view path) {
    input.scriptTouchDown(7, screenRect(path).center());
    frame();
    input.scriptTouchUp(7);
    frame();
  }
  static bool open(std::string_view path) {
    const GameObject* o = findObject(path);
    return o && o->activeInHierarchy();
  }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A tuning file that is damaged or missing is one content error naming the file (and line), and
// the scene refuses to start: nothing of it is built and the engine quits, so the game never plays
// on with no guns, missions or enemies.
struct BadTuningCase {
  const char* name;
  const char* text;        // Written as the tuning file; null: no file at all
  const char* logged;      // The content error begins so, after the file's path
};
void PrintTo(const BadTuningCase& c, std::ostream* os) { *os << c.name; }

class GameSceneBadTuningTest : public GameSceneTest, public ::testing::WithParamInterface<BadTuningCase> {};

TEST_P(GameSceneBadTuningTest, RefusesTheSceneWithOneContentError) {
  const BadTuningCase& c = GetParam();
  const std::string content = dataDir + "/content";
  std::filesystem::copy(dataRoot(), content, std::filesystem::copy_options::recursive);
  std::filesystem::remove(content + "/tuning.json");
  if (c.text) std::ofstream(content + "/tuning.json") << c.text;
  setDataRoot(content);
  const std::string logFile = dataDir + "/test.log";
  log::setFile(logFile);
  load(1);
  advance(1.0f);
  log::setFile({});
  setDataRoot({});
  EXPECT_EQ(engine.world().contentErrorCount(), 1);
  EXPECT_NE(readFile(logFile).find("content error: " + content + "/tuning.json:" + c.logged), std::string::npos) << readFile(logFile);
  EXPECT_EQ(engine.refusal().rfind(content + "/tuning.json:" + c.logged, 0), 0u) << engine.refusal();
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(game::GameManager::Instance.get(), nullptr) << "nothing of the scene is built";
  EXPECT_EQ(findObject("Map"), nullptr);
  EXPECT_TRUE(findComponents<game::EnemySpawner>().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, GameSceneBadTuningTest,
                         ::testing::Values(BadTuningCase{"Damaged", "{\n  \"guns\": [\n    { \"weaponName\": \"Glock\", \n", "4: syntax error"},
                                           BadTuningCase{"Missing", nullptr, "1: the tuning file cannot be read"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where play starts follows the stored mission and the laboratory's state.
struct StartCase {
  const char* name;
  int mission;
  bool labUnlocked;
  Vec3 spawn;            // Where the player stands
  bool labOpen;          // The laboratory's volume is on
  bool labDoorOpen;      // The door stands in its open position
  bool bridgeArmed;      // The bridge's trigger is on
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class GameSceneStartTest : public GameSceneTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GameSceneStartTest, ThePlayerStartsWhereTheMissionIs) {
  const StartCase& c = GetParam();
  if (c.labUnlocked) Settings::setInt(game::saved::kLabUnlocked, 1);
  load(c.mission);
  advance(0.5f);
  EXPECT_EQ(engine.world().contentErrorCount(), 0);
  EXPECT_EQ(log::warningCount(), warningsBefore);
  const game::GameManager& gm = *game::GameManager::Instance;
  const game::GameProgression& gp = *game::GameProgression::Instance;
  ASSERT_TRUE(gm.Player);
  const Vec3 at = gm.Player->transform().position();
  EXPECT_NEAR(at.x, c.spawn.x, 0.5f);
  EXPECT_NEAR(at.z, c.spawn.z, 0.5f);
  EXPECT_EQ(gp.Lab->activeSelf(), c.labOpen);
  EXPECT_EQ(gp.BridgeTrigger->activeSelf(), c.bridgeArmed);
  const GameObject* door = findObject("Map/LabDoor");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->transform().localPosition().x < -33.0f, c.labDoorOpen) << "door at x " << door->transform().localPosition().x;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameSceneStartTest,
    ::testing::Values(StartCase{"MissionOneInTheStreet", 1, false, {0, 0, -48}, false, false, false},
                      StartCase{"MissionFourInTheStreet", 4, true, {0, 0, -48}, false, false, false},
                      StartCase{"PastTheLaboratoryInsideIt", 6, true, {-30, 0, 26}, true, true, false},
                      StartCase{"TheBridgeFightFromTheLaboratory", 5, true, {-30, 0, 26}, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSceneTest, MissionFiveRightAfterMissionFourArmsTheBridge) {
  load(4);
  advance(0.5f);
  game::GameProgression& gp = *game::GameProgression::Instance;
  EXPECT_FALSE(gp.BridgeTrigger->activeSelf());
  gp.Level = game::GameProgression::kBridgeMission;   // As continuing after the fourth mission leaves it
  frame();
  EXPECT_TRUE(gp.BridgeTrigger->activeSelf());
}

TEST_F(GameSceneTest, ThePauseAndShopButtonsOpenAndCloseTheirPopUps) {
  load(2);
  advance(0.5f);
  tap("UI/InGameUI/PauseButton");
  EXPECT_TRUE(open("UI/InGameUI/PausePop"));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  tap("UI/InGameUI/PausePop/Window/ResumeButton");
  EXPECT_FALSE(open("UI/InGameUI/PausePop"));
  EXPECT_EQ(Time::timeScale(), 1.0f);

  game::MobileManager::Instance->BuyButton();   // The buy control, pressed
  frame();
  EXPECT_TRUE(open("UI/InGameUI/ShopPop"));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  tap("UI/InGameUI/ShopPop/Window/BackButton");
  EXPECT_FALSE(open("UI/InGameUI/ShopPop"));

  // On the desktop Escape pauses, and backs out of the pause again.
  for (const bool paused : {true, false}) {
    input.scriptKey(Key::Escape, true);
    frame();
    input.scriptKey(Key::Escape, false);
    frame();
    EXPECT_EQ(open("UI/InGameUI/PausePop"), paused);
  }
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

// The left-handed switch on the pause pop-up swaps the thumb controls at once, and the choice is
// kept for the next game.
TEST_F(GameSceneTest, TheLeftHandedSwitchOnThePausePopUpSwapsTheControls) {
  load(2);
  advance(0.5f);
  const auto stickOnTheRight = [] { return screenRect("UI/InGameUI/Joystick").center().x > kScreen.x * 0.5f; };
  const auto shootOnTheRight = [] { return screenRect("UI/InGameUI/ShootButton").center().x > kScreen.x * 0.5f; };
  EXPECT_FALSE(stickOnTheRight());
  tap("UI/InGameUI/PauseButton");
  tap("UI/InGameUI/PausePop/Window/LeftHanded");
  EXPECT_TRUE(open("UI/InGameUI/PausePop/Window/LeftHanded/LEFT-HANDED"));
  tap("UI/InGameUI/PausePop/Window/ResumeButton");
  EXPECT_TRUE(stickOnTheRight());
  EXPECT_FALSE(shootOnTheRight());
  EXPECT_EQ(Settings::getInt(game::saved::kLeftHanded), 1);
  tap("UI/InGameUI/PauseButton");
  tap("UI/InGameUI/PausePop/Window/LeftHanded");
  tap("UI/InGameUI/PausePop/Window/ResumeButton");
  EXPECT_FALSE(stickOnTheRight());
  EXPECT_TRUE(shootOnTheRight());
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

// The frame-rate cap and the window switch on the pause pop-up store the player's choice.
TEST_F(GameSceneTest, ThePausePopUpCyclesTheFrameCapAndSwitchesTheWindow) {
  load(2);
  advance(0.5f);
  tap("UI/InGameUI/PauseButton");
  const Text* cap = findObject("UI/InGameUI/PausePop/Window/FrameCap/Caption")->getComponent<Text>();
  EXPECT_EQ(cap->text, "Uncapped");
  tap("UI/InGameUI/PausePop/Window/FrameCap");
  EXPECT_EQ(Settings::getInt(game::saved::kFrameCap), 30);
  EXPECT_EQ(cap->text, "30 FPS");
  tap("UI/InGameUI/PausePop/Window/Fullscreen");
  EXPECT_EQ(Settings::getInt(game::saved::kFullscreen), 1);
  EXPECT_TRUE(open("UI/InGameUI/PausePop/Window/Fullscreen/FULLSCREEN"));
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

// The player's settings in the pause pop-up, changed as a player would while the game stands still:
// each switch flips its stored choice and shows it, the frame-rate button names the cap it moved
// to, and a drag along each slider stores the value under the finger.
TEST_F(GameSceneTest, ThePausePopUpChangesEachOfThePlayersSettings) {
  load(1);
  advance(0.5f);
  tap("UI/InGameUI/PauseButton");
  ASSERT_TRUE(open("UI/InGameUI/PausePop"));
  const std::string window = "UI/InGameUI/PausePop/Window/";
  const auto showsOn = [&](const char* name) {
    const Transform& t = findObject(window + name)->transform();
    return t.child(0).gameObject().activeSelf() && !t.child(1).gameObject().activeSelf();
  };
  const std::pair<const char*, std::string_view> switches[] = {
      {"InvertLook", game::saved::kInvertLook}, {"LeftHanded", game::saved::kLeftHanded}, {"Fullscreen", game::saved::kFullscreen}};
  for (const auto& [name, key] : switches) {
    EXPECT_FALSE(showsOn(name)) << name << " starts off";
    tap(window + name);
    EXPECT_EQ(Settings::getInt(key), 1) << name;
    EXPECT_TRUE(showsOn(name)) << name;
    tap(window + name);
    EXPECT_EQ(Settings::getInt(key), 0) << name;
    EXPECT_FALSE(showsOn(name)) << name;
  }

  const Text* cap = findObject(window + "FrameCap/Caption")->getComponent<Text>();
  EXPECT_EQ(cap->text, "Uncapped");
  tap(window + "FrameCap");
  EXPECT_EQ(Settings::getInt(game::saved::kFrameCap), 30);
  EXPECT_EQ(cap->text, "30 FPS");

  struct Drag {
    const char* slider;
    float along;      // Where the finger lifts along the bar, 0..1
    std::string_view key;
    float stored;
  };
  const Drag drags[] = {{"LookSensitivityRow/LookSensitivity", 1.0f, game::saved::kLookSensitivity, 1.0f},
                        {"MusicVolumeRow/MusicVolume", 0.5f, game::saved::kMusicVolumeDown, 0.5f},
                        {"EffectsVolumeRow/EffectsVolume", 0.2f, game::saved::kEffectsVolumeDown, 0.8f}};
  for (const Drag& d : drags) {
    const Rect bar = screenRect(window + d.slider);
    input.scriptTouchDown(7, bar.center());
    frame();
    input.scriptTouchMove(7, {bar.x + bar.width * d.along, bar.center().y});
    frame();
    input.scriptTouchUp(7);
    frame();
    EXPECT_NEAR(Settings::getFloat(d.key), d.stored, 0.02f) << d.slider;
    EXPECT_NEAR(findObject(window + d.slider)->getComponent<Slider>()->normalizedValue(), d.along, 0.02f) << d.slider;
  }
  EXPECT_EQ(Time::timeScale(), 0.0f) << "still paused";
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

// Every control a thumb presses is on screen, clear of the others and big enough, on phones of
// both common shapes and on a desktop window.
struct ScreenCase {
  const char* name;
  Vec2 size;
  bool leftHanded = false;   // The stick on the right, the shooting controls on the left
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class GameSceneLayoutTest : public GameSceneTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(GameSceneLayoutTest, EveryControlIsOnScreenApartAndBigEnough) {
  const Vec2 screen = GetParam().size;
  input.setScreenSize(screen);
  Settings::setInt(game::saved::kLeftHanded, GetParam().leftHanded ? 1 : 0);
  load(1);
  frame();
  const bool stickOnTheRight = screenRect("UI/InGameUI/Joystick").center().x > screen.x * 0.5f;
  const bool shootOnTheRight = screenRect("UI/InGameUI/ShootButton").center().x > screen.x * 0.5f;
  EXPECT_EQ(stickOnTheRight, GetParam().leftHanded);
  EXPECT_EQ(shootOnTheRight, !GetParam().leftHanded);
  const float minimum = 0.10f * screen.y;   // About 7 mm on a phone held sideways
  const char* controls[] = {"UI/InGameUI/Joystick",      "UI/InGameUI/ShootButton", "UI/InGameUI/ReloadButton",
                            "UI/InGameUI/SwitchWeaponButton", "UI/InGameUI/PauseButton", "UI/InGameUI/ShareButton"};
  std::vector<Rect> rects;
  for (const char* path : controls) {
    const Rect r = screenRect(path);
    EXPECT_GE(r.x, 0.0f) << path;
    EXPECT_GE(r.y, 0.0f) << path;
    EXPECT_LE(r.x + r.width, screen.x) << path;
    EXPECT_LE(r.y + r.height, screen.y) << path;
    EXPECT_GE(std::min(r.width, r.height), minimum) << path;
    for (std::size_t i = 0; i < rects.size(); ++i) EXPECT_FALSE(overlap(r, rects[i])) << path << " overlaps " << controls[i];
    rects.push_back(r);
  }
}

// The pause pop-up's buttons and sliders all lie on screen and are big enough for a thumb.
TEST_P(GameSceneLayoutTest, ThePausePopUpsControlsAreOnScreenAndBigEnough) {
  const Vec2 screen = GetParam().size;
  input.setScreenSize(screen);
  load(1);
  tap("UI/InGameUI/PauseButton");
  for (int i = 0; i < 30; ++i) frame();   // The pop-up grows in unscaled time
  const std::string window = "UI/InGameUI/PausePop/Window/";
  const char* controls[] = {"ResumeButton", "RestartButton", "MenuButton", "InvertLook", "FrameCap", "LeftHanded",
                            "Fullscreen", "LookSensitivityRow", "MusicVolumeRow", "EffectsVolumeRow"};
  for (const char* name : controls) {
    const Rect r = screenRect(window + name);
    EXPECT_GE(r.x, 0.0f) << name;
    EXPECT_GE(r.y, ServiceOverlay::kBannerShare * screen.y - 0.5f) << name << " runs under the banner";
    EXPECT_LE(r.x + r.width, screen.x) << name;
    EXPECT_LE(r.y + r.height, screen.y) << name;
    EXPECT_GE(std::min(r.width, r.height), 0.09f * screen.y) << name;
  }
}

// Every pop-up's window lies on screen above the advertising banner along the bottom.
TEST_P(GameSceneLayoutTest, EveryPopUpSitsAboveTheBanner) {
  const Vec2 screen = GetParam().size;
  input.setScreenSize(screen);
  load(1);
  frame();
  const float banner = ServiceOverlay::kBannerShare * screen.y;
  for (const char* popUp : {"PausePop", "ShopPop", "MissionCompletePop", "RevivePop", "GameOverPop"}) {
    Transform* root = findObject("UI")->transform().find(std::string("InGameUI/") + popUp);   // Shut ones too
    ASSERT_NE(root, nullptr) << popUp;
    root->gameObject().setActive(true);
    frame();
    const Rect r = screenRect(std::string("UI/InGameUI/") + popUp + "/Window");
    EXPECT_GE(r.y, banner - 0.5f) << popUp << " runs under the banner";
    EXPECT_LE(r.y + r.height, screen.y + 0.5f) << popUp;
    EXPECT_GE(r.x, -0.5f) << popUp;
    EXPECT_LE(r.x + r.width, screen.x + 0.5f) << popUp;
    root->gameObject().setActive(false);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, GameSceneLayoutTest,
                         ::testing::Values(ScreenCase{"Desktop720p", {1280.0f, 720.0f}},
                                           ScreenCase{"Phone16by9", {1920.0f, 1080.0f}},
                                           ScreenCase{"Phone19_5by9", {2340.0f, 1080.0f}},
                                           ScreenCase{"LeftHandedPhone", {1920.0f, 1080.0f}, true},
                                           ScreenCase{"LeftHandedDesktop", {1280.0f, 720.0f}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the first mission's hint and the pause pop-up offer follows the device in the player's
// hands: on a touch-only one (a phone's browser) the hint names the on-screen controls alone and
// the window switch is not there (the page is full screen); on a desktop, with keys and a mouse,
// the hint names those and the switch is offered.
struct DeviceKindCase {
  const char* name;
  bool touchOnly;
  const char* hintHas;       // The controls the hint names ...
  const char* hintHasNot;    // ... and never the other device's
  bool windowSwitch;
};
void PrintTo(const DeviceKindCase& c, std::ostream* os) { *os << c.name; }

class GameSceneDeviceKindTest : public GameSceneTest, public ::testing::WithParamInterface<DeviceKindCase> {};

TEST_P(GameSceneDeviceKindTest, TheHintAndThePausePopUpOfferThisDevicesControls) {
  const DeviceKindCase& c = GetParam();
  DeviceSystem kind{{.headless = true, .dataFolder = dataDir, .cacheFolder = dataDir + "/cache", .touchOnly = c.touchOnly}};
  engine.removeSystem(&outside->device());
  engine.addSystem(&kind);
  load(1);
  advance(0.5f);
  ASSERT_TRUE(open(content::ui_paths::kControlsHint));
  const std::string hint = findObject(std::string(content::ui_paths::kControlsHint) + "/Caption")->getComponent<Text>()->text;
  EXPECT_NE(hint.find(c.hintHas), std::string::npos) << hint;
  EXPECT_EQ(hint.find(c.hintHasNot), std::string::npos) << hint;
  EXPECT_NE(hint.find("fires by itself"), std::string::npos) << hint;

  tap("UI/InGameUI/PauseButton");
  ASSERT_TRUE(open("UI/InGameUI/PausePop"));
  EXPECT_EQ(open("UI/InGameUI/PausePop/Window/Fullscreen"), c.windowSwitch);
  EXPECT_TRUE(open("UI/InGameUI/PausePop/Window/LeftHanded")) << "the rest of the settings stay";
  EXPECT_EQ(log::warningCount(), warningsBefore);
  engine.removeSystem(&kind);
  engine.addSystem(&outside->device());
}

INSTANTIATE_TEST_SUITE_P(Devices, GameSceneDeviceKindTest,
                         ::testing::Values(DeviceKindCase{"PhoneBrowser", true, "Left stick walks", "WASD", false},
                                           DeviceKindCase{"Desktop", false, "WASD", "stick", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSceneTest, BuildsWithoutContentErrorsOrWarnings) {
  load(1);
  advance(1.0f);
  EXPECT_EQ(engine.world().contentErrorCount(), 0);
  EXPECT_EQ(log::warningCount(), warningsBefore);
  ASSERT_NE(game::GameManager::Instance.get(), nullptr);
  EXPECT_NE(game::GameManager::Instance->Player.get(), nullptr) << "the player was created at its spawn point";
  EXPECT_NE(findObject("UI/InGameUI/CharacterStatus/HealthText"), nullptr) << "the in-game interface is on";
  EXPECT_EQ(findObject("UI/LobbyUI"), nullptr) << "the lobby interface is off";
  EXPECT_TRUE(navigation.hasMesh());
  EXPECT_NE(findComponent<game::EnemySpawner>(), nullptr) << "the spawner runs";
}

// The names the interface and the map are read by (the autoplay's player view among the readers)
// each name an object of the built scene, shown or not: a renamed button or label fails here.
TEST_F(GameSceneTest, EveryNamedPathNamesAnObjectOfTheScene) {
  load(1);
  const auto exists = [](std::string_view path) {
    const std::size_t slash = path.find('/');
    for (GameObject* root : rootObjects()) {
      if (root->name != path.substr(0, slash)) continue;
      if (slash == std::string_view::npos || root->transform().find(std::string(path.substr(slash + 1)))) return true;
    }
    return false;
  };
  namespace ui = content::ui_paths;
  const std::string_view paths[] = {
      ui::kInGameUI, ui::kLobbyUI, ui::kItemTitle, ui::kShopItemTitle, ui::kKills, ui::kPauseButton, ui::kReloadButton,
      ui::kSwitchWeaponButton, ui::kPausePop, ui::kPauseResume, ui::kPauseRestart, ui::kPauseMenu, ui::kShopPop,
      ui::kShopVideoBuy, ui::kShopBack, ui::kMissionCompletePop, ui::kMissionObjective, ui::kMissionContinue, ui::kRevivePop,
      ui::kReviveButton, ui::kGameOverPop, ui::kGameOverRestart, game::kHealthTextPath, game::FundSystem::kFundTextPath,
      game::kWeaponNameTextPath, game::kAmmoTextPath, game::kShopNoticeTextPath, game::kAmmoArrowName};
  for (std::string_view path : paths) EXPECT_TRUE(exists(path)) << path;
  for (std::string_view anchor : {content::anchors::kBridge, std::string_view("EnemySpawn1"), std::string_view("EnemySpawn5")})
    EXPECT_TRUE(exists(std::string(content::anchors::kAnchorsPath) + "/" + std::string(anchor))) << anchor;
}

// Walking at full tilt, along an axis or diagonally, by keys or by a thumb pushed far past the
// ring: the knob's centre sits on the drawn rim of the ring, never beyond it.
TEST_F(GameSceneTest, AtFullTiltTheKnobRidesTheRingsRim) {
  struct Row {
    const char* name;
    std::vector<Key> keys;
    Vec2 thumb;   // Pushed this far from where it lands, pixels; none when zero
  };
  const Row rows[] = {
      {"KeysForwardRight", {Key::W, Key::D}, {}},
      {"KeysBackLeft", {Key::S, Key::A}, {}},
      {"KeysForward", {Key::W}, {}},
      {"ThumbForwardRight", {}, {300.0f, 300.0f}},
      {"ThumbBackLeft", {}, {-250.0f, -250.0f}},
  };
  load(1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Vec2 landing = screenRect("UI/InGameUI/Joystick").center();
    for (const Key k : r.keys) input.scriptKey(k, true);
    if (r.thumb != Vec2{}) input.scriptTouchDown(1, landing);
    frame();
    if (r.thumb != Vec2{}) input.scriptTouchMove(1, landing + r.thumb);
    frame();
    const Rect ring = screenRect("UI/InGameUI/Joystick");
    const Vec2 knob = screenRect("UI/InGameUI/Joystick/Handle").center();
    const float rim = ring.height * 0.5f * (content::kStickRingInner + content::kStickRingOuter) * 0.5f;
    EXPECT_NEAR(distance(knob, ring.center()), rim, 1.5f);
    for (const Key k : r.keys) input.scriptKey(k, false);
    if (r.thumb != Vec2{}) input.scriptTouchUp(1);
    frame();
    frame();
  }
}

// A strike from ahead, behind, the left or the right shows a marker on that edge of the screen,
// as the view faces; it fades and is gone after a second.
TEST_F(GameSceneTest, AStrikeShowsWhereItCameFromOnTheScreensEdgeForAMoment) {
  struct Row {
    const char* name;
    float ahead, right;   // Where the attacker stands, metres along the view's ahead and right
    Vec2 edge;            // Which edge: the marker's offset from the middle, signs only
  };
  const Row rows[] = {
      {"Ahead", 3.0f, 0.0f, {0, 1}},   {"Behind", -3.0f, 0.0f, {0, -1}},
      {"Left", 0.0f, -3.0f, {-1, 0}},  {"Right", 0.0f, 3.0f, {1, 0}},
      {"BehindRight", -2.0f, 2.0f, {1, -1}},
  };
  load(1);
  const Camera* view = Camera::main();
  ASSERT_NE(view, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Transform& eye = view->transform();
    const Vec3 ahead = Vec3{eye.forward().x, 0.0f, eye.forward().z}.normalized();
    const Vec3 right = Vec3{eye.right().x, 0.0f, eye.right().z}.normalized();
    game::ShowDamageDirection(eye.position() + ahead * r.ahead + right * r.right);
    frame();
    const Vec2 middle = screenRect("UI/InGameUI/DamageIndicator").center();
    std::vector<Rect> shown;
    for (int i = 0; i < 4; ++i)
      if (GameObject* m = findObject("UI/InGameUI/DamageIndicator/Strike" + std::to_string(i)))
        shown.push_back(m->getComponent<RectTransform>()->screenRect());
    ASSERT_EQ(shown.size(), 1u) << "one marker for one strike";
    const Vec2 at = shown[0].center() - middle;
    const Vec2 half{kScreen.x * 0.5f, kScreen.y * 0.5f};
    for (const int axis : {0, 1}) {
      const float offset = axis == 0 ? at.x : at.y, want = axis == 0 ? r.edge.x : r.edge.y;
      const float size = axis == 0 ? half.x : half.y;
      if (want == 0.0f) EXPECT_NEAR(offset, 0.0f, 2.0f) << "axis " << axis;
      else EXPECT_GT(offset * want, size * 0.4f) << "toward that edge, axis " << axis;
    }
    advance(0.5f);
    const GameObject* marker = nullptr;
    for (int i = 0; i < 4 && !marker; ++i) marker = findObject("UI/InGameUI/DamageIndicator/Strike" + std::to_string(i));
    ASSERT_NE(marker, nullptr) << "still there half a second later";
    const float alpha = marker->getComponent<Image>()->color.a;
    EXPECT_GT(alpha, 0.2f);
    EXPECT_LT(alpha, 0.6f) << "fading";
    advance(0.6f);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(findObject("UI/InGameUI/DamageIndicator/Strike" + std::to_string(i)), nullptr) << "gone after a second";
  }
}

TEST_F(GameSceneTest, AMinuteOfMissionOneWithScriptedInputRaisesNoWarning) {
  load(1);
  const Vec2 stick = findObject("UI/InGameUI/Joystick")->getComponent<RectTransform>()->screenRect().center();
  input.scriptTouchDown(1, stick);
  frame();
  input.scriptTouchMove(1, stick + Vec2{0.0f, -80.0f});   // Pushed up the screen: forward
  const Vec2 look{960.0f, 360.0f};
  input.scriptTouchDown(2, look);
  for (int second = 0; second < 60; ++second) {
    const float dx = second % 4 < 2 ? 6.0f : -6.0f;
    for (int f = 0; f < 60; ++f) {
      input.scriptTouchMove(2, look + Vec2{dx * static_cast<float>(f % 30), 0.0f});
      frame();
    }
  }
  input.scriptTouchUp(1);
  input.scriptTouchUp(2);
  frame();
  EXPECT_EQ(engine.world().contentErrorCount(), 0);
  EXPECT_EQ(log::warningCount(), warningsBefore);
  ASSERT_NE(game::GameManager::Instance->Player.get(), nullptr);
  const Vec3 at = game::GameManager::Instance->Player->transform().position();
  EXPECT_GT(Time::time(), 59.0f);
  EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
  EXPECT_GT(distance(at, Vec3{0.0f, at.y, -48.0f}), 3.0f) << "the joystick walked the player away from the start";
}

// The nearest living chasing enemy to `from`, or null.
game::Chasing* nearestEnemy(Vec3 from) {
  game::Chasing* best = nullptr;
  float bestDistance = 0.0f;
  for (game::Chasing* c : findComponents<game::Chasing>()) {
    const game::HealthManager* health = c->gameObject().getComponent<game::HealthManager>();
    if (!c->gameObject().activeInHierarchy() || (health && health->IsDead())) continue;
    const float d = distance(c->transform().position(), from);
    if (!best || d < bestDistance) best = c, bestDistance = d;
  }
  return best;
}

// A new player's mission 1: standing at the start, turning toward the nearest zombie's chest each
// frame at a thumb's pace, and leaving the shooting to the gun. The zombies come
// and hurt him, every kill counts and pays, and the mission is won within a few minutes.
TEST_F(GameSceneTest, MissionOneIsWonByTurningTowardTheZombies) {
  load(1);
  game::GameManager& gm = *game::GameManager::Instance;
  game::GameProgression& gp = *game::GameProgression::Instance;
  GameObject& player = *gm.Player;
  const game::HealthManager& health = *player.getComponent<game::HealthManager>();
  const Transform* eyes = player.transform().find("Camera");
  ASSERT_NE(eyes, nullptr);
  int framesWon = -1;
  for (int f = 0; f < 60 * 240 && framesWon < 0; ++f) {
    if (game::Chasing* enemy = nearestEnemy(player.transform().position())) {
      const Vec3 to = enemy->transform().position() + Vec3{0.0f, 1.1f, 0.0f} - eyes->position();
      // A thumb turns the view at about a quarter turn a second, not at once.
      if (to.sqrLength() > 0.01f)
        player.transform().setRotation(rotateTowards(player.transform().rotation(), Quat::lookRotation(to), 1.5f));
    }
    frame();
    if (open("UI/InGameUI/MissionCompletePop")) framesWon = f;
  }
  ASSERT_GE(framesWon, 0) << "mission 1 not won in four minutes; kills " << gm.tempKills << " of " << gp.MissionTarget();
  const float seconds = static_cast<float>(framesWon) / 60.0f;
  // Even aiming this well the last of the twelve only spawns 48 s in; a new player takes longer.
  EXPECT_GE(seconds, 45.0f) << "won too quickly to be a mission";
  EXPECT_LE(seconds, 120.0f) << "a good shot should not need more than two minutes";
  EXPECT_GE(gm.Kills, gp.EnemySpawnAmount.at(0));
  EXPECT_GT(findComponent<game::FundSystem>()->GetFund(), 0) << "kills pay fund";
  const game::LevelSystem& levels = *findComponent<game::LevelSystem>();
  EXPECT_TRUE(levels.GetLevel() > 1 || levels.Exp() > 0) << "kills pay experience";
  EXPECT_GT(health.health, 0.0f) << "a player who turns to face them survives mission 1";
  EXPECT_EQ(gp.Level, 2);
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

// The gun fires by itself at a zombie in its sights, in the street and inside the laboratory's
// volume (a trigger the sight line starts in), with the player's own capsule round the sight.
struct SightCase {
  const char* name;
  int mission;
};
void PrintTo(const SightCase& c, std::ostream* os) { *os << c.name; }

class GameSceneSightTest : public GameSceneTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(GameSceneSightTest, TheGunFiresByItselfAtAZombieInItsSights) {
  Settings::setInt(game::saved::kLabUnlocked, 1);
  load(GetParam().mission);
  GameObject& player = *game::GameManager::Instance->Player;
  game::Chasing* zombie = nullptr;
  for (int f = 0; f < 60 * 30 && !zombie; ++f) {
    frame();
    zombie = nearestEnemy(player.transform().position());
  }
  ASSERT_NE(zombie, nullptr) << "no enemy came in 30 s";
  std::vector<game::WeaponBase*> guns;
  player.getComponentsInChildren<game::WeaponBase>(guns);
  game::WeaponBase* gun = nullptr;
  for (game::WeaponBase* g : guns)
    if (g->gameObject().activeInHierarchy()) gun = g;
  ASSERT_NE(gun, nullptr);
  const int loaded = gun->loadedBullets;
  ASSERT_GT(loaded, 0);
  const Vec3 facing = player.transform().forward();
  const Vec3 ahead = player.transform().position() + Vec3{facing.x, 0.0f, facing.z}.normalized() * 6.0f;
  NavMeshAgent* agent = zombie->gameObject().getComponent<NavMeshAgent>();
  if (!agent || !agent->warp(ahead)) zombie->transform().setPosition(ahead);
  bool fired = false;
  for (int f = 0; f < 30 && !fired; ++f) {
    const Vec3 to = zombie->transform().position() + Vec3{0.0f, 1.1f, 0.0f} - player.transform().find("Camera")->position();
    player.transform().setRotation(Quat::lookRotation(to));
    frame();
    fired = gun->loadedBullets < loaded;
  }
  EXPECT_TRUE(fired) << "the gun held its fire at a zombie " << distance(zombie->transform().position(), player.transform().position()) << " m ahead";
}

INSTANTIATE_TEST_SUITE_P(Cases, GameSceneSightTest,
                         ::testing::Values(SightCase{"InTheStreet", 1}, SightCase{"InsideTheLaboratory", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Zombies left alone reach a player who does nothing and wear his health down.
TEST_F(GameSceneTest, ZombiesReachAnIdlePlayerAndHurtHim) {
  load(1);
  GameObject& player = *game::GameManager::Instance->Player;
  std::vector<game::WeaponBase*> guns;
  player.getComponentsInChildren<game::WeaponBase>(guns);
  for (game::WeaponBase* gun : guns) gun->IsEnabled(false);   // He never shoots
  player.transform().setRotation(Quat::lookRotation(Vec3{0.0f, 0.0f, -1.0f}));   // Faces away from the town
  const game::HealthManager& health = *player.getComponent<game::HealthManager>();
  const float fullHealth = health.health;
  advance(60.0f);   // The first wave walks 45 to 60 m from the streets' ends
  EXPECT_LT(health.health, fullHealth) << "a minute in, the first zombies have reached him and struck";
}

// Enemies the spawner has made so far: copies of its templates, tagged "Enemy".
int spawnedEnemies() {
  int n = 0;
  for (const GameObject* o : findAllWithTag(game::tags::kEnemy)) n += o->name.ends_with("(Clone)") ? 1 : 0;
  return n;
}

// The first wave after a scene load: how long after the load it came and how many it brought.
struct FirstWave {
  double afterSeconds = -1.0;   // -1: none within the time given
  int enemies = 0;
};
FirstWave waitForFirstWave(Engine& engine, float withinSeconds) {
  const double loaded = Time::time();
  while (Time::time() - loaded < withinSeconds) {
    engine.step(kFrame);
    if (const int n = spawnedEnemies(); n > 0) return {Time::time() - loaded, n};
  }
  return {};
}

// A stored "Level" that is no mission plays mission 1, for every reader of it: its first wave
// comes when and as mission 1's does.
struct StoredLevelCase {
  const char* name;
  std::optional<int> stored;   // Nothing: the key was never written
};

void PrintTo(const StoredLevelCase& c, std::ostream* os) { *os << c.name; }

class GameSceneStoredLevelTest : public GameSceneTest, public ::testing::WithParamInterface<StoredLevelCase> {};

TEST_P(GameSceneStoredLevelTest, ALevelThatIsNoMissionPlaysMissionOneWithItsEnemies) {
  const StoredLevelCase& c = GetParam();
  if (c.stored) Settings::setInt(game::saved::kLevel, *c.stored);
  loadAsStored();
  const FirstWave damaged = waitForFirstWave(engine, 30.0f);
  EXPECT_EQ(game::GameProgression::Instance->Level, 1);
  EXPECT_EQ(game::GameProgression::Instance->MissionTarget(), game::GameProgression::Instance->EnemySpawnAmount.at(0));

  load(1);
  const FirstWave missionOne = waitForFirstWave(engine, 30.0f);
  ASSERT_GT(missionOne.afterSeconds, 0.0) << "mission 1 itself brings a wave";
  EXPECT_NEAR(damaged.afterSeconds, missionOne.afterSeconds, 0.5 * kFrame);
  EXPECT_EQ(damaged.enemies, missionOne.enemies);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameSceneStoredLevelTest,
                         ::testing::Values(StoredLevelCase{"Zero", 0}, StoredLevelCase{"Twelve", 12},
                                           StoredLevelCase{"NinetyNine", 99}, StoredLevelCase{"MinusFive", -5},
                                           StoredLevelCase{"Absent", std::nullopt},
                                           StoredLevelCase{"Lowest", std::numeric_limits<int>::min()},
                                           StoredLevelCase{"Highest", std::numeric_limits<int>::max()}),
                         [](const auto& info) { return std::string(info.param.name); });

// After the last mission the laboratory's endless waves come and kills complete nothing.
TEST_F(GameSceneTest, EndlessPlayBringsItsWavesInTheLaboratory) {
  Settings::setInt(game::saved::kLabUnlocked, 1);
  load(game::GameProgression::kEndlessLevel);
  const game::GameProgression& gp = *game::GameProgression::Instance;
  EXPECT_TRUE(gp.isLab);
  EXPECT_TRUE(gp.UnlimitedEnemies);
  const FirstWave wave = waitForFirstWave(engine, 30.0f);
  ASSERT_GT(wave.afterSeconds, 0.0) << "no endless wave came";
  EXPECT_EQ(wave.enemies, static_cast<int>(findComponent<game::EnemySpawner>()->labSpawnPoints.size()));
  EXPECT_EQ(gp.Level, game::GameProgression::kEndlessLevel);
  EXPECT_EQ(engine.world().contentErrorCount(), 0);
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

// A game controller presses the on-screen controls that name its buttons: the right trigger the
// shoot control, Start the pause button and, with the pause pop-up on top, its resume button.
TEST_F(GameSceneTest, AGameControllerPressesTheShootPauseAndResumeControls) {
  load(2);
  advance(0.5f);
  const auto press = [&](PadButton b) {
    input.scriptPadButton(b, true);
    frame();
    input.scriptPadButton(b, false);
    frame();
  };
  game::MobileManager& mobile = *game::MobileManager::Instance;
  mobile.button_Shoot = false;
  press(PadButton::RightTrigger);
  EXPECT_TRUE(mobile.button_Shoot) << "the shoot control was pressed";
  press(PadButton::Start);
  EXPECT_TRUE(open("UI/InGameUI/PausePop"));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  press(PadButton::Start);
  EXPECT_FALSE(open("UI/InGameUI/PausePop"));
  EXPECT_EQ(Time::timeScale(), 1.0f);
  press(PadButton::Start);
  EXPECT_TRUE(open("UI/InGameUI/PausePop")) << "pauses again";
  EXPECT_EQ(log::warningCount(), warningsBefore);
}


// ---- Prices and the out-of-ammo guide, as a player meets them ----

void standFacing(GameObject& player, Vec3 feet, Vec3 target) {
  player.transform().setPosition(feet);
  player.transform().setRotation(Quat::lookRotation(Vec3{target.x - feet.x, 0.0f, target.z - feet.z}));
}

std::string label(std::string_view path) {
  const GameObject* o = findObject(path);
  const Text* t = o ? o->getComponent<Text>() : nullptr;
  return t ? t->text : std::string("<no label>");
}

// Walking up to the street's ammunition box: its label and the pop-up show the price; F without
// the money says so for a moment; F with it buys and says what was bought.
TEST_F(GameSceneTest, TheAimedItemShowsItsPriceAndABuyPressSaysWhatItDid) {
  load(1);
  frames(3);   // Looking down the street, at no item
  GameObject& player = *game::GameManager::Instance->Player;
  const GameObject* box = findObject("Shop_AMMO_Item");
  ASSERT_NE(box, nullptr);
  const Vec3 at = box->transform().position();
  standFacing(player, at + box->transform().forward() * 1.7f - Vec3{0.0f, at.y, 0.0f}, at);
  Physics::syncTransforms();
  player.transform().child(0).lookAt(at + Vec3{0.0f, 0.3f, 0.0f});   // Eyes on the box
  frames(5);
  EXPECT_EQ(label(content::ui_paths::kItemTitle), "Ammunition: 90 $");
  ASSERT_TRUE(open("UI/InGameUI/ShopPop")) << "aiming at the box opens the shop";
  EXPECT_EQ(label(content::ui_paths::kShopItemTitle), "Ammunition: 90 $");
  const auto pressF = [&] {
    input.scriptKey(Key::F, true);
    frame();
    input.scriptKey(Key::F, false);
    frame();
  };
  pressF();
  EXPECT_EQ(label(game::kShopNoticeTextPath), game::kNotEnoughMoney);
  advance(game::kNoticeSeconds + 0.2f);
  EXPECT_EQ(label(game::kShopNoticeTextPath), "") << "for a moment only, though the pop-up froze time";
  game::FundSystem& fund = *player.getComponent<game::FundSystem>();
  fund.AddFund(100);   // Twelve kills' worth
  pressF();
  EXPECT_EQ(fund.GetFund(), 10);
  EXPECT_EQ(label(game::kShopNoticeTextPath), "Bought: Ammunition");
  EXPECT_EQ(label(game::kNoticeTextPath), "Bought: Ammunition") << "and in play, once the pop-up closes";
}

struct DryCase {
  const char* name;
  int mission;
  bool onlyTheLaboratoryBox;   // Every other box switched off: the laboratory is shut in mission 1
  const char* expectedStall;   // Null: none in reach
};
void PrintTo(const DryCase& c, std::ostream* os) { *os << c.name; }

class OutOfAmmoTest : public GameSceneTest, public ::testing::WithParamInterface<DryCase> {};

// "0 / 0": the label says why the gun is silent, and the arrow on the ground points along the way
// to the nearest stall the player can walk to; rounds again, and both go.
TEST_P(OutOfAmmoTest, TheGuideSaysWhyAndPointsToTheNearestStallInReach) {
  const DryCase& c = GetParam();
  if (c.mission > game::GameProgression::kLabMission) Settings::setInt(game::saved::kLabUnlocked, 1);
  load(c.mission);
  advance(0.5f);   // The saved gun is in hand
  game::GameProgression& gp = *game::GameProgression::Instance;
  std::vector<GameObject*> boxes;
  for (const Ref<GameObject>& item : gp.shop_Ammo) boxes.push_back(item.get());
  if (c.onlyTheLaboratoryBox)
    for (GameObject* box : boxes)
      if (box->transform().position().z < 24.0f || box->transform().position().x > -40.0f) box->setActive(false);
  GameObject& player = *game::GameManager::Instance->Player;
  game::WeaponBase& gun = *player.transform().find("Camera/WeaponHolder")->gameObject().getComponent<game::WeaponManager>()->CurrentGun();
  gun.loadedBullets = 0;
  gun.bulletsLeft = 0;
  gun.UpdateAmmoText();
  frames(3);
  const GameObject* arrow = findObject("AmmoArrow");
  const game::AmmoGuide* guide = findComponent<game::AmmoGuide>();
  ASSERT_NE(guide, nullptr);
  Vec3 heading;
  const GameObject* stall = guide->NearestStallInReach(player.transform().position(), heading);
  if (!c.expectedStall) {
    EXPECT_EQ(stall, nullptr);
    EXPECT_EQ(label(content::ui_paths::kOutOfAmmo), game::kNoAmmoInReachText);
    EXPECT_EQ(arrow, nullptr) << "no arrow without a way";
  } else {
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(stall, boxes[std::string_view(c.expectedStall) == "street" ? 0 : 1]);
    EXPECT_EQ(label(content::ui_paths::kOutOfAmmo), game::kOutOfAmmoText);
    ASSERT_NE(arrow, nullptr) << "the arrow shows";
    const Vec3 feet = player.transform().position();
    const Vec3 ahead = arrow->transform().position() - feet;
    EXPECT_NEAR(Vec3(ahead.x, 0.0f, ahead.z).length(), guide->arrowAhead, 0.05f) << "a few steps ahead";
    EXPECT_GT(dot(arrow->transform().forward(), heading), 0.99f) << "turned along the way";
    const Vec3 toStall = stall->transform().position() - feet;
    EXPECT_GT(dot(heading, Vec3(toStall.x, 0.0f, toStall.z).normalized()), 0.0f) << "the way leads toward the stall";
  }
  gun.bulletsLeft = 30;
  gun.UpdateAmmoText();
  frames(2);
  EXPECT_EQ(label(content::ui_paths::kOutOfAmmo), "");
  EXPECT_EQ(findObject("AmmoArrow"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutOfAmmoTest,
                         ::testing::Values(DryCase{"InTheStreet", 1, false, "street"}, DryCase{"InTheLaboratory", 6, false, "laboratory"},
                                           DryCase{"TheLaboratoryShut", 1, true, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
