/*
 * update() casts a ray each frame, and a struck shop item opens the pop-up and gets a price from
 * PriceOf(). A fresh buy request with enough fund then goes to Purchase(), which hands over the
 * goods, calls Pay() and lets ConfirmPurchase() show the notice. Notices and warnings are
 * separate: a notice ends by a time checked in update(), a warning by a routine. The fund sits on
 * the parent object and the weapon manager below this one, and both are looked up when needed.
 */
#include "weapons/shop_detector.h"

#include <string>

#include "game/fund_system.h"
#include "game/game_manager.h"
#include "game/sound_manager.h"
#include "platform/core/time.h"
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

bool hasLevels(ShopType kind) {
  return kind == ShopType::UPGRADE_DAMAGE || kind == ShopType::UPGRADE_RECOIL || kind == ShopType::UPGRADE_RELOAD;
}

// Points into the gun itself, so a caller can read the level or raise it. Null means the kind is
// not an upgrade.
int* upgradeCount(WeaponBase& gun, ShopType kind) {
  switch (kind) {
    case ShopType::UPGRADE_DAMAGE: return &gun.upgradeDamage;
    case ShopType::UPGRADE_RECOIL: return &gun.upgradeRecoil;
    case ShopType::UPGRADE_RELOAD: return &gun.upgradeReload;
    default: return nullptr;
  }
}

// False means the gun is unchanged, and Purchase() then takes no money.
bool UpgradeWeapon(WeaponBase& gun, ShopType kind) {
  int* count = upgradeCount(gun, kind);
  if (!count || *count >= kMaxUpgrades) return false;
  *count += 1;
  return true;
}

