// The main menu: first run, the mission list, starting a mission, the switches, the panels and
// dialogs with their clips, the store address, quitting.
#include <gtest/gtest.h>

#include "game/application_manager.h"
#include "game/menu.h"
#include "game_fixture.h"
#include "platform/settings/settings_files.h"

namespace ob::test {
namespace {

// Builds the menu by hand and gives the suites ways to read what it shows. A test stores its
// settings, calls makeMenu(), which also runs one frame, and then presses buttons or calls the
// menu's methods. Until makeMenu() has run, menu is null.
class MenuTest : public GameTest {
 protected:
  Menu* menu = nullptr;
  std::vector<int> scenesBuilt;

  MenuTest() {
    Settings::setInt(saved::kLevel, 0);   // A fresh install: nothing stored
    // The registered builder only notes that it was called. A test can thus see that a mission was
    // started without needing the real game scene.
    engine.registerScene(kGameScene, [this] { scenesBuilt.push_back(kGameScene); });
  }

  Ref<Button> makeSwitch(const std::string& name) {
    GameObject* o = createObject(name);
    auto* button = o->addComponent<Button>();
    // The order of creation matters: showsOn() and showsOff() take child 0 as the "On" picture and
    // child 1 as the "Off" picture.
    createObject("On", o);
    createObject("Off", o);
    return button;
  }
  Ref<GameObject> makePanel(const std::string& name) {
    GameObject* o = popUp(name);
    auto* grow = o->addComponent<TweenScale>();
    grow->from = Vec3{0, 0, 0};
    grow->to = Vec3::one();
    grow->duration = 0.3f;
    // The growth from nothing to full size must be started by the menu when it opens the panel.
    // Left enabled, it could already be playing and the checks on it would prove nothing.
    grow->setEnabled(false);
    return o;
  }
  AudioSource* makeSource(const std::string& name) {
    auto* s = createObject(name)->addComponent<AudioSource>();
    // Keeps the source silent until the menu plays something, so the audio record holds only what
    // the menu asked for.
    s->playOnAwake = false;
    return s;
  }

  void makeMenu() {
    build([&] {
      makeAds();
      menu = createObject("Menu")->addComponent<Menu>();
      // Mission numbers start at 1 and list positions at 0, so mission m sits at m - 1. The button
      // passes m itself to "Play".
      for (int m = 1; m <= 10; ++m) {
        GameObject* entry = createObject("Mission" + std::to_string(m));
        entry->addComponent<Image>();
        auto* button = entry->addComponent<Button>();
        button->onClick.add(menu, "Play", m);
        menu->MissionsList.push_back(entry);
      }
      menu->MissionPanel = makePanel("MissionPanel");
      menu->MenuUI = createObject("MenuUI");
      menu->SettingPop = makePanel("SettingPop");
      menu->RateUsPop = makePanel("RateUsPop");
      menu->QuitPop = makePanel("QuitPop");
      menu->button_Sound = makeSwitch("Sound");
      menu->button_Music = makeSwitch("Music");
      menu->button_Vibration = makeSwitch("Vibration");
      menu->MenuSource = makeSource("MenuMusic");
      menu->MenuShot = makeSource("MenuShot");
      // The spoken clips last 3 s so that they are still sounding a few frames later, when tests
      // ask whether one voice has cut off another. The click is short.
      menu->clip_Description = clip("Description", 3.0f);
      menu->clip_MissionSelect = clip("MissionSelect", 3.0f);
      menu->clip_Setting = clip("SettingVoice", 3.0f);
      menu->clip_RateUs = clip("RateUsVoice", 3.0f);
      menu->clip_Quit = clip("QuitVoice", 3.0f);
      menu->clip_Button = clip("Click", 0.1f);
    });
    frame();
  }

