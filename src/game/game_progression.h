// GameProgression: the game scene's mission controller and singleton. It knows the current
// mission, completes it on its target kill, raises the stored mission number, unlocks guns for
// purchase on the way, opens the laboratory after mission 4, runs the bridge fight of mission 5,
// switches to endless play after mission 10 and drives the mission-complete pop-up. The same
// component runs the between-missions shop and the gun set-up (game_progression_shop.cpp): which
// gun and ammunition shop items show, the shop pop-up, the purchase of the pending item paid by a
// rewarded video, equipping a gun, the weapon-switch cycle through the bought guns, and the
// re-equip of the saved gun at scene start.
//
// Lifecycle: registers as Instance at creation; a kill-target or objective table shorter than
// ten missions is a content error then, as are shop tables that do not fit together. First
// frame: copies the stored mission into Level (a stored "Level" outside 1..11 plays mission 1,
// with one warning, and stays stored as it is until a mission completes) and sets up the shop.
// Each frame: the shop's step. The shop's share of each: at creation the shop arrays are checked
// against each other (content errors); on the first frame the ammunition items go on, the extra
// gun items off and SelectedGun is scheduled in 0.1 s; each frame, the all-guns-bought item state
// and the earned video purchase.
//
// Missions: Fighting -> (target kill) MissionComplete -> 1 s later InvokeMissionComplete opens
// the pop-up with time frozen -> NextMission. Once a completion is scheduled, further
// MissionComplete calls do nothing until the pop-up has been closed, so a quick run of kills in
// that second never completes a second mission. Every read of EnemySpawnAmount and Objectives
// is bounded, whatever Level holds.
#pragma once
#include <string>
#include <vector>

#include "game/shared_types.h"
#include "game/singleton.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace ob::game {

class ShopDetector;
class WeaponBase;
class WeaponManager;

inline constexpr std::string_view kLabArrowName = "LabArrow";   // The ground arrow toward the laboratory door, a root object

class GameProgression : public Component, public Singleton<GameProgression> {
 public:
  static constexpr int kMissions = 10;        // Numbered missions; Level 11 is endless play
  static constexpr int kEndlessLevel = 11;
  static constexpr int kLabMission = 4;       // Completing it opens the laboratory
  static constexpr int kBridgeMission = 5;

  int Level = 1;                              // The current mission, 1..10; 11 in endless play
  std::vector<int> EnemySpawnAmount;          // Kill target of each mission; entry Level - 1
  bool CurrentMissionComplete = false;        // The pop-up is open
  bool UnlimitedEnemies = false;              // Endless play: kills only count
  bool isLab = false;                         // The laboratory is open
  int BridgeKills = 0;                        // Bridge enemies killed during the bridge fight
  bool BridgeClear = false;                   // The bridge fight is won; gates no longer open
  int DifficultyIncreaseThreshold = 0;        // The enemy spawner's: SetDifficultyThreshold
  std::vector<std::string> Objectives;        // Objective text of each mission; entry Level - 1
  Ref<GameObject> MissionCompletePop;         // The mission-complete pop-up
  Ref<Button> UpgradeButton;                  // Video purchase on the pop-up; interactable when Level > 1
  Ref<GameObject> ObjectiveText;              // Carries the Text with the next mission's objective
  Ref<GameObject> GunUnlockedText;            // "A gun was unlocked" notice on the pop-up
  Ref<GameObject> Lab;                        // The laboratory area
  Ref<GameObject> LabDoor;                    // The laboratory door
  Ref<GameObject> LabDoorIndicator;           // Its marker
  Ref<GameObject> DoorUnlockText;             // "The door is unlocked" notice
  Ref<GameObject> LabArrowIndicator;          // The arrow pointing to the door
  Ref<GameObject> BridgeTrigger;              // Trigger volume tagged "BridgeTrigger" on the way to the bridge
  std::vector<Ref<GameObject>> BridgeEnemies; // The bridge fight's enemies, placed and switched off
  Ref<GameObject> CamZoom_Bridge;             // The player turns to face it when the fight starts
  Ref<Text> test;                             // The enemy spawner's diagnostics label: ShowSpawnerLine
  Ref<GameObject> Arrow;                      // Handed over by the player; not used further
  // The between-missions shop and the guns (game_progression_shop.cpp)
  Ref<GameObject> ShopPop;                    // The shop pop-up; the touch controls open it
  std::vector<Ref<GameObject>> shop_Ammo;     // Ammunition shop items in the world
  std::vector<Ref<GameObject>> Guns;          // Gun shop items: 0 MP5K, 1 M870, 2 AKM
  Ref<GameObject> shop_MP5;                   // Further gun shop items, only ever switched off
  Ref<GameObject> shop_ShotGun;
  Ref<GameObject> shop_AK47;
  std::vector<Ref<GameObject>> Gun;           // The weapon holder's first four children (SelectedGun)
  std::vector<Weapon> weapons;                // Switch order: 0 the default gun, then MP5K, M870, AKM
  int gunEntry = 0;                           // Position in `weapons` of the equipped gun

