// WeaponBase: the component every gun carries. Its shot (pellet rays with spread, what a pellet hit
// does, recoil, smoke, flash, sound and the bullet count), its magazine and shell-by-shell reloads
// driven by the gun's animation events, the ammunition label, the arming of a drawn gun, and the
// per-frame fire decision: the gun fires by itself whenever its sight line rests on an enemy.
//
// The kill reward: an enemy's KillReward (on the zone's referer, else the body struck) is paid
// once, by the pellet whose damage turns the enemy from alive to dead: its experience to
// levelSystem, its money to fundSystem, both to rewardText. A pellet that strikes a corpse, or a
// second pellet of the killing shot, pays nothing (KillReward::isPaid).
//
// Lifecycle:
//   start()      first frame: takes the gun's Animator and WeaponBob, fills the magazine and the
//                starting reserve, notes the rest position, finds the PrefabManager and the labels.
//   onEnable()   a gun whose object comes back on (drawn again, or the player revived) drops a
//                reload its animation can no longer finish; the bullets it had stay.
//   update()     the fire decision (MobileInput).
//   Unload() switches the object off, which ends its routines (DisableFire, PrepareWeapon).
// Reload events arrive from the gun's animation clips by name (messages()); bullets move only there.
#pragma once
#include <string>
#include <string_view>

#include "game/fund_system.h"
#include "game/level_system.h"
#include "game/reward_text.h"
#include "game/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "player/mobile_input.h"
#include "player/player_motor.h"

namespace ob::game {

class PrefabManager;
class SpriteManager;
class WeaponBob;
class HealthManager;

enum class WeaponType { PISTOL = 0, SHOTGUN = 1, SMG = 2, ASSAULT_RIFLE = 3, SNIPER_RIFLE = 4 };
enum class ReloadType { MAGAZINE = 0, INSERTION = 1 };
enum class CrosshairType { CROSS = 0, CIRCLE = 1 };
enum class FireMode { AUTO = 0, SEMI = 1 };

std::string_view weaponTypeName(WeaponType type);   // "PISTOL", "SHOTGUN", ...

// Names the gun's animation controller offers.
namespace gunanim {
inline constexpr std::string_view kFire = "FPSHand|Fire";
inline constexpr std::string_view kFireLast = "FPSHand|FireLast";
inline constexpr std::string_view kReload = "FPSHand|Reload";
inline constexpr std::string_view kReloadStart = "FPSHand|ReloadStart";
inline constexpr std::string_view kReloadStartEmpty = "FPSHand|ReloadStartEmpty";
inline constexpr std::string_view kReloadInsert = "FPSHand|ReloadInsert";
inline constexpr std::string_view kReloadEnd = "FPSHand|ReloadEnd";
inline constexpr std::string_view kStand = "FPSHand|Stand";
inline constexpr std::string_view kDraw = "FPSHand|Draw";
inline constexpr std::string_view kIsEmpty = "IsEmpty";          // Bool: empty pose
inline constexpr std::string_view kReloadSpeed = "ReloadSpeed";  // Float: reload clip speed
inline constexpr float kFadeSeconds = 0.01f;                      // Every cross-fade of the gun
}  // namespace gunanim

// Interface paths and keys the gun looks up.
inline constexpr std::string_view kWeaponNameTextPath = "UI/InGameUI/WeaponStatus/WeaponNameText";
inline constexpr std::string_view kAmmoTextPath = "UI/InGameUI/WeaponStatus/AmmoText";
inline constexpr std::string_view kBloodEffectKey = "BloodEffect";

// The rules of a shot, as plain formulas.
// Pellet direction: target (the aim direction times range) blended in a straight line toward a
// random unit vector by the inaccuracy (halved while aiming), clamped to 0..1.
Vec3 spreadDirection(Vec3 target, Vec3 randomUnit, float inaccuracy, bool aiming);
float weaponDamage(float damage, float upgradeFactor, int upgrades);   // damage + factor x upgrades
float recoilKick(float recoil, float upgradeFactor, int upgrades);     // recoil - factor x upgrades, at least 0
float reloadSpeed(float upgradeFactor, int upgrades);                  // 1 + factor x upgrades

class WeaponBase : public Component {
 public:
  // ---- Per-gun values (scene) ----
  std::string weaponName;                        // Display name, shown with the type in brackets
  WeaponType weaponType = WeaponType::PISTOL;    // Kind of gun, for the name label
  ReloadType reloadType = ReloadType::MAGAZINE;  // Magazine swap or shell by shell
  CrosshairType crosshairType = CrosshairType::CROSS;
  FireMode fireMode = FireMode::AUTO;            // Carried; the fire decision treats both alike
  float damage = 17.0f;                          // Damage of one pellet hit on a body
  float fireRate = 0.1f;                         // Least seconds between two shots
  float range = 100.0f;                          // Pellet ray length; also narrows the spread
  int bulletsPerMag = 30;                        // Magazine capacity
  int bulletsLeft = 45;                          // Reserve outside the magazine
  int startBullets = 45;                         // Reserve given when ammunition is initialised
  int loadedBullets = 0;                         // Bullets in the magazine
  int pellets = 1;                               // Rays per shot
  float spread = 0.0f;                           // 0 exact .. 1 or more a random direction
  float bulletEjectingSpeed = 5.0f;              // Speed of an ejected shell case
  bool hasLastFire = false;                      // Has a last-shot animation and an empty pose
  float recoil = 0.0f;                           // Look kick per shot, degrees
  Ref<RewardText> rewardText;                    // Kill reward pop-up
  Ref<Text> weaponNameText;                      // Weapon name label (found at set-up)
  Ref<Text> weaponAmmoText;                      // Ammunition label (found at set-up)
  Vec3 aimPos;                                   // Local position while aiming
  float aimingSpeed = 8.0f;                      // Rate of the move to or from aimPos, per second
  Ref<FundSystem> fundSystem;                    // The player's money
  Ref<LevelSystem> levelSystem;                  // The player's experience
  ClipPtr drySound;                              // Click of an empty gun
  ClipPtr gunFireSound;                          // Shot sound
  Ref<PlayerMotor> controller;                   // Receives the per-shot look kick
  Ref<GameObject> hitParticle;                   // Template: ricochet effect
  Ref<GameObject> bulletImpact;                  // Template: bullet hole
  Ref<GameObject> gunSmoke;                      // Template: muzzle smoke
  Ref<GameObject> emptyCase;                     // Template: ejected shell case
  Ref<SoundManager> soundManager;                // Plays the gun's one-shot sounds
  Ref<GameObject> shootPoint;                    // Origin and direction of the sight line and pellets
  Ref<GameObject> muzzlePoint;                   // Where the smoke appears
  Ref<GameObject> caseSpawnPoint;                // Where cases appear; its right axis throws them
  Ref<ParticleSystem> muzzleflash;               // Played per shot
  float upgradeDamageFactor = 1.0f;              // Damage added per damage upgrade
  int upgradeDamage = 0;                         // Damage upgrades bought (at most 10)
  float upgradeMagFactor = 1.0f;                 // Unused
  int upgradeMag = 0;                            // Unused
  float upgradeMaxAmmoFactor = 1.0f;             // Unused
  int upgradeMaxAmmo = 0;                        // Unused
  float upgradeRangeFactor = 1.0f;               // Unused
  int upgradeRange = 0;                          // Unused
  float upgradeRecoilFactor = 1.0f;              // Recoil removed per recoil upgrade
  int upgradeRecoil = 0;                         // Recoil upgrades bought (at most 10)
  float upgradeReloadFactor = 1.0f;              // Reload speed added per reload upgrade
  int upgradeReload = 0;                         // Reload upgrades bought (at most 10)
  float upgradeSteadyFactor = 1.0f;              // Unused
  int upgradeSteady = 0;                         // Unused

