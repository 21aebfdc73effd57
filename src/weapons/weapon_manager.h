// WeaponManager: on the weapon holder "WeaponHolder", whose children are the gun objects named
// after their Weapon values. Two slots, a primary and a secondary gun, and the gun in hand.
//
// Lifecycle: start() puts the Glock in the secondary slot and in hand and starts Init, which
// switches it on and arms it 0.1 s of game time later. update() switches slots with keys 1 and 2.
// Every change of gun, here and in the shop and mission flow, goes through Equip: the gun in hand
// is put away (Unload) and the new one switched on.
#pragma once
#include "game/shared_types.h"
#include "platform/core/scene.h"

namespace ob::game {

class WeaponBase;

class WeaponManager : public Component {
 public:
  Weapon primaryWeapon = Weapon::None;     // Gun in the primary slot; None when empty
  Weapon secondaryWeapon = Weapon::None;   // Gun in the secondary slot
  Weapon currentWeapon = Weapon::None;     // The gun in hand
  Ref<GameObject> primaryWeaponGO;         // The primary gun's object
  Ref<GameObject> secondaryWeaponGO;       // The secondary gun's object
  Ref<GameObject> currentWeaponGO;         // The gun object in hand

  void start() override;
  void update() override;

  bool HasWeapon(Weapon weapon) const { return weapon == primaryWeapon || weapon == secondaryWeapon; }

  GameObject* FindGun(Weapon weapon) const;   // The child named after the gun (the last such), or null
  WeaponBase* CurrentGun() const;             // The WeaponBase in hand, or null
  // Put the gun in hand away and switch on `gun` as the current and primary weapon; returns its
  // WeaponBase (null when the object is missing or carries none) for the caller to arm.
  WeaponBase* EquipPrimary(Weapon weapon, GameObject* gun);
  // A bought gun: equipped as the primary one with fresh ammunition, then armed.
  void GiveWeapon(Weapon weapon);

 private:
  Routine Init();
  void SwitchTo(Weapon weapon, const Ref<GameObject>& gun);
};

}  // namespace ob::game
