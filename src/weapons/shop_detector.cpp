/*
 * Sells whatever shop item the player's forward ray meets. Each frame update() reads the buy
 * control, casts the ray, prices the item for the gun in hand and, on a fresh request with enough
 * money, calls purchase(). The price passes down unchanged from update() to pay(), so the sum
 * checked is the sum taken. The free functions change the gun's counts and know nothing of money.
 */
#include "weapons/shop_detector.h"

#include <string>

#include "game/fund_system.h"
#include "game/game_manager.h"
#include "game/sound_manager.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "player/mobile_manager.h"
#include "weapons/shop.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace ob::game {

namespace {
constexpr float kWarningSeconds = 3.0f;
constexpr float kRayRaise = 1.0f;   // The ray runs this far above shootPoint
}  // namespace

// Returns a pointer into the gun, so one lookup serves both for reading the count when pricing and
// for raising it when buying.
int* upgradeCount(WeaponBase& gun, ShopType kind) {
  switch (kind) {
    case ShopType::UPGRADE_DAMAGE: return &gun.upgradeDamage;
    case ShopType::UPGRADE_RECOIL: return &gun.upgradeRecoil;
    case ShopType::UPGRADE_RELOAD: return &gun.upgradeReload;
    default: return nullptr;
  }
}

bool UpgradeWeapon(WeaponBase& gun, ShopType kind) {
  int* count = upgradeCount(gun, kind);
  // The null test must come first, since kinds without a count have nothing to dereference.
  if (!count || *count >= kMaxUpgrades) return false;
  *count += 1;
  return true;
}

void refillReserve(WeaponBase& gun) {
  // The old reserve is replaced, not added to: with 30 per magazine and 45 starting bullets it
  // becomes 75, whatever was left.
  gun.bulletsLeft = gun.bulletsPerMag + gun.startBullets;
  gun.UpdateAmmoText();
}

Weapon weaponSold(ShopType kind) {
  switch (kind) {
    case ShopType::WEAPON_MP5K: return Weapon::MP5K;
    case ShopType::WEAPON_AKM: return Weapon::AKM;
    case ShopType::WEAPON_M870: return Weapon::M870;
    default: return Weapon::None;
  }
}

int ShopDetector::GetAmmoPrice(Weapon weapon) {
  switch (weapon) {
    case Weapon::Glock: return 90;
    case Weapon::AKM: return 250;
    case Weapon::MP5K: return 150;
    case Weapon::M870: return 200;
    default: return 100;
  }
}

int ShopDetector::GetUpgradePrice(Weapon weapon, int upgraded) {
  int base = 100;
  switch (weapon) {
    case Weapon::Glock: base = 50; break;
    case Weapon::AKM: base = 150; break;
    case Weapon::MP5K: base = 75; break;
    default: break;
  }
  // Each upgrade costs one base more than the last: for the AKM the first is 150, the third 150 x
  // 3 = 450 and the tenth 1500. The M870 uses the default base of 100.
  return base * (upgraded + 1);
}

void ShopDetector::start() {
  if (GameObject* label = findObject(kShopTextPath)) shopText = label->getComponent<Text>();
  if (GameObject* label = findObject(kWarningTextPath)) warningText = label->getComponent<Text>();
}

void ShopDetector::update() {
  // Read before any early return so that buyHeld_ follows the control every frame. Otherwise a
  // button already held on the way to the shop would look like a new press there.
  const bool request = buyRequested();
  RaycastHit hit;
  bool found = false;
  if (shootPoint && detectRange > 0.0f) {
    const Vec3 origin = shootPoint->transform().position() + Vec3::up() * kRayRaise;
    found = Physics::raycast(origin, transform().forward() * detectRange, hit, detectRange);
  }
  // With nothing in range the label and buy button go away, and ShowShop is set again so the next
  // approach can open the pop-up.
  if (!found) {
    if (shopText) shopText->text.clear();
    if (GameManager::Instance && GameManager::Instance->BuyButton) GameManager::Instance->BuyButton->setActive(false);
    if (MobileManager::Instance) MobileManager::Instance->ShowShop = true;
    return;
  }
  if (!hit.object->compareTag(tags::kShop)) return;
  const Shop* shop = hit.object->getComponent<Shop>();
  if (!shop) return;
  const ShopType kind = shop->shopType;
  if (GameManager::Instance) GameManager::Instance->shopType = kind;
  openShopOnce();

  WeaponManager* manager = weaponManager();
  WeaponBase* gun = manager ? manager->CurrentGun() : nullptr;
  // Without a gun in hand nothing can be bought, not even another gun.
  if (!gun) return;
  int price = shop->price;
  if (kind == ShopType::AMMO) {
    // Ammunition is priced by the gun in hand, not by the item's own price field.
    price = GetAmmoPrice(manager->currentWeapon);
  } else if (const int* upgraded = upgradeCount(*gun, kind)) {
    // At 10 upgrades the item stops here, before any price or purchase.
    if (*upgraded > kMaxUpgrades - 1) return;
    price = GetUpgradePrice(manager->currentWeapon, *upgraded);
  }
  if (!request) return;
  Transform* parent = transform().parent();
  const FundSystem* fund = parent ? parent->gameObject().getComponent<FundSystem>() : nullptr;
  // This is the only check of the player's money; purchase() and pay() rely on it. Having exactly
  // the price is enough.
  if (!fund || fund->GetFund() < price) return;
  purchase(kind, price, *gun);
}