  Button& missionButton(int m) const { return *menu->MissionsList[static_cast<std::size_t>(m - 1)]->getComponent<Button>(); }
  Color missionColor(int m) const { return menu->MissionsList[static_cast<std::size_t>(m - 1)]->getComponent<Image>()->color; }
  // Both pictures are checked, so a switch showing both or neither counts as neither on nor off.
  static bool showsOn(const Ref<Button>& b) {
    return b->transform().child(0).gameObject().activeSelf() && !b->transform().child(1).gameObject().activeSelf();
  }
  static bool showsOff(const Ref<Button>& b) {
    return !b->transform().child(0).gameObject().activeSelf() && b->transform().child(1).gameObject().activeSelf();
  }
  const VoiceRecord* lastVoice(const std::string& clipName) const {
    const VoiceRecord* found = nullptr;
    // Runs through the whole record without stopping, so the latest playback of the clip wins. The
    // result is null if the clip never played, which callers must check before using it.
    for (const VoiceRecord& r : audio.record())
      if (r.clip == clipName) found = &r;
    return found;
  }
};

TEST_F(MenuTest, FirstRunSetsUpTheSavedProgress) {
  // Starts from frozen time, the state a paused game leaves behind. The menu has to set the scale
  // back to 1 itself.
  Time::setTimeScale(0.0f);
  makeMenu();
  EXPECT_EQ(getInt(saved::kLevel), 1);
  EXPECT_EQ(getInt(saved::kMenuLevel), 1);
  EXPECT_EQ(getInt(saved::kFirstplay), 1);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(events(), (std::vector<std::string>{"Menu"}));
  EXPECT_EQ(played("Description"), 1);
  EXPECT_TRUE(showsOn(menu->button_Sound));
  EXPECT_TRUE(showsOn(menu->button_Music));
  EXPECT_TRUE(showsOn(menu->button_Vibration));
  EXPECT_EQ(menu->MenuSource->volume, 1.0f);
}

// The first-run set-up on a store that already holds progress but whose "Firstplay" reads 0
// (absent, or a row of no usable value): it fills in only what is missing and never lowers
// "Level" or "MenuLevel".
struct FirstplayCase {
  const char* name;
  const char* firstplay;   // The row's value as SQL; nullptr: no row
  const char* level;       // "Level" and "MenuLevel" as SQL; nullptr: no rows
  int expectedLevel;
};
void PrintTo(const FirstplayCase& c, std::ostream* os) { *os << c.name; }

class FirstplayTest : public MenuTest, public ::testing::WithParamInterface<FirstplayCase> {};

TEST_P(FirstplayTest, FirstRunSetUpNeverLowersProgress) {
  const FirstplayCase& c = GetParam();
  // Declared outside the block so that the reopened store lives until the last check, while the
  // direct connection to the file is closed before the menu is built.
  std::unique_ptr<SettingsSystem> store;
  {
    // Pending writes must reach the file before its rows are edited directly. Otherwise a later
    // write could overwrite the rows prepared here.
    settings.store().commit();
    const FileReader file(settings.path());
    // Removes all three rows, including the level stored by the fixture, so that a null in the
    // case really means an absent row.
    file.exec("DELETE FROM settings WHERE key IN ('Firstplay', 'Level', 'MenuLevel')");
    // The value is pasted in as an SQL literal and not bound as a number, because the cases need
    // rows of type NULL, blob, text and real.
    if (c.firstplay) file.exec(("INSERT INTO settings VALUES ('Firstplay', " + std::string(c.firstplay) + ")").c_str());
    if (c.level)
      file.exec(("INSERT INTO settings VALUES ('Level', " + std::string(c.level) + "), ('MenuLevel', " + c.level + ")").c_str());
    // Reopening makes the settings come from the edited file instead of from values already held
    // in memory.
    store = reopenStore(engine, settings);
  }
  makeMenu();
  frame();
  EXPECT_EQ(getInt(saved::kLevel), c.expectedLevel);
  EXPECT_EQ(getInt(saved::kMenuLevel), c.expectedLevel);
  EXPECT_EQ(getInt(saved::kFirstplay), 1);
  // The results are checked twice, through the settings and in the file itself. The commit is
  // needed for the second check to see the new rows.
  store->store().commit();
  const FileReader file(store->path());
  EXPECT_EQ(file.stored("Level"), storedInt(c.expectedLevel));
  EXPECT_EQ(file.stored("MenuLevel"), storedInt(c.expectedLevel));
  EXPECT_EQ(file.stored("Firstplay"), storedInt(1));
}

// Only a whole number that fits 32 bits is usable. 4294967297 is 2^32 + 1, which would turn into 1
// if cut to 32 bits and wrongly pass for a finished set-up. In the last row the level 2.5 is
// unusable too, so progress starts at 1.
const FirstplayCase kFirstplayCases[] = {
    {"FreshInstall", nullptr, nullptr, 1},
    {"FirstplayAbsent", nullptr, "10", 10},
    {"FirstplayNull", "NULL", "10", 10},
    {"FirstplayBlob", "x'01'", "10", 10},
    {"FirstplayText", "'1'", "10", 10},
    {"FirstplayReal", "1.0", "10", 10},
    {"FirstplayBeyond32Bits", "4294967297", "10", 10},
    {"FirstplayZero", "0", "4", 4},
    {"ProgressItselfUnusable", "1.0", "2.5", 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, FirstplayTest, ::testing::ValuesIn(kFirstplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ListCase {
  const char* name;
  int level;
  int menuLevel;
  int expectedMenuLevel;
  int green;   // Missions 1..green are green and playable
  int white;   // The white, playable mission; 0 when every mission is green
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class MissionListTest : public MenuTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(MissionListTest, CompletedGreenNextWhiteLaterLocked) {
  const ListCase& c = GetParam();
  // Marks the first run as done, so the list is judged on the stored levels alone.
  setInt(saved::kFirstplay, 1);
  setInt(saved::kLevel, c.level);
  setInt(saved::kMenuLevel, c.menuLevel);
  makeMenu();
  frame();
  // The menu level becomes the larger of the two stored values: 4 and 3 give 4, while 2 and 6 stay
  // at 6, so replaying an early mission locks nothing.
  EXPECT_EQ(getInt(saved::kMenuLevel), c.expectedMenuLevel);
  for (int m = 1; m <= 10; ++m) {
    SCOPED_TRACE(m);
    if (m <= c.green) {
      EXPECT_EQ(missionColor(m), Menu::kCompletedTint);
      EXPECT_TRUE(missionButton(m).interactable);
    } else if (m == c.white) {
      EXPECT_EQ(missionColor(m), Color::white());
      EXPECT_TRUE(missionButton(m).interactable);
    } else {
      EXPECT_FALSE(missionButton(m).interactable);
    }
  }
}

// Missions below the menu level are green and the one equal to it is white. Menu level 6 gives
// five green and mission 6 white; 11 lies past the list, so all ten are green and none is white.
const ListCase kListCases[] = {
    {"OnlyMissionOne", 1, 1, 1, 0, 1},
    {"ReturningFromMissionFour", 4, 3, 4, 3, 4},
    {"ReplayingAnEarlierMission", 2, 6, 6, 5, 6},
    {"EndlessPlayReached", 11, 10, 11, 10, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, MissionListTest, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, MissionButtonStartsItsMissionWithoutLoweringMenuLevel) {
  setInt(saved::kFirstplay, 1);
  setInt(saved::kLevel, 6);
  setInt(saved::kMenuLevel, 6);
  makeMenu();
  missionButton(2).click();
  EXPECT_EQ(getInt(saved::kLevel), 2);
  EXPECT_EQ(getInt(saved::kMenuLevel), 6);
  // The click only requests the scene. It is built during the next frame, so the settings are
  // checked before this and the scene after it.
  frame();
  EXPECT_EQ(scenesBuilt, (std::vector<int>{kGameScene}));
}

// Pointers to members let one test body drive each switch: the stored key, the button that shows
// it and the method that flips it.
struct SwitchCase {
  const char* name;
  std::string_view key;
  Ref<Button> Menu::*button;
  void (Menu::*flip)();
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchTest : public MenuTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, FlipsWithInvertedSense) {
  const SwitchCase& c = GetParam();
  // Starts from off, the opposite of what a first run shows, so the first check proves that the
  // picture follows the stored value.
  setInt(c.key, saved::kSwitchOff);
  makeMenu();
  Menu& m = *menu;
  const Ref<Button>& button = m.*c.button;
  EXPECT_TRUE(showsOff(button));
  (m.*c.flip)();
  EXPECT_EQ(getInt(c.key), saved::kSwitchOn);
  EXPECT_TRUE(showsOn(button));
  (m.*c.flip)();
  EXPECT_EQ(getInt(c.key), saved::kSwitchOff);
  EXPECT_TRUE(showsOff(button));
  EXPECT_EQ(played("Click"), 0);   // Switches make no sound of their own
}

const SwitchCase kSwitchCases[] = {
    {"Sound", saved::kSound, &Menu::button_Sound, &Menu::SoundButton},
    {"Music", saved::kMusic, &Menu::button_Music, &Menu::MusicButton},
    {"Vibration", saved::kVibration, &Menu::button_Vibration, &Menu::VibrationButton},
};
INSTANTIATE_TEST_SUITE_P(Cases, SwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, MusicOffIsSilentFromTheFirstFrameAndOnAtOnce) {
  setInt(saved::kMusic, saved::kSwitchOff);
  makeMenu();
  EXPECT_EQ(menu->MenuSource->volume, 0.0f);
  menu->MusicButton();
  EXPECT_EQ(menu->MenuSource->volume, 1.0f);
  menu->MusicButton();
  EXPECT_EQ(menu->MenuSource->volume, 0.0f);
}

// Describes a panel by the methods that open and close it, the member that holds it and the clip
// it speaks. A new panel needs only a row in the table.
struct PanelCase {
  const char* name;
  void (Menu::*open)();
  void (Menu::*close)();   // Null: closed by the scene
  Ref<GameObject> Menu::*panel;
  const char* voice;
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class PanelTest : public MenuTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelTest, OpensWithItsVoiceAndClickAndClosesBackToTheMenu) {
  const PanelCase& c = GetParam();
  makeMenu();
  Menu& m = *menu;
  (m.*c.open)();
  const Ref<GameObject>& panel = m.*c.panel;
  EXPECT_FALSE(menu->MenuUI->activeSelf());
  EXPECT_TRUE(panel->activeSelf());
  auto* grow = panel->getComponent<TweenScale>();
  EXPECT_TRUE(grow->isPlaying());
  // The direction tells opening from closing, since the same animation serves both: forward grows
  // the panel and backward shrinks it.
  EXPECT_TRUE(grow->forward());
  frame();
  EXPECT_EQ(played(c.voice), 1);
  EXPECT_EQ(played("Click"), 1);
  ASSERT_NE(lastVoice("Description"), nullptr);
  EXPECT_FALSE(lastVoice("Description")->playing());   // The new voice cuts the greeting off
  EXPECT_TRUE(lastVoice(c.voice)->playing());
  // A panel without a closing method has nothing more to check. Calling through the null pointer
  // would be undefined behaviour.
  if (!c.close) return;
  (m.*c.close)();
  EXPECT_TRUE(menu->MenuUI->activeSelf());
  EXPECT_FALSE(grow->forward());
  frame();
  // Closing also silences the source, so a 3 s voice must not go on over the menu.
  EXPECT_EQ(menu->MenuShot->voiceCount(), 0);
}

const PanelCase kPanelCases[] = {
    {"Missions", &Menu::OpenMissions, &Menu::MissionsPanelBack, &Menu::MissionPanel, "MissionSelect"},
    {"Settings", &Menu::Setting, nullptr, &Menu::SettingPop, "SettingVoice"},
    {"RateUs", &Menu::RateUs, &Menu::RateUsNo, &Menu::RateUsPop, "RateUsVoice"},
    {"Quit", &Menu::Quit, &Menu::QuitNo, &Menu::QuitPop, "QuitVoice"},
};
INSTANTIATE_TEST_SUITE_P(Cases, PanelTest, ::testing::ValuesIn(kPanelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, WithSoundOffNoVoiceOrClickPlays) {
  setInt(saved::kSound, saved::kSwitchOff);
  makeMenu();
  Menu& m = *menu;
  for (const PanelCase& c : kPanelCases) {
    (m.*c.open)();
    if (c.close) (m.*c.close)();
  }
  frame();
  // An empty record covers the greeting as well as the voices and clicks of the panels, since it
  // would list anything played since the menu was built.
  EXPECT_TRUE(audio.record().empty());
}

struct AddressCase {
  const char* name;
  const char* address;
  bool opens;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class StoreAddressTest : public MenuTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(StoreAddressTest, OnlyHttpsAndMarketAddressesOpen) {
  const AddressCase& c = GetParam();
  knob(services::kStoreListingUrl, c.address);
  makeMenu();
  menu->RateUs();
  // The warning counter is a running total, so only the difference across the call is compared.
  const int warningsBefore = log::warningCount();
  menu->RateUsYes();
  if (c.opens) {
    // An empty setting falls back to the listing's test value, so the expected address is not
    // always the one in the row.
    const std::string listing = *c.address ? c.address : std::string(services::kStoreListingUrl.testValue);
    EXPECT_EQ(device.openedAddresses(), (std::vector<std::string>{listing}));
    EXPECT_EQ(log::warningCount() - warningsBefore, 0);
  } else {
    EXPECT_TRUE(device.openedAddresses().empty());
    EXPECT_EQ(log::warningCount() - warningsBefore, 1);
  }
  EXPECT_TRUE(menu->RateUsPop->activeSelf());   // The dialog stays open
}

// The scheme is matched whole and without regard to case: "HTTPS:/x" opens, "httpsx:" does not. A
// good scheme is not enough, since a space, a semicolon or a line break further on, or nothing at
// all after "market:", also leads to refusal.
const AddressCase kAddressCases[] = {
    {"StorePage", "https://play.google.com/store/apps/details?id=com.outbreak.game", true},
    {"MarketLink", "market://details?id=com.outbreak.game", true},
    {"PlainHttp", "http://example.com/outbreak", false},
    {"Script", "javascript:alert(1)", false},
    {"LocalFile", "file:///etc/passwd", false},
    {"ShellCommand", "https://x.com; rm -rf ~", false},
    {"NewLine", "https://x.com\nrm", false},
    {"SchemeOnly", "market:", false},
    {"EmptyOpensTheDefaultListing", "", true},
    {"SchemeInCapitals", "HTTPS:/x", true},
    {"HttpsLookalike", "httpsx://x.com", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, StoreAddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, QuitYesLogsAndQuits) {
  makeMenu();
  menu->Quit();
  menu->QuitYes();
  EXPECT_EQ(events(), (std::vector<std::string>{"Menu", "Quit"}));
  // Quitting only raises a request on the engine, so the test goes on running and can read it.
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(MenuTest, ApplicationManagerQuits) {
  auto* app = createObject("App")->addComponent<ApplicationManager>();
  // The call goes by method name, the way a scene button reaches its target, and works without a
  // menu in the scene.
  EXPECT_TRUE(app->receiveMessage("Quit"));
  EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace ob::test
