// Declared for callers; its own issue fills it in.
#pragma once
#include "game/singleton.h"
#include "platform/core/scene.h"
#include "platform/ui/joystick.h"

namespace ob::game {

class MobileManager : public Component, public Singleton<MobileManager> {
 public:
  Ref<Joystick> v_Joystick;   // The joystick that moves the player

  void awake() override { registerInstance(this); }
};

}  // namespace ob::game
