// Shared pieces of the weapons tests: the headless engine with real physics, animation, scripted
// input, headless audio and a settings file in a temporary folder; the scene singletons the guns
// talk to; a player with a weapon holder of four guns; targets with body and head zones.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "enemies/enemy_type.h"
#include "enemies/health_manager.h"
#include "enemies/prefab_manager.h"
#include "game/fund_system.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/global_sound_manager.h"
#include "game/kill_reward.h"
#include "game/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/settings/settings.h"
#include "platform/ui/tweeners.h"
#include "player/mobile_manager.h"
#include "support/engine_fixture.h"
#include "support/gameplay_content.h"
#include "support/test_bindings.h"
#include "weapons/shop.h"
#include "weapons/shop_detector.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace ob::test {

using namespace ob::game;

// A magazine gun: reload clip of 2 s with the magazine seated at 1.1 s and the end at 1.9 s.
inline std::shared_ptr<const AnimatorController> magazineGunController() {
  return AnimatorControllerBuilder("MagazineGun")
      .floatParameter("ReloadSpeed", 1.0f)
      .boolParameter("IsEmpty")
      .state("FPSHand|Stand", 1.0f).looping()
      .state("FPSHand|Draw", 0.5f).event(0.15f, "OnDraw")
          .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.1f)
      .state("FPSHand|Fire", 0.25f).event(0.05f, "OnCaseOut")
          .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.05f)
      .state("FPSHand|FireLast", 0.25f)
          .transitionTo("FPSHand|Stand").exitTime(1.0f)
      .state("FPSHand|Reload", 2.0f).speedParameter("ReloadSpeed")
          .event(0.3f, "OnMagOut").event(1.1f, "OnMagIn").event(1.6f, "OnBoltPulled").event(1.9f, "OnReloadEnd")
          .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.1f)
      .defaultState("FPSHand|Stand")
      .build();
}

// A shell-by-shell gun: each shell clip calls OnBeforeInsert, OnAmmoInsertion, OnAfterInsert; the
// start from an empty magazine loads one shell and then calls OnFirstAmmoInsert.
inline std::shared_ptr<const AnimatorController> insertionGunController() {
  return AnimatorControllerBuilder("InsertionGun")
      .floatParameter("ReloadSpeed", 1.0f)
      .boolParameter("IsEmpty")
      .state("FPSHand|Stand", 1.0f).looping()
      .state("FPSHand|Draw", 0.5f).transitionTo("FPSHand|Stand").exitTime(1.0f)
      .state("FPSHand|Fire", 0.5f).event(0.3f, "OnPump").transitionTo("FPSHand|Stand").exitTime(1.0f)
      .state("FPSHand|ReloadStart", 0.5f).speedParameter("ReloadSpeed")
          .event(0.1f, "OnBeforeInsert").event(0.25f, "OnAmmoInsertion").event(0.45f, "OnAfterInsert")
      .state("FPSHand|ReloadStartEmpty", 0.8f).speedParameter("ReloadSpeed")
          .event(0.1f, "OnBeforeInsert").event(0.4f, "OnAmmoInsertion").event(0.7f, "OnFirstAmmoInsert")
      .state("FPSHand|ReloadInsert", 0.5f).speedParameter("ReloadSpeed")
          .event(0.1f, "OnBeforeInsert").event(0.25f, "OnAmmoInsertion").event(0.45f, "OnAfterInsert")
      .state("FPSHand|ReloadEnd", 0.3f).speedParameter("ReloadSpeed").event(0.1f, "OnPump").event(0.25f, "OnReloadEnd")
          .transitionTo("FPSHand|Stand").exitTime(1.0f)
      .defaultState("FPSHand|Stand")
      .build();
}

// The gun's messages as they arrive, with the gun's state at that moment.
class GunSpy : public Component {
 public:
  std::vector<std::string> heard;
  MessageTable messages() const override {
    static constexpr MessageEntry table[] = {
        message<&GunSpy::magIn>("OnMagIn"), message<&GunSpy::insertion>("OnAmmoInsertion"),
        message<&GunSpy::afterInsert>("OnAfterInsert"), message<&GunSpy::firstInsert>("OnFirstAmmoInsert"),
        message<&GunSpy::reloadEnd>("OnReloadEnd")};
    return table;
  }

