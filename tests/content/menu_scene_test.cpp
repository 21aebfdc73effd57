// The main menu scene as the game builds it: no content error or warning, a player's taps (the
// scripted touch input, through the interface service) starting a mission, opening and closing
// the settings and flipping a switch, quitting; and a layout whose every button is on screen and
// big enough for a thumb on 16:9 and 19.5:9 phones and desktop windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/menu_scene.h"
#include "platform/device/device.h"
#include "platform/device/placement_ads.h"
#include "platform/device/service_overlay.h"
#include "platform/device/service_settings.h"
#include "support/outside_records.h"
#include "game/menu.h"
#include "game/player_settings.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

namespace names = content::menu_names;
namespace saved = game::saved;

// Fixture that runs the real menu scene against headless audio and device systems. Members
// initialise in declaration order, so dataDir has to stay above settings and device, which both
// take their folder from it. Taps go in through input, and results are read back from Settings,
// the scene's objects and the analytics file in dataDir.
class MenuSceneTest : public EngineTest {
 protected:
  std::string dataDir = makeTempDir();
  InputSystem input{{1280.0f, 720.0f}};
  SettingsSystem settings{dataDir};
  UiSystem ui;
  AudioSystem audio{AudioBackend::Headless};
  DeviceSystem device{{.headless = true, .dataFolder = dataDir, .cacheFolder = dataDir + "/cache"}};
  ads::PlacementAdsService placementAds;   // The banner's service
  // Filled by the game scene's builder below, which builds nothing and only notes its number. An
  // empty list means no mission was started, and two entries mean the scene was built twice.
  std::vector<int> scenesBuilt;
  // Warning count just before the menu is loaded. Tests compare against it rather than against
  // zero, so warnings logged earlier do not count.
  int warningsBefore = 0;

  MenuSceneTest() {
    // The list type is spelled out because the addresses have different types, and a bare braced
    // list gives the loop no common type to deduce.
    for (System* s : std::initializer_list<System*>{&input, &settings, &ui, &audio, &device, &placementAds}) engine.addSystem(s);
    engine.registerScene(game::kMenuScene, [] { content::buildMenuScene(); });
    engine.registerScene(game::kGameScene, [this] { scenesBuilt.push_back(game::kGameScene); });
  }

  // Sets the screen size before the scene is built, so the first frame is already laid out for it.
  // Settings that the menu should find stored must be written before this call.
  void load(Vec2 screen = {1280.0f, 720.0f}) {
    input.setScreenSize(screen);
    warningsBefore = log::warningCount();
    engine.loadSceneNow(game::kMenuScene);
    frame();
  }

  // Returns a reference even when nothing is found: the miss is recorded as a test failure that
  // does not stop the test, and the caller gets one shared empty object instead.
  static GameObject& find(std::string_view path) {
    GameObject* o = findObject(path);
    if (!o) ADD_FAILURE() << "no active object " << path;
    static GameObject none("none");
    return o ? *o : none;
  }
  // An object without a RectTransform gives an empty rectangle, whose zero width the layout test
  // reads as not shown.
  static Rect screenRect(GameObject& o) {
    const RectTransform* rt = o.getComponent<RectTransform>();
    return rt ? rt->screenRect() : Rect{};
  }

  // A finger lands on the middle of the object and lifts, as a player taps it; then the pop-up
  // animations finish.
  void tap(std::string_view path) {
    // The position is read when the tap starts, so the object must already have reached its final
    // place and size. That is why each tap ends by letting half a second pass.
    const Vec2 at = screenRect(find(path)).center();
    input.scriptTouchDown(1, at);
    // Press and release fall in separate frames, so the interface sees the finger down before it
    // sees it lift.
    frame();
    input.scriptTouchUp(1);
    frame();
    advance(0.5f);
  }
  // Missions are counted from one: mission(3) is the grid's path followed by "/Mission3".
  static std::string mission(int m) { return std::string(names::kMissionGrid) + "/Mission" + std::to_string(m); }
  // A switch has one child picture per state, "On" and "Off", and shows a state by having that
  // child active. A missing child also gives false, so tests pair a false for one state with a
  // true for the other.
  static bool shows(std::string_view switchPath, const char* state) {
    GameObject* o = findObject(std::string(switchPath) + "/" + state);
    return o && o->activeInHierarchy();
  }
};

