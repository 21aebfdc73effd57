// The player's settings on the menu's settings pop-up and the pause pop-up: each control stores
// its choice and puts it into effect at once (the mixer's channels, the frame pacer, the window,
// the look and layout the player reads), the choice is in force again after a restart of the
// store, the volumes reach the voices beside the switches that keep their meaning, the frame cap
// paces a loop on its own clock, and bad stored values are held to their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/menu.h"
#include "game/player_settings.h"
#include "game_fixture.h"
#include "platform/core/frame_pacer.h"
#include "platform/device/device.h"
#include "platform/render/render.h"

namespace ob::test {
namespace {

namespace ps = ob::game::PlayerSettings;

enum class PopUp { Menu, Pause };

// A two-state button shows its "on" child and hides its "off" one.
bool showsOn(const Ref<Button>& b) {
  return b->transform().child(0).gameObject().activeSelf() && !b->transform().child(1).gameObject().activeSelf();
}

// The menu scene (scene 0) and the game scene (scene 1), each with a pop-up of settings controls
// bound by name to its owner, on the headless window and a frame pacer on a clock of its own.
class SettingsFlowTest : public GameTest {
 public:
  RenderSystem render{Vec2{1280.0f, 720.0f}};
  double now = 0.0;                   // The pacer's clock, seconds
  std::vector<double> sleeps;         // What the pacer slept
  FramePacer pacer{[this] { return now; }, [this](double s) {
                     sleeps.push_back(s);
                     now += s;
                   }};
  std::unique_ptr<SettingsSystem> reopened;
  Menu* menu = nullptr;

  SettingsFlowTest() {
    engine.addSystem(&render);
    engine.addSystem(&pacer);
    engine.registerScene(kMenuScene, [this] { makeMenu(); });
    engine.registerScene(kGameScene, [this] {
      makeSounds();
      makeGameManager();
      makeProgression();
      makeJoystick();
      gm->Source->playOnAwake = false;
      gm->Source->clip = clip("GameMusic", 60.0f);
      gm->Source->loop = true;
      gm->pauseSettings = makeControls(gm, gm->PausePop.get());
    });
  }

  // Loads the pop-up's scene, runs its first frame and opens the pop-up.
  void open(PopUp p) {
    engine.loadSceneNow(p == PopUp::Menu ? kMenuScene : kGameScene);
    frame();
    if (p == PopUp::Menu) menu->Setting();
    else gm->Pause();
  }
  SettingsControls& controls(PopUp p) { return p == PopUp::Menu ? menu->settingControls : gm->pauseSettings; }

  // The next start of the game: the store read back from its file, every service at its default.
  void restart() {
    reopened = reopenStore(engine, reopened ? *reopened : settings);
    audio.setChannelVolume(AudioChannel::Music, 1.0f);
    audio.setChannelVolume(AudioChannel::Effects, 1.0f);
    pacer.setFrameRateCap(0);
    render.setFullscreen(false);
  }

  float channel(AudioChannel c) const { return audio.channelVolume(c); }
  float gainOf(const std::string& clipName) const {
    for (auto r = audio.record().rbegin(); r != audio.record().rend(); ++r)
      if (r->clip == clipName) return r->gain;
    ADD_FAILURE() << "no voice of " << clipName;
    return -1.0f;
  }

 private:
  void makeMenu() {
    menu = createObject("Menu")->addComponent<Menu>();
    menu->MenuUI = createObject("MenuUI");
    menu->SettingPop = popUp("SettingPop");
    menu->MenuSource = createObject("MenuMusic")->addComponent<AudioSource>();
    menu->MenuSource->playOnAwake = false;
    menu->MenuSource->clip = clip("MenuMusic", 60.0f);
    menu->MenuSource->loop = true;
    menu->MenuShot = createObject("MenuShot")->addComponent<AudioSource>();
    menu->MenuShot->playOnAwake = false;
    menu->clip_Setting = clip("SettingVoice", 3.0f);
    menu->clip_Button = clip("Click", 3.0f);
    menu->settingControls = makeControls(menu, menu->SettingPop.get());
  }

