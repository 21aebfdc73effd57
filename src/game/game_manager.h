// Declared for callers; its own issue fills it in.
#pragma once
#include "game/shared_types.h"
#include "game/singleton.h"
#include "platform/core/scene.h"

namespace ob::game {

class GameManager : public Component, public Singleton<GameManager> {
 public:
  ShopType shopType = ShopType::AMMO;   // Kind of the last shop item aimed at
  Ref<GameObject> PausePop;             // The pause pop-up
  Ref<GameObject> Player;               // The player instance
  Ref<GameObject> HeadShotImage;        // Head-shot flash (colour tweener)
  Ref<GameObject> DamageCrosshair;      // Hit-marker flash (colour tweener)
  Ref<GameObject> BuyButton;            // The on-screen buy button

  void awake() override { registerInstance(this); }
};

}  // namespace ob::game