  void awake() override;
  void start() override;
  void update() override;
  MessageTable messages() const override;

  void MissionComplete();         // Starts the completion of the current mission
  void InvokeMissionComplete();   // Advances the mission and opens the pop-up (1 s after MissionComplete)
  void MissionCompleteAd();       // The interstitial after even missions (1.5 s after MissionComplete)
  void NextMission();             // The pop-up's continue button
  void EnableLab();               // Opens the laboratory
  void StartFromLab();            // Sets up a start in the laboratory
  void BridgeSpawnSequence();     // Starts the bridge fight (the player reached its trigger)
  void BridgeSequenceEnd();       // Ends the bridge fight and completes the mission
  void InitialPrefValue();        // Resets "Level", "ZombieHP", "Difficulty", "ZombieSpeed"
  // The enemy spawner's two writes here: the mission at which it next raises enemy strength, and
  // its diagnostics line on `test`.
  void SetDifficultyThreshold(int mission);
  void ShowSpawnerLine(std::string line);

  // Counts the death of an enemy (an object tagged "Enemy"); the health component calls it once
  // per death. In normal play: Kills, then tempKills towards the target, completing the mission
  // on the target kill, with a vibration when "Vibration" is on. During the bridge fight only the
  // death of one of BridgeEnemies counts, into BridgeKills; the last one ends the fight.
  void CountKill(const GameObject& enemy);
  // The current mission's kill target, or 0 when Level has none (endless play, Level 11).
  int MissionTarget() const;
  // The mission the game scene plays from the store: "Level" when it is 1..11, else 1. Every
  // reader of "Level" reads it here, so they all see the same mission.
  static int storedMission();

  // The between-missions shop and the guns (game_progression_shop.cpp)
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
  bool IsBridgeEnemy(const GameObject& enemy) const;
  const std::string* Objective(int level) const;   // Null when the table has no entry for it
  void UnlockGun();
  void PlayNewCreatureCue();
  Routine SpawnOnBridge();
  void ReleaseBridgeEnemy(const Ref<GameObject>& enemy);
  // The shop's part (game_progression_shop.cpp)
  void AwakeShop();                           // The shop's part of creation
  void StartShop();                           // The shop's part of the first frame
  void UpdateShop();                          // The shop's part of each frame
  static MessageTable ShopMessages();         // The shop's operations bound by name
  void ShowAmmoItems();
  WeaponManager* WeaponHolder() const;        // The player's weapon holder, or null
  WeaponBase* CurrentGun() const;
  ShopDetector* PlayerShopDetector() const;         // The player's shop detector, or null
  int SwitchLimit() const;                    // "SwitchGun", checked against `weapons`
  void GrantVideoPurchase(ShopType kind);
};

}  // namespace ob::game
