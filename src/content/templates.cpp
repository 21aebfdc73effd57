// The game's templates: the player with its guns, the enemies, the drone's bullet and the effects.
#include "content/templates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content/effects.h"
#include "content/models.h"
#include "content/synth.h"
#include "content/tuning.h"
#include "enemies/bullet.h"
#include "enemies/chasing.h"
#include "enemies/drone.h"
#include "enemies/enemy_type.h"
#include "enemies/health_manager.h"
#include "game/fund_system.h"
#include "game/kill_reward.h"
#include "game/level_system.h"
#include "game/shared_types.h"
#include "game/sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/time.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "player/player.h"
#include "player/player_motor.h"
#include "weapons/gun_sounds.h"
#include "weapons/shop_detector.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_bob.h"
#include "weapons/weapon_manager.h"
#include "weapons/weapon_sway.h"

namespace ob::content {

namespace {

using namespace ob::game;
namespace ga = ob::game::gunanim;

constexpr float kPi = 3.14159265f;
// Holds a state time beyond 1 at the final pose rather than overshooting it: 1.3 becomes 1. Both
// posers feed animation times through this.
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// ---- Effects ----

// Every effect outlives the longest of the gun's own removal times a little, so whichever
// comes first, nothing is left behind.
GameObject* particleEffect(const char* name, ParticleSettings settings, float seconds) {
  // EffectLifetime begins its countdown in start(), and templates run no hooks, so the seconds
  // count from the first frame of a stamped copy and not from here.
  GameObject* t = createTemplate(name);
  t->addComponent<ParticleSystem>(settings);
  t->addComponent<EffectLifetime>()->seconds = seconds;
  return t;
}

// Sets up a positional source: with linear rolloff it is at full volume within 2 units and fades
// out towards 60. A null clip also switches playOnAwake off, so a missing sound stays silent. The
// source is returned so that callers can adjust it, as the shell case does with its volume and the
// drone with its looping hum.
AudioSource* oneShotSource(GameObject* o, const ClipPtr& clip, bool playOnAwake) {
  AudioSource* a = o->addComponent<AudioSource>();
  a->clip = clip;
  a->playOnAwake = playOnAwake && clip != nullptr;
  a->spatialBlend = 1.0f;
  a->minDistance = 2.0f;
  a->maxDistance = 60.0f;
  a->rolloff = Rolloff::Linear;
  return a;
}

// Fills in the effect pointers that buildGun and buildEnemies copy later. Those copies are plain
// pointers taken at that moment, so this has to run before either of them.
void buildEffects(GameTemplates& t, const Sounds& sounds) {
  t.blood = particleEffect("Blood", blood(), 2.0f);
  t.ricochet = particleEffect("Ricochet", sparks(), 1.5f);
  oneShotSource(t.ricochet, sounds.Ricochet, true);
  t.smoke = particleEffect("Smoke", smoke(), 3.0f);
  t.bulletSpark = particleEffect("BulletSpark", sparks(), 1.5f);

  t.bulletHole = createTemplate("BulletHole");
  models::part(t.bulletHole, "Hole", models::Shape::Box, Color{0.05f, 0.05f, 0.05f, 1.0f}, {0, 0, 0.004f},
               {0.07f, 0.07f, 0.006f});
  t.bulletHole->addComponent<EffectLifetime>()->seconds = 12.0f;

  t.bulletCase = createTemplate("BulletCase");
  t.bulletCase->tag = std::string(tags::kBulletCase);
  models::part(t.bulletCase, "Brass", models::Shape::Cylinder, Color{0.85f, 0.65f, 0.2f, 1.0f}, {}, {0.012f, 0.035f, 0.012f},
               {90, 0, 0});
  BoxCollider* caseBox = t.bulletCase->addComponent<BoxCollider>(Vec3{0.015f, 0.015f, 0.035f});
  // A spent case is loose clutter, so it is kept out of the static geometry that navigation is
  // built from. The characters' colliders are marked the same way.
  caseBox->setNavigationStatic(false);
  Rigidbody* caseBody = t.bulletCase->addComponent<Rigidbody>();
  caseBody->setMass(0.01f);
  // The drop sound plays as the case appears, through playOnAwake, and not on contact with the
  // ground.
  oneShotSource(t.bulletCase, sounds.ShellDrop, true)->volume = 0.4f;
  t.bulletCase->addComponent<EffectLifetime>()->seconds = 4.0f;

  t.droneDeath = createTemplate("DroneDeath");
  t.droneDeath->addComponent<ParticleSystem>(sparks());
  // The smoke sits on a child because the root already carries the sparks' particle system. The
  // lifetime on the root removes both, so it has to cover the smoke, which gets the same 3 seconds
  // as the separate smoke effect.
  GameObject* puff = createObject("Smoke", t.droneDeath);
  puff->addComponent<ParticleSystem>(smoke());
  oneShotSource(t.droneDeath, sounds.DroneDeath, true);
  t.droneDeath->addComponent<EffectLifetime>()->seconds = 3.0f;
}

// ---- Guns ----

struct GunLayout {
  float muzzle;        // Muzzle distance ahead of the grip
  float reloadSeconds; // Magazine reload clip
  // These are seconds from the start of the clip, not fractions of it: the Glock pulls its slide
  // at 1.2 in a clip of 1.6. They have to stay in rising order and below reloadSeconds, or the
  // reload would end before its last event.
  float magOut, magIn, bolt, end;   // Event times in the reload clip
};

// An unknown name gets the last row, which serves the AKM. The M870's zeros hold only as long as
// its tuning says INSERTION, since magazineController would otherwise build a reload clip of zero
// length from them.
GunLayout layoutOf(std::string_view name) {
  if (name == "Glock") return {0.2f, 1.6f, 0.25f, 0.8f, 1.2f, 1.5f};
  if (name == "MP5K") return {0.36f, 2.1f, 0.3f, 1.1f, 1.6f, 2.0f};
  if (name == "M870") return {0.7f, 0.0f, 0, 0, 0, 0};
  return {0.66f, 2.4f, 0.35f, 1.3f, 1.85f, 2.3f};
}

// Builds the states of a gun that reloads by magazine. The draw, both fire states and the reload
// return to kStand by themselves when their clip has played through. No transition leads into
// them, so the gun's code has to start them by name. Only the reload follows the kReloadSpeed
// parameter, and its events scale with it because they sit on the clip's own time.
std::shared_ptr<const AnimatorController> magazineController(std::string_view name, const GunLayout& l,
                                                             float fireSeconds) {
  return AnimatorControllerBuilder(std::string(name))
      .floatParameter(std::string(ga::kReloadSpeed), 1.0f)
      .boolParameter(std::string(ga::kIsEmpty))
      .state(std::string(ga::kStand), 2.0f).looping()
      .state(std::string(ga::kDraw), 0.5f).event(0.15f, "OnDraw")
          .transitionTo(std::string(ga::kStand)).exitTime(1.0f).fade(0.1f)
      .state(std::string(ga::kFire), fireSeconds).event(0.02f, "OnCaseOut")
          .transitionTo(std::string(ga::kStand)).exitTime(1.0f).fade(0.05f)
      .state(std::string(ga::kFireLast), fireSeconds).event(0.02f, "OnCaseOut")
          .transitionTo(std::string(ga::kStand)).exitTime(1.0f).fade(0.05f)
      .state(std::string(ga::kReload), l.reloadSeconds).speedParameter(std::string(ga::kReloadSpeed))
          .event(l.magOut, "OnMagOut").event(l.magIn, "OnMagIn").event(l.bolt, "OnBoltPulled").event(l.end, "OnReloadEnd")
          .transitionTo(std::string(ga::kStand)).exitTime(1.0f).fade(0.1f)
      .defaultState(std::string(ga::kStand))
      .build();
}

// Shell by shell: the start (from a loaded or an empty gun), one clip per shell, the pump at
// the end. The gun's own code chooses the next clip at each "OnAfterInsert".
std::shared_ptr<const AnimatorController> insertionController(std::string_view name, float fireSeconds) {
  // The four reload states share this speed parameter, so one value quickens the start, the single
  // shells and the closing pump together.
  const std::string speed(ga::kReloadSpeed);
  // The start and insert states have no transition out, because the number of shells is not known
  // here; kReloadEnd alone leads back to kStand. Firing pumps at 45% of the clip and throws the
  // case at 55%, so a clip of 0.6 seconds does so at 0.27 and 0.33. Unlike the magazine
  // controller, this one has no kFireLast state.
  return AnimatorControllerBuilder(std::string(name))
      .floatParameter(speed, 1.0f)
      .boolParameter(std::string(ga::kIsEmpty))
      .state(std::string(ga::kStand), 2.0f).looping()
      .state(std::string(ga::kDraw), 0.6f).event(0.3f, "OnPump")
          .transitionTo(std::string(ga::kStand)).exitTime(1.0f).fade(0.1f)
      .state(std::string(ga::kFire), fireSeconds).event(fireSeconds * 0.45f, "OnPump").event(fireSeconds * 0.55f, "OnCaseOut")
          .transitionTo(std::string(ga::kStand)).exitTime(1.0f).fade(0.05f)
      .state(std::string(ga::kReloadStart), 0.5f).speedParameter(speed)
          .event(0.1f, "OnBeforeInsert").event(0.3f, "OnAmmoInsertion").event(0.45f, "OnAfterInsert")
      .state(std::string(ga::kReloadStartEmpty), 0.9f).speedParameter(speed)
          .event(0.1f, "OnBeforeInsert").event(0.4f, "OnAmmoInsertion").event(0.6f, "OnPump")
          .event(0.8f, "OnFirstAmmoInsert")
      .state(std::string(ga::kReloadInsert), 0.45f).speedParameter(speed)
          .event(0.05f, "OnBeforeInsert").event(0.25f, "OnAmmoInsertion").event(0.4f, "OnAfterInsert")
      .state(std::string(ga::kReloadEnd), 0.5f).speedParameter(speed).event(0.15f, "OnPump").event(0.4f, "OnReloadEnd")
          .transitionTo(std::string(ga::kStand)).exitTime(1.0f).fade(0.1f)
      .defaultState(std::string(ga::kStand))
      .build();
}

// Adds the component class that belongs to the gun's name and hands it the clips for its own
// reload: slide sounds for the Glock, a bolt for the MP5K and AKM, shells and a pump for the M870.
// As in layoutOf, a name that matches nothing is treated as the AKM, so a new gun needs a branch
// in both places.
void addRelay(GameObject* o, std::string_view name, const Sounds& s, SoundManager* sm) {
  if (name == "Glock") {
    Glock* r = o->addComponent<Glock>();
    r->soundManager = sm;
    r->magOutSound = s.MagOut;
    r->magInSound = s.MagIn;
    r->slideReleasedSound = s.SlideReleased;
    r->slideDrawSound = s.SlideDraw;
  } else if (name == "MP5K") {
    MP5K* r = o->addComponent<MP5K>();
    r->soundManager = sm;
    r->magOutSound = s.MagOut;
    r->magInSound = s.MagIn;
    r->boltSound = s.Bolt;
  } else if (name == "M870") {
    M870* r = o->addComponent<M870>();
    r->soundManager = sm;
    r->insertSound = s.ShellInsert;
    r->pumpSound = s.Pump;
  } else {
    AKM* r = o->addComponent<AKM>();
    r->soundManager = sm;
    r->magOutSound = s.MagOut;
    r->magInSound = s.MagIn;
    r->boltSound = s.Bolt;
  }
}

// Copies the tuned values onto the component field by field, so a new field in GunTuning has no
// effect on the gun until it is added here.
void copyTuning(WeaponBase& g, const GunTuning& t) {
  g.weaponName = t.weaponName;
  // The tuning holds these enums as positions in its name tables, such as kWeaponTypes. The casts
  // are right only while each table lists its names in the order of the enum's values.
  g.weaponType = static_cast<WeaponType>(t.weaponType);
  g.reloadType = static_cast<ReloadType>(t.reloadType);
  g.crosshairType = static_cast<CrosshairType>(t.crosshairType);
  g.fireMode = static_cast<FireMode>(t.fireMode);
  g.damage = t.damage;
  g.fireRate = t.fireRate;
  g.range = t.range;
  g.bulletsPerMag = t.bulletsPerMag;
  g.startBullets = t.startBullets;
  g.bulletsLeft = t.startBullets;
  // The magazine starts full whatever startBullets says: with 30 per magazine and a startBullets
  // of 0, loadedBullets is still 30.
  g.loadedBullets = t.bulletsPerMag;
  g.pellets = t.pellets;
  g.spread = t.spread;
  g.bulletEjectingSpeed = t.bulletEjectingSpeed;
  g.hasLastFire = t.hasLastFire;
  g.recoil = t.recoil;
  g.aimPos = t.aimPos;
  g.aimingSpeed = t.aimingSpeed;
  g.upgradeDamageFactor = t.upgradeDamageFactor;
  g.upgradeMagFactor = t.upgradeMagFactor;
  g.upgradeMaxAmmoFactor = t.upgradeMaxAmmoFactor;
  g.upgradeRangeFactor = t.upgradeRangeFactor;
  g.upgradeRecoilFactor = t.upgradeRecoilFactor;
  g.upgradeReloadFactor = t.upgradeReloadFactor;
  g.upgradeSteadyFactor = t.upgradeSteadyFactor;
}

// Collects the components that the guns point to. buildPlayer fills it step by step, and motor,
// fund, level and sounds must be set before the first buildGun call, which copies them as they
// stand.
struct PlayerParts {
  GameObject* root = nullptr;
  PlayerMotor* motor = nullptr;
  FundSystem* fund = nullptr;
  LevelSystem* level = nullptr;
  SoundManager* sounds = nullptr;
};

// Assembles one gun under the holder: animator, weapon component, model, the three points it works
// from, then sway, sounds and poser. The animator and the poser must share this object, because
// GunPoser looks for the Animator on its own object.
GameObject* buildGun(GameObject* holder, std::string_view name, const Tuning& tuning, const Sounds& sounds,
                     const GameTemplates& t, const PlayerParts& p) {
  GameObject* o = createObject(std::string(name), holder);
  o->transform().setLocalPosition(models::kGunHoldPosition);
  GunTuning values;
  values.weaponName = std::string(name);
  // Without a tuned entry the defaults of GunTuning stay, and the name set just before keeps the
  // gun identifiable.
  if (const GunTuning* tuned = tuning.gun(name)) values = *tuned;
  const GunLayout layout = layoutOf(name);
  // The shot's clip lasts nine tenths of fireRate, so it ends before the next shot is due: 0.1
  // gives 0.09 seconds. The limits keep it visible and brisk: 0.05 would give 0.045 and is raised
  // to 0.08, while 1.0 would give 0.9 and is cut to 0.6.
  const float fireSeconds = std::clamp(values.fireRate * 0.9f, 0.08f, 0.6f);
  // The tuned reload type, and not the gun's name, chooses the controller. It has to agree with
  // the way the gun's code plays its reload, since the two controllers have different reload
  // states.
  const bool insertion = values.reloadType == static_cast<int>(ReloadType::INSERTION);
  o->addComponent<Animator>(insertion ? insertionController(name, fireSeconds)
                                      : magazineController(name, layout, fireSeconds));
  WeaponBase* gun = o->addComponent<WeaponBase>();
  copyTuning(*gun, values);
  gun->fundSystem = p.fund;
  gun->levelSystem = p.level;
  gun->controller = p.motor;
  gun->soundManager = p.sounds;
  gun->drySound = sounds.DryFire;
  gun->gunFireSound = gunShot(name);
  // These four are templates to stamp, not objects in the player's tree. They must exist by now,
  // as a null copied here is not filled in later.
  gun->hitParticle = t.ricochet;
  gun->bulletImpact = t.bulletHole;
  gun->gunSmoke = t.smoke;
  gun->emptyCase = t.bulletCase;

  GameObject* model = models::gun(o, name);
  models::hands(o);
  // The sight line runs from the middle of the view, at the gun's depth.
  GameObject* shoot = createObject("ShootPoint", o);
  // Undoes the sideways and vertical part of the hold position. With a hold of (0.2, -0.2, 0.5)
  // the local point is (-0.2, 0.2, 0), which lands at (0, 0, 0.5) seen from the holder: on the
  // view's axis, at the gun's depth.
  shoot->transform().setLocalPosition({-models::kGunHoldPosition.x, -models::kGunHoldPosition.y, 0.0f});
  GameObject* muzzle = createObject("MuzzlePoint", o);
  muzzle->transform().setLocalPosition({0.0f, 0.05f, layout.muzzle});
  ParticleSettings flash = muzzleFlash();
  // The flash belongs to a shot, so it must not play merely because the gun appears.
  flash.playOnAwake = false;
  gun->muzzleflash = muzzle->addComponent<ParticleSystem>(flash);
  GameObject* ejector = createObject("CaseSpawnPoint", o);
  // The case leaves at 40% of the way to the muzzle, which is 0.08 for the Glock and 0.264 for the
  // AKM, so the point follows the gun's length.
  ejector->transform().setLocalPosition({0.03f, 0.07f, layout.muzzle * 0.4f});
  gun->shootPoint = shoot;
  gun->muzzlePoint = muzzle;
  gun->caseSpawnPoint = ejector;

  o->addComponent<WeaponBob>()->controller = p.motor;
  WeaponSway* sway = o->addComponent<WeaponSway>();
  sway->amount = 0.02f;      // A few centimetres of trail, so the sights stay near the middle
  sway->maxAmount = 0.06f;
  sway->smoothAmount = 6.0f;
  addRelay(o, name, sounds, p.sounds);
  o->addComponent<GunPoser>()->model = model;
  return o;
}

// ---- The player ----

GameObject* buildPlayer(const Tuning& tuning, const Sounds& sounds, const GameTemplates& t) {
  // Builds the player's tree from the root down. The order matters: the guns need the motor, the
  // fund, the level and the sound manager, so they come after those, and the order in which
  // children are created is what other code relies on to find them.
  PlayerParts p;
  p.root = createTemplate(std::string(tags::kPlayer));
  GameObject* root = p.root;
  root->tag = std::string(tags::kPlayer);
  // The centre is half the height, which puts the capsule's bottom at the object's origin: 1.8
  // high, centred at 0.9, it reaches from 0 to 1.8.
  CharacterController* capsule = root->addComponent<CharacterController>(0.4f, kPlayerHeight, Vec3{0.0f, kPlayerHeight * 0.5f, 0.0f});
  capsule->setNavigationStatic(false);
  root->addComponent<NavMeshObstacle>()->radius = kPlayerArmsLength;
  AudioSource* steps = root->addComponent<AudioSource>();
  steps->playOnAwake = false;
  p.motor = root->addComponent<PlayerMotor>();
  p.motor->m_FootstepSounds = sounds.StepsStreet;
  // The first two street steps double as the jump and landing sounds. With fewer than two clips
  // both stay unset, which also keeps the indexing within the list.
  if (sounds.StepsStreet.size() >= 2) {
    p.motor->m_JumpSound = sounds.StepsStreet[0];
    p.motor->m_LandSound = sounds.StepsStreet[1];
  }
  p.motor->m_HeadBob.HorizontalBobRange = 0.08f;
  p.motor->m_HeadBob.VerticalBobRange = 0.08f;
  p.motor->m_JumpBob.BobDuration = 0.15f;
  p.motor->m_JumpBob.BobAmount = 0.1f;
  p.motor->m_FovKick.FOVIncrease = 6.0f;
  p.motor->m_FovKick.TimeToIncrease = 0.6f;
  p.motor->m_FovKick.TimeToDecrease = 0.6f;
  Player* player = root->addComponent<Player>();
  // Player holds both sets of footsteps, while the motor above starts out with the street set.
  player->lab_Footstep = sounds.StepsLab;
  player->normal_Footstep = sounds.StepsStreet;
  HealthManager* health = root->addComponent<HealthManager>();
  health->isPlayer = true;
  // The player's health is fixed here; unlike that of the enemies it does not come from the
  // tuning.
  health->health = 100.0f;
  p.fund = root->addComponent<FundSystem>();
  p.level = root->addComponent<LevelSystem>();

  GameObject* eyes = createObject("Camera", root);
  eyes->tag = "MainCamera";
  eyes->transform().setLocalPosition({0.0f, kPlayerEyeHeight, 0.0f});
  Camera* camera = eyes->addComponent<Camera>();
  camera->nearClip = 0.03f;
  eyes->addComponent<AudioListener>();
  ShopDetector* shop = eyes->addComponent<ShopDetector>();
  shop->detectRange = 3.0f;
  shop->prices = shopPrices(tuning);
  shop->purchasedSound = sounds.Purchase;

  // Created ahead of the holder for two reasons: the guns take a pointer to its SoundManager, and
  // it keeps the holder in second place among the camera's children.
  GameObject* soundObject = createObject(std::string(names::kSoundManager), eyes);
  p.sounds = soundObject->addComponent<SoundManager>();
  GameObject* holder = createObject(std::string(names::kWeaponHolder), eyes);
  for (const std::string_view name : kGunOrder) {
    GameObject* gun = buildGun(holder, name, tuning, sounds, t, p);
    // Every gun is built in full, but just the first starts active. Code that looks for guns on a
    // new player must therefore include inactive objects, as giveRewardText does.
    if (name != kGunOrder[0]) gun->setActive(false);
  }
  holder->addComponent<WeaponManager>();
  // The shop ray starts at the eye: the detector raises its origin by a metre.
  GameObject* shopRay = createObject("ShopRayOrigin", eyes);
  shopRay->transform().setLocalPosition({0.0f, -1.0f, 0.0f});
  shop->shootPoint = shopRay;
  return root;
}

// ---- Enemies ----

std::shared_ptr<const AnimatorController> enemyController(std::string_view name, float walkSeconds,
                                                          float attackSeconds) {
  // Walking is the resting state. The attack trigger starts a lunge that falls back to walking
  // when its clip ends, and the dead trigger works from whichever state is playing and has no way
  // out. The speed multiplier applies to the walk alone, so an enemy whose stride changes still
  // lunges and falls at the normal pace.
  const std::string walk(enemyanim::kWalk), attack(enemyanim::kAttack), dead(enemyanim::kDead);
  return AnimatorControllerBuilder(std::string(name) + "Animator")
      .floatParameter(std::string(kSpeedMultiplierFloat), 1.0f)
      .triggerParameter(std::string(kAttackTrigger))
      .triggerParameter(std::string(kDeadTrigger))
      .state(walk, walkSeconds).looping().speedParameter(std::string(kSpeedMultiplierFloat))
          .transitionTo(attack).when(std::string(kAttackTrigger)).fade(0.08f)
      .state(attack, attackSeconds)
          .transitionTo(walk).exitTime(1.0f).fade(0.15f)
      .state(dead, 1.0f)
      .anyStateTo(dead).when(std::string(kDeadTrigger)).fade(0.05f)
      .defaultState(walk)
      .build();
}

// The measurements that tell one chasing kind from another. buildEnemies fills these in by
// position, so the order of the fields is part of the interface: moving one silently shifts the
// values of its neighbours.
struct EnemyShape {
  EnemyPoser::Kind pose = EnemyPoser::Kind::Walker;
  // Builds the visible model under the given root. It has to be set, because buildEnemy calls it
  // without a check.
  GameObject* (*model)(GameObject*) = nullptr;
  Vec3 body;          // Capsule: radius, height, centre height
  Vec3 head;          // Head sphere centre (local)
  float headRadius = 0.2f;
  float walkSeconds = 1.0f;
  float attackSeconds = 1.0f;
  float agentRadius = 0.4f;
};

void addZone(GameObject* o) {
  o->addComponent<EnemyType>()->type = EnemyType::Type::BIO;
}

// Combines a shape with the tuned values of the same key. The root and the head each get a
// collider, a HealthManager and a zone type, so a hit can be told apart by where it lands while
// the root's health stays the one that counts.
GameObject* buildEnemy(std::string_view key, const EnemyShape& shape, const Tuning& tuning, ClipPtr attack,
                       ClipPtr death) {
  const EnemyTuning& e = tuning.enemy(key);
  GameObject* root = createTemplate(std::string(key));
  root->tag = std::string(tags::kEnemy);
  CapsuleCollider* body = root->addComponent<CapsuleCollider>(shape.body.x, shape.body.y, Vec3{0, shape.body.z, 0});
  body->setNavigationStatic(false);
  HealthManager* health = root->addComponent<HealthManager>();
  // Zombie, Spider and ZombieNew have no health, speed, damage or rewards in the tuning file,
  // which leaves those to the spawner. What they receive here are the defaults of EnemyTuning.
  health->health = e.health;
  health->removeColliderOnDeath = true;
  addZone(root);
  KillReward* reward = root->addComponent<KillReward>();
  reward->exp = e.exp;
  reward->fund = e.fund;
  NavMeshAgent* agent = root->addComponent<NavMeshAgent>();
  agent->speed = e.speed;
  agent->acceleration = e.acceleration;
  agent->stoppingDistance = e.stoppingDistance;
  agent->radius = shape.agentRadius;
  agent->height = shape.body.y;
  agent->angularSpeed = 360.0f;
  root->addComponent<Animator>(enemyController(key, shape.walkSeconds, shape.attackSeconds));
  // This source has no clip and stays quiet at first. The attack and death clips go to the chasing
  // component below.
  oneShotSource(root, nullptr, false);
  Chasing* chase = nullptr;
  // Mutant and ZombieDog have their own subclasses of Chasing, picked by the exact key. A misspelt
  // key would quietly produce the plain chaser.
  if (key == "Mutant") chase = root->addComponent<Mutant>();
  else if (key == "ZombieDog") chase = root->addComponent<Dog>();
  else chase = root->addComponent<Chasing>();
  chase->damage = e.damage;
  chase->AttackDistance = e.AttackDistance;
  chase->attackSound = std::move(attack);
  chase->deathSound = std::move(death);

  GameObject* head = createObject(std::string(tags::kHead), root);
  head->tag = std::string(tags::kHead);
  head->transform().setLocalPosition(shape.head);
  head->addComponent<SphereCollider>(shape.headRadius)->setNavigationStatic(false);
  HealthManager* headHealth = head->addComponent<HealthManager>();
  // Links the head's health to the root's, so the head is a separate zone to hit but not a
  // separate life.
  headHealth->referer = health;
  headHealth->removeColliderOnDeath = true;
  addZone(head);

  EnemyPoser* poser = root->addComponent<EnemyPoser>();
  poser->kind = shape.pose;
  poser->model = shape.model(root);
  return root;
}

GameObject* buildDroneBullet(const Tuning& tuning) {
  GameObject* b = createTemplate("DroneBullet");
  models::part(b, "Tracer", models::Shape::Sphere, Color{1.0f, 0.3f, 0.1f, 1.0f}, {}, {0.12f, 0.12f, 0.3f}, {},
               Color{1.0f, 0.35f, 0.1f, 1.0f});
  SphereCollider* volume = b->addComponent<SphereCollider>(0.08f);
  // As a trigger the bullet reports what it overlaps without pushing it.
  volume->setTrigger(true);
  volume->setNavigationStatic(false);
  Rigidbody* body = b->addComponent<Rigidbody>();
  // Kinematic and without gravity, the body leaves the flight to the Bullet component: no force
  // bends the path or slows it.
  body->setKinematic(true);
  body->setUseGravity(false);
  b->addComponent<Bullet>()->Speed = tuning.Drone.bulletSpeed;
  return b;
}

// The drone's object stands on the mesh like the walkers; its body flies at the height of its line
// of fire, so the level ray it looks along and the bullets from its gun meet the player's capsule.
GameObject* buildDrone(const Tuning& tuning, const Sounds& sounds, GameObject* bullet) {
  constexpr float kMuzzleDrop = 0.14f;   // The model's gun hangs this far under its centre
  // Raising the body by the drop puts the muzzle exactly at the sight height: for a sight height
  // of 1.2 the body sits at 1.34, and the spawn point 0.14 below it is back at 1.2.
  const float bodyHeight = Drone::kSightHeight + kMuzzleDrop;
  const EnemyTuning& e = tuning.enemy("Drone");
  GameObject* root = createTemplate("Drone");
  root->tag = std::string(tags::kEnemy);
  // The frame is armour: gun rays stop on it. The glowing eye ("Head") is what they can kill.
  root->addComponent<BoxCollider>(Vec3{0.8f, 0.3f, 0.8f}, Vec3{0, bodyHeight, 0})->setNavigationStatic(false);
  root->addComponent<EnemyType>()->type = EnemyType::Type::MECH;
  HealthManager* health = root->addComponent<HealthManager>();
  health->health = e.health;
  health->removeColliderOnDeath = true;
  KillReward* reward = root->addComponent<KillReward>();
  reward->exp = e.exp;
  reward->fund = e.fund;
  NavMeshAgent* agent = root->addComponent<NavMeshAgent>();
  // The speed is the drone's own constant and not e.speed, which the tuning file refuses for this
  // kind.
  agent->speed = Drone::kFollowSpeed;
  agent->acceleration = e.acceleration;
  agent->radius = 0.5f;
  agent->height = bodyHeight + 0.3f;
  agent->updateRotation = false;   // The drone turns itself toward the player
  // Its death goes through the animation controller, so it counts as a kill.
  root->addComponent<Animator>(AnimatorControllerBuilder("DroneAnimator")
                                   .triggerParameter(std::string(kDeadTrigger))
                                   .state(std::string(enemyanim::kHover), 1.0f).looping()
                                   .state(std::string(enemyanim::kDead), 1.0f)
                                   .anyStateTo(std::string(enemyanim::kDead)).when(std::string(kDeadTrigger))
                                   .build());
  AudioSource* hum = oneShotSource(root, sounds.DroneHum, true);
  hum->loop = true;
  hum->volume = 0.5f;
  Drone* drone = root->addComponent<Drone>();
  drone->TurnSpeed = tuning.Drone.TurnSpeed;
  drone->bullet = bullet;
  GameObject* model = models::drone(root);
  // Only the model is lifted. The root stays on the ground, where the agent moves it over the
  // mesh.
  model->transform().setLocalPosition({0.0f, bodyHeight, 0.0f});
  drone->ShipModel = model;
  // Bullets start clear of the frame, so they do not end on the drone that fired them.
  GameObject* spawn = createObject("BulletSpawn", model);
  spawn->transform().setLocalPosition({0.0f, -kMuzzleDrop, 0.6f});
  drone->BulletPos = spawn;

  // A trigger volume: gun rays meet it, the drone's own line of fire and bullets pass through.
  GameObject* eye = createObject(std::string(tags::kHead), root);
  eye->tag = std::string(tags::kHead);
  // The eye hangs on the root and not on the model, so the hovering pose given to the model does
  // not move the zone that can be hit.
  eye->transform().setLocalPosition({0.0f, bodyHeight - 0.02f, 0.36f});
  SphereCollider* eyeZone = eye->addComponent<SphereCollider>(0.2f);
  eyeZone->setTrigger(true);
  eyeZone->setNavigationStatic(false);
  HealthManager* eyeHealth = eye->addComponent<HealthManager>();
  eyeHealth->referer = health;
  eyeHealth->removeColliderOnDeath = true;
  eye->addComponent<EnemyType>()->type = EnemyType::Type::BIO;

  EnemyPoser* poser = root->addComponent<EnemyPoser>();
  poser->kind = EnemyPoser::Kind::Drone;
  poser->model = model;
  return root;
}

void buildEnemies(GameTemplates& t, const Tuning& tuning, const Sounds& s) {
  using K = EnemyPoser::Kind;
  // In order: pose, model, capsule (radius, height, centre), head centre, head radius, walk
  // seconds, attack seconds, agent radius. In all five shapes the capsule's centre is half its
  // height, which rests it on the ground: 1.8 and 0.9 here. Spider and dog carry the head well
  // ahead of the body instead of on top.
  const EnemyShape walker{K::Walker, &models::zombie, {0.35f, 1.8f, 0.9f}, {0, 1.62f, 0.05f}, 0.17f, 1.1f, 1.0f, 0.4f};
  const EnemyShape spider{K::Spider, &models::spider, {0.45f, 0.9f, 0.45f}, {0, 0.55f, 0.55f}, 0.2f, 0.5f, 0.7f, 0.6f};
  const EnemyShape special{K::Walker, &models::zombieNew, {0.45f, 1.9f, 0.95f}, {0, 1.7f, 0.05f}, 0.2f, 1.2f, 1.0f, 0.5f};
  const EnemyShape mutant{K::Walker, &models::mutant, {0.6f, 2.6f, 1.3f}, {0, 2.35f, 0.1f}, 0.25f, 1.4f, 1.2f, 0.7f};
  const EnemyShape dog{K::Dog, &models::dog, {0.35f, 1.0f, 0.5f}, {0, 0.75f, 0.7f}, 0.16f, 0.45f, 0.6f, 0.45f};
  t.zombie = buildEnemy("Zombie", walker, tuning, s.ZombieAttack, s.ZombieDeath);
  t.spider = buildEnemy("Spider", spider, tuning, s.SpiderAttack, s.SpiderDeath);
  t.zombieNew = buildEnemy("ZombieNew", special, tuning, s.ZombieAttack, s.ZombieDeath);
  t.mutant = buildEnemy("Mutant", mutant, tuning, s.MutantAttack, s.MutantDeath);
  t.zombieDog = buildEnemy("ZombieDog", dog, tuning, s.DogBark, s.DogDeath);
  // Of the kinds built here, just this one gets a death effect, and it needs t.blood to exist
  // already.
  t.zombieNew->getComponent<HealthManager>()->DeathEffect = t.blood;
  // The bullet comes first because buildDrone stores its pointer in the drone.
  t.droneBullet = buildDroneBullet(tuning);
  t.drone = buildDrone(tuning, s, t.droneBullet);
}

}  // namespace

// ---- Posing ----

void GunPoser::poseOf(std::string_view state, float t, float& kick, float& reload) {
  // Rest values for the states not named below, such as kStand and kDraw: no kick and no reload.
  kick = 1.0f;
  reload = 0.0f;
  if (state == ga::kFire || state == ga::kFireLast) kick = clamp01(t);
  else if (state == ga::kReload) reload = clamp01(t);
  else if (state == ga::kReloadStart || state == ga::kReloadStartEmpty) reload = 0.5f * clamp01(t);
  else if (state == ga::kReloadInsert) reload = 0.5f;
  else if (state == ga::kReloadEnd) reload = 0.5f + 0.5f * clamp01(t);
}

// Runs in lateUpdate, after the frame's ordinary updates, so it poses from the state they left
// behind. Without a model or an Animator it does nothing.
void GunPoser::lateUpdate() {
  const Animator* animator = gameObject().getComponent<Animator>();
  if (!model || !animator) return;
  float kick = 1.0f, reload = 0.0f;
  poseOf(animator->currentStateName(), animator->normalizedTime(), kick, reload);
  models::poseGun(*model, kick, reload);
}

void EnemyPoser::lateUpdate() {
  if (!model) return;
  if (kind == Kind::Drone) {
    // The drone hovers on a clock of its own and needs no animator for it; its animation state
    // does not influence the pose.
    seconds_ += Time::deltaTime();
    models::poseDrone(*model, seconds_);
    return;
  }
  if (!animator_) animator_ = gameObject().getComponent<Animator>();
  if (!animator_) return;
  const std::string_view state = animator_->currentStateName();
  const float t = animator_->normalizedTime();
  float attack = 0.0f, dead = 0.0f;
  // Adds just the progress since the last frame: from 0.40 to 0.45 the phase grows by 0.05. A time
  // smaller than the last one means that the state began again, so then the whole of it is new
  // progress.
  if (state == enemyanim::kWalk) {
    // The stride carries on where it was when the walk starts again after a lunge.
    phase_ += t >= walkTime_ ? t - walkTime_ : t;
    walkTime_ = t;
  } else {
    // Forgetting the old time here lets the next walk count from zero. If 0.9 were kept, a walk
    // restarting at 0.95 after a long frame would add 0.05 instead of 0.95.
    walkTime_ = 0.0f;
  }
  // Half a sine wave takes the lunge from 0 up to 1 at mid clip and back to 0, so it joins the
  // walk without a jump. The fall is sped up by half and is complete after two thirds of its clip.
  if (state == enemyanim::kAttack) attack = std::sin(kPi * clamp01(t));
  else if (state == enemyanim::kDead) dead = clamp01(t * 1.5f);
  // The phase is passed on even in a lunge or a fall, which keeps the legs where the walk left
  // them.
  switch (kind) {
    case Kind::Walker: models::poseWalker(*model, phase_, attack, dead); break;
    case Kind::Spider: models::poseSpider(*model, phase_, attack, dead); break;
    case Kind::Dog: models::poseDog(*model, phase_, attack, dead); break;
    // The drone has already returned above; this case is here so that the switch names every kind.
    case Kind::Drone: break;
  }
}

// ---- The set ----

GameObject* GameTemplates::enemy(std::string_view key) const {
  // The keys must be spelt as in the tuning's enemy kinds, since both are looked up by the same
  // text. A known key gives null as well if its template has not been built yet.
  const std::pair<std::string_view, GameObject*> kinds[] = {{"Zombie", zombie},       {"Spider", spider},
                                                             {"ZombieNew", zombieNew}, {"Mutant", mutant},
                                                             {"ZombieDog", zombieDog}, {"Drone", drone}};
  for (const auto& [name, t] : kinds)
    if (name == key) return t;
  return nullptr;
}

void giveRewardText(GameObject& player, game::RewardText* rewardText) {
  std::vector<WeaponBase*> guns;
  // The last argument includes inactive objects. Without it the three guns that start switched off
  // would be passed over and would have no reward notice.
  player.getComponentsInChildren<WeaponBase>(guns, true);
  for (WeaponBase* gun : guns) gun->rewardText = rewardText;
}

// The order is fixed by the pointers that get copied: the enemies take the blood effect, the guns
// take the ricochet, hole, smoke and case. Building either before the effects would store nulls in
// them.
GameTemplates buildGameTemplates(const Tuning& tuning, const Sounds& sounds) {
  GameTemplates t;
  buildEffects(t, sounds);
  buildEnemies(t, tuning, sounds);
  t.player = buildPlayer(tuning, sounds, t);
  return t;
}

}  // namespace ob::content
