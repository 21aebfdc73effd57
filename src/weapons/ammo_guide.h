// AmmoGuide: tells a player whose gun is dry why it is silent and where to go. While the gun in
// hand has nothing in the magazine and nothing in reserve ("0 / 0") it shows "Out of ammo" and
// lays the arrow on the ground a few steps ahead of the player, turned along the way to the
// nearest ammunition stall the player can walk to. A stall counts as in reach when the navigation
// mesh has a complete path from the player's feet to the spot in front of it and no leg of that
// path runs through a gate that will not open for the player (one switched off, or any gate once
// the bridge is won). With no stall in reach the label says so and no arrow shows. Both go as
// soon as the gun has rounds again.
//
// Lifecycle: on the in-game interface. start() finds nothing; each frame reads the gun, and the
// way is looked for again every `searchSeconds` of real time while the gun stays dry (the path
// query is the costly part).
#pragma once
#include <string_view>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/text.h"

namespace ob::game {

class WeaponBase;

inline constexpr std::string_view kAmmoArrowName = "AmmoArrow";   // The ground arrow, a root object
inline constexpr std::string_view kOutOfAmmoText = "Out of ammo";
inline constexpr std::string_view kNoAmmoInReachText = "Out of ammo: no ammunition stall within reach";

class AmmoGuide : public Component {
 public:
  Ref<Text> outOfAmmoText;        // The label; cleared while the gun has rounds
  Ref<GameObject> arrow;          // A ground arrow pointing along its +z; hidden while not needed
  float standOff = 1.7f;          // Metres in front of a stall where a player stands to buy
  float arrowAhead = 2.5f;        // Metres ahead of the player's feet where the arrow lies
  float searchSeconds = 0.5f;     // Real seconds between path queries while dry

  void update() override;

  // The nearest stall in reach from `feet`, and the first leg of the way there (flat, unit
  // length); null when none is in reach. Public for the autoplay's tests and the guide's own.
  const GameObject* NearestStallInReach(Vec3 feet, Vec3& heading) const;

 private:
  double searchAt_ = 0.0;         // Real time of the next path query
  bool dry_ = false;
  Vec3 heading_;                  // The way found by the last query
  bool found_ = false;

  const WeaponBase* GunInHand() const;
  bool LegBlocked(Vec3 from, Vec3 to) const;
  void Show(bool dry, Vec3 feet);
};

}  // namespace ob::game
