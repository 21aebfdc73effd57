// The game's tuning values, read from one data file (src/content/tuning.json): the four guns, the
// ten missions' kill targets, objectives and enemy tables, the bridge fight, the spawner's start
// values and timing, the enemy kinds the spawner does not stamp, the price table and the shop items.
//
// The records are plain values with the field names of the components they are copied into, so
// a scene builder reads like "gun.damage = tuning.guns[i].damage". Enumerations are held as the
// index of their value's name in the order the game declares them (kWeaponTypes and friends), so
// a builder casts them straight into the game's enumerations.
//
// A file that is missing, malformed or out of range is refused as a whole: loadTuning() returns
// false with one message naming the file and the line ("src/content/tuning.json:42: ..."), and
// leaves its output untouched. The scene builder hands that message to contentError() once.
#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace ob::game {
struct ShopPrices;
}

namespace ob::content {

constexpr int kMissionCount = 10;   // Missions 1..10; every per-mission list holds exactly this many

// Names in declaration order: the index of a name is the enumeration's value.
constexpr std::array<std::string_view, 5> kWeaponTypes = {"PISTOL", "SHOTGUN", "SMG", "ASSAULT_RIFLE", "SNIPER_RIFLE"};
constexpr std::array<std::string_view, 2> kReloadTypes = {"MAGAZINE", "INSERTION"};
constexpr std::array<std::string_view, 2> kCrosshairTypes = {"CROSS", "CIRCLE"};
constexpr std::array<std::string_view, 2> kFireModes = {"AUTO", "SEMI"};
constexpr std::array<std::string_view, 11> kShopTypes = {
    "AMMO",           "WEAPON_MP5K",    "WEAPON_AKM",  "WEAPON_M870",    "UPGRADE_DAMAGE", "UPGRADE_MAGAZINE",
    "UPGRADE_MAX_AMMO", "UPGRADE_RANGE", "UPGRADE_RECOIL", "UPGRADE_RELOAD", "UPGRADE_STEADY"};
// The guns in the weapon holder's order, which the file must follow.
constexpr std::array<std::string_view, 4> kGunOrder = {"Glock", "MP5K", "M870", "AKM"};
// Template keys of the enemy kinds; the first three are stamped by the spawner.
constexpr std::array<std::string_view, 6> kEnemyKinds = {"Zombie", "Spider", "ZombieNew", "Mutant", "ZombieDog", "Drone"};
bool isStampedKind(std::string_view kind);   // "Zombie", "Spider", "ZombieNew"

struct GunTuning {
  std::string weaponName;
  int weaponType = 0;              // Index into kWeaponTypes
  int reloadType = 0;              // Index into kReloadTypes
  int crosshairType = 0;           // Index into kCrosshairTypes
  int fireMode = 0;                // Index into kFireModes
  float damage = 17.0f;            // Per pellet hit on a body
  float fireRate = 0.1f;           // Seconds between shots, > 0
  float range = 100.0f;            // Metres, > 0
  int bulletsPerMag = 30;          // >= 1
  int startBullets = 45;           // Reserve at start, >= 0
  int pellets = 1;                 // Rays per shot, >= 1
  float spread = 0.0f;             // 0 exact .. 1 random direction (narrows as range grows)
  float bulletEjectingSpeed = 5.0f;
  bool hasLastFire = false;
  float recoil = 0.0f;             // Degrees of look kick per shot
  Vec3 aimPos;                     // Local position while aiming
  float aimingSpeed = 8.0f;
  float upgradeDamageFactor = 1.0f;
  float upgradeMagFactor = 1.0f;
  float upgradeMaxAmmoFactor = 1.0f;
  float upgradeRangeFactor = 1.0f;
  float upgradeRecoilFactor = 1.0f;
  float upgradeReloadFactor = 1.0f;
  float upgradeSteadyFactor = 1.0f;
};

// One mission's entry of the spawner's per-level table (the game's EnemyArray, with template keys).
struct LevelEnemiesTuning {
  std::string Objective;                 // A label only
  int Level = 0;                         // The mission number, 1..10
  std::vector<int> EnemiesAmount;        // How many of each kind the level may create, each >= 0
  std::vector<std::string> Enemies;      // Template keys (kEnemyKinds), parallel to EnemiesAmount
};

struct SpawnerTuning {
  float respawnDuration = 5.0f;          // Seconds between waves, > 0
  float startHealth = 100.0f;
  float startMoveSpeed = 1.0f;
  float startDamage = 15.0f;
  int startEXP = 3;
  int startFund = 5;
};

// Values set on an enemy template. For stamped kinds the spawner overwrites health, speed, damage
// and rewards, so the file gives only the rest for them; the drone gives health, rewards and
// acceleration (its speed, hold distance and bullet damage are its own). Fields a kind does not
// give stay at these defaults.
struct EnemyTuning {
  float health = 100.0f;
  float speed = 1.0f;                    // Navigation speed, metres per second
  float damage = 15.0f;                  // Per strike
  int exp = 3;
  int fund = 5;
  float AttackDistance = 2.0f;           // Metres
  float acceleration = 8.0f;             // Navigation agent, metres per second squared
  float stoppingDistance = 0.0f;         // Navigation agent, metres
};

struct DroneTuning {
  float TurnSpeed = 2.5f;                // Radians per second
  float bulletSpeed = 14.0f;             // The bullet's Speed, metres per second
  float hoverHeight = 2.2f;              // The agent's base offset, metres
};

struct ShopItemTuning {
  int shopType = 0;                      // Index into kShopTypes
  std::string title;
  std::string description;
};

// The shop's one price table, a row per gun in kGunOrder, in fund units: the gun itself (0 for the
// default gun, which is not sold; above 0 for the others), its ammunition, and the base of its
// upgrades (the n-th step costs base x n). The shop, its labels and the autoplay all read it.
struct PriceTuning {
  std::string weapon;                    // kGunOrder
  int gun = 0;
  int ammo = 100;                        // >= 1
  int upgrade = 100;                     // >= 1
};

struct Tuning {
  std::vector<GunTuning> guns;                        // kGunOrder
  std::vector<int> EnemySpawnAmount;                  // Kill target per mission
  std::vector<std::string> Objectives;                // Objective text per mission
  std::vector<LevelEnemiesTuning> LevelEnemies;       // Per mission
  std::vector<std::string> BridgeEnemies;             // Template keys, in the order they are released
  SpawnerTuning EnemySpawner;
  std::map<std::string, EnemyTuning, std::less<>> enemies;   // By template key, every kind present
  DroneTuning Drone;
  float GateSpeed = 2.5f;                             // Metres per second
  std::vector<PriceTuning> prices;                    // kGunOrder
  std::vector<ShopItemTuning> shop;                   // One per kind on sale

  const GunTuning* gun(std::string_view weaponName) const;       // Null if absent
  const EnemyTuning& enemy(std::string_view kind) const;         // Defaults for an unknown kind
  const ShopItemTuning* shopItem(int shopType) const;            // Null if absent
  int gunPrice(std::string_view weaponName) const;               // 0 if absent
};

// The ammunition and upgrade columns of the price table, as the shop detector holds them.
game::ShopPrices shopPrices(const Tuning& tuning);

// Reads and checks the file. False with error = "<path>:<line>: <what is wrong>"; out untouched.
bool loadTuning(const std::string& path, Tuning& out, std::string& error);
// The same on text already read; fileName only names it in the message.
bool parseTuning(std::string_view text, std::string_view fileName, Tuning& out, std::string& error);

std::string tuningPath();   // The data root's tuning.json (platform/core/data_root.h)

}  // namespace ob::content
