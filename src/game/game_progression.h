// Declared for callers; its own issue fills it in.
#pragma once
#include <vector>

#include "game/shared_types.h"
#include "game/singleton.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace ob::game {

class WeaponBase;
class WeaponManager;

class GameProgression : public Component, public Singleton<GameProgression> {
 public:
  int Level = 0;                          // The current mission; 11 in endless play
  bool CurrentMissionComplete = false;    // The mission-complete pop-up is open
  bool UnlimitedEnemies = false;          // Endless play
  Ref<GameObject> MissionCompletePop;     // The mission-complete pop-up

  void awake() override {
    if (!registerInstance(this)) return;
    ShopAwake();
  }
  void start() override { ShopStart(); }
  void update() override { ShopUpdate(); }
  MessageTable messages() const override {
    static constexpr MessageEntry table[] = {
        message<&GameProgression::NextMission>("NextMission"),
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

  void NextMission() {
    if (MissionCompletePop) MissionCompletePop->setActive(false);
    if (Level > 10) UnlimitedEnemies = true;
    Time::setTimeScale(1.0f);
    CurrentMissionComplete = false;
    Reload();
  }

  // ---- Mission shop and gun unlocks ----
  // The between-missions shop and the guns: which gun and ammunition shop items show, the shop
  // pop-up, the purchase of the pending item paid by a rewarded video, equipping a gun, the
  // weapon-switch cycle through the bought guns, and the re-equip of the saved gun at scene start.
  //   ShopAwake()   at creation: the shop arrays are checked against each other (content errors).
  //   ShopStart()   first frame: ammunition items on, the extra gun items off, SelectedGun in 0.1 s.
  //   ShopUpdate()  every frame: the all-guns-bought item state and the earned video purchase.
  Ref<GameObject> ShopPop;                    // The shop pop-up; the touch controls open it
  std::vector<Ref<GameObject>> shop_Ammo;     // Ammunition shop items in the world
  std::vector<Ref<GameObject>> Guns;          // Gun shop items: 0 MP5K, 1 M870, 2 AKM
  Ref<GameObject> shop_MP5;                   // Further gun shop items, only ever switched off
  Ref<GameObject> shop_ShotGun;
  Ref<GameObject> shop_AK47;
  std::vector<Ref<GameObject>> Gun;           // The weapon holder's first four children (SelectedGun)
  std::vector<Weapon> weapons;                // Switch order: 0 the default gun, then MP5K, M870, AKM
  int gunEntry = 0;                           // Position in `weapons` of the equipped gun

  void SelectedGun();                         // Re-equip the saved gun; record the holder's guns
  void BuyWeapon(Weapon weapon);              // Equip as current and primary, fresh ammunition
  void BuyAmmo();                             // Refill the current gun's reserve
  void Reload();                              // Start a reload of the current gun
  void SwitchWeapon();                        // Equip the next bought gun in `weapons` order
  void ActivateGuns();                        // Show the items of unlocked, not yet bought guns
  void DeactivateGuns();                      // Hide every gun shop item
  void UpgradeReward();                       // Request the rewarded video for the pending item
  void Upgrade();                             // Carry out the video purchase; close the pop-ups
  void ShopBackButton();                      // Close the shop pop-up

 private:
  void ShopAwake();
  void ShopStart();
  void ShopUpdate();
  void showAmmoItems();
  WeaponManager* weaponHolder() const;        // The player's weapon holder, or null
  WeaponBase* currentGun() const;
  int switchLimit() const;                    // "SwitchGun", checked against `weapons`
  void grantVideoPurchase(ShopType kind);
  // ---- end of Mission shop and gun unlocks ----
};

}  // namespace ob::game
