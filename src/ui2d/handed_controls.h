// HandedControls: the left-handed layout. The thumb controls of the lower right cross to the lower
// left while the player's "LeftHanded" setting is on (the movement stick crosses the other way by
// itself, player/mobile_manager.h), from the frame the setting changes.
//
// Lifecycle: each frame compares the setting with the layout; the interface calls update() once
// when it is built, so the first frame is drawn in the stored layout.
#pragma once
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/canvas.h"

namespace ob::game {

class HandedControls : public Component {
 public:
  std::vector<Ref<RectTransform>> controls;   // Mirrored left to right as the setting changes

  void update() override;

 private:
  bool mirrored_ = false;
};

}  // namespace ob::game