 private:
  void magIn() { heard.push_back("OnMagIn"); }
  void insertion() { heard.push_back("OnAmmoInsertion"); }
  void afterInsert() { heard.push_back("OnAfterInsert"); }
  void firstInsert() { heard.push_back("OnFirstAmmoInsert"); }
  void reloadEnd() { heard.push_back("OnReloadEnd"); }
};

// A standing target: a body tagged "Enemy" (box, 1 x 2 x 1, centred at `at`) and a head zone
// tagged "Head" 1.25 above, whose damage goes to the body through `referer`.
struct Target {
  GameObject* body = nullptr;
  GameObject* head = nullptr;
  HealthManager* health = nullptr;
  HealthManager* headHealth = nullptr;
  KillReward* reward = nullptr;
};
class WeaponsTest : public EngineTest {
 protected:
  InputSystem input;
  SettingsSystem settings{makeTempDir()};
  PhysicsSystem physics;
  AnimationSystem animation;
  AudioSystem audio{AudioBackend::Headless};

  GameManager* game = nullptr;
  MobileManager* mobile = nullptr;
  GlobalSoundManager* globalSounds = nullptr;
  PrefabManager* prefabs = nullptr;
  Text* nameLabel = nullptr;
  Text* ammoLabel = nullptr;
  Text* shopLabel = nullptr;
  Text* warningLabel = nullptr;
  Text* noticeLabel = nullptr;
  TweenColor* headShotFlash = nullptr;
  TweenColor* hitMarker = nullptr;
  GameObject* shopPop = nullptr;
  FundSystem* fund = nullptr;
  SoundManager* gunSounds = nullptr;
  GameObject* ricochet = nullptr;   // Templates
  GameObject* bulletHole = nullptr;
  GameObject* smoke = nullptr;
  GameObject* blood = nullptr;
  GameObject* shell = nullptr;

  WeaponsTest() {
    engine.addSystem(&input);
    engine.addSystem(&settings);
    engine.addSystem(&physics);
    engine.addSystem(&animation);
    engine.addSystem(&audio);
    input.setBindings(testBindings());   // The game's named axes and buttons, as the executable binds them
    storeFirstMission();   // As the menu leaves it
    buildSingletons();
  }

  // ---- Scene pieces ----

  static TweenColor* flashImage(const char* name) {
    GameObject* o = createObject(name);
    o->addComponent<Image>();
    TweenColor* tween = o->addComponent<TweenColor>();
    tween->setEnabled(false);
    return tween;
  }

  static Text* label(GameObject* parent, const char* name) { return createObject(name, parent)->addComponent<Text>(); }

  void buildSingletons() {
    headShotFlash = flashImage("HeadShotImage");
    hitMarker = flashImage("DamageCrosshair");
    game = createObject("GameManager")->addComponent<GameManager>();
    game->HeadShotImage = &headShotFlash->gameObject();
    game->DamageCrosshair = &hitMarker->gameObject();
    game->BuyButton = createObject("BuyButton");
    game->PausePop = createObject("PausePop");
    game->PausePop->setActive(false);

    mobile = createObject("MobileManager")->addComponent<MobileManager>();
    globalSounds = createObject("GlobalSoundManager")->addComponent<GlobalSoundManager>();
    globalSounds->LowAmmo = AudioClip::silence("LowAmmo", 0.5f);
    globalSounds->BuySound = AudioClip::silence("BuySound", 0.5f);

    ricochet = createTemplate("Ricochet");
    bulletHole = createTemplate("BulletHole");
    smoke = createTemplate("Smoke");
    blood = createTemplate("Blood");
    shell = createTemplate("Shell");
    shell->addComponent<BoxCollider>(Vec3{0.02f, 0.02f, 0.05f});
    shell->addComponent<Rigidbody>();
    engine.world().beginBuild();   // The registry checks its keys when it wakes
    prefabs = createObject("PrefabManager")->addComponent<PrefabManager>();
    giveEnemyTemplates(*prefabs);
    prefabs->prefabs.push_back({"BloodEffect", blood});
    engine.world().endBuild();

    GameObject* ui = createObject("UI");
    GameObject* inGame = createObject("InGameUI", ui);
    GameObject* status = createObject("WeaponStatus", inGame);
    nameLabel = label(status, "WeaponNameText");
    ammoLabel = label(status, "AmmoText");
    GameObject* info = createObject("Info", inGame);
    shopLabel = label(info, "ShopText");
    warningLabel = label(info, "WarningText");
    noticeLabel = label(info, "NoticeText");
    shopPop = createObject("ShopPop");
    shopPop->setActive(false);
  }