void refillReserve(WeaponBase& gun) {
  // Sets the reserve and does not add to it: with 30 per magazine and 90 at the start it becomes
  // 120, whatever was left.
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

namespace {
// A label by its path from a root object, found while its pop-up is still closed.
Text* labelBelowRoot(std::string_view path) {
  // "A/B/C" looks for the root A and then for "B/C" below it; a path without a slash finds
  // nothing.
  const std::size_t slash = path.find('/');
  GameObject* root = slash == std::string_view::npos ? nullptr : findObject(path.substr(0, slash));
  const Transform* at = root ? root->transform().find(path.substr(slash + 1)) : nullptr;
  return at ? at->gameObject().getComponent<Text>() : nullptr;
}

std::size_t priceRow(Weapon weapon) {
  const auto row = static_cast<std::size_t>(weapon);
  // A value outside the table uses row 0. A negative one turns into a huge size_t in the cast and
  // lands there too.
  return row < ShopPrices{}.ammo.size() ? row : 0;
}
}  // namespace

int ShopPrices::Ammo(Weapon weapon) const { return ammo[priceRow(weapon)]; }

// The price grows by one base per level: a base of 100 costs 100, then 200, then 300.
int ShopPrices::Upgrade(Weapon weapon, int upgraded) const { return upgradeBase[priceRow(weapon)] * (upgraded + 1); }

std::string priceLabel(const Shop& item, std::optional<int> price, bool maxed) {
  if (maxed) return item.title + ": fully upgraded";
  if (!price) return item.title;
  return item.title + ": " + std::to_string(*price) + " $";
}

int ShopDetector::GetAmmoPrice(Weapon weapon) const { return prices.Ammo(weapon); }

int ShopDetector::GetUpgradePrice(Weapon weapon, int upgraded) const { return prices.Upgrade(weapon, upgraded); }

// Empty when no gun is in hand or the upgrade is at its limit, and update() sells nothing without
// a price. Ammunition and upgrades are priced by the weapon in hand, everything else by the item.
std::optional<int> ShopDetector::PriceOf(const Shop& item) const {
  const WeaponManager* manager = FindWeaponManager();
  WeaponBase* gun = manager ? manager->CurrentGun() : nullptr;
  if (!gun) return std::nullopt;
  if (item.shopType == ShopType::AMMO) return GetAmmoPrice(manager->currentWeapon);
  if (const int* upgraded = upgradeCount(*gun, item.shopType)) {
    if (*upgraded > kMaxUpgrades - 1) return std::nullopt;
    return GetUpgradePrice(manager->currentWeapon, *upgraded);
  }
  return item.price;
}

void ShopDetector::start() {
  if (GameObject* label = findObject(kShopTextPath)) shopText = label->getComponent<Text>();
  if (GameObject* label = findObject(kWarningTextPath)) warningText = label->getComponent<Text>();
  for (const std::string_view path : {kNoticeTextPath, kShopNoticeTextPath})
    if (Text* label = labelBelowRoot(path)) noticeTexts.emplace_back(label);
}

void ShopDetector::update() {
  ClearNoticeWhenDue();
  // Read before any return so that buyHeld_ follows the control in every frame. Otherwise a
  // control held since before the approach would count as a fresh press at the item.
  const bool request = BuyRequested();
  RaycastHit hit;
  bool found = false;
  if (shootPoint && detectRange > 0.0f) {
    const Vec3 origin = shootPoint->transform().position() + Vec3::up() * kRayRaise;
    found = Physics::raycast(origin, transform().forward() * detectRange, hit, detectRange);
  }
  if (!found) {
    if (shopText) shopText->text.clear();
    if (GameManager::Instance && GameManager::Instance->BuyButton) GameManager::Instance->BuyButton->setActive(false);
    // Arms the pop-up for the next approach; OpenShopOnce() does nothing while this flag is off.
    if (MobileManager::Instance) MobileManager::Instance->ShowShop = true;
    return;
  }
  if (!hit.object->compareTag(tags::kShop)) return;
  Shop* shop = hit.object->getComponent<Shop>();
  if (!shop) return;
  const ShopType kind = shop->shopType;
  if (GameManager::Instance) GameManager::Instance->shopType = kind;
  // Kept so that ConfirmPurchase() can name the item by its title.
  lastItem_ = shop;
  OpenShopOnce();

  WeaponManager* manager = FindWeaponManager();
  WeaponBase* gun = manager ? manager->CurrentGun() : nullptr;
  const std::optional<int> price = PriceOf(*shop);
  if (!gun || !price || !request) return;
  Transform* parent = transform().parent();
  const FundSystem* fund = parent ? parent->gameObject().getComponent<FundSystem>() : nullptr;
  if (!fund) return;
  // A fund equal to the price is enough.
  if (fund->GetFund() < *price) {
    ShowNotice(kNotEnoughMoney);
    return;
  }
  Purchase(*shop, *price, *gun);
}

// A fresh request this frame: F went down, or the buy control went from released to held.
bool ShopDetector::BuyRequested() {
  const bool held = MobileManager::Instance && MobileManager::Instance->button_Buy;
  const bool pressed = held && !buyHeld_;
  buyHeld_ = held;
  return Input::keyDown(Key::F) || pressed;
}

// The pop-up opens once per approach. Opening it is no purchase: the buy control keeps the state
// the player gave it.
void ShopDetector::OpenShopOnce() {
  MobileManager* mobile = MobileManager::Instance.get();
  if (!mobile || !mobile->ShowShop) return;
  const bool held = mobile->button_Buy;
  mobile->BuyButton();
  mobile->button_Buy = held;
}

// Expects the fund to have been checked by the caller. Each branch pays only after the goods are
// given, so every early return leaves the fund untouched.
void ShopDetector::Purchase(const Shop& item, int price, WeaponBase& gun) {
  const ShopType kind = item.shopType;
  switch (kind) {
    case ShopType::AMMO:
      refillReserve(gun);
      Pay(price);
      ConfirmPurchase(kind);
      return;
    case ShopType::WEAPON_MP5K:
    case ShopType::WEAPON_AKM:
    case ShopType::WEAPON_M870: {
      const Weapon weapon = weaponSold(kind);
      const WeaponManager* manager = FindWeaponManager();
      // Ownership is tested before BuyWeapon(), since afterwards the weapon would count as owned.
      if (manager && manager->HasWeapon(weapon)) {
        PrintWarning(kOwnedWeaponWarning);
        return;
      }
      BuyWeapon(weapon);
      Pay(price);
      ConfirmPurchase(kind);
      return;
    }
    case ShopType::UPGRADE_DAMAGE:
    case ShopType::UPGRADE_RECOIL:
    case ShopType::UPGRADE_RELOAD:
      if (!UpgradeWeapon(gun, kind)) return;
      Pay(price);
      ConfirmPurchase(kind);
      return;
    default:
      return;   // Kinds without effect take no money
  }
}

void ShopDetector::Pay(int price) {
  if (Transform* parent = transform().parent())
    if (FundSystem* fund = parent->gameObject().getComponent<FundSystem>()) fund->TakeFund(price);
  // Found apart from the fund, so a missing sound manager does not stop the payment.
  if (Transform* child = transform().find(names::kSoundManager))
    if (SoundManager* sounds = child->gameObject().getComponent<SoundManager>()) sounds->Play(purchasedSound);
}

void ShopDetector::ConfirmPurchase(ShopType kind) {
  // The title is used only if the remembered item is of the kind just bought; an empty title falls
  // back to a general name.
  std::string what = lastItem_ && lastItem_->shopType == kind ? lastItem_->title : std::string();
  if (what.empty()) what = kind == ShopType::AMMO ? "Ammunition" : hasLevels(kind) ? "Upgrade" : std::string(weaponName(weaponSold(kind)));
  const WeaponManager* manager = FindWeaponManager();
  if (WeaponBase* gun = manager ? manager->CurrentGun() : nullptr)
    if (const int* level = upgradeCount(*gun, kind))
      what += ", level " + std::to_string(*level) + " of " + std::to_string(kMaxUpgrades);
  ShowNotice("Bought: " + what);
}

void ShopDetector::ShowNotice(std::string_view text) {
  for (const Ref<Text>& label : noticeTexts)
    if (label) label->text = std::string(text);
  // Unscaled time lets the notice run out even while game time stands still. A newer notice
  // restarts the period.
  noticeUntil_ = Time::unscaledTime() + kNoticeSeconds;
}

void ShopDetector::ClearNoticeWhenDue() {
  // Zero means no notice is waiting to be cleared.
  if (noticeUntil_ <= 0.0 || Time::unscaledTime() < noticeUntil_) return;
  noticeUntil_ = 0.0;
  for (const Ref<Text>& label : noticeTexts)
    if (label) label->text.clear();
}

void ShopDetector::BuyWeapon(Weapon weapon) {
  if (WeaponManager* manager = FindWeaponManager()) manager->GiveWeapon(weapon);
}

void ShopDetector::PrintWarning(std::string_view text) {
  // The earlier timer would clear the new text too soon: with warnings at 0 and 2 seconds, the
  // second stays until 5, not 3.
  if (warningTextCo) stopRoutine(warningTextCo);
  warningTextCo = startRoutine(HideWarningText());
  if (warningText) warningText->text = std::string(text);
}

Routine ShopDetector::HideWarningText() {
  co_await waitSeconds(kWarningSeconds);
  if (warningText) warningText->text.clear();
  // Marks the routine as finished, so PrintWarning() does not try to stop it.
  warningTextCo = 0;
}

// Null when the holder or its component is missing, so callers test the result.
WeaponManager* ShopDetector::FindWeaponManager() const {
  Transform* holder = transform().find(names::kWeaponHolder);
  return holder ? holder->gameObject().getComponent<WeaponManager>() : nullptr;
}

}  // namespace ob::game
