// The shop and gun side of GameProgression: shop items, the video purchase, equipping and
// switching guns, and the re-equip of the saved gun.
#include <algorithm>
#include <string>

#include "ads/google_ad_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/global_sound_manager.h"
#include "game/pop_ups.h"
#include "game/saved_progress.h"
#include "game/scene_util.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/settings/settings.h"
#include "weapons/shop.h"
#include "weapons/shop_detector.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace ob::game {

namespace {

constexpr float kSelectedGunDelaySeconds = 0.1f;
constexpr int kExtraGuns = 3;                        // MP5K, M870, AKM
constexpr int kSwitchEntries = kExtraGuns + 1;       // The default gun, then the extra guns

// The bought guns count and the gun shop items they index, kept inside what the arrays hold.
int checkedCount(std::string_view key, int limit) {
  // An out-of-range value becomes 0 rather than the nearest limit: with a limit of 3, both 4 and
  // -1 give 0. The stored value is not corrected, so the warning repeats on each call that reads
  // it.
  const int value = Settings::getInt(key);
  if (value >= 0 && value <= limit) return value;
  log::warning("GameProgression: stored \"%.*s\" %d is outside 0..%d; the default gun is used",
               static_cast<int>(key.size()), key.data(), value, limit);
  return 0;
}

}  // namespace

void GameProgression::AwakeShop() {
  if (weapons.size() < static_cast<std::size_t>(kSwitchEntries))
    contentError("GameProgression: `weapons` needs the default gun and the three extra guns");
  for (const Weapon w : weapons)
    if (w == Weapon::None) contentError("GameProgression: `weapons` holds None");
  if (Guns.size() < static_cast<std::size_t>(kExtraGuns))
    contentError("GameProgression: `Guns` needs one shop item for each of the three extra guns");
  for (const std::vector<Ref<GameObject>>* items : {&shop_Ammo, &Guns})
    for (const Ref<GameObject>& item : *items)
      if (!item) contentError("GameProgression: an entry of `shop_Ammo` or `Guns` names no shop item");
  // Gun item i sells the gun that the switch button equips at position i + 1.
  for (std::size_t i = 0; i < Guns.size() && i + 1 < weapons.size(); ++i) {
    // This one-place offset is relied on elsewhere: the bought-guns count both indexes Guns in
    // ActivateGuns and serves as the last position in weapons for SwitchWeapon. Item 0 must
    // therefore sell weapons[1]. Items without a Shop component are not compared.
    const Shop* item = Guns[i] ? Guns[i]->getComponent<Shop>() : nullptr;
    if (item && weaponSold(item->shopType) != weapons[i + 1])
      contentError("GameProgression: `Guns` and `weapons` name the extra guns in different orders");
  }
}

void GameProgression::StartShop() {
  ShowAmmoItems();
  // Scheduled by name, so SelectedGun has to stay in the table that ShopMessages returns.
  invoke("SelectedGun", kSelectedGunDelaySeconds);
}

void GameProgression::UpdateShop() {
  // Once all three extra guns are bought, this runs every frame, so ammunition items switched off
  // elsewhere come back on the next one.
  if (Settings::getInt(saved::kSwitchGun) == kExtraGuns) ShowAmmoItems();
  GoogleAdManager* ads = GoogleAdManager::Instance.get();
  // The earned video arrives as a flag that is polled here. Clearing it after Upgrade is what
  // limits one video to one purchase; left set, the next frame would grant it again.
  if (ads && ads->give_Upgrade) {
    log::info("Rewarded video earned: shop purchase");
    Upgrade();
    Settings::setInt(saved::kRewardUpgrade, 0);
    ads->give_Upgrade = false;
  }
}

MessageTable GameProgression::ShopMessages() {
  static constexpr MessageEntry table[] = {
      message<&GameProgression::SelectedGun>("SelectedGun"),
      message<&GameProgression::BuyAmmo>("BuyAmmo"),
      message<&GameProgression::Reload>("Reload"),
      message<&GameProgression::SwitchWeapon>("SwitchWeapon"),
      message<&GameProgression::ActivateGuns>("ActivateGuns"),
      message<&GameProgression::DeactivateGuns>("DeactivateGuns"),
      message<&GameProgression::UpgradeReward>("UpgradeReward"),
      message<&GameProgression::Upgrade>("Upgrade"),
      message<&GameProgression::ShopBackButton>("ShopBackButton"),
  };
  return table;
}

