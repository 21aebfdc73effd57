// The desktop's Escape key in the game scene.
#pragma once
#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

namespace ob::game {

// Escape presses what a player reaches for: the way back of the pop-up in front, or pause (the
// rule is game/pop_ups.h). The buttons do the work, so the key and a tap behave alike.
class GameEscapeKey : public Component {
 public:
  Ref<Button> resume;     // The pause pop-up's way back
  Ref<Button> shopBack;   // The shop's
  Ref<Button> pause;

  void update() override;
};

}  // namespace ob::game
