// ShopDetector: on the player's first child, with the children "WeaponHolder" and "SoundManager"
// and the player's FundSystem on its parent. Every frame it casts a ray straight ahead; meeting a
// shop item it opens the pop-up shop once per approach, records the kind in GameManager, works out
// the price and, on a buy request, buys with the player's money.
//
// A buy request is a fresh one: the F key going down, or the buy control being pressed (its
// press, not its held state). One request buys once; opening the pop-up alone buys nothing.
// A request says what it did for a moment: "Not enough money", or what was bought (an upgrade
// with its new level). What an item costs is reckoned in one place, PriceOf, which the aimed
// item's label shows.
//
// Lifecycle: start() finds the labels; update() is the detection and purchase; the warning
// routine waits in game time, so a warning shown while the pop-up freezes time stays up.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/shared_types.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"
#include "weapons/shop.h"

namespace ob::game {

class WeaponBase;
class WeaponManager;

inline constexpr std::string_view kShopTextPath = "UI/InGameUI/Info/ShopText";
inline constexpr std::string_view kWarningTextPath = "UI/InGameUI/Info/WarningText";
// Purchase notices, shown for a moment of real time (also while the pop-up shop freezes time): in
// play, and on the pop-up shop, which covers the play labels.
inline constexpr std::string_view kNoticeTextPath = "UI/InGameUI/Info/NoticeText";
inline constexpr std::string_view kShopNoticeTextPath = "UI/InGameUI/ShopPop/Window/NoticeText";
inline constexpr std::string_view kOwnedWeaponWarning = "You already have weapon.";
inline constexpr std::string_view kNotEnoughMoney = "Not enough money";
inline constexpr int kMaxUpgrades = 10;   // An upgrade count never passes this
inline constexpr float kNoticeSeconds = 2.5f;   // Real seconds a notice stays up

// The shop's price list in fund units, indexed by Weapon value; entry 0 (None) is what the shop
// asks when the gun in hand has no entry. The scene fills it from the tuning file, where the gun
// prices sit beside these; the defaults are the shop's own.
struct ShopPrices {
  std::array<int, 5> ammo{100, 90, 250, 150, 200};        // None, Glock, AKM, MP5K, M870
  std::array<int, 5> upgradeBase{100, 50, 150, 75, 100};  // x (upgrades already bought + 1)

  int Ammo(Weapon weapon) const;
  int Upgrade(Weapon weapon, int upgraded) const;
};

// UPGRADE_DAMAGE, UPGRADE_RECOIL, UPGRADE_RELOAD: the kinds that raise a count of the gun in hand.
bool hasLevels(ShopType kind);
// The count of the current gun that an upgrade kind raises, or null for the kinds without effect.
int* upgradeCount(WeaponBase& gun, ShopType kind);
// Raise that count by one, up to kMaxUpgrades; false when the kind has no effect or is maxed.
bool UpgradeWeapon(WeaponBase& gun, ShopType kind);
// Ammunition sets the reserve to a magazine plus the starting reserve; the magazine is untouched.
void refillReserve(WeaponBase& gun);
// The gun a gun kind sells; None for the other kinds.
Weapon weaponSold(ShopType kind);

// What the aimed item's label reads: "Ammunition: 90 $"; a maxed upgrade "Damage upgrade: fully
// upgraded"; no price known, the title alone.
std::string priceLabel(const Shop& item, std::optional<int> price, bool maxed);

class ShopDetector : public Component {
 public:
  Ref<GameObject> shootPoint;   // Origin of the detection ray (raised 1 unit)
  float detectRange = 0.0f;     // Length of the ray; 0 finds nothing
  Ref<Text> shopText;           // Shop label (found at set-up); only ever cleared here
  Ref<Text> warningText;        // Warning label (found at set-up)
  ClipPtr purchasedSound;       // Played on every purchase
  RoutineId warningTextCo = 0;  // The running warning-hiding routine, if any
  ShopPrices prices;            // Ammunition and upgrade prices (scene, from the tuning file)
  std::vector<Ref<Text>> noticeTexts;   // Purchase notices (found at set-up): in play and on the pop-up

  void start() override;
  void update() override;

  void BuyWeapon(Weapon weapon);

  // Price tables, by Weapon value (from `prices`).
  int GetAmmoPrice(Weapon weapon) const;
  int GetUpgradePrice(Weapon weapon, int upgraded) const;
  // What the item costs with the gun in hand; empty for a maxed upgrade or with no gun in hand.
  std::optional<int> PriceOf(const Shop& item) const;
  // Says on screen what was bought ("Bought: MP5K"; an upgrade with its new level), for a
  // purchase with money here or with a video (GameProgression). kind is what was bought.
  void ConfirmPurchase(ShopType kind);
  void ShowNotice(std::string_view text);   // For kNoticeSeconds of real time

 private:
  bool buyHeld_ = false;        // The buy control as last seen, so only its press counts
  Ref<Shop> lastItem_;          // The item last aimed at: its kind is GameManager's shopType
  double noticeUntil_ = 0.0;    // Real time at which the notice is cleared; 0 none up

  bool BuyRequested();
  void OpenShopOnce();
  void Purchase(const Shop& item, int price, WeaponBase& gun);
  void Pay(int price);
  void ClearNoticeWhenDue();
  void PrintWarning(std::string_view text);
  Routine HideWarningText();
  WeaponManager* FindWeaponManager() const;
};

}  // namespace ob::game
