/*
 * Assembles the game scene as a chain of steps run over later frames, which share one GameLoad.
 * buildGameScene reads the tuning first and then queues clips, town, templates, game state,
 * interface, play wiring, missions, and last the guides with the checks. The order carries the
 * data: a step reads the anchors, components or interface objects that earlier steps stored. Gaps
 * found on the way are reported through contentError while building goes on, and checkScene looks
 * over the finished set. Sounds and voices sit in a static store that outlasts the scene.
 */
#include "content/game_scene.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/google_ad_manager.h"
#include "ads/share_script.h"
#include "content/game_ui.h"
#include "content/map.h"
#include "content/models.h"
#include "content/settings_check.h"
#include "content/synth.h"
#include "content/templates.h"
#include "content/tuning.h"
#include "content/ui_blocks.h"
#include "content/voices.h"
#include "enemies/enemy_spawner.h"
#include "enemies/health_manager.h"
#include "enemies/prefab_manager.h"
#include "game/bridge_trigger_arming.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/gate.h"
#include "game/global_sound_manager.h"
#include "game/network_manager.h"
#include "game/saved_progress.h"
#include "game/scene_util.h"
#include "game/shared_types.h"
#include "game/sound_manager.h"
#include "game/startup_text.h"
#include "platform/audio/audio.h"
#include "platform/core/data_root.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/settings/settings.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/tweeners.h"
#include "player/mobile_manager.h"
#include "weapons/aimed_item_labels.h"
#include "weapons/ammo_guide.h"
#include "weapons/shop.h"
#include "weapons/shop_detector.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace ob::content {
namespace {

using game::ShopType;
using game::Weapon;

// ---- What every load shares: the synthesised sounds and the spoken lines ----

struct Clips {
  Sounds sounds;
  Voices voices;
  // Filled by loadVoices and kept beside the clips, so checkClips can report the gaps again on a
  // rebuilt scene, when nothing is read anew.
  std::vector<std::string> missingVoices;
};

// Read once a run: the game scene is built again on every restart. The first load reads them a
// few files a frame (readClips); anything that asks before then has the rest read at once.
struct ClipStore {
  Clips clips;
  // Holds the reading position between frames. It exists from the first share until take() has
  // handed the sounds over.
  std::unique_ptr<SoundsReader> reader;
  bool soundsRead = false;
  bool voicesRead = false;
};

// The store is made on first use and lasts until the program ends. On a restart both flags are
// already true, so readSomeClips returns true at once and the clip step costs a single call.
ClipStore& clipStore() {
  static ClipStore store;
  return store;
}

// 1,048,576 bytes a frame for the sounds; the voices are not split by it.
constexpr std::size_t kClipBytesPerFrame = 1u << 20;

// One frame's share; true once every clip is in.
bool readSomeClips(std::size_t bytes) {
  ClipStore& s = clipStore();
  if (!s.soundsRead) {
    if (!s.reader) s.reader = std::make_unique<SoundsReader>(builtDataPath("sounds"));
    if (s.reader->readSome(bytes)) {
      s.clips.sounds = s.reader->take();
      s.reader.reset();
      s.soundsRead = true;
    }
    // False even when this call finished the sounds. The voices then wait for the next call, which
    // keeps the two loads out of one frame.
    return false;
  }
  if (!s.voicesRead) {
    // Read whole in one call, whatever byte share was asked for.
    s.clips.voices = loadVoices(&s.clips.missingVoices);
    s.voicesRead = true;
  }
  return true;
}

// A build step: reads a share, and comes back next frame until all are in.
void readClips() {
  if (!readSomeClips(kClipBytesPerFrame)) buildInLaterFrame(readClips);
}

// Finishes the reading on the spot if the frame-by-frame step has not done so: one call or more
// for the sounds, then one for the voices. Once they are in, the loop condition is true at the
// first test. The reference stays valid because the store is static.
const Clips& clips() {
  while (!readSomeClips(SIZE_MAX)) {
  }
  return clipStore().clips;
}

// ---- Light and the lobby ----

void buildLight() {
  renderSettings().ambientLight = {0.30f, 0.28f, 0.32f, 1.0f};
  renderSettings().fog = true;
  renderSettings().fogColor = {0.20f, 0.14f, 0.14f, 1.0f};
  renderSettings().fogStart = 25.0f;
  renderSettings().fogEnd = 95.0f;
  GameObject* moon = createObject("Moonlight");
  moon->transform().setEulerAngles({42.0f, -35.0f, 0.0f});
  Light* light = moon->addComponent<Light>();
  light->color = {0.85f, 0.80f, 0.86f, 1.0f};
  light->intensity = 0.9f;
}

GameObject* buildLobbyCamera(const MapLayout& map) {
  GameObject* cam = createObject("LobbyCamera");
  // Without the anchor the camera stays where createObject put it; the scene still gets its lobby
  // camera.
  if (const GameObject* at = map.anchor(anchors::kLobbyCamera)) {
    cam->transform().setPosition(at->transform().position());
    cam->transform().setRotation(at->transform().rotation());
  }
  Camera* camera = cam->addComponent<Camera>();
  // buildLight has set the fog colour in the town step, so empty background and fogged distance
  // share one colour. Building the camera before the light would pick up whatever colour was there
  // earlier.
  camera->backgroundColor = renderSettings().fogColor;
  camera->fieldOfView = 50.0f;
  cam->addComponent<AudioListener>();
  return cam;
}

// ---- Sounds ----

void buildSounds(GameObject* gmObject, game::GameManager& gm) {
  // Through clips() this works even if the reading step has not finished. The managers get their
  // clips here, in the same step that creates them.
  const Clips& c = clips();
  GameObject* globalObject = createObject(std::string(game::names::kGlobalSoundManager));
  game::GlobalSoundManager* g = globalObject->addComponent<game::GlobalSoundManager>();
  g->NewCreature = c.voices.NewCreature;
  g->HeadShot = c.voices.HeadShot;
  g->BraceYourself = c.voices.BraceYourself;
  g->GameplayTip = c.voices.GameplayTip;
  g->FollowInstructions = c.voices.FollowInstructions;
  g->WeaponUnlock = c.voices.WeaponUnlock;
  g->LabDoorUnlocked = c.voices.LabDoorUnlocked;
  g->Door = c.sounds.Door;
  g->BuySound = c.sounds.Purchase;
  g->LowAmmo = c.voices.LowAmmo;
  g->DogBark = c.sounds.DogBark;
  g->PlayerHitSound = c.sounds.PlayerHit;
  g->MissionFailed = c.voices.MissionFailed;
  g->AdNotAvailable = c.voices.AdNotAvailable;
  g->NewZombieDeath = c.sounds.ZombieDeath;

  // The scene's own one-shot player, beside the one the player's camera carries.
  createObject("SceneSounds")->addComponent<game::SoundManager>();

  GameObject* music = createObject("Music", gmObject);
  AudioSource* source = music->addComponent<AudioSource>();
  source->clip = c.sounds.MusicOutside;
  source->loop = true;
  source->channel = AudioChannel::Music;
  // The manager receives the source and both loops, so it has what it needs to change the music.
  // The source itself starts with the outside loop, also when the run begins in the laboratory.
  gm.Source = source;
  gm.BG_Default = c.sounds.MusicOutside;
  gm.BG_Lab = c.sounds.MusicLab;
}

Color dim(Color c, float k) { return {c.r * k, c.g * k, c.b * k, 1.0f}; }

// ---- Shop items ----

struct ShopItems {
  std::vector<Ref<GameObject>> ammo;   // The street's box, then the laboratory's
  std::vector<Ref<GameObject>> guns;   // MP5K, M870, AKM
};

// A stand with the item's model on top, one solid box the detector's ray meets, tagged "Shop".
GameObject* shopItem(const MapLayout& map, std::string_view anchorName, const Tuning& tuning, ShopType kind) {
  // The anchor is passed by name beside the kind because the three ammunition boxes share one kind
  // and differ only in where they stand.
  const GameObject* at = map.anchor(anchorName);
  // The enum's value indexes kShopTypes, so that table must keep the enum's order. Items of one
  // kind get the same object name.
  GameObject* item = createObject("Shop_" + std::string(kShopTypes[static_cast<int>(kind)]) + "_Item");
  item->tag = std::string(game::tags::kShop);
  if (at) {
    item->transform().setPosition(at->transform().position());
    item->transform().setRotation(at->transform().rotation());
  } else {
    // The item is still built without its anchor, so the ammunition and gun lists keep their
    // length and order.
    contentError("Game scene: the map has no anchor " + std::string(anchorName) + " for a shop item");
  }
  game::Shop* shop = item->addComponent<game::Shop>();
  shop->shopType = kind;
  // With no entry the title, description and price keep the component's defaults, and the item is
  // built all the same.
  if (const ShopItemTuning* t = tuning.shopItem(static_cast<int>(kind))) {
    shop->title = t->title;
    shop->description = t->description;
    shop->price = tuning.gunPrice(game::weaponName(game::weaponSold(kind)));   // 0 for what is not a gun
  } else {
    contentError("Game scene: " + tuningPath() + " has no shop entry for " + std::string(kShopTypes[static_cast<int>(kind)]));
  }
  // The centre is raised by half of the 0.7 height, so the box stands on the item's origin and
  // spans heights 0 to 0.7.
  item->addComponent<BoxCollider>(Vec3{0.9f, 0.7f, 0.9f}, Vec3{0.0f, 0.35f, 0.0f});
  using models::Shape;
  switch (kind) {
    case ShopType::AMMO:
      models::crate(item, "Box", 0.6f);
      // The label is 0.02 thick and centred at 0.31, so it spans 0.30 to 0.32 and lies on the face
      // of a crate 0.6 across instead of inside it.
      models::part(item, "Label", Shape::Box, {0.95f, 0.78f, 0.2f, 1.0f}, {0.0f, 0.32f, 0.31f}, {0.4f, 0.16f, 0.02f}, {},
                   {0.4f, 0.3f, 0.0f, 1.0f});
      break;
    case ShopType::WEAPON_MP5K:
    case ShopType::WEAPON_M870:
    case ShopType::WEAPON_AKM: {
      models::part(item, "Stand", Shape::Box, {0.25f, 0.25f, 0.28f, 1.0f}, {0.0f, 0.05f, 0.0f}, {0.7f, 0.1f, 0.5f});
      GameObject* gun = models::gun(item, game::weaponName(game::weaponSold(kind)));
      // With no model for the weapon the stand remains, and can still be aimed at through its
      // collider.
      if (gun) {
        gun->transform().setLocalPosition({0.0f, 0.35f, 0.0f});
        gun->transform().setLocalEulerAngles({0.0f, 90.0f, 0.0f});
        gun->transform().setLocalScale(Vec3::one() * 1.6f);
      }
      break;
    }
    default: {
      // The last colour covers whatever reaches the default case and is neither damage nor recoil;
      // from buildShop that is the reload upgrade.
      const Color glow = kind == ShopType::UPGRADE_DAMAGE   ? Color{0.9f, 0.2f, 0.15f, 1.0f}
                         : kind == ShopType::UPGRADE_RECOIL ? Color{0.2f, 0.5f, 0.95f, 1.0f}
                                                            : Color{0.25f, 0.85f, 0.3f, 1.0f};
      models::part(item, "Station", Shape::Box, {0.3f, 0.32f, 0.35f, 1.0f}, {0.0f, 0.3f, 0.0f}, {0.6f, 0.6f, 0.6f});
      models::part(item, "Core", Shape::Sphere, glow, {0.0f, 0.75f, 0.0f}, {0.3f, 0.3f, 0.3f}, {}, dim(glow, 0.6f));
      break;
    }
  }
  return item;
}

ShopItems buildShop(const MapLayout& map, const Tuning& tuning) {
  ShopItems items;
  const std::string prefix(anchors::kShopPrefix);
  // The order is relied on elsewhere: StartMoment::Shop takes entry 0 as the street's box. The
  // bridge's box comes third, and checkScene expects exactly three.
  items.ammo.emplace_back(shopItem(map, prefix + "AMMO", tuning, ShopType::AMMO));
  items.ammo.emplace_back(shopItem(map, prefix + "AMMO_Lab", tuning, ShopType::AMMO));
  items.ammo.emplace_back(shopItem(map, prefix + "AMMO_Bridge", tuning, ShopType::AMMO));
  for (ShopType kind : {ShopType::WEAPON_MP5K, ShopType::WEAPON_M870, ShopType::WEAPON_AKM}) {
    GameObject* gun = shopItem(map, prefix + std::string(kShopTypes[static_cast<int>(kind)]), tuning, kind);
    gun->setActive(false);   // Shown once unlocked
    items.guns.emplace_back(gun);
  }
  // The upgrade stations stay switched on and are left out of the returned lists, so
  // GameProgression is given no handle on them here.
  for (ShopType kind : {ShopType::UPGRADE_DAMAGE, ShopType::UPGRADE_RECOIL, ShopType::UPGRADE_RELOAD})
    shopItem(map, prefix + std::string(kShopTypes[static_cast<int>(kind)]), tuning, kind);
  return items;
}

// ---- Gates ----

void buildGate(const GateLayout& layout, float speed, bool startOpen) {
  // Returns before anything is attached, so a gate lacking either part gets no Gate component at
  // all.
  if (!layout.door || !layout.trigger) return contentError("Game scene: the gate " + layout.name + " has no door or trigger");
  TweenPosition* ends = layout.door->addComponent<TweenPosition>();
  ends->from = layout.closedPosition;
  ends->to = layout.openPosition;
  ends->setEnabled(false);   // Only holds the two positions; the gate moves the door itself
  // Both positions are local to the door's parent, hence setLocalPosition. A door moved here
  // already stands at its open end when the scene wakes.
  if (startOpen) layout.door->transform().setLocalPosition(layout.openPosition);
  game::Gate* gate = layout.trigger->addComponent<game::Gate>();
  gate->GateObject = layout.door;
  gate->GateSpeed = speed;
}

// ---- Laboratory and bridge ----

GameObject* marker(const char* name, Vec3 at, Color glow) {
  GameObject* o = createObject(name);
  o->transform().setPosition(at);
  models::part(o, "Beacon", models::Shape::Sphere, glow, {}, {0.5f, 0.5f, 0.5f}, {}, glow);
  o->setActive(false);
  return o;
}

// A glowing arrow lying on the ground, pointing along its +z; switched off.
GameObject* groundArrow(const char* name, Color glow) {
  GameObject* o = createObject(name);
  // The shaft runs from z -1.4 to 0.2. Each head bar is 1 long and turned 45 degrees, reaching
  // about 0.35 either way from its centre, so the left one goes from (-0.7, 0.1) to (0, 0.8) in x
  // and z and meets the right one at the tip. The undersides lie 0.025 above the origin, clear of
  // ground at that height.
  models::part(o, "Shaft", models::Shape::Box, glow, {0.0f, 0.05f, -0.6f}, {0.4f, 0.05f, 1.6f}, {}, dim(glow, 0.7f));
  models::part(o, "HeadL", models::Shape::Box, glow, {-0.35f, 0.05f, 0.45f}, {0.3f, 0.05f, 1.0f}, {0.0f, 45.0f, 0.0f},
               dim(glow, 0.7f));
  models::part(o, "HeadR", models::Shape::Box, glow, {0.35f, 0.05f, 0.45f}, {0.3f, 0.05f, 1.0f}, {0.0f, -45.0f, 0.0f},
               dim(glow, 0.7f));
  o->setActive(false);
  return o;
}

GameObject* arrow(const MapLayout& map) {
  GameObject* o = groundArrow("LabArrow", {0.3f, 1.0f, 0.4f, 1.0f});
  // Only the position is taken from the anchor. Its rotation is not, so the arrow points along the
  // world's +z until something turns it.
  if (const GameObject* at = map.anchor(anchors::kLabArrow)) o->transform().setPosition(at->transform().position());
  return o;
}

std::vector<Ref<GameObject>> bridgeEnemies(const MapLayout& map, const Tuning& tuning, const GameTemplates& t) {
  std::vector<Ref<GameObject>> out;
  GameObject* root = createObject("BridgeEnemies");
  for (std::size_t i = 0; i < tuning.BridgeEnemies.size(); ++i) {
    GameObject* kind = t.enemy(tuning.BridgeEnemies[i]);
    // An unknown name is skipped but its index still counts, so the others keep their own places:
    // with the second of four names unknown, enemies stand at points 1, 3 and 4.
    if (!kind) {
      contentError("Game scene: no template for the bridge enemy \"" + tuning.BridgeEnemies[i] + "\"");
      continue;
    }
    // Name i goes with point i. The first point that is absent or null ends the list, and the
    // names after it get no enemy even if their own points exist.
    if (i >= map.bridgeEnemyPoints.size() || !map.bridgeEnemyPoints[i]) {
      contentError("Game scene: the map has no place for bridge enemy " + std::to_string(i + 1));
      break;
    }
    const Transform& at = map.bridgeEnemyPoints[i]->transform();
    GameObject* enemy = instantiate(*kind, at.position(), at.rotation(), root);
    // Switched off in the same step that makes it, so it does not wake with the rest of the scene.
    enemy->setActive(false);
    out.emplace_back(enemy);
  }
  return out;
}

// ---- Enemies ----

void buildEnemies(const MapLayout& map, const Tuning& tuning, const GameTemplates& t, GameObject*& spawnerObject) {
  GameObject* prefabsObject = createObject(std::string(game::names::kPrefabManager));
  game::PrefabManager* prefabs = prefabsObject->addComponent<game::PrefabManager>();
  // A kind without a template is left out silently here; checkTemplates reports it at the end.
  for (std::string_view key : kEnemyKinds)
    if (GameObject* kind = t.enemy(key)) prefabs->prefabs.push_back({std::string(key), kind});
  // The blood effect shares the enemies' table under its own key, so that key must differ from the
  // enemy kinds.
  prefabs->prefabs.push_back({std::string(game::kBloodEffectKey), t.blood});
  for (const LevelEnemiesTuning& level : tuning.LevelEnemies) {
    game::EnemyArray entry;
    entry.Objective = level.Objective;
    entry.Level = level.Level;
    entry.EnemiesAmount = level.EnemiesAmount;
    for (const std::string& key : level.Enemies) {
      GameObject* kind = t.enemy(key);
      if (!kind) contentError("Game scene: mission " + std::to_string(level.Level) + " names no template \"" + key + "\"");
      // A null kind is added too, which keeps the mission's list as long as the tuning's and its
      // entries at the same indices. Code that reads the list has to allow for such an entry.
      entry.Enemies.emplace_back(kind);
    }
    prefabs->LevelEnemies.push_back(std::move(entry));
  }

  spawnerObject = createObject("EnemySpawner");
  game::EnemySpawner* spawner = spawnerObject->addComponent<game::EnemySpawner>();
  spawner->respawnDuration = tuning.EnemySpawner.respawnDuration;
  spawner->startHealth = tuning.EnemySpawner.startHealth;
  spawner->startMoveSpeed = tuning.EnemySpawner.startMoveSpeed;
  spawner->startDamage = tuning.EnemySpawner.startDamage;
  spawner->startEXP = tuning.EnemySpawner.startEXP;
  spawner->startFund = tuning.EnemySpawner.startFund;
  spawner->spawnPoints = map.spawnPoints;
  spawner->labSpawnPoints = map.labSpawnPoints;
  spawnerObject->setActive(false);   // Switched on by the NetworkManager when play starts
}

// ---- Checks ----

void need(bool present, std::string_view what) {
  // Reports and returns, so one run of the checks can list several gaps instead of stopping at the
  // first.
  if (!present) contentError("Game scene: " + std::string(what) + " is missing");
}

void checkInterface(const GameUi& ui) {
  // Paths the components find at their first frame, when the interface is already switched on.
  const char* paths[] = {"CharacterStatus/HealthText", "CharacterStatus/LevelText", "CharacterStatus/ExpText",
                         "CharacterStatus/ExpText/Slider", "CharacterStatus/FundText", "Info/RewardText",
                         "Info/ShopText", "Info/WarningText", "WeaponStatus/WeaponNameText", "WeaponStatus/AmmoText"};
  for (const char* path : paths) {
    // Without the in-game interface t stays null and each path in the list is reported on its own.
    const Transform* t = ui.inGameUI ? ui.inGameUI->transform().find(path) : nullptr;
    const bool slider = std::string_view(path).ends_with("Slider");
    // An absent object and an object with the wrong component give the same message. The path that
    // ends in "Slider" needs a Slider, the others a Text.
    const bool ok = t && (slider ? t->gameObject().getComponent<Slider>() != nullptr : t->gameObject().getComponent<Text>() != nullptr);
    if (!ok) contentError("Game scene: UI/InGameUI/" + std::string(path) + (slider ? " has no slider" : " has no text label"));
  }
  for (const GameObject* flash : {ui.hitMarker, ui.headShot, ui.damageFlash})
    if (!flash || !flash->getComponent<TweenColor>()) contentError("Game scene: a screen flash has no colour tweener");
  need(ui.reviveFill && ui.reviveFill->gameObject().getComponent<TweenFill>(), "the revive ring's fill tweener");
  need(ui.reviveWarning && ui.reviveWarning->getComponent<TweenScale>(), "the network warning's scale tweener");
  need(ui.countdown && ui.countdown->getComponent<Text>(), "the countdown label");
  checkSettingsControls(ui.pauseSettings, "Game scene: the pause pop-up");
}

void checkTemplates(const GameTemplates& t) {
  need(t.player != nullptr, "the player template");
  if (t.player) {
    const Transform& root = t.player->transform();
    // Walks by index, not by name, so an object inserted ahead of either step is reported even
    // where a lookup by path would still succeed. The child counts are tested first to keep
    // child() in range.
    const Transform* holder = root.childCount() > 0 && root.child(0).childCount() > 1 ? &root.child(0).child(1) : nullptr;
    if (!holder || holder->gameObject().name != game::names::kWeaponHolder)
      contentError("Game scene: the player's weapon holder is not the second child of its first child");
    else
      for (std::size_t i = 0; i < kGunOrder.size(); ++i)
        if (holder->childCount() <= static_cast<int>(i) || holder->child(static_cast<int>(i)).gameObject().name != kGunOrder[i])
          contentError("Game scene: the weapon holder's child " + std::to_string(i) + " is not " + std::string(kGunOrder[i]));
  }
  for (std::string_view key : kEnemyKinds) need(t.enemy(key) != nullptr, "the enemy template " + std::string(key));
  need(t.blood != nullptr, "the blood effect template");
  need(t.bulletSpark != nullptr, "the bullet spark template");
  need(t.droneDeath != nullptr, "the drone death template");
}

void checkClips() {
  for (const std::string& path : clips().missingVoices) contentError("Game scene: the spoken line " + path + " is missing");
}

}  // namespace