  // A gun object with its animation, effects and sounds; the sight line runs along +z from `at`.
  WeaponBase* makeGun(const char* name, Vec3 at, GameObject* parent = nullptr, bool insertion = false) {
    GameObject* o = createObject(name, parent);
    o->transform().setPosition(at);
    o->addComponent<Animator>(insertion ? insertionGunController() : magazineGunController());
    WeaponBase* gun = o->addComponent<WeaponBase>();
    gun->weaponName = name;
    gun->reloadType = insertion ? ReloadType::INSERTION : ReloadType::MAGAZINE;
    gun->hitParticle = ricochet;
    gun->bulletImpact = bulletHole;
    gun->gunSmoke = smoke;
    gun->emptyCase = shell;
    gun->drySound = AudioClip::silence("Dry", 0.2f);
    gun->gunFireSound = AudioClip::silence("Shot", 0.2f);
    if (!gunSounds) gunSounds = createObject("GunSounds")->addComponent<SoundManager>();
    gun->soundManager = gunSounds;
    gun->shootPoint = createObject("ShootPoint", o);
    gun->muzzlePoint = createObject("MuzzlePoint", o);
    gun->caseSpawnPoint = createObject("CaseSpawnPoint", o);
    o->addComponent<GunSpy>();
    return gun;
  }

  // A player's movement controller as a scene gives it, on a new object built in one go: a
  // capsule, two silent footsteps and the main camera at eye height. `at` is where it stands.
  static PlayerMotor* makeMotor(const char* name, Vec3 at, GameObject** made = nullptr) {
    World::current().beginBuild();   // The motor checks its footsteps when it wakes
    GameObject* o = createObject(name);
    o->transform().setPosition(at);
    o->addComponent<CharacterController>();
    PlayerMotor* motor = o->addComponent<PlayerMotor>();
    motor->m_FootstepSounds = {AudioClip::silence("step0", 0.05f), AudioClip::silence("step1", 0.05f)};
    GameObject* eyes = createObject("Camera", o);
    eyes->tag = "MainCamera";
    eyes->transform().setLocalPosition({0, 0.8f, 0});
    eyes->addComponent<Camera>();
    World::current().endBuild();
    if (made) *made = o;
    return motor;
  }

  // With `root` given (a template), the target is built on it.
  static Target makeTarget(const char* name, Vec3 at, float health = 100.0f, GameObject* root = nullptr) {
    Target t;
    t.body = root ? root : createObject(name);
    t.body->tag = std::string(tags::kEnemy);
    t.body->transform().setPosition(at);
    t.body->addComponent<BoxCollider>(Vec3{1, 2, 1});
    t.health = t.body->addComponent<HealthManager>();
    t.health->health = health;
    t.body->addComponent<EnemyType>();
    t.reward = t.body->addComponent<KillReward>();
    t.reward->exp = 10;
    t.reward->fund = 5;
    t.head = createObject("Head", t.body);
    t.head->tag = std::string(tags::kHead);
    t.head->transform().setLocalPosition({0, 1.25f, 0});
    t.head->addComponent<SphereCollider>(0.25f);
    t.headHealth = t.head->addComponent<HealthManager>();
    t.headHealth->referer = t.health;
    t.head->addComponent<EnemyType>();
    return t;
  }

  static GameObject* wall(const char* name, Vec3 at, Vec3 size) {
    GameObject* o = createObject(name);
    o->transform().setPosition(at);
    o->addComponent<BoxCollider>(size);
    return o;
  }

