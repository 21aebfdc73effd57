// Fixture for the game flow tests: a headless engine with the settings store in a temporary
// folder, headless sound, real physics, the headless device (its network taken as up) and the
// test advertising service, and builders for the small scenes the tests play on (the game manager
// with its pop-ups, the mission controller with a ten-mission table, the cue table, the
// advertising manager and the on-screen joystick).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/google_ad_manager.h"
#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/global_sound_manager.h"
#include "game/saved_progress.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/device/mobile_ads.h"
#include "platform/device/service_settings.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/tweeners.h"
#include "player/mobile_manager.h"
#include "player/player.h"
#include "platform/input/input.h"
#include "support/engine_fixture.h"
#include "support/test_bindings.h"
#include "support/gameplay_content.h"
#include "support/outside_records.h"

namespace ob::test {

using namespace ob::game;

class GameTest : public EngineTest {
 protected:
  std::string dataDir = makeTempDir();
  InputSystem input{{1280.0f, 720.0f}};
  SettingsSystem settings{dataDir};
  AudioSystem audio{AudioBackend::Headless};
  PhysicsSystem physics;
  DeviceSystem device{{.headless = true, .dataFolder = dataDir, .cacheFolder = dataDir + "/cache", .networkAssumedUp = true}};
  ads::MobileAdsService mobileAds;   // Headless test advertisements: quick to load, one second to watch

  GameManager* gm = nullptr;
  GameProgression* gp = nullptr;
  GlobalSoundManager* sounds = nullptr;
  GoogleAdManager* ads = nullptr;
  MobileManager* mobile = nullptr;
  GameObject* playerObject = nullptr;

  GameTest() {
    engine.addSystem(&input);
    engine.addSystem(&settings);
    engine.addSystem(&audio);
    engine.addSystem(&physics);
    engine.addSystem(&device);
    input.setBindings(testBindings());
    engine.addSystem(&mobileAds);
    knob(services::kAdTestLoadDelay, "0.1");
    knob(services::kAdTestShowSeconds, "1");
    storeFirstMission();   // As the menu leaves it; tests set their own mission
  }

  static void setInt(std::string_view key, int v) { Settings::setInt(key, v); }
  static int getInt(std::string_view key) { return Settings::getInt(key); }
  static void knob(const services::ServiceSetting& s, const std::string& value) { Settings::setString(s.key, value); }
  static void goOffline() { knob(services::kForceOffline, "1"); }

  // The analytics records: named events and custom events, in order.
  std::vector<std::string> events() const { return analyticsEvents(dataDir, Analytics::kEventsFile); }
  std::vector<std::string> customEvents() const { return analyticsEvents(dataDir, Analytics::kCustomFile); }