void GameProgression::ShowAmmoItems() {
  for (const Ref<GameObject>& item : shop_Ammo) setActive(item, true);
  setActive(shop_MP5, false);
  setActive(shop_ShotGun, false);
  setActive(shop_AK47, false);
}

void GameProgression::SelectedGun() {
  const std::string saved = Settings::getString(saved::kWeapon);
  const Weapon weapon = weaponFromName(saved);
  // Only the three extra guns are equipped again. An empty setting is normal and passes without a
  // warning, as does a known weapon outside these three.
  if (weapon == Weapon::MP5K || weapon == Weapon::M870 || weapon == Weapon::AKM)
    BuyWeapon(weapon);
  else if (!saved.empty() && weapon == Weapon::None)
    log::warning("GameProgression: stored \"Weapon\" \"%s\" names no gun; the default gun stays", saved.c_str());

  // Collected after the equip above, so the scan below sees the holder as that equip left it. A
  // holder with six children contributes the first four, one with two contributes both.
  Gun.clear();
  if (const WeaponManager* holder = WeaponHolder()) {
    const Transform& t = holder->transform();
    for (int i = 0; i < std::min(kSwitchEntries, t.childCount()); ++i) Gun.emplace_back(&t.child(i).gameObject());
  }
  // The child index is stored as a position in weapons, so the holder's first four children must
  // follow the same order as weapons. If several are active the last one wins; if none is,
  // gunEntry keeps its value.
  for (int i = 0; i < static_cast<int>(Gun.size()); ++i)
    if (Gun[i] && Gun[i]->activeInHierarchy()) gunEntry = i;
}

void GameProgression::BuyWeapon(Weapon weapon) {
  WeaponManager* holder = WeaponHolder();
  if (!holder) return;
  log::info("Buy weapon under %s", holder->gameObject().name.c_str());
  holder->GiveWeapon(weapon);
}

void GameProgression::BuyAmmo() {
  if (WeaponBase* gun = CurrentGun()) refillReserve(*gun);
}

void GameProgression::Reload() {
  if (WeaponBase* gun = CurrentGun()) gun->StartReload();
}

void GameProgression::SwitchWeapon() {
  log::info("Entry %d", gunEntry);
  gunEntry += 1;
  // The limit is the number of extra guns bought. With two bought the positions run 0, 1, 2, 0;
  // with none bought the step to 1 wraps straight back and the default gun is equipped again.
  if (gunEntry > SwitchLimit()) gunEntry = 0;
  log::info("Entry %d", gunEntry);
  WeaponManager* holder = WeaponHolder();
  // The size test matters when weapons is empty: the limit is then 0, gunEntry wraps to 0, and
  // even entry 0 does not exist.
  if (!holder || gunEntry >= static_cast<int>(weapons.size())) return;
  const Weapon weapon = weapons[static_cast<std::size_t>(gunEntry)];
  if (WeaponBase* gun = holder->EquipPrimary(weapon, holder->FindGun(weapon))) gun->Draw();
  // SelectedGun reads this name at the next scene start, which is how the switched gun carries
  // over.
  Settings::setString(saved::kWeapon, weaponName(weapon));
}

// "SwitchGun" as a position in `weapons`; a damaged value falls back to the default gun.
int GameProgression::SwitchLimit() const {
  // Four entries give a highest position of 3. The max below keeps the limit at 0 instead of -1
  // when weapons is empty.
  const int entries = std::min(static_cast<int>(weapons.size()), kSwitchEntries);
  return checkedCount(saved::kSwitchGun, std::max(0, entries - 1));
}

void GameProgression::ActivateGuns() {
  const int items = std::min(static_cast<int>(Guns.size()), kExtraGuns);
  const int unlocked = checkedCount(saved::kGuns, items);
  const int bought = checkedCount(saved::kSwitchGun, items);
  // The order of the two loops matters: first every unlocked item is shown, then the bought ones
  // are hidden. With 2 unlocked and 1 bought, items 0 and 1 go on and item 0 goes off, leaving
  // only item 1 for sale.
  for (int i = 0; i < unlocked; ++i) setActive(Guns[static_cast<std::size_t>(i)], true);
  for (int j = 0; j < bought; ++j) setActive(Guns[static_cast<std::size_t>(j)], false);
}

void GameProgression::DeactivateGuns() {
  for (const Ref<GameObject>& item : Guns) setActive(item, false);
}