TEST_F(MenuSceneTest, TheBannerComesUpOnceTheAdvertisingServiceIsReady) {
  load();
  bool shown = false;
  for (int i = 0; i < 180 && !shown; ++i) {   // Up to three seconds: the service starts on its own thread
    frame();
    placementAds.flush();
    shown = placementAds.bannerShowing();
  }
  EXPECT_TRUE(shown);
  // The count covers all the frames polled above, so asking for the banner again on each of them
  // would fail here.
  EXPECT_EQ(placementAds.bannerShows(), 1);
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

TEST_F(MenuSceneTest, BuildsWithoutContentErrorsOrWarnings) {
  load();
  // A further second of frames, so errors and warnings raised after the first frame are counted
  // too.
  advance(1.0f);
  EXPECT_EQ(engine.world().contentErrorCount(), 0);
  EXPECT_EQ(log::warningCount(), warningsBefore);
  const game::Menu* menu = findComponent<game::Menu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->MissionsList.size(), 10u);
  EXPECT_TRUE(menu->MenuSource->isPlaying()) << "the menu music loops from the first frame";
  EXPECT_GT(menu->clip_Description->length(), 0.5f) << "the spoken welcome is a real recording";
  // The whole list is compared, so a second "Menu" event or any other event fails as well.
  EXPECT_EQ(analyticsEvents(dataDir, Analytics::kEventsFile), (std::vector<std::string>{"Menu"}));
}

// What the menu draws with: every picture of every interface image, and its size.
std::vector<std::pair<std::string, Vec2>> menuPictures() {
  // One entry per image, in the order findComponents gives them. An image without a picture is
  // entered with a zero size instead of being skipped, so entries of two builds line up by index
  // and a lost picture shows up as 0x0.
  std::vector<std::pair<std::string, Vec2>> seen;
  for (const Image* image : findComponents<Image>()) {
    const Image2D* picture = textureImage(image->sprite.texture);
    seen.emplace_back(image->gameObject().name,
                      picture ? Vec2{static_cast<float>(picture->width), static_cast<float>(picture->height)} : Vec2{});
  }
  return seen;
}

// The menu made again after a game draws with the pictures it made the first time: none of them
// went with the game scene's load.
TEST_F(MenuSceneTest, TheMenuBuiltAgainAfterAGameHasEveryPictureItHadTheFirstTime) {
  load();
  const auto first = menuPictures();
  // Without this an empty menu would match an empty menu on every trip and the test would prove
  // nothing.
  ASSERT_FALSE(first.empty());
  // Several round trips, so a picture that survives the first scene change but is lost on a later
  // one is caught too.
  for (int trip = 1; trip <= 5; ++trip) {
    // loadScene only asks for the change, unlike the loadSceneNow used by load(), so frames have
    // to run before the new scene can be looked at.
    engine.loadScene(game::kGameScene);
    frame();
    frame();
    engine.loadScene(game::kMenuScene);
    frame();
    const auto again = menuPictures();
    // Stops the test on a different count, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(again.size(), first.size()) << "trip " << trip;
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(again[i].first, first[i].first) << "trip " << trip;
      EXPECT_TRUE(again[i].second == first[i].second)
          << "trip " << trip << ": " << again[i].first << " draws a " << again[i].second.x << "x" << again[i].second.y
          << " picture, first " << first[i].second.x << "x" << first[i].second.y;
    }
  }
}

// Each breakage of what the Menu relies on is one content error when the scene is checked.
struct BreakCase {
  const char* name;
  // A plain function pointer, so the lambdas in the case list cannot capture anything. Each works
  // only on the Menu it is handed.
  void (*breakIt)(game::Menu&);
};
// GoogleTest finds this overload by the type's namespace and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

