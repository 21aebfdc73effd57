/*
 * Both strings start empty each frame and are written to the labels whatever the ray found, so the
 * labels go blank as soon as no shop is struck.
 */
#include "weapons/aimed_item_labels.h"

#include <optional>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "weapons/shop.h"
#include "weapons/shop_detector.h"

namespace ob::game {

// The title with what the item costs the player now, as the player's shop detector reckons it.
std::string AimedItemLabels::AimedHeading(const Shop& shop) {
  if (!detector_) detector_ = findComponent<ShopDetector>();
  const ShopDetector* detector = detector_.get();
  const std::optional<int> price = detector ? detector->PriceOf(shop) : std::nullopt;
  // Without a detector there is no price and the maxed flag is false, which leaves the bare title.
  return priceLabel(shop, price, detector && !price && hasLevels(shop.shopType));
}

void AimedItemLabels::update() {
  std::string heading, details;
  if (const Camera* cam = Camera::main()) {
    const Transform& view = cam->transform();
    RaycastHit hit;
    // The struck object itself must carry the Shop; its parents and children are not searched.
    if (Physics::raycast(view.position(), view.forward(), hit, range) && hit.collider) {
      GameObject& struck = hit.collider->gameObject();
      if (const Shop* shop = struck.getComponent<Shop>()) {
        heading = AimedHeading(*shop);
        details = shop->description;
      }
    }
  }
  for (const Ref<Text>& title : titles)
    if (title) title->text = heading;
  for (const Ref<Text>& description : descriptions)
    if (description) description->text = details;
}

}  // namespace ob::game
