// The desktop's Escape key on the menu.
#pragma once
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

namespace ob::game {

// Escape presses what a player would reach for: the open pop-up's way back (its close, back or
// "no" button), or on the main buttons the quit button. The buttons do the work, so the key and
// a tap behave alike.
class MenuEscapeKey : public Component {
 public:
  struct Way {
    Ref<GameObject> panel;
    Ref<Button> back;
  };
  std::vector<Way> ways;       // Each pop-up and its way back
  Ref<GameObject> menuUI;
  Ref<Button> quit;

  void update() override;
};

}  // namespace ob::game
