// Small helpers the game flow components share for the scene references they drive.
#pragma once
#include <string>

#include "platform/core/scene.h"
#include "platform/ui/text.h"
#include "platform/ui/tween.h"
#include "platform/ui/widgets.h"

namespace ob::game {

inline void setActive(const Ref<GameObject>& object, bool on) {
  if (object) object->setActive(on);
}

inline void setLabel(const Ref<Text>& label, std::string text) {
  if (label) label->text = std::move(text);
}

inline void setLabel(const Ref<GameObject>& object, std::string text) {
  if (Text* label = object ? object->getComponent<Text>() : nullptr) label->text = std::move(text);
}

// Presses the button as a tap would (its click handlers run), if it is still there.
inline void press(const Ref<Button>& button) {
  if (button) button->click();
}

// The tweener of that kind on the object, or null.
template <class T>
T* tweenerOf(const Ref<GameObject>& object) {
  return object ? object->getComponent<T>() : nullptr;
}

}  // namespace ob::game