// MenuSceneTest already brings in GoogleTest's Test class, so only the parameter interface is
// added. Deriving from TestWithParam would bring in Test a second time.
class MenuSceneCheckTest : public MenuSceneTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(MenuSceneCheckTest, EachMissingPieceIsOneContentError) {
  load();
  game::Menu& menu = *findComponent<game::Menu>();
  // The error count keeps growing over the scene's life, so both checks are measured from here:
  // the intact scene must add nothing, and the broken one exactly one. A breakage reported twice
  // fails just like one that goes unnoticed.
  const int before = engine.world().contentErrorCount();
  content::checkMenuContent(menu);
  EXPECT_EQ(engine.world().contentErrorCount(), before) << "the scene as built is whole";
  GetParam().breakIt(menu);
  content::checkMenuContent(menu);
  EXPECT_EQ(engine.world().contentErrorCount(), before + 1);
}

// The breakages differ in kind: pop_back leaves nine entries in the list, while destroying
// MissionsList[4] leaves ten with the fifth one dead. destroyImmediate is used because the check
// follows at once, with no frame in between. The names become part of the test names, where
// GoogleTest accepts only letters, digits and underscores, each name once.
INSTANTIATE_TEST_SUITE_P(
    Breakages, MenuSceneCheckTest,
    ::testing::Values(
        BreakCase{"NineMissionButtons", [](game::Menu& m) { m.MissionsList.pop_back(); }},
        BreakCase{"AMissionButtonGone", [](game::Menu& m) { destroyImmediate(m.MissionsList[4].get()); }},
        BreakCase{"APanelWithoutTweener", [](game::Menu& m) { m.QuitPop = Ref<GameObject>(); }},
        BreakCase{"ASwitchWithOnePicture",
                  [](game::Menu& m) { destroyImmediate(&m.button_Music->transform().child(1).gameObject()); }},
        BreakCase{"ASilentSpokenLine", [](game::Menu& m) { m.clip_RateUs = AudioClip::silence("MenuRateUs", 0.0f); }},
        BreakCase{"NoMusic", [](game::Menu& m) { m.MenuSource->clip = nullptr; }},
        BreakCase{"NoLookSpeedSlider", [](game::Menu& m) { m.settingControls.slider_LookSensitivity = Ref<Slider>(); }},
        BreakCase{"AVolumeSliderOutOfRange", [](game::Menu& m) { m.settingControls.slider_EffectsVolume->maxValue = 100.0f; }},
        BreakCase{"NoFrameRateCaption", [](game::Menu& m) { m.settingControls.text_FrameCap = Ref<Text>(); }},
        BreakCase{"AFullscreenSwitchWithOnePicture",
                  [](game::Menu& m) { destroyImmediate(&m.settingControls.button_Fullscreen->transform().child(1).gameObject()); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
  const char* name;
  int storedMenuLevel;    // 0: a fresh install
  int pressed;            // The mission button tapped
  int expectedLevel;      // "Level" afterwards
  bool starts;            // Scene 1 was asked for
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class MenuSceneStartTest : public MenuSceneTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(MenuSceneStartTest, PlayThenAMissionButtonWritesLevelAndLoadsTheGame) {
  const StartCase& c = GetParam();
  // Zero writes nothing, so the menu meets the empty settings of a first run. Otherwise Level and
  // the menu level start out equal, and a change of Level can be put down to the tap: with 6
  // stored, tapping mission 2 must turn Level from 6 into 2.
  if (c.storedMenuLevel > 0) {
    Settings::setInt(saved::kFirstplay, 1);
    Settings::setInt(saved::kLevel, c.storedMenuLevel);
    Settings::setInt(saved::kMenuLevel, c.storedMenuLevel);
  }
  load();
  tap(names::kPlay);
  ASSERT_NE(findObject(names::kMissionGrid), nullptr) << "the mission list opened";
  // findObject passes over inactive objects, so a null result here means hidden, not destroyed.
  EXPECT_FALSE(findObject("UI/MenuUI")) << "the main buttons hide behind it";
  tap(mission(c.pressed));
  // Gives a load asked for during the tap a frame to be carried out before scenesBuilt is read.
  frame();
  EXPECT_EQ(Settings::getInt(saved::kLevel), c.expectedLevel);
  // Compares the whole list, so a mission that loads the game twice fails, as does a locked one
  // that loads it at all.
  EXPECT_EQ(scenesBuilt, c.starts ? std::vector<int>{game::kGameScene} : std::vector<int>{});
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

// The stored menu level is the highest mission open: with 6 stored, both 2 and 6 start. On a fresh
// install mission 1 starts, while 3 is locked and leaves Level at 1 with no scene built.
INSTANTIATE_TEST_SUITE_P(Cases, MenuSceneStartTest,
                         ::testing::Values(StartCase{"FreshInstallStartsMissionOne", 0, 1, 1, true},
                                           StartCase{"AnEarlierMissionIsReplayed", 6, 2, 2, true},
                                           StartCase{"TheNextMissionIsOpen", 6, 6, 6, true},
                                           StartCase{"ALockedMissionDoesNothing", 0, 3, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuSceneTest, SettingsFlipASwitchAndCloseBackToTheMainButtons) {
  load();
  tap(names::kSettings);
  ASSERT_NE(findObject(names::kSoundSwitch), nullptr);
  EXPECT_TRUE(shows(names::kSoundSwitch, "On"));
  tap(names::kSoundSwitch);
  EXPECT_EQ(Settings::getInt(saved::kSound), saved::kSwitchOff);
  EXPECT_TRUE(shows(names::kSoundSwitch, "Off"));
  EXPECT_FALSE(shows(names::kSoundSwitch, "On"));
  tap(names::kMusicSwitch);
  EXPECT_EQ(findComponent<game::Menu>()->MenuSource->volume, 0.0f) << "music off silences the loop at once";
  tap(names::kSettingsClose);
  EXPECT_NE(findObject("UI/MenuUI"), nullptr) << "the main buttons are back";
  // A closed pop-up stays active and is scaled to zero, so findObject still returns it and its
  // scale can be read. The main buttons, in contrast, are hidden by being made inactive.
  EXPECT_EQ(findObject("UI/SettingPop")->transform().localScale().x, 0.0f) << "the pop-up shrank away";
  EXPECT_GT(screenRect(find(names::kPlay)).width, 0.0f);
  tap(names::kPlay);   // The main buttons take taps again
  EXPECT_NE(findObject(names::kMissionGrid), nullptr);
}

// The player's settings in the settings pop-up: a tap on each switch stores the flipped choice and
// the switch shows it; a second tap flips it back.
struct SwitchCase {
  const char* name;
  const char* row;              // Under the pop-up's window
  std::string_view key;         // The int stored: 1 on, 0 off
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class MenuSceneSwitchTest : public MenuSceneTest, public ::testing::WithParamInterface<SwitchCase> {};

// The second tap matters: the stored 1 has to go back to 0, which a switch that merely writes "on"
// would not do.
TEST_P(MenuSceneSwitchTest, ATapFlipsTheStoredChoiceAndTheSwitchShowsIt) {
  const SwitchCase& c = GetParam();
  load();
  tap(names::kSettings);
  const std::string path = std::string("UI/SettingPop/Window/") + c.row + "/Switch";
  ASSERT_NE(findObject(path), nullptr);
  EXPECT_TRUE(shows(path, "Off")) << "a fresh install starts with it off";
  tap(path);
  EXPECT_EQ(Settings::getInt(c.key), 1);
  EXPECT_TRUE(shows(path, "On"));
  EXPECT_FALSE(shows(path, "Off"));
  tap(path);
  EXPECT_EQ(Settings::getInt(c.key), 0);
  EXPECT_TRUE(shows(path, "Off"));
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

INSTANTIATE_TEST_SUITE_P(Settings, MenuSceneSwitchTest,
                         ::testing::Values(SwitchCase{"InvertLook", "InvertLookRow", saved::kInvertLook},
                                           SwitchCase{"LeftHanded", "LeftHandedRow", saved::kLeftHanded},
                                           SwitchCase{"Fullscreen", "FullscreenRow", saved::kFullscreen}),
                         [](const auto& info) { return std::string(info.param.name); });

// A finger pressing a slider's bar and dragging to a point along it stores the value there.
// The window row of the settings pop-up is the desktop's: a touch-only device (a phone's browser,
// full screen from the first tap) shows neither the switch nor its caption, and every other row.
struct MenuDeviceCase {
  const char* name;
  bool touchOnly;
};
void PrintTo(const MenuDeviceCase& c, std::ostream* os) { *os << c.name; }

class MenuSceneDeviceTest : public MenuSceneTest, public ::testing::WithParamInterface<MenuDeviceCase> {};

TEST_P(MenuSceneDeviceTest, TheWindowRowIsOfferedOnTheDesktopOnly) {
  // Replaces the fixture's device before load(), so the menu is built for this kind of device. It
  // uses the same data folder, and only touchOnly varies between the cases.
  DeviceSystem kind{{.headless = true, .dataFolder = dataDir, .cacheFolder = dataDir + "/cache", .touchOnly = GetParam().touchOnly}};
  engine.removeSystem(&device);
  engine.addSystem(&kind);
  load();
  tap(names::kSettings);
  // Both sides are booleans: with touchOnly true the row must be missing, with false it must be
  // there.
  EXPECT_EQ(findObject("UI/SettingPop/Window/FullscreenRow") != nullptr, !GetParam().touchOnly);
  for (const char* row : {"SoundRow", "InvertLookRow", "LeftHandedRow", "LookSensitivityRow", "FrameCapRow"})
    EXPECT_NE(findObject(std::string("UI/SettingPop/Window/") + row), nullptr) << row;
  EXPECT_EQ(log::warningCount(), warningsBefore);
  // The engine holds the address of a local object, so it must be taken out before the test
  // returns. The fixture's own device then goes back in its place.
  engine.removeSystem(&kind);
  engine.addSystem(&device);
}

INSTANTIATE_TEST_SUITE_P(Devices, MenuSceneDeviceTest,
                         ::testing::Values(MenuDeviceCase{"PhoneBrowser", true}, MenuDeviceCase{"Desktop", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SliderCase {
  const char* name;
  const char* row;
  float along;                  // Where the finger lifts, 0 the bar's left end .. 1 its right end
  // On the setting's own scale, which need not be the bar's. Look speed runs from -1 to 1, so 0.75
  // along the bar is 2 * 0.75 - 1 = 0.5 and the left end is -1. Volumes run from 0 to 1, so 0.25
  // along is 0.25.
  float expected;               // The setting afterwards (PlayerSettings)
  float (*stored)();            // Reads the setting back
};
void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }

class MenuSceneSliderTest : public MenuSceneTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(MenuSceneSliderTest, DraggingStoresTheValueAndTheHandleFollows) {
  const SliderCase& c = GetParam();
  load();
  tap(names::kSettings);
  const std::string path = std::string("UI/SettingPop/Window/") + c.row + "/Slider";
  const Rect bar = screenRect(find(path));
  // The finger positions and the handle's tolerance are all multiples of this width, so a bar of
  // no width would make the checks below meaningless.
  ASSERT_GT(bar.width, 0.0f);
  input.scriptTouchDown(1, bar.center());
  frame();
  // A stop halfway between the middle of the bar and the target, so the value has to follow a
  // moving finger. For a target of 0.25 the finger goes 0.5, 0.375, 0.25.
  input.scriptTouchMove(1, {bar.x + bar.width * (c.along + 0.5f) * 0.5f, bar.center().y});
  frame();
  input.scriptTouchMove(1, {bar.x + bar.width * c.along, bar.center().y});
  frame();
  input.scriptTouchUp(1);
  frame();
  EXPECT_NEAR(c.stored(), c.expected, 0.02f);
  const Slider* slider = find(path).getComponent<Slider>();
  ASSERT_NE(slider, nullptr);
  EXPECT_NEAR(slider->normalizedValue(), c.along, 0.02f) << "the slider shows what was stored";
  const Rect handle = screenRect(find(path + "/Handle"));
  EXPECT_NEAR(handle.center().x, bar.x + bar.width * c.along, 0.03f * bar.width) << "the handle sits under the finger";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MenuSceneSliderTest,
    ::testing::Values(SliderCase{"MusicVolumeDownToAQuarter", "MusicVolumeRow", 0.25f, 0.25f, &game::PlayerSettings::MusicVolume},
                      SliderCase{"EffectsVolumeToSilence", "EffectsVolumeRow", 0.0f, 0.0f, &game::PlayerSettings::EffectsVolume},
                      SliderCase{"LookSpeedUp", "LookSensitivityRow", 0.75f, 0.5f, &game::PlayerSettings::LookSensitivity},
                      SliderCase{"LookSpeedToTheSlowest", "LookSensitivityRow", 0.0f, -1.0f,
                                 &game::PlayerSettings::LookSensitivity}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuSceneTest, SettingsTheVolumeSliderIsStoredAsHowFarItIsTurnedDown) {
  load();
  tap(names::kSettings);
  const Rect bar = screenRect(find("UI/SettingPop/Window/MusicVolumeRow/Slider"));
  // A press with no movement is enough to set the slider. A quarter along the bar is a volume of
  // 0.25, stored as 1 - 0.25 = 0.75, so a stored 0 stands for full volume.
  input.scriptTouchDown(1, {bar.x + bar.width * 0.25f, bar.center().y});
  frame();
  input.scriptTouchUp(1);
  frame();
  EXPECT_NEAR(Settings::getFloat(saved::kMusicVolumeDown), 0.75f, 0.02f);
}

TEST_F(MenuSceneTest, SettingsTheFrameRateButtonCyclesThroughTheCapsAndNamesEach) {
  load();
  tap(names::kSettings);
  const std::string path = "UI/SettingPop/Window/FrameCapRow/Switch";
  // The pointer is kept across the taps below, so the button must change this caption's text in
  // place and not replace the object.
  const Text* caption = find(path + "/Caption").getComponent<Text>();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text, "Uncapped") << "a fresh install runs uncapped";
  // The caps in the order the taps reach them, starting from uncapped, stored as 0. The third tap
  // wraps round to 0 again.
  const std::pair<int, const char*> steps[] = {{30, "30 FPS"}, {60, "60 FPS"}, {0, "Uncapped"}};
  for (const auto& [cap, text] : steps) {
    tap(path);
    EXPECT_EQ(Settings::getInt(saved::kFrameCap), cap);
    EXPECT_EQ(caption->text, text);
  }
}

TEST_F(MenuSceneTest, SettingsAStoredChoiceIsShownWhenTheMenuOpens) {
  // All three are written before load(), since the test is about what the menu picks up while
  // opening, with no tap on the controls themselves.
  Settings::setInt(saved::kInvertLook, 1);
  Settings::setInt(saved::kFrameCap, 60);
  Settings::setFloat(saved::kMusicVolumeDown, 0.5f);
  load();
  tap(names::kSettings);
  EXPECT_TRUE(shows("UI/SettingPop/Window/InvertLookRow/Switch", "On"));
  EXPECT_EQ(find("UI/SettingPop/Window/FrameCapRow/Switch/Caption").getComponent<Text>()->text, "60 FPS");
  // The slider shows the volume, 1 - 0.5 = 0.5. The tolerance is tighter than in the dragging
  // tests because the value comes from a setting and not from a finger's position.
  EXPECT_NEAR(find("UI/SettingPop/Window/MusicVolumeRow/Slider").getComponent<Slider>()->value(), 0.5f, 1e-4f);
}

TEST_F(MenuSceneTest, QuitAsksFirstThenQuits) {
  load();
  tap(names::kQuit);
  // Answering no comes first, to show that neither opening the dialog nor declining it asks the
  // engine to quit.
  tap("UI/QuitPop/Window/NoButton");
  EXPECT_FALSE(engine.quitRequested());
  tap(names::kQuit);
  tap("UI/QuitPop/Window/YesButton");
  EXPECT_TRUE(engine.quitRequested());
  // Only the last event is compared, because the "Menu" event from the scene's opening is in the
  // same file.
  EXPECT_EQ(analyticsEvents(dataDir, Analytics::kEventsFile).back(), "Quit");
}

TEST_F(MenuSceneTest, EscapeBacksOutOfEachPopUpAndAsksToQuitFromTheMainButtons) {
  load();
  // Same rhythm as tap(): down for one frame, up in the next, then half a second for the pop-up to
  // finish moving.
  const auto escape = [&] {
    input.scriptKey(Key::Escape, true);
    frame();
    input.scriptKey(Key::Escape, false);
    frame();
    advance(0.5f);
  };
  for (const std::string_view opener : {names::kPlay, names::kSettings, names::kRateUs}) {
    tap(opener);
    // Makes sure the pop-up really opened. If it had not, Escape would act on the main buttons and
    // bring up the quit dialog instead of closing anything.
    EXPECT_FALSE(findObject("UI/MenuUI")) << opener;
    escape();
    EXPECT_TRUE(findObject("UI/MenuUI")) << opener << ": back to the main buttons";
  }
  escape();
  EXPECT_TRUE(findObject("UI/QuitPop/Window/YesButton")) << "the quit dialog asks";
  EXPECT_FALSE(findObject("UI/MenuUI"));
  escape();
  EXPECT_TRUE(findObject("UI/MenuUI")) << "a second Escape answers no";
  EXPECT_FALSE(engine.quitRequested());
}

TEST_F(MenuSceneTest, RateNowOpensTheStoreListing) {
  load();
  tap(names::kRateUs);
  tap("UI/RateUsPop/Window/YesButton");
  // Exactly one address in the list, so a tap that opens the listing twice fails.
  EXPECT_EQ(device.openedAddresses(), (std::vector<std::string>{services::text(services::kStoreListingUrl)}));
}

// A desktop has nothing that opens the phone store's "market:" listing: RATE NOW says so in the
// dialog and in the log, and the next opening of the dialog asks again.
TEST_F(MenuSceneTest, RateNowWithoutAStoreOnTheDeviceSaysSo) {
  // This device can open only "https" addresses, so the store listing's "market:" address has
  // nothing to take it.
  DeviceSystem desktop{{.headless = true, .dataFolder = dataDir, .cacheFolder = dataDir + "/cache", .openableSchemes = {"https"}}};
  engine.removeSystem(&device);
  engine.addSystem(&desktop);
  load();
  tap(names::kRateUs);
  const Text* question = find("UI/RateUsPop/Window/Question").getComponent<Text>();
  ASSERT_NE(question, nullptr);
  // A copy, because the dialog rewrites this same text object, and the first wording is needed
  // again at the end.
  const std::string asked = question->text;
  // Counted after the dialog has opened, so the single warning expected below belongs to the tap
  // on the button.
  const int warnings = log::warningCount();
  tap("UI/RateUsPop/Window/YesButton");
  EXPECT_TRUE(desktop.openedAddresses().empty());
  EXPECT_EQ(question->text, game::kStoreUnavailableText);
  EXPECT_EQ(log::warningCount() - warnings, 1) << "the log says why";
  EXPECT_TRUE(findObject("UI/RateUsPop/Window/YesButton")) << "the dialog stays open";
  tap("UI/RateUsPop/Window/NoButton");
  tap(names::kRateUs);
  EXPECT_EQ(question->text, asked) << "asked again on the next opening";
  // The local device must leave the engine before it goes out of scope, and the fixture's device
  // takes its place again.
  engine.removeSystem(&desktop);
  engine.addSystem(&device);
}

struct ScreenCase {
  const char* name;
  Vec2 pixels;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class MenuSceneLayoutTest : public MenuSceneTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  // Every button shown lies inside the screen and above the advertising banner along its bottom,
  // with its smaller side at least 11% of the screen's height (a thumb's width on a phone held
  // sideways); so does every pop-up's window.
  void expectButtonsFit(const char* where) {
    const Vec2 screen = GetParam().pixels;
    // The banner's height in pixels. Screen y grows upwards from the bottom edge, so a rectangle
    // clears the banner when its y, the lower edge, is at least this much. The half pixel allowed
    // in the checks absorbs rounding in the layout.
    const float banner = ServiceOverlay::kBannerShare * screen.y;
    for (const char* popUp : {"UI/MissionPanel/Window", "UI/SettingPop/Window", "UI/RateUsPop/Window", "UI/QuitPop/Window"}) {
      GameObject* window = findObject(popUp);
      if (!window) continue;
      const Rect r = screenRect(*window);
      EXPECT_GE(r.y, banner - 0.5f) << where << ": " << popUp << " runs under the banner";
      EXPECT_LE(r.y + r.height, screen.y + 0.5f) << where << ": " << popUp;
    }
    // Counts the buttons actually measured. Collapsed ones are skipped, so without the check at
    // the end a screen with no visible button would pass.
    int seen = 0;
    for (Button* b : findComponents<Button>()) {
      const Rect r = screenRect(b->gameObject());
      if (r.width <= 0.0f) continue;   // A pop-up shrunk away
      ++seen;
      EXPECT_GE(r.x, -0.5f) << where << ": " << b->gameObject().name;
      EXPECT_GE(r.y, banner - 0.5f) << where << ": " << b->gameObject().name << " runs under the banner";
      EXPECT_LE(r.x + r.width, screen.x + 0.5f) << where << ": " << b->gameObject().name;
      EXPECT_LE(r.y + r.height, screen.y + 0.5f) << where << ": " << b->gameObject().name;
      // The limit scales with the screen: 0.11 * 720 = 79.2 pixels on the smallest window here,
      // 0.11 * 1080 = 118.8 on the phones. Taking the smaller side keeps a wide but flat button
      // from passing.
      EXPECT_GE(std::min(r.width, r.height), 0.11f * screen.y) << where << ": " << b->gameObject().name;
    }
    EXPECT_GT(seen, 0) << where;
  }
};

TEST_P(MenuSceneLayoutTest, EveryButtonIsOnScreenAndBigEnough) {
  load(GetParam().pixels);
  expectButtonsFit("main buttons");
  tap(names::kPlay);
  expectButtonsFit("mission list");
  // Each pop-up is closed before the next is opened, because the main buttons that open them are
  // hidden while one is up. The quit dialog comes last and can stay open.
  tap(names::kMissionsBack);
  tap(names::kSettings);
  expectButtonsFit("settings");
  tap(names::kSettingsClose);
  tap(names::kRateUs);
  expectButtonsFit("rate us");
  tap("UI/RateUsPop/Window/NoButton");
  tap(names::kQuit);
  expectButtonsFit("quit");
}

// The widest screen, 2340 / 1080, is 19.5:9, and the narrowest, 1024 / 768, is 4:3. Together they
// test the layout for both width and height running short.
INSTANTIATE_TEST_SUITE_P(Screens, MenuSceneLayoutTest,
                         ::testing::Values(ScreenCase{"Desktop720p", {1280.0f, 720.0f}},
                                           ScreenCase{"Phone16by9", {1920.0f, 1080.0f}},
                                           ScreenCase{"Phone19_5by9", {2340.0f, 1080.0f}},
                                           ScreenCase{"Desktop4by3", {1024.0f, 768.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