namespace {

// ---- Building the scene over frames ----
//
// The scene is built a part a frame behind a loading panel, so tapping PLAY never stalls a frame:
// each step below builds one thing and keeps what later steps need in the load's shared state.
// What the steps make wakes together once the last has run (buildInLaterFrame, scene.h).

struct GameLoad {
  Tuning tuning;
  MapLayout map;
  GameTemplates templates;
  GameUi ui;
  int stored = 0;
  bool inLab = false;
  // Null until buildGameState has run. Later steps use these pointers without a test, so a step
  // that needs them must be queued behind it. The scene's objects own the components; these are
  // borrowed.
  GameObject* gmObject = nullptr;
  game::GameManager* gm = nullptr;
  game::NetworkManager* network = nullptr;
  GameObject* progressionObject = nullptr;
  game::GameProgression* gp = nullptr;
  game::MobileManager* mobile = nullptr;
  game::ShareScript* share = nullptr;
};
using Load = std::shared_ptr<GameLoad>;

// A dark screen with the game's name and a bar that fills as the steps run; it goes once the
// scene is awake, from that frame's picture already: the first frame of the awake town is drawn
// without a full screen over it.
class LoadingPanel : public Component {
 public:
  Ref<Image> bar;
  void update() override {
    const float done = sceneBuildProgress();
    // The floor keeps a sliver of the bar visible at the start: progress 0 shows 0.02, progress
    // 0.5 shows 0.5.
    if (bar) bar->fillAmount = std::max(0.02f, done);
    if (done < 1.0f) return;
    // Switched off before destroy, which, unlike destroyImmediate, is not asked to remove the
    // object on the spot.
    gameObject().setActive(false);
    destroy(&gameObject());
  }
};

void buildLoadingPanel() {
  GameObject* root = createObject("LoadingUI");
  Canvas* canvas = root->addComponent<Canvas>();
  canvas->referenceResolution = kCanvasReference;
  canvas->matchWidthOrHeight = 1.0f;
  canvas->sortingOrder = 100;   // Over everything the steps build
  GameObject* back = filling(root, "Backdrop");
  back->addComponent<Image>()->color = {0.07f, 0.07f, 0.08f, 1.0f};
  RectTransform* title = element(root, "Title", {0.5f, 0.5f}, {0.0f, 60.0f}, {800.0f, 70.0f});
  Text* text = title->gameObject().addComponent<Text>();
  text->text = "LOADING";
  text->fontSize = 44.0f;
  text->fontStyle = FontStyle::Bold;
  text->color = {0.94f, 0.92f, 0.87f, 1.0f};
  text->horizontal = HorizontalAlign::Center;
  text->vertical = VerticalAlign::Middle;
  text->raycastTarget = false;
  RectTransform* track = element(root, "Track", {0.5f, 0.5f}, {0.0f, -10.0f}, {520.0f, 14.0f});
  track->gameObject().addComponent<Image>()->color = {0.20f, 0.21f, 0.23f, 0.95f};
  GameObject* fill = filling(&track->gameObject(), "Bar");
  Image* bar = fill->addComponent<Image>();
  bar->color = {0.72f, 0.12f, 0.09f, 0.95f};
  // The bar has the track's full size and the fill amount uncovers part of it: at 0.25, 130 of the
  // 520 units.
  bar->fillMethod = FillMethod::Horizontal;
  bar->fillAmount = 0.02f;
  root->addComponent<LoadingPanel>()->bar = bar;
}

void buildTown(GameLoad& l) {
  buildLight();
  l.map = buildMap();
}

void buildGameState(GameLoad& l) {
  l.stored = game::GameProgression::storedMission();
  l.inLab = game::NetworkManager::StartsInLab();
  // The ad manager is kept across loads, so a restart finds the instance in place. Without this
  // test a rebuild would add another one.
  if (!game::GoogleAdManager::Instance) {
    GameObject* ads = createObject("GoogleAdManager");
    ads->addComponent<game::GoogleAdManager>();
    keepAcrossLoads(ads);
  }
  l.gmObject = createObject(std::string(game::names::kGameManager));
  l.gm = l.gmObject->addComponent<game::GameManager>();
  l.network = l.gmObject->addComponent<game::NetworkManager>();
  l.progressionObject = createObject("GameProgression");
  l.gp = l.progressionObject->addComponent<game::GameProgression>();
  GameObject* mobileObject = createObject("MobileManager");
  l.mobile = mobileObject->addComponent<game::MobileManager>();
  l.share = createObject("ShareScript")->addComponent<game::ShareScript>();
  // Comes after the GameManager is made, since the music object becomes its child and its source
  // and loops are written into it.
  buildSounds(l.gmObject, *l.gm);
}

// The lobby camera, the enemies, and the links from the game's state to the interface.
void buildPlayAndWiring(GameLoad& l) {
  const GameUi& ui = l.ui;
  GameObject* lobbyCam = buildLobbyCamera(l.map);
  GameObject* spawnerObject = nullptr;
  buildEnemies(l.map, l.tuning, l.templates, spawnerObject);

  game::NetworkManager* network = l.network;
  // This is the template, not a player in the scene; no player is created by the building steps.
  network->player = l.templates.player;
  // A missing anchor gives null here without a message; checkScene reports it once the wiring is
  // done.
  network->spawnPoint = l.map.anchor(anchors::kPlayerSpawn);
  network->spawnPoint_Lab = l.map.anchor(anchors::kPlayerSpawnLab);
  network->enemySpawner = spawnerObject;
  network->lobbyCam = lobbyCam;
  network->lobbyUI = ui.lobbyUI;
  network->inGameUI = ui.inGameUI;

  game::GameManager* gm = l.gm;
  gm->RevivePop = ui.revivePop;
  gm->PausePop = ui.pausePop;
  gm->GameOverPop = ui.gameOverPop;
  gm->ReviveWarning = ui.reviveWarning;
  gm->ReviveFillImage = ui.reviveFill;
  gm->text_Kills = ui.reviveKills;
  gm->text_ReviveSeconds = ui.reviveSeconds;
  gm->text_TempKills = ui.tempKills;
  // The same object that NetworkManager was given above, so both managers hold the one lobby
  // camera.
  gm->LobbyCam = lobbyCam;
  gm->HeadShotImage = ui.headShot;
  gm->DamageCrosshair = ui.hitMarker;
  gm->DamageEffect = ui.damageFlash;
  gm->BulletHitSpark = l.templates.bulletSpark;
  gm->DroneDeadEffect = l.templates.droneDeath;
  gm->BuyButton = ui.buyButton;
  gm->pauseSettings = ui.pauseSettings;

  l.mobile->v_Joystick = ui.joystick;
}

// Missions, the laboratory, the bridge and the shop.
void buildMissions(GameLoad& l) {
  const GameUi& ui = l.ui;
  const MapLayout& map = l.map;
  game::GameProgression* gp = l.gp;
  gp->EnemySpawnAmount = l.tuning.EnemySpawnAmount;
  gp->Objectives = l.tuning.Objectives;
  gp->MissionCompletePop = ui.missionCompletePop;
  gp->UpgradeButton = ui.upgradeButton;
  gp->ObjectiveText = ui.objectiveText;
  gp->GunUnlockedText = ui.gunUnlockedText;
  gp->DoorUnlockText = ui.doorUnlockText;
  gp->test = ui.debugText;
  gp->ShopPop = ui.shopPop;
  // A lookup with find leaves Lab null when the map has no such volume, and checkScene then
  // reports it. Indexing the map with [] would add an empty entry instead.
  if (auto it = map.volumes.find(volumes::kLab); it != map.volumes.end()) {
    gp->Lab = it->second;
    it->second->setActive(false);   // Closed until mission 4 is won
  }
  if (auto it = map.volumes.find(volumes::kBridgeTrigger); it != map.volumes.end()) {
    gp->BridgeTrigger = it->second;
    it->second->setActive(false);
    // The arming component sits on the progression object because the trigger itself has just been
    // switched off; a component on the trigger would be inactive along with it.
    l.progressionObject->addComponent<game::BridgeTriggerArming>()->trigger = it->second;
  }
  for (const GateLayout& gate : map.gates) {
    const bool lab = gate.name == anchors::kLabDoor;
    // Only the laboratory's door can start open, and only when the run begins inside. Other gates
    // start where the map put them.
    buildGate(gate, l.tuning.GateSpeed, lab && l.inLab);
    if (lab && gate.trigger) {
      gp->LabDoor = gate.trigger;   // The door answers the player only once the laboratory is open
      // Switched off even when the door starts open. The triggers of the other gates stay on.
      gate.trigger->setActive(false);
    }
  }
  const GameObject* door = map.anchor(anchors::kLabDoor);
  // The beacon hangs 4.6 above the door's position and 0.8 toward -z. Without the door anchor it
  // is built around the origin, at (0, 4.6, -0.8).
  gp->LabDoorIndicator = marker("LabDoorIndicator", (door ? door->transform().position() : Vec3{}) + Vec3{0.0f, 4.6f, -0.8f},
                                {0.3f, 1.0f, 0.4f, 1.0f});
  gp->LabArrowIndicator = arrow(map);
  gp->BridgeEnemies = bridgeEnemies(map, l.tuning, l.templates);
  gp->CamZoom_Bridge = map.anchor(anchors::kCamZoomBridge);
  const ShopItems shop = buildShop(map, l.tuning);
  gp->shop_Ammo = shop.ammo;
  gp->Guns = shop.guns;
  // The Glock has no shop display, so Guns runs one behind this list: Guns[0] is the MP5K, which
  // is weapons[1]. A change to one order has to be made in the other.
  gp->weapons = {Weapon::Glock, Weapon::MP5K, Weapon::M870, Weapon::AKM};
}

// The countdown before the first wave, the ammunition guide, the aimed item's labels.
void buildPlayGuides(GameLoad& l) {
  const GameUi& ui = l.ui;
  // Added to the countdown label that the interface step built; the label is used here before
  // checkScene tests it, so it has to exist by now.
  game::StartupText* countdown = ui.countdown->addComponent<game::StartupText>();
  countdown->beep = clips().sounds.Beep;
  game::AmmoGuide* guide = ui.inGameUI->addComponent<game::AmmoGuide>();
  guide->arrow = groundArrow("AmmoArrow", {1.0f, 0.75f, 0.2f, 1.0f});
  game::AimedItemLabels* aimed = ui.inGameUI->addComponent<game::AimedItemLabels>();
  // Gives an empty reference when the path leads nowhere, and reports nothing.
  const auto text = [&](std::string_view path) -> Ref<Text> {
    // Drops three characters, so "UI/InGameUI/Info" is searched as "InGameUI/Info" below the
    // canvas. A path without that prefix would lose part of its first name, and one shorter than
    // three characters makes substr throw.
    const Transform* t = ui.canvas->transform().find(path.substr(3));   // Below "UI/"
    return t ? Ref<Text>(t->gameObject().getComponent<Text>()) : Ref<Text>();
  };
  // Titles and descriptions pair by index: entry 0 is the item's labels, entry 1 the shop item's.
  aimed->titles = {text(ui_paths::kItemTitle), text(ui_paths::kShopItemTitle)};
  aimed->descriptions = {text(ui_paths::kItemDescription), text(ui_paths::kShopItemDescription)};
  guide->outOfAmmoText = text(ui_paths::kOutOfAmmo);

}

void checkScene(const GameLoad& l) {
  const game::GameManager* gm = l.gm;
  const game::GameProgression* gp = l.gp;
  // Runs after the last part is built and reads what the earlier steps stored, so a new link made
  // in a step can be tested here. A failed check does not undo the scene.
  checkTemplates(l.templates);
  checkInterface(l.ui);
  checkClips();
  need(l.map.spawnPoints.size() == 5 && l.map.labSpawnPoints.size() == 5, "a full set of spawn points");
  need(l.network->spawnPoint != nullptr && l.network->spawnPoint_Lab != nullptr, "a player spawn point");
  need(gp->CamZoom_Bridge != nullptr, "the bridge camera target CamZoom_Bridge");
  need(gp->Lab != nullptr && gp->LabDoor != nullptr && gp->BridgeTrigger != nullptr, "a laboratory or bridge volume");
  need(!gp->BridgeEnemies.empty(), "the bridge enemies");
  need(l.tuning.LevelEnemies.size() == static_cast<std::size_t>(kMissionCount), "an enemy table for each mission");
  need(gm->RevivePop != nullptr && gm->PausePop != nullptr && gm->GameOverPop != nullptr, "a pop-up of the GameManager");
  need(gm->text_TempKills != nullptr && gm->text_Kills != nullptr, "a kill counter label");
  // The null tests come before frames(), so a missing clip is not dereferenced. A clip that exists
  // but holds zero frames counts as missing too.
  need(gm->Source != nullptr && gm->BG_Default && gm->BG_Lab && gm->BG_Default->frames() > 0 && gm->BG_Lab->frames() > 0,
       "the music source or one of its two loops");
  need(gp->MissionCompletePop != nullptr && gp->ShopPop != nullptr && gp->ObjectiveText != nullptr &&
           gp->GunUnlockedText != nullptr && gp->UpgradeButton != nullptr,
       "a part of the mission-complete or shop pop-up");
  need(gp->shop_Ammo.size() == 3 && gp->Guns.size() == 3, "the three ammunition boxes or the three gun displays");
  need(l.mobile->v_Joystick != nullptr, "the on-screen joystick");
}

}  // namespace

