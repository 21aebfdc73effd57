/*
 * Tracks the primary slot, the secondary slot and the gun in hand, each as a Weapon value paired
 * with its object, and sets both halves together. A change of gun unloads the old one first,
 * because CurrentGun() finds it through currentWeaponGO, and only then records the new one. A key
 * switch ends in PrepareWeapon, a given gun in InitAmmo and Draw.
 */
#include "weapons/weapon_manager.h"

#include "platform/input/input.h"
#include "weapons/weapon_base.h"

namespace ob::game {

namespace {
constexpr float kInitDelaySeconds = 0.1f;
}

void WeaponManager::start() {
  primaryWeapon = Weapon::None;
  currentWeapon = Weapon::Glock;
  secondaryWeapon = Weapon::Glock;
  primaryWeaponGO = nullptr;
  secondaryWeaponGO = FindGun(secondaryWeapon);
  currentWeaponGO = secondaryWeaponGO;
  startRoutine(Init());
}

// The gun is looked up again after the wait, so whichever one is in hand by then gets prepared.
Routine WeaponManager::Init() {
  if (currentWeaponGO) currentWeaponGO->setActive(true);
  co_await waitSeconds(kInitDelaySeconds);
  if (WeaponBase* gun = CurrentGun()) gun->startRoutine(gun->PrepareWeapon());
}

void WeaponManager::update() {
  // The key of the gun already in hand is ignored, so with both slots filled by different guns,
  // pressing both keys in one frame swaps to the other gun.
  if (primaryWeapon != Weapon::None && Input::keyDown(Key::Num1) && primaryWeapon != currentWeapon)
    SwitchTo(primaryWeapon, primaryWeaponGO);
  else if (secondaryWeapon != Weapon::None && Input::keyDown(Key::Num2) && secondaryWeapon != currentWeapon)
    SwitchTo(secondaryWeapon, secondaryWeaponGO);
}

void WeaponManager::SwitchTo(Weapon weapon, const Ref<GameObject>& gun) {
  if (WeaponBase* old = CurrentGun()) old->Unload();
  currentWeapon = weapon;
  currentWeaponGO = gun;
  if (!gun) return;
  gun->setActive(true);
  if (WeaponBase* next = gun->getComponent<WeaponBase>()) next->startRoutine(next->PrepareWeapon());
}

GameObject* WeaponManager::FindGun(Weapon weapon) const {
  const std::string_view name = weaponName(weapon);
  GameObject* found = nullptr;
  const Transform& holder = transform();
  for (int i = 0; i < holder.childCount(); ++i)
    if (holder.child(i).gameObject().name == name) found = &holder.child(i).gameObject();
  return found;
}

WeaponBase* WeaponManager::CurrentGun() const {
  return currentWeaponGO ? currentWeaponGO->getComponent<WeaponBase>() : nullptr;
}

WeaponBase* WeaponManager::EquipPrimary(Weapon weapon, GameObject* gun) {
  if (WeaponBase* old = CurrentGun()) old->Unload();
  currentWeaponGO = gun;
  primaryWeaponGO = gun;
  currentWeapon = weapon;
  primaryWeapon = weapon;
  if (!gun) return nullptr;
  gun->setActive(true);
  return gun->getComponent<WeaponBase>();
}

void WeaponManager::GiveWeapon(Weapon weapon) {
  WeaponBase* gun = EquipPrimary(weapon, FindGun(weapon));
  // EquipPrimary has already unloaded the old gun and filled the slot when a null stops the arming
  // here.
  if (!gun) return;
  gun->InitAmmo();
  gun->Draw();
}

}  // namespace ob::game
