// What a player reads on screen: a label's text, only while its object is shown.
#pragma once
#include "platform/core/scene.h"
#include "platform/ui/text.h"

namespace ob::app {

// The label's Text component while its object is active in the hierarchy; null otherwise.
inline const Text* shownLabel(const GameObject* o) {
  return o && o->activeInHierarchy() ? o->getComponent<Text>() : nullptr;
}

}  // namespace ob::app
