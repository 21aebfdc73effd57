// ShopDetector: on the player's first child, with the children "WeaponHolder" and "SoundManager"
// and the player's FundSystem on its parent. Every frame it casts a ray straight ahead; meeting a
// shop item it opens the pop-up shop once per approach, records the kind in GameManager, works out
// the price and, on a buy request, buys with the player's money.
//
// A buy request is a fresh one: the F key going down, or the buy control being pressed (its
// press, not its held state). One request buys once; opening the pop-up alone buys nothing.
//
// Lifecycle: start() finds the labels; update() is the detection and purchase; the warning
// routine waits in game time, so a warning shown while the pop-up freezes time stays up.
#pragma once
#include <string_view>

#include "game/shared_types.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"

namespace ob::game {

class WeaponBase;
class WeaponManager;

inline constexpr std::string_view kShopTextPath = "UI/InGameUI/Info/ShopText";
inline constexpr std::string_view kWarningTextPath = "UI/InGameUI/Info/WarningText";
inline constexpr std::string_view kOwnedWeaponWarning = "You already have weapon.";
inline constexpr int kMaxUpgrades = 10;   // An upgrade count never passes this

// The count of the current gun that an upgrade kind raises, or null for the kinds without effect.
int* upgradeCount(WeaponBase& gun, ShopType kind);
// Raise that count by one, up to kMaxUpgrades; false when the kind has no effect or is maxed.
bool UpgradeWeapon(WeaponBase& gun, ShopType kind);
// Ammunition sets the reserve to a magazine plus the starting reserve; the magazine is untouched.
void refillReserve(WeaponBase& gun);
// The gun a gun kind sells; None for the other kinds.
Weapon weaponSold(ShopType kind);

class ShopDetector : public Component {
 public:
  Ref<GameObject> shootPoint;   // Origin of the detection ray (raised 1 unit)
  float detectRange = 0.0f;     // Length of the ray; 0 finds nothing
  Ref<Text> shopText;           // Shop label (found at set-up); only ever cleared here
  Ref<Text> warningText;        // Warning label (found at set-up)
  ClipPtr purchasedSound;       // Played on every purchase
  RoutineId warningTextCo = 0;  // The running warning-hiding routine, if any

  void start() override;
  void update() override;

  void BuyWeapon(Weapon weapon);

  // Price tables, by Weapon value.
  static int GetAmmoPrice(Weapon weapon);                // Glock 90, AKM 250, MP5K 150, M870 200, else 100
  static int GetUpgradePrice(Weapon weapon, int upgraded);   // Base (50, 150, 75, else 100) x (upgraded + 1)

 private:
  bool buyHeld_ = false;        // The buy control as last seen, so only its press counts

  bool buyRequested();
  void openShopOnce();
  void purchase(ShopType kind, int price, WeaponBase& gun);
  void pay(int price);
  void PrintWarning(std::string_view text);
  Routine HideWarningText();
  WeaponManager* weaponManager() const;
};

}  // namespace ob::game