  // ---- Found at set-up, and running state ----
  Ref<Animator> animator;                        // The gun's own animation controller
  float fireTimer = 0.0f;                        // Seconds since the last shot, grown up to fireRate
  bool isReloading = false;                      // A reload is in progress
  Vec3 originalPos;                              // Rest local position
  Ref<Image> crosshair;                          // The on-screen crosshair
  Ref<PrefabManager> prefabManager;              // Keyed effect templates
  Ref<SpriteManager> spriteManager;              // Keyed sprites
  Sprite crosshairCross;
  Sprite crosshairCrossAim;
  Sprite crosshairCircle;
  Sprite crosshairCircleAim;
  Ref<WeaponBob> weaponBob;                      // The bob on the same object
  InputMobile::MobileInput mobileInput;          // Touch-halves utility (unused by the gun)

  // ---- Hooks ----
  void start() override;
  void onEnable() override;
  void update() override { MobileInput(); }
  MessageTable messages() const override;

  // ---- The shot ----
  bool IsEnabled() const { return isEnabled; }   // The gun may fire
  void IsEnabled(bool on) { isEnabled = on; }
  void Fire();
  Vec3 CalculateSpread(float inaccuracy, const GameObject& origin) const;
  float GetWeaponDamage() const;
  void GiveRecoil();
  void CreateRicochet(Vec3 position, Vec3 normal);
  void CreateBlood(Vec3 position);
  Routine DisableFire(float time);               // Timed routine: no shots for that many seconds

  // ---- Reloading and ammunition ----
  void StartReload();
  void InitAmmo();                               // Full magazine and the starting reserve
  void UpdateAmmoText();
  // Every round gone, as if each had been fired: the magazine and the reserve at 0, the label
  // showing it. For the start moments (app/start_moment.h) and tests.
  void EmptyAmmunition();
  void Draw();                                   // Arm the gun (starts PrepareWeapon)
  Routine PrepareWeapon();                       // Timed routine: labels, enable, the draw animation
  void Unload();                                 // Put the gun away: no reload, disabled, object off

  // ---- The fire decision, every frame ----
  void MobileInput();

 private:
  bool isEnabled = true;

  void FindParts();
  void ResolvePellet(const RaycastHit& hit);
  void DamageBio(GameObject& target, HealthManager& health, const RaycastHit& hit);
  void CreateImpact(const RaycastHit& hit);
  void CrossFade(std::string_view state);
  void SetEmptyPose(bool empty);

  // Animation events.
  void OnCaseOut();
  void OnMagIn() { RefillAmmunitions(); }
  void RefillAmmunitions();
  void OnAmmoInsertion();
  void OnFirstAmmoInsert();
  void OnBeforeInsert() { isReloading = true; }
  void OnAfterInsert();
  void OnReloadEnd();
};

}  // namespace ob::game
