// Types, tags and names shared by the game's subsystems.
#pragma once
#include <array>
#include <string_view>

namespace ob::game {

// The guns. The text name of a value other than None is also the name of that gun's object
// under "WeaponHolder" and the value saved under the "Weapon" key.
enum class Weapon { None = 0, Glock = 1, AKM = 2, MP5K = 3, M870 = 4 };

constexpr std::string_view weaponName(Weapon w) {
  switch (w) {
    case Weapon::Glock: return "Glock";
    case Weapon::AKM: return "AKM";
    case Weapon::MP5K: return "MP5K";
    case Weapon::M870: return "M870";
    case Weapon::None: break;
  }
  return "None";
}

// The gun a saved or object name stands for; None for any other text.
constexpr Weapon weaponFromName(std::string_view name) {
  for (Weapon w : {Weapon::Glock, Weapon::AKM, Weapon::MP5K, Weapon::M870})
    if (weaponName(w) == name) return w;
  return Weapon::None;
}

// What a shop item sells.
enum class ShopType {
  AMMO = 0,
  WEAPON_MP5K = 1,
  WEAPON_AKM = 2,
  WEAPON_M870 = 3,
  UPGRADE_DAMAGE = 4,
  UPGRADE_MAGAZINE = 5,
  UPGRADE_MAX_AMMO = 6,
  UPGRADE_RANGE = 7,
  UPGRADE_RECOIL = 8,
  UPGRADE_RELOAD = 9,
  UPGRADE_STEADY = 10,
};

// Tags the components test.
namespace tags {
inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kEnemy = "Enemy";
inline constexpr std::string_view kHead = "Head";
inline constexpr std::string_view kShop = "Shop";
inline constexpr std::string_view kLab = "Lab";
inline constexpr std::string_view kBulletCase = "BulletCase";
inline constexpr std::string_view kBridgeTrigger = "BridgeTrigger";
}  // namespace tags

// Scene object names the components look up.
namespace names {
inline constexpr std::string_view kGameManager = "GameManager";
inline constexpr std::string_view kGlobalSoundManager = "GlobalSoundManager";
inline constexpr std::string_view kPrefabManager = "PrefabManager";
inline constexpr std::string_view kWeaponHolder = "WeaponHolder";
inline constexpr std::string_view kSoundManager = "SoundManager";
inline constexpr std::string_view kInGameUiPath = "UI/InGameUI/";   // Prefix of the in-game interface paths
}  // namespace names

// Scene numbers.
inline constexpr int kMenuScene = 0;
inline constexpr int kGameScene = 1;

}  // namespace ob::game
