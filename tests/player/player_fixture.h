// Fixture for the player tests: a headless engine with input (a 1280x720 screen), settings in a
// temporary folder, the interface, real physics, the headless sound record and the headless
// device (its analytics files in a temporary folder), and a builder for the small game scene the
// player lives in:
//   a floor; "GameManager" with the music source; "GameProgression" with its ten-mission tables
//   and the shop pop-up, on mission 1;
//   the "UI" canvas with the movement joystick over the left half (ring resting at (200, 200),
//   radius 100); "MobileManager"; and the player (capsule 0.5 x 2 standing at the origin, its
//   HealthManager, PlayerMotor, Player and sound source, the main camera as its child at
//   (0, 0.8, 0) and a weapon holder with one gun active and one gun on an inactive object).
// Frames are one fixed step long (0.02 s), so every frame runs exactly one physics step first.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/audio/audio.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "player/mobile_manager.h"
#include "player/player.h"
#include "player/player_motor.h"
#include "support/engine_fixture.h"
#include "support/test_bindings.h"
#include "support/gameplay_content.h"
#include "weapons/weapon_base.h"

namespace ob::test {

using namespace ob::game;

constexpr float kStep = 0.02f;   // One frame = one fixed step, seconds

inline ClipPtr clip(const std::string& name, float seconds = 0.05f) { return AudioClip::silence(name, seconds); }

struct PlayerScene {
  GameObject* floor = nullptr;
  GameManager* game = nullptr;
  GameProgression* progression = nullptr;
  GameObject* shopPop = nullptr;
  Joystick* stick = nullptr;
  MobileManager* mobile = nullptr;
  GameObject* player = nullptr;
  CharacterController* capsule = nullptr;
  HealthManager* health = nullptr;
  PlayerMotor* motor = nullptr;
  Player* component = nullptr;
  Camera* camera = nullptr;
  WeaponBase* gun = nullptr;           // On an active object
  WeaponBase* holsteredGun = nullptr;  // On an inactive object
  GameObject* arrow = nullptr;
};

struct SceneOptions {
  bool withFloor = true;
  bool withMobileManager = true;
  bool withPlayer = true;
  bool withCapsule = true;
  Vec3 playerFeet{0, 0, 0};
  std::function<void(PlayerScene&)> extra = nullptr;   // More objects, inside the same build
};

class PlayerWorld : public EngineTest {
 protected:
  InputSystem input{{1280.0f, 720.0f}};
  SettingsSystem settings{makeTempDir()};
  UiSystem ui;
  PhysicsSystem physics;
  AudioSystem audio{AudioBackend::Headless};
  DeviceSystem device{{.headless = true, .dataFolder = makeTempDir(), .cacheFolder = {}}};
  PlayerScene s;

  PlayerWorld() {
    engine.addSystem(&input);
    engine.addSystem(&settings);
    engine.addSystem(&ui);
    engine.addSystem(&physics);
    engine.addSystem(&audio);
    input.setBindings(testBindings());   // The game's named axes and buttons, as the executable binds them
    ui.setJoystickAxes("Horizontal", "Vertical");
    engine.addSystem(&device);
    Time::setFixedDeltaTime(kStep);
    storeFirstMission();
  }

  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.step(kStep);
  }

  int contentErrors() { return engine.world().contentErrorCount(); }

  // Voices of a clip in the sound record, oldest first.
  std::vector<VoiceRecord> voicesOf(const std::string& clipName) const {
    std::vector<VoiceRecord> out;
    for (const VoiceRecord& r : audio.record())
      if (r.clip == clipName) out.push_back(r);
    return out;
  }

  void build(SceneOptions options = {}) {
    engine.registerScene(kGameSceneIndex, [this, options] { make(options); });
    engine.loadSceneNow(kGameSceneIndex);
  }

  static constexpr int kGameSceneIndex = 1;