void GameProgression::UpgradeReward() {
  // Only asks for the video; nothing is granted here. The purchase happens in UpdateShop once the
  // ad manager reports it as earned.
  if (!Device::networkReachable()) {
    if (GameManager::Instance) GameManager::Instance->ShowNetworkWarning();
    return;
  }
  GoogleAdManager* ads = GoogleAdManager::Instance.get();
  if (!ads) return;
  ads->UserChoseRewardedAd();
  // Checked after the request, so the flag is raised only when an ad object is present at that
  // point.
  if (ads->rewardedAd) ads->RV_upgrade = true;
}

void GameProgression::Upgrade() {
  log::info("Upgrade: video purchase");
  // Read before anything else because NextMission switches the pop-up off, and the choice between
  // the two ways to carry on depends on it.
  const bool fromMissionComplete = MissionCompletePop && MissionCompletePop->activeSelf();
  // The purchase comes before NextMission, so the reload started there acts on the gun that is
  // current after the purchase. Without a GameManager it counts as ammunition.
  GrantVideoPurchase(GameManager::Instance ? GameManager::Instance->shopType : ShopType::AMMO);
  if (fromMissionComplete) {
    NextMission();   // Carries on exactly as the continue button would, endless play included
  } else {
    setActive(MissionCompletePop, false);
    CurrentMissionComplete = false;
  }
  setActive(ShopPop, false);
  ResumePlayUnlessFrozen();
  for (const Ref<GameObject>& item : shop_Ammo) setActive(item, true);
  // Hides every gun item, including those unlocked but not bought; ActivateGuns shows these again
  // at the next mission completion.
  DeactivateGuns();
  log::info("Upgrade: done");
}

// What the watched video pays for. Gun purchases enter the switch cycle in order; an upgrade
// kind with an effect raises that count of the current gun by one, as the money path would.
void GameProgression::GrantVideoPurchase(ShopType kind) {
  // Only the upgrade branch can clear this: no current gun, or a kind UpgradeWeapon turns down,
  // ends the method without sound or confirmation.
  bool granted = true;
  const Weapon weapon = weaponSold(kind);
  if (weapon != Weapon::None) {
    BuyWeapon(weapon);
    Settings::setString(saved::kWeapon, weaponName(weapon));
    // The number of extra guns that must already be bought for this one to be next in order.
    // Buying the AKM gives 2: a stored count of 2 becomes 3 and gunEntry becomes 3. With any other
    // count, for example when a gun is bought again, the gun is still equipped and saved, but
    // count and gunEntry stay as they are.
    const int before = weapon == Weapon::MP5K ? 0 : weapon == Weapon::M870 ? 1 : 2;
    if (Settings::getInt(saved::kSwitchGun) == before) {
      Settings::setInt(saved::kSwitchGun, before + 1);
      gunEntry = before + 1;
    }
  } else if (kind == ShopType::AMMO) {
    BuyAmmo();
  } else {
    WeaponBase* gun = CurrentGun();
    granted = gun && UpgradeWeapon(*gun, kind);
  }
  if (!granted) return;
  if (GlobalSoundManager::Instance) GlobalSoundManager::Instance->Play(GlobalSoundManager::Instance->BuySound);
  if (ShopDetector* detector = PlayerShopDetector()) detector->ConfirmPurchase(kind);
}

void GameProgression::ShopBackButton() {
  setActive(ShopPop, false);
  ResumePlayUnlessFrozen();
}

WeaponManager* GameProgression::WeaponHolder() const {
  const GameManager* game = GameManager::Instance.get();
  if (!game || !game->Player) return nullptr;
  const Transform& player = game->Player->transform();
  // The holder is found by position: second child of the player's first child. Both counts are
  // checked before indexing. Reordering those children in the scene makes this return null, and
  // buying, reloading and switching then do nothing.
  if (player.childCount() < 1 || player.child(0).childCount() < 2) return nullptr;
  return player.child(0).child(1).gameObject().getComponent<WeaponManager>();
}

// The detector on the player's first child, which also says on screen what was bought.
ShopDetector* GameProgression::PlayerShopDetector() const {
  const GameManager* game = GameManager::Instance.get();
  if (!game || !game->Player || game->Player->transform().childCount() < 1) return nullptr;
  return game->Player->transform().child(0).gameObject().getComponent<ShopDetector>();
}

WeaponBase* GameProgression::CurrentGun() const {
  const WeaponManager* holder = WeaponHolder();
  return holder ? holder->CurrentGun() : nullptr;
}

}  // namespace ob::game
