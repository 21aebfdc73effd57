// MobileManager: the on-screen controls. Each frame it feeds the movement joystick into the
// player's PlayerMotor (zero while the game holds the player still), and it keeps the flags of the
// on-screen buttons and the latch that opens the shop pop-up once per approach to a shop item.
//
// Lifecycle: registers as Instance at creation (game/singleton.h); the game scene holds one. Each
// frame first puts the joysticks where the layout setting wants them (the left half, or the
// right one in the left-handed layout), and the look of the captured mouse and of a game
// controller's look stick on the other half. On the frame it first finds the controller it does not
// read the joystick; from the next frame on it does. The button flags start false with each scene.
#pragma once
#include "game/singleton.h"
#include "platform/ui/joystick.h"
#include "player/player_motor.h"

namespace ob::game {

class MobileManager : public ob::Component, public Singleton<MobileManager> {
 public:
  bool button_Reload = false;        // Raised by the reload button; lowered by the gun when a reload ends
  bool button_Jump = false;          // Written false by JumpButtonDown; nothing reads it
  bool button_Fire = false;          // Nothing reads or writes it
  bool button_Shoot = false;         // Raised by the shoot button; lowered by the gun on each shot
  bool button_Buy = false;           // True while the buy control is held
  bool ShowShop = false;             // Latch: armed by the shop detector, disarmed when the shop pop-up opens
  Ref<Joystick> f_Joystick;          // Fixed joystick; not read
  Ref<Joystick> d_Joystick;          // Dynamic joystick; not read
  Ref<Joystick> v_Joystick;          // Variable joystick: the one that moves the player
  Ref<PlayerMotor> controller;       // The motor whose inputs are written; found in the scene when empty

  void awake() override;
  void update() override;
  MessageTable messages() const override;

  void ReloadButtonDown();           // button_Reload := true
  void JumpButtonDown();             // button_Jump := false
  void ShootButton();                // button_Shoot := true
  void BuyButton();                  // Opens the shop pop-up and freezes time
  void BuyButtonUp();                // button_Buy := false

 private:
  void Feed(float h, float v);
  void ApplyLayout();                // The joysticks mirrored to the right half when left-handed
};

}  // namespace ob::game
