// Building blocks the menu and the in-game interface share.
#pragma once
#include <string>

#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace ob::content {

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

}  // namespace ob::content