 private:
  void make(const SceneOptions& o) {
    s = {};
    if (o.withFloor) {
      s.floor = createObject("Floor");
      s.floor->transform().setPosition({0, -0.5f, 0});
      s.floor->addComponent<BoxCollider>(Vec3{200, 1, 200});
    }
    GameObject* gm = createObject("GameManager");
    s.game = gm->addComponent<GameManager>();
    auto* music = gm->addComponent<AudioSource>();
    music->playOnAwake = false;
    s.game->Source = music;
    s.game->BG_Default = clip("BG_Default", 5.0f);
    s.game->BG_Lab = clip("BG_Lab", 5.0f);

    GameObject* gp = createObject("GameProgression");
    s.progression = gp->addComponent<GameProgression>();
    giveMissionTables(*s.progression);
    giveShopTables(*s.progression);
    s.shopPop = createObject("ShopPop");
    s.shopPop->setActive(false);
    s.progression->ShopPop = s.shopPop;

    makeJoystick();
    if (o.withMobileManager) {
      s.mobile = createObject("MobileManager")->addComponent<MobileManager>();
      s.mobile->v_Joystick = s.stick;
    }
    if (o.withPlayer) makePlayer(o.playerFeet, o.withCapsule);
    if (o.extra) o.extra(s);
  }

  void makeJoystick() {
    GameObject* canvas = createObject("UI");
    canvas->addComponent<Canvas>();
    GameObject* zone = createObject("Joystick", canvas);
    auto* area = zone->addComponent<RectTransform>();
    area->anchorMin = {0, 0};
    area->anchorMax = {0.5f, 1};
    area->sizeDelta = {0, 0};
    GameObject* ringObject = createObject("Ring", zone);
    auto* ring = ringObject->addComponent<RectTransform>();
    ring->anchorMin = ring->anchorMax = {0, 0};
    ring->pivot = {0.5f, 0.5f};
    ring->anchoredPosition = {200, 200};
    ring->sizeDelta = {200, 200};
    ringObject->addComponent<Image>();
    GameObject* knobObject = createObject("Knob", ringObject);
    auto* knob = knobObject->addComponent<RectTransform>();
    knob->sizeDelta = {80, 80};
    knobObject->addComponent<Image>();
    s.stick = zone->addComponent<Joystick>();
    s.stick->kind = JoystickKind::Fixed;
    s.stick->background = ring;
    s.stick->handle = knob;
  }

  void makePlayer(Vec3 feet, bool withCapsule) {
    s.player = createObject("Player");
    s.player->tag = std::string(tags::kPlayer);
    s.player->transform().setPosition(feet + Vec3{0, 1.0f, 0});
    if (withCapsule) s.capsule = s.player->addComponent<CharacterController>(0.5f, 2.0f);
    auto* voice = s.player->addComponent<AudioSource>();
    voice->playOnAwake = false;
    s.health = s.player->addComponent<HealthManager>();
    s.motor = s.player->addComponent<PlayerMotor>();
    s.motor->m_WalkSpeed = 5.0f;
    s.motor->m_RunSpeed = 10.0f;
    s.motor->m_RunstepLenghten = 0.7f;
    s.motor->m_JumpSpeed = 6.0f;
    s.motor->m_StickToGroundForce = 10.0f;
    s.motor->m_GravityMultiplier = 2.0f;
    s.motor->m_StepInterval = 2.0f;
    s.motor->m_JumpBob.BobDuration = 0.2f;
    s.motor->m_JumpBob.BobAmount = 0.1f;
    s.motor->m_FootstepSounds = {clip("step0"), clip("step1"), clip("step2")};
    s.motor->m_JumpSound = clip("jump");
    s.motor->m_LandSound = clip("land");
    s.component = s.player->addComponent<Player>();
    giveFootsteps(*s.component);
    s.arrow = createObject("Arrow");
    s.component->Arrow = s.arrow;

    GameObject* cam = createObject("Camera", s.player);
    cam->tag = "MainCamera";
    cam->transform().setLocalPosition({0, 0.8f, 0});
    s.camera = cam->addComponent<Camera>();

    GameObject* holder = createObject("WeaponHolder", cam);
    s.gun = createObject("Glock", holder)->addComponent<WeaponBase>();
    GameObject* akm = createObject("AKM", holder);
    s.holsteredGun = akm->addComponent<WeaponBase>();
    akm->setActive(false);
  }
};

}  // namespace ob::test