// A fresh request this frame: F went down, or the buy control went from released to held.
bool ShopDetector::buyRequested() {
  const bool held = MobileManager::Instance && MobileManager::Instance->button_Buy;
  const bool pressed = held && !buyHeld_;
  buyHeld_ = held;
  return Input::keyDown(Key::F) || pressed;
}

// The pop-up opens once per approach. Opening it is no purchase: the buy control keeps the state
// the player gave it.
void ShopDetector::openShopOnce() {
  MobileManager* mobile = MobileManager::Instance.get();
  if (!mobile || !mobile->ShowShop) return;
  // Saved around the call because a change to button_Buy inside it could be taken by
  // buyRequested() for a press on the next frame.
  const bool held = mobile->button_Buy;
  mobile->BuyButton();
  mobile->button_Buy = held;
}

void ShopDetector::purchase(ShopType kind, int price, WeaponBase& gun) {
  switch (kind) {
    case ShopType::AMMO:
      refillReserve(gun);
      pay(price);
      return;
    case ShopType::WEAPON_MP5K:
    case ShopType::WEAPON_AKM:
    case ShopType::WEAPON_M870: {
      const Weapon weapon = weaponSold(kind);
      const WeaponManager* manager = weaponManager();
      // An owned gun ends in a warning, before any money is taken.
      if (manager && manager->HasWeapon(weapon)) {
        PrintWarning(kOwnedWeaponWarning);
        return;
      }
      BuyWeapon(weapon);
      pay(price);
      return;
    }
    case ShopType::UPGRADE_DAMAGE:
    case ShopType::UPGRADE_RECOIL:
    case ShopType::UPGRADE_RELOAD:
      // Payment depends on the count really having risen, so a refused upgrade is free.
      if (UpgradeWeapon(gun, kind)) pay(price);
      return;
    default:
      return;   // Kinds without effect take no money
  }
}

void ShopDetector::pay(int price) {
  if (Transform* parent = transform().parent())
    if (FundSystem* fund = parent->gameObject().getComponent<FundSystem>()) fund->TakeFund(price);
  if (Transform* child = transform().find(names::kSoundManager))
    if (SoundManager* sounds = child->gameObject().getComponent<SoundManager>()) sounds->Play(purchasedSound);
}

void ShopDetector::BuyWeapon(Weapon weapon) {
  if (WeaponManager* manager = weaponManager()) manager->GiveWeapon(weapon);
}

void ShopDetector::PrintWarning(std::string_view text) {
  // The earlier timer must be stopped or it would wipe the new text too soon: with warnings at 0
  // and 2 seconds, the first would clear the label at 3 instead of 5.
  if (warningTextCo) stopRoutine(warningTextCo);
  warningTextCo = startRoutine(HideWarningText());
  if (warningText) warningText->text = std::string(text);
}

Routine ShopDetector::HideWarningText() {
  co_await waitSeconds(kWarningSeconds);
  if (warningText) warningText->text.clear();
  // Zero marks that no routine is pending, so the next warning has nothing to stop.
  warningTextCo = 0;
}

WeaponManager* ShopDetector::weaponManager() const {
  Transform* holder = transform().find(names::kWeaponHolder);
  return holder ? holder->gameObject().getComponent<WeaponManager>() : nullptr;
}

}  // namespace ob::game
