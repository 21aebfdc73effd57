// AimedItemLabels: shows the title with the price, and the description, of the shop item the
// view rests on within reach: "Ammunition: 90 $" under the crosshair and on the shop pop-up. The
// price is the one ShopDetector::PriceOf reckons for the gun in hand, so the label says what the
// purchase pays.
//
// Lifecycle: each frame casts the main camera's look ray `range` metres; the player's
// ShopDetector is found on first need (the player is made after the interface).
#pragma once
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/text.h"

namespace ob::game {

class Shop;
class ShopDetector;

class AimedItemLabels : public Component {
 public:
  std::vector<Ref<Text>> titles;         // Under the crosshair and on the shop pop-up
  std::vector<Ref<Text>> descriptions;
  float range = 6.0f;                    // Metres of the look ray

  void update() override;

 private:
  Ref<ShopDetector> detector_;           // The player's, found on first need
  std::string AimedHeading(const Shop& shop);
};

}  // namespace ob::game
