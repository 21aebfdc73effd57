// Building blocks the menu and the in-game interface share.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/scene.h"
#include "platform/device/service_overlay.h"
#include "platform/ui/ui.h"

namespace ob::content {

// Both canvases are laid out for 1280 x 720 and scale with the screen's height, so the advertising
// banner along the bottom (service_overlay.h) always covers this many canvas units; pop-ups and
// panels sit in the area above it, their middle kAboveBanner from the screen's.
inline constexpr Vec2 kCanvasReference{1280.0f, 720.0f};
inline constexpr float kBannerHeight = ServiceOverlay::kBannerShare * kCanvasReference.y;
inline constexpr Vec2 kAboveBanner{0.0f, 0.5f * kBannerHeight};
inline constexpr float kAboveBannerHeight = kCanvasReference.y - kBannerHeight;   // Room for a window

inline constexpr float kTouch = 84.0f;   // The smallest side of anything a thumb presses, canvas units

// A child with a fixed-size rectangle at `position` from `anchor` (pivot at the same anchor).
inline RectTransform* element(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject* o = createObject(name, parent);
  RectTransform* rt = o->addComponent<RectTransform>();
  rt->pivot = anchor;
  rt->setFixed(anchor, position, size);
  return rt;
}

// A child that fills its parent's rectangle.
inline GameObject* filling(GameObject* parent, const std::string& name) {
  GameObject* o = createObject(name, parent);
  o->addComponent<RectTransform>()->stretch();
  return o;
}

// A pop-up as its builders hand it on: the full-screen root that shows and hides it, and the
// window in its middle that holds its parts.
struct PopUp {
  GameObject* root = nullptr;
  GameObject* window = nullptr;
};

// The button on the object at that path under root ("Window/BackButton"), or null.
inline Button* buttonAt(GameObject* root, std::string_view path) {
  const Transform* t = root ? root->transform().find(path) : nullptr;
  return t ? t->gameObject().getComponent<Button>() : nullptr;
}

}  // namespace ob::content