  // The player: its first child carries the shop detector and holds "SoundManager" and, second,
  // "WeaponHolder" with the four guns (Glock, MP5K, M870, AKM in that order, all switched off).
  struct PlayerRig {
    GameObject* player = nullptr;
    GameObject* body = nullptr;
    ShopDetector* detector = nullptr;
    WeaponManager* manager = nullptr;
    SoundManager* sounds = nullptr;
    WeaponBase* glock = nullptr;
    WeaponBase* mp5k = nullptr;
    WeaponBase* m870 = nullptr;
    WeaponBase* akm = nullptr;
  };
  PlayerRig makePlayer() {
    PlayerRig r;
    r.player = createObject("Player");
    fund = r.player->addComponent<FundSystem>();
    r.body = createObject("FirstPersonCharacter", r.player);
    r.body->transform().setLocalPosition({0, 0.8f, 0});
    r.sounds = createObject("SoundManager", r.body)->addComponent<SoundManager>();
    GameObject* holder = createObject("WeaponHolder", r.body);
    r.manager = holder->addComponent<WeaponManager>();
    r.detector = r.body->addComponent<ShopDetector>();
    r.detector->shootPoint = createObject("DetectPoint", r.body);
    r.detector->detectRange = 5.0f;
    r.detector->purchasedSound = AudioClip::silence("Purchased", 0.3f);
    WeaponBase** slots[] = {&r.glock, &r.mp5k, &r.m870, &r.akm};
    const char* gunNames[] = {"Glock", "MP5K", "M870", "AKM"};
    for (int i = 0; i < 4; ++i) {
      *slots[i] = makeGun(gunNames[i], {0, 1, 0}, holder, i == 2);
      (*slots[i])->gameObject().setActive(false);
    }
    r.m870->weaponType = WeaponType::SHOTGUN;
    game->Player = r.player;
    return r;
  }

  // A shop item ahead of the player, level with the detector's raised ray.
  Shop* makeShopItem(ShopType kind, int price = 0, Vec3 at = {0, 1.8f, 3}) {
    GameObject* o = createObject("ShopItem");
    o->tag = std::string(tags::kShop);
    o->transform().setPosition(at);
    o->addComponent<BoxCollider>(Vec3{1, 1, 1})->setTrigger(true);
    Shop* shop = o->addComponent<Shop>();
    shop->shopType = kind;
    shop->price = price;
    return shop;
  }

  // The mission controller with its shop side filled in as a scene would, awoken once complete.
  struct ShopScene {
    GameProgression* progression = nullptr;
    GameObject* missionCompletePop = nullptr;
    GameObject* ammoItem = nullptr;
    GameObject* gunItems[3] = {};   // MP5K, M870, AKM
  };
  ShopScene makeProgression() {
    ShopScene s;
    engine.world().beginBuild();
    s.progression = createObject("GameProgression")->addComponent<GameProgression>();
    GameProgression& p = *s.progression;
    giveMissionTables(p);
    p.ShopPop = shopPop;
    s.missionCompletePop = createObject("MissionCompletePop");
    s.missionCompletePop->setActive(false);
    p.MissionCompletePop = s.missionCompletePop;
    s.ammoItem = createObject("AmmoItem");
    s.ammoItem->setActive(false);
    p.shop_Ammo = {s.ammoItem};
    giveShopTables(p);
    for (int i = 0; i < 3; ++i) s.gunItems[i] = p.Guns[static_cast<std::size_t>(i)].get();
    p.shop_MP5 = createObject("shop_MP5");
    p.shop_ShotGun = createObject("shop_ShotGun");
    p.shop_AK47 = createObject("shop_AK47");
    engine.world().endBuild();
    return s;
  }

  // Live objects made from a template (named "<template>(Clone)"), anywhere in the scene.
  static int countClones(const GameObject& original) {
    const std::string name = original.name + "(Clone)";
    int n = 0;
    std::vector<GameObject*> stack = rootObjects();
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (o->alive() && o->name == name) ++n;
      for (int i = 0; i < o->transform().childCount(); ++i) stack.push_back(&o->transform().child(i).gameObject());
    }
    return n;
  }

  // Times a clip has started playing, by clip name.
  int played(const std::string& clip) const {
    int n = 0;
    for (const VoiceRecord& v : audio.record()) n += v.clip == clip ? 1 : 0;
    return n;
  }

  // The gun is ready to fire now.
  static void ready(WeaponBase& gun) { gun.fireTimer = gun.fireRate; }
};

}  // namespace ob::test
