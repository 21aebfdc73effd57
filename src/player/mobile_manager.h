// Declared for callers; its own issue fills it in.
#pragma once
#include "game/game_progression.h"
#include "game/singleton.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace ob::game {

class MobileManager : public Component, public Singleton<MobileManager> {
 public:
  bool button_Reload = false;   // Raised by the reload button; lowered when a reload ends
  bool button_Shoot = false;    // Raised by the shoot button; lowered by each shot
  bool button_Buy = false;      // True while the buy control is held
  bool ShowShop = false;        // Latch: armed while the shop detector's ray meets nothing

  void awake() override { registerInstance(this); }

  void BuyButton() {
    button_Buy = true;
    if (GameProgression::Instance && GameProgression::Instance->ShopPop) GameProgression::Instance->ShopPop->setActive(true);
    Time::setTimeScale(0.0f);
    ShowShop = false;
  }
  void BuyButtonUp() { button_Buy = false; }
};

}  // namespace ob::game