  static Ref<Slider> slider(const std::string& name, GameObject* parent, float lo, float hi, Component* owner,
                            const char* operation) {
    auto* s = createObject(name, parent)->addComponent<Slider>();
    s->minValue = lo;
    s->maxValue = hi;
    s->onValueChanged.add(owner, operation);
    return s;
  }
  static Ref<Button> toggle(const std::string& name, GameObject* parent, Component* owner, const char* operation) {
    GameObject* o = createObject(name, parent);
    auto* b = o->addComponent<Button>();
    createObject("On", o);
    createObject("Off", o);
    b->onClick.add(owner, operation);
    return b;
  }
  static SettingsControls makeControls(Component* owner, GameObject* popUp) {
    SettingsControls c;
    c.slider_LookSensitivity = slider("LookSensitivity", popUp, -1.0f, 1.0f, owner, "LookSensitivitySlider");
    c.button_InvertLook = toggle("InvertLook", popUp, owner, "InvertLookButton");
    c.slider_MusicVolume = slider("MusicVolume", popUp, 0.0f, 1.0f, owner, "MusicVolumeSlider");
    c.slider_EffectsVolume = slider("EffectsVolume", popUp, 0.0f, 1.0f, owner, "EffectsVolumeSlider");
    c.button_FrameCap = createObject("FrameCap", popUp)->addComponent<Button>();
    c.button_FrameCap->onClick.add(owner, "FrameCapButton");
    c.text_FrameCap = createObject("FrameCapText", popUp)->addComponent<Text>();
    c.button_LeftHanded = toggle("LeftHanded", popUp, owner, "LeftHandedButton");
    c.button_Fullscreen = toggle("Fullscreen", popUp, owner, "FullscreenButton");
    c.group_Fullscreen = &c.button_Fullscreen->gameObject();
    return c;
  }
};

// ---- Each setting: stored, in force at once, in force and shown again after a restart ----

struct SettingCase {
  const char* name;
  PopUp popUp;
  std::function<void(SettingsControls&)> change;             // What the player does on the pop-up
  std::function<void(const SettingsFlowTest&)> expectStored;  // The raw stored value
  std::function<void(const SettingsFlowTest&)> expectInForce;
  std::function<void(SettingsControls&)> expectShown;        // The pop-up shows the choice
};
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class SettingTest : public SettingsFlowTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingTest, StoredInForceAtOnceAndAgainAfterARestart) {
  const SettingCase& c = GetParam();
  open(c.popUp);
  c.change(controls(c.popUp));
  c.expectInForce(*this);   // Before any frame has passed
  c.expectShown(controls(c.popUp));
  frame();                  // The frame's writes reach the file
  c.expectStored(*this);

  restart();
  open(c.popUp);
  c.expectStored(*this);
  c.expectInForce(*this);
  c.expectShown(controls(c.popUp));
  EXPECT_EQ(engine.world().contentErrorCount(), 0) << "every binding names an operation of its owner";
}

const SettingCase kSettingCases[] = {
    {"MenuLookSensitivity", PopUp::Menu, [](SettingsControls& c) { c.slider_LookSensitivity->setValue(1.0f); },
     [](const auto&) { EXPECT_FLOAT_EQ(Settings::getFloat(saved::kLookSensitivity), 1.0f); },
     [](const auto&) { EXPECT_FLOAT_EQ(ps::LookSpeedFactor(), 3.0f); },
     [](SettingsControls& c) { EXPECT_FLOAT_EQ(c.slider_LookSensitivity->value(), 1.0f); }},
    {"PauseLookSensitivity", PopUp::Pause, [](SettingsControls& c) { c.slider_LookSensitivity->setValue(-0.5f); },
     [](const auto&) { EXPECT_FLOAT_EQ(Settings::getFloat(saved::kLookSensitivity), -0.5f); },
     [](const auto&) { EXPECT_FLOAT_EQ(ps::LookSpeedFactor(), 1.0f / std::sqrt(3.0f)); },
     [](SettingsControls& c) { EXPECT_FLOAT_EQ(c.slider_LookSensitivity->value(), -0.5f); }},
    {"MenuInvertLook", PopUp::Menu, [](SettingsControls& c) { c.button_InvertLook->click(); },
     [](const auto&) { EXPECT_EQ(Settings::getInt(saved::kInvertLook), 1); },
     [](const auto&) { EXPECT_TRUE(ps::InvertLook()); },
     [](SettingsControls& c) { EXPECT_TRUE(showsOn(c.button_InvertLook)); }},
    {"PauseInvertLookTwiceIsStandard", PopUp::Pause,
     [](SettingsControls& c) {
       c.button_InvertLook->click();
       c.button_InvertLook->click();
     },
     [](const auto&) { EXPECT_EQ(Settings::getInt(saved::kInvertLook), 0); },
     [](const auto&) { EXPECT_FALSE(ps::InvertLook()); },
     [](SettingsControls& c) { EXPECT_FALSE(showsOn(c.button_InvertLook)); }},
    {"MenuMusicVolume", PopUp::Menu, [](SettingsControls& c) { c.slider_MusicVolume->setValue(0.25f); },
     [](const auto&) { EXPECT_FLOAT_EQ(Settings::getFloat(saved::kMusicVolumeDown), 0.75f); },
     [](const auto& t) {
       EXPECT_FLOAT_EQ(t.channel(AudioChannel::Music), 0.25f);
       EXPECT_FLOAT_EQ(t.channel(AudioChannel::Effects), 1.0f);
     },
     [](SettingsControls& c) { EXPECT_FLOAT_EQ(c.slider_MusicVolume->value(), 0.25f); }},
    {"PauseEffectsVolume", PopUp::Pause, [](SettingsControls& c) { c.slider_EffectsVolume->setValue(0.5f); },
     [](const auto&) { EXPECT_FLOAT_EQ(Settings::getFloat(saved::kEffectsVolumeDown), 0.5f); },
     [](const auto& t) {
       EXPECT_FLOAT_EQ(t.channel(AudioChannel::Effects), 0.5f);
       EXPECT_FLOAT_EQ(t.channel(AudioChannel::Music), 1.0f);
     },
     [](SettingsControls& c) { EXPECT_FLOAT_EQ(c.slider_EffectsVolume->value(), 0.5f); }},
    {"MenuEffectsSilent", PopUp::Menu, [](SettingsControls& c) { c.slider_EffectsVolume->setValue(0.0f); },
     [](const auto&) { EXPECT_FLOAT_EQ(Settings::getFloat(saved::kEffectsVolumeDown), 1.0f); },
     [](const auto& t) { EXPECT_FLOAT_EQ(t.channel(AudioChannel::Effects), 0.0f); },
     [](SettingsControls& c) { EXPECT_FLOAT_EQ(c.slider_EffectsVolume->value(), 0.0f); }},
    {"MenuFrameCapThirty", PopUp::Menu, [](SettingsControls& c) { c.button_FrameCap->click(); },
     [](const auto&) { EXPECT_EQ(Settings::getInt(saved::kFrameCap), 30); },
     [](const auto& t) { EXPECT_EQ(t.pacer.frameRateCap(), 30); },
     [](SettingsControls& c) { EXPECT_EQ(c.text_FrameCap->text, "30 FPS"); }},
    {"PauseFrameCapSixty", PopUp::Pause,
     [](SettingsControls& c) {
       c.button_FrameCap->click();
       c.button_FrameCap->click();
     },
     [](const auto&) { EXPECT_EQ(Settings::getInt(saved::kFrameCap), 60); },
     [](const auto& t) { EXPECT_EQ(t.pacer.frameRateCap(), 60); },
     [](SettingsControls& c) { EXPECT_EQ(c.text_FrameCap->text, "60 FPS"); }},
    {"MenuFrameCapRoundToUncapped", PopUp::Menu,
     [](SettingsControls& c) {
       for (int i = 0; i < 3; ++i) c.button_FrameCap->click();
     },
     [](const auto&) { EXPECT_EQ(Settings::getInt(saved::kFrameCap), 0); },
     [](const auto& t) { EXPECT_EQ(t.pacer.frameRateCap(), 0); },
     [](SettingsControls& c) { EXPECT_EQ(c.text_FrameCap->text, "Uncapped"); }},
    {"PauseLeftHanded", PopUp::Pause, [](SettingsControls& c) { c.button_LeftHanded->click(); },
     [](const auto&) { EXPECT_EQ(Settings::getInt(saved::kLeftHanded), 1); },
     [](const auto&) { EXPECT_TRUE(ps::LeftHanded()); },
     [](SettingsControls& c) { EXPECT_TRUE(showsOn(c.button_LeftHanded)); }},
    {"MenuFullscreen", PopUp::Menu, [](SettingsControls& c) { c.button_Fullscreen->click(); },
     [](const auto&) { EXPECT_EQ(Settings::getInt(saved::kFullscreen), 1); },
     [](const auto& t) { EXPECT_TRUE(t.render.fullscreen()); },
     [](SettingsControls& c) { EXPECT_TRUE(showsOn(c.button_Fullscreen)); }},
    {"PauseFullscreenAndBack", PopUp::Pause,
     [](SettingsControls& c) {
       c.button_Fullscreen->click();
       c.button_Fullscreen->click();
     },
     [](const auto&) { EXPECT_EQ(Settings::getInt(saved::kFullscreen), 0); },
     [](const auto& t) { EXPECT_FALSE(t.render.fullscreen()); },
     [](SettingsControls& c) { EXPECT_FALSE(showsOn(c.button_Fullscreen)); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, SettingTest, ::testing::ValuesIn(kSettingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fresh install: standard look and layout, full volumes, no cap, in a window.
TEST_F(SettingsFlowTest, AFreshInstallShowsTheDefaults) {
  open(PopUp::Menu);
  SettingsControls& c = controls(PopUp::Menu);
  EXPECT_FLOAT_EQ(c.slider_LookSensitivity->value(), 0.0f);
  EXPECT_FALSE(showsOn(c.button_InvertLook));
  EXPECT_FLOAT_EQ(c.slider_MusicVolume->value(), 1.0f);
  EXPECT_FLOAT_EQ(c.slider_EffectsVolume->value(), 1.0f);
  EXPECT_EQ(c.text_FrameCap->text, "Uncapped");
  EXPECT_FALSE(showsOn(c.button_LeftHanded));
  EXPECT_FALSE(showsOn(c.button_Fullscreen));
  EXPECT_FLOAT_EQ(audio.channelVolume(AudioChannel::Music), 1.0f);
  EXPECT_EQ(pacer.frameRateCap(), 0);
  EXPECT_FALSE(render.fullscreen());
}

// The window switch is the desktop's: on a touch-only device (a phone's browser, whose page is
// full screen from the first tap) neither pop-up shows it, a stored choice is never put into
// effect, and a press that reaches it anyway changes nothing.
struct WindowSwitchCase {
  const char* name;
  bool touchOnly;
  PopUp popUp;
};
void PrintTo(const WindowSwitchCase& c, std::ostream* os) { *os << c.name; }

class WindowSwitchTest : public SettingsFlowTest, public ::testing::WithParamInterface<WindowSwitchCase> {};

TEST_P(WindowSwitchTest, OfferedAndAppliedOnTheDesktopOnly) {
  const WindowSwitchCase& c = GetParam();
  DeviceSystem kind{{.headless = true, .dataFolder = dataDir, .cacheFolder = dataDir + "/cache", .touchOnly = c.touchOnly}};
  engine.removeSystem(&device);
  engine.addSystem(&kind);
  setInt(saved::kFullscreen, 1);   // Chosen on a desktop, or by a hand-edited store
  open(c.popUp);
  SettingsControls& controls = this->controls(c.popUp);
  EXPECT_EQ(ps::FullscreenOffered(), !c.touchOnly);
  EXPECT_EQ(controls.group_Fullscreen->activeSelf(), !c.touchOnly);
  EXPECT_EQ(render.fullscreen(), !c.touchOnly) << "the stored choice applied at the scene's start";
  controls.button_Fullscreen->click();
  EXPECT_EQ(Settings::getInt(saved::kFullscreen), c.touchOnly ? 1 : 0);
  EXPECT_FALSE(render.fullscreen());
  engine.removeSystem(&kind);
  engine.addSystem(&device);
}

INSTANTIATE_TEST_SUITE_P(Devices, WindowSwitchTest,
                         ::testing::Values(WindowSwitchCase{"DesktopMenu", false, PopUp::Menu},
                                           WindowSwitchCase{"DesktopPause", false, PopUp::Pause},
                                           WindowSwitchCase{"PhoneMenu", true, PopUp::Menu},
                                           WindowSwitchCase{"PhonePause", true, PopUp::Pause}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The volumes on the voices ----

// The music follows its slider and its switch together; effects follow theirs.
TEST_F(SettingsFlowTest, MenuVolumesReachTheVoicesBesideTheSwitches) {
  open(PopUp::Menu);
  menu->MenuSource->play();
  controls(PopUp::Menu).slider_MusicVolume->setValue(0.5f);
  controls(PopUp::Menu).slider_EffectsVolume->setValue(0.2f);
  menu->PlayButtonClip(menu->clip_Button);
  frame();
  EXPECT_FLOAT_EQ(gainOf("MenuMusic"), 0.5f);
  EXPECT_FLOAT_EQ(gainOf("Click"), 0.2f);

  menu->MusicButton();   // Music switched off: silent, whatever the slider says
  frame();
  EXPECT_FLOAT_EQ(gainOf("MenuMusic"), 0.0f);
  controls(PopUp::Menu).slider_MusicVolume->setValue(1.0f);
  frame();
  EXPECT_FLOAT_EQ(gainOf("MenuMusic"), 0.0f);
  menu->MusicButton();   // And on again: the slider's level
  frame();
  EXPECT_FLOAT_EQ(gainOf("MenuMusic"), 1.0f);

  menu->SoundButton();   // Effects switched off: nothing plays at all
  const std::size_t voices = audio.record().size();
  menu->PlayButtonClip(menu->clip_Button);
  frame();
  EXPECT_EQ(audio.record().size(), voices);
}

TEST_F(SettingsFlowTest, PauseVolumesReachTheGameMusicAndCuesAtOnce) {
  setInt(saved::kMusic, saved::kSwitchOn);
  open(PopUp::Pause);
  gm->Source->play();
  sounds->Play(sounds->Door);
  frame();
  EXPECT_FLOAT_EQ(gainOf("GameMusic"), 1.0f);
  EXPECT_FLOAT_EQ(gainOf("Door"), 1.0f);
  controls(PopUp::Pause).slider_MusicVolume->setValue(0.3f);
  controls(PopUp::Pause).slider_EffectsVolume->setValue(0.6f);
  frame();   // Voices already playing take the new levels at the end of the frame
  EXPECT_FLOAT_EQ(gainOf("GameMusic"), 0.3f);
  EXPECT_FLOAT_EQ(gainOf("Door"), 0.6f);
}

// ---- The frame cap on the loop's own clock ----

// A loop as the window runs it: a frame of 4 ms of work, then the pacer; the cap chosen on the
// pause pop-up decides how long each frame lasts from the next frame on.
TEST_F(SettingsFlowTest, TheChosenCapPacesTheLoop) {
  open(PopUp::Pause);
  std::vector<double> starts;
  const auto loop = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      starts.push_back(now);
      frame();
      now += 0.004;
      pacer.waitForNextFrame();
    }
  };
  loop(3);
  EXPECT_TRUE(sleeps.empty()) << "uncapped";
  controls(PopUp::Pause).button_FrameCap->click();   // 30
  loop(4);
  for (std::size_t i = 3; i + 1 < starts.size(); ++i) EXPECT_NEAR(starts[i + 1] - starts[i], 1.0 / 30.0, 1e-9);
  controls(PopUp::Pause).button_FrameCap->click();   // 60
  const std::size_t at60 = starts.size();
  loop(4);
  for (std::size_t i = at60; i + 1 < starts.size(); ++i) EXPECT_NEAR(starts[i + 1] - starts[i], 1.0 / 60.0, 1e-9);
}

// ---- Bad stored data ----

struct StoredCase {
  const char* name;
  std::function<void()> store;
  std::function<void()> expect;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class BadStoredValueTest : public SettingsFlowTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(BadStoredValueTest, HeldToTheRangeAndNeverACrash) {
  const StoredCase& c = GetParam();
  c.store();
  frame();
  restart();
  open(PopUp::Menu);
  c.expect();
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

const StoredCase kStoredCases[] = {
    {"SensitivityPastTheTop", [] { Settings::setFloat(saved::kLookSensitivity, 7.0f); },
     [] { EXPECT_FLOAT_EQ(ps::LookSpeedFactor(), 3.0f); }},
    {"SensitivityPastTheBottom", [] { Settings::setFloat(saved::kLookSensitivity, -9.0f); },
     [] { EXPECT_FLOAT_EQ(ps::LookSpeedFactor(), 1.0f / 3.0f); }},
    {"SensitivityInfinite", [] { Settings::setFloat(saved::kLookSensitivity, kInfinity); },
     [] { EXPECT_FLOAT_EQ(ps::LookSpeedFactor(), 1.0f); }},
    {"SensitivityStoredAsText", [] { Settings::setString(saved::kLookSensitivity, "fast"); },
     [] { EXPECT_FLOAT_EQ(ps::LookSpeedFactor(), 1.0f); }},
    {"MusicTurnedDownPastSilent", [] { Settings::setFloat(saved::kMusicVolumeDown, 5.0f); },
     [] { EXPECT_FLOAT_EQ(ps::MusicVolume(), 0.0f); }},
    {"EffectsTurnedUpPastFull", [] { Settings::setFloat(saved::kEffectsVolumeDown, -2.0f); },
     [] { EXPECT_FLOAT_EQ(ps::EffectsVolume(), 1.0f); }},
    {"EffectsInfinite", [] { Settings::setFloat(saved::kEffectsVolumeDown, -kInfinity); },
     [] { EXPECT_FLOAT_EQ(ps::EffectsVolume(), 1.0f); }},
    {"AnUnknownFrameCap", [] { Settings::setInt(saved::kFrameCap, 45); }, [] { EXPECT_EQ(ps::FrameCap(), 0); }},
    {"ANegativeFrameCap", [] { Settings::setInt(saved::kFrameCap, -30); }, [] { EXPECT_EQ(ps::FrameCap(), 0); }},
    {"AFlagOtherThanOne", [] { Settings::setInt(saved::kLeftHanded, 7); }, [] { EXPECT_FALSE(ps::LeftHanded()); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, BadStoredValueTest, ::testing::ValuesIn(kStoredCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerSettingsSetterTest, OutOfRangeChoicesAreHeldAndNaNIsIgnored) {
  Engine engine;
  SettingsSystem settings{makeTempDir()};
  engine.addSystem(&settings);
  ps::SetMusicVolume(1.5f);
  EXPECT_FLOAT_EQ(ps::MusicVolume(), 1.0f);
  ps::SetEffectsVolume(-0.5f);
  EXPECT_FLOAT_EQ(ps::EffectsVolume(), 0.0f);
  ps::SetMusicVolume(0.4f);
  ps::SetMusicVolume(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(ps::MusicVolume(), 0.4f);
  ps::SetLookSensitivity(0.5f);
  ps::SetLookSensitivity(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(ps::LookSensitivity(), 0.5f);
  ps::SetFrameCap(45);
  EXPECT_EQ(Settings::getInt(saved::kFrameCap), 0);
  EXPECT_EQ(ps::NextFrameCap(45), 30) << "an unknown cap moves on to the first choice";
}

}  // namespace
}  // namespace ob::test
