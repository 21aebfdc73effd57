// A dead man of the menu's street: he shuffles toward the camera out of the fog, and back into it
// when he comes too close, his model posed walking as he goes.
#pragma once
#include "platform/core/scene.h"

namespace ob::content {

class Shambler : public Component {
 public:
  float speed = 0.5f;     // Metres per second
  float phase = 0.0f;     // Walk cycle, in strides
  float nearZ = 2.0f;     // Where he fades back into the fog
  float farZ = 26.0f;

  void update() override;
};

}  // namespace ob::content