  // Frames for that many seconds; after each, the advertising thread reports what was due.
  void play(float seconds) {
    const int n = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < n; ++i) playFrame();
  }
  void playFrame() {
    frame();
    mobileAds.flush();
  }
  // Frames until done() holds (true), or false after that many seconds.
  template <class F>
  bool playUntil(F&& done, float seconds = 5.0f) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame) && !done(); ++i) playFrame();
    return done();
  }

  // Builds the scene objects as a scene load would: awake runs once all exist.
  template <class F>
  void build(F&& f) {
    engine.world().beginBuild();
    f();
    engine.world().endBuild();
  }

  static ClipPtr clip(const std::string& name, float seconds = 1.0f) { return AudioClip::silence(name, seconds); }

  GameObject* popUp(const std::string& name, GameObject* parent = nullptr) {
    GameObject* o = createObject(name, parent);
    o->setActive(false);
    return o;
  }

  // The cue table, every cue a silent clip named after its field.
  void makeSounds() {
    GameObject* o = createObject(std::string(names::kGlobalSoundManager));
    sounds = o->addComponent<GlobalSoundManager>();
    sounds->NewCreature = clip("NewCreature");
    sounds->HeadShot = clip("HeadShot");
    sounds->BraceYourself = clip("BraceYourself");
    sounds->GameplayTip = clip("GameplayTip");
    sounds->FollowInstructions = clip("FollowInstructions", 2.0f);
    sounds->WeaponUnlock = clip("WeaponUnlock");
    sounds->LabDoorUnlocked = clip("LabDoorUnlocked");
    sounds->Door = clip("Door", 0.5f);
    sounds->BuySound = clip("BuySound");
    sounds->PlayerHitSound = {clip("Hit0"), clip("Hit1"), clip("Hit2")};
  }

  // The game manager with its pop-ups, labels, revive ring and a live player object with its
  // health and footsteps.
  void makeGameManager() {
    GameObject* o = createObject(std::string(names::kGameManager));
    gm = o->addComponent<GameManager>();
    GameObject* ui = createObject("UI");
    gm->RevivePop = popUp("RevivePop", ui);
    gm->PausePop = popUp("PausePop", ui);
    gm->GameOverPop = popUp("GameOverPop", ui);
    gm->ReviveWarning = popUp("ReviveWarning", ui);
    gm->ReviveWarning->transform().setLocalScale({0, 0, 0});
    auto* warningPop = gm->ReviveWarning->addComponent<TweenScale>();
    warningPop->from = Vec3{0, 0, 0};
    warningPop->to = Vec3::one();
    warningPop->duration = 0.5f;
    warningPop->setEnabled(false);
    GameObject* ring = createObject("ReviveRing", gm->RevivePop.get());
    gm->ReviveFillImage = ring->addComponent<Image>();
    auto* fill = ring->addComponent<TweenFill>();
    fill->setEnabled(false);
    gm->text_Kills = createObject("KillsText", gm->RevivePop.get())->addComponent<Text>();
    gm->text_TempKills = createObject("TempKills", ui)->addComponent<Text>();
    gm->LobbyCam = popUp("LobbyCam");
    gm->Source = createObject("Music")->addComponent<AudioSource>();
    playerObject = createObject("Player");
    playerObject->tag = std::string(tags::kPlayer);
    playerObject->addComponent<HealthManager>();
    giveFootsteps(*playerObject->addComponent<game::Player>());
    gm->Player = playerObject;
  }

  // The mission controller with the fixture's ten-mission table and its scene objects.
  void makeProgression(std::vector<int> targets = fixtureTargets(),
                       std::vector<std::string> objectives = fixtureObjectives()) {
    GameObject* o = createObject("GameProgression");
    gp = o->addComponent<GameProgression>();
    gp->EnemySpawnAmount = std::move(targets);
    gp->Objectives = std::move(objectives);
    giveShopTables(*gp);
    gp->MissionCompletePop = popUp("MissionCompletePop");
    gp->UpgradeButton = createObject("UpgradeButton", gp->MissionCompletePop.get())->addComponent<Button>();
    gp->ObjectiveText = createObject("ObjectiveText", gp->MissionCompletePop.get());
    gp->ObjectiveText->addComponent<Text>();
    gp->GunUnlockedText = popUp("GunUnlockedText", gp->MissionCompletePop.get());
    gp->Lab = popUp("Lab");
    gp->LabDoor = popUp("LabDoor");
    gp->LabDoorIndicator = popUp("LabDoorIndicator");
    gp->DoorUnlockText = popUp("DoorUnlockText");
    gp->LabArrowIndicator = popUp("LabArrowIndicator");
    gp->BridgeTrigger = popUp("BridgeTrigger");
    gp->CamZoom_Bridge = createObject("CamZoom_Bridge");
    gp->CamZoom_Bridge->transform().setPosition({10, 0, 0});
  }

  void makeAds() { ads = createObject("GoogleAdManager")->addComponent<GoogleAdManager>(); }

  void makeJoystick() {
    mobile = createObject("MobileManager")->addComponent<MobileManager>();
    mobile->v_Joystick = createObject("Joystick")->addComponent<Joystick>();
  }

  // The whole game-flow scene, then its first frame.
  void makeFlowScene() {
    build([&] {
      makeSounds();
      makeGameManager();
      makeProgression();
      makeAds();
      makeJoystick();
    });
    frame();
  }

  // An enemy object tagged "Enemy", for the kill counting.
  GameObject* enemy(const std::string& name = "Zombie") {
    GameObject* o = createObject(name);
    o->tag = std::string(tags::kEnemy);
    return o;
  }
  void kill(int n = 1) {
    GameObject* e = enemy();
    for (int i = 0; i < n; ++i) gp->CountKill(*e);
  }

  // Voices started for a clip, from the sound record.
  int played(const std::string& clipName) const {
    int n = 0;
    for (const VoiceRecord& r : audio.record()) n += r.clip == clipName;
    return n;
  }
  int sourcesOn(const GameObject& o) const { return static_cast<int>(o.getComponents<AudioSource>().size()); }
};

}  // namespace ob::test