void buildGameScene() {
  // Each step that needs the load captures this pointer by value, which keeps it alive after the
  // function returns and frees it when the last holder is gone.
  const Load load = std::make_shared<GameLoad>();
  std::string error;
  // Without its tuning the scene has no guns, missions or enemies to play: one error, and no scene.
  if (!loadTuning(tuningPath(), load->tuning, error)) return refuseScene(error);
  // The navigation service is optional; without it the scene is built in the same way.
  if (auto* nav = Engine::current().findSystem<NavigationSystem>()) nav->setGeometrySource(mapNavGeometry());
  buildLoadingPanel();
  buildInLaterFrame(readClips);   // The sounds and the spoken lines, on the first load of a run
  buildInLaterFrame([load] { buildTown(*load); });
  // Needs the tuning and the finished sounds. clips() reads whatever is still outstanding, so the
  // templates do not get half a set.
  buildInLaterFrame([load] { load->templates = buildGameTemplates(load->tuning, clips().sounds); });
  buildInLaterFrame([load] { buildGameState(*load); });
  buildInLaterFrame([load] {
    GameLoad& l = *load;
    // Takes the components that buildGameState made and must run before the wiring steps, which
    // copy the interface's objects into them. The last argument is true for a stored mission of 0
    // or 1 and false from 2 on.
    l.ui = buildGameUi({l.gm, l.gp, l.mobile, l.share}, l.stored <= 1);
  });
  buildInLaterFrame([load] { buildPlayAndWiring(*load); });
  buildInLaterFrame([load] { buildMissions(*load); });
  // The checks share the last step with the guides and follow them, so no later step can change
  // what was checked.
  buildInLaterFrame([load] {
    buildPlayGuides(*load);
    checkScene(*load);
  });
}

}  // namespace ob::content
