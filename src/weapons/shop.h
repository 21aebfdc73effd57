// Shop: a shop item standing in the world (a gun display, an ammunition box, an upgrade station),
// tagged "Shop" and found by the shop detector's ray.
#pragma once
#include <string>

#include "game/shared_types.h"
#include "platform/core/scene.h"

namespace ob::game {

class Shop : public Component {
 public:
  ShopType shopType = ShopType::AMMO;   // What the item sells
  std::string title;                    // Item title
  std::string description;              // Item description
  int price = 0;                        // Fund units; used for guns and the kinds without effect
};

}  // namespace ob::game
