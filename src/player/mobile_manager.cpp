/*
 * Carries the on-screen controls into play. Each frame the left-handed setting is applied to the
 * sticks and the look half, then the joystick's reading goes into the PlayerMotor's horizontal and
 * vertical, which its physics step reads. Button messages arrive by name through the table and set
 * flags, and buying also opens the shop and stops time.
 */
#include "player/mobile_manager.h"

#include "game/game_manager.h"
#include "game/scene_util.h"
#include "game/game_progression.h"
#include "game/player_settings.h"
#include "game/pop_ups.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace ob::game {

void MobileManager::awake() { registerInstance(this); }

void MobileManager::update() {
  ApplyLayout();
  if (!controller) {
    controller = findComponent<PlayerMotor>();
    return;
  }
  // Zeros are written because the motor keeps its last input and would go on walking without them.
  if (!GameManager::Get().CanMove || !v_Joystick) {
    Feed(0.0f, 0.0f);
    return;
  }
  Feed(v_Joystick->horizontal(), v_Joystick->vertical());
}

void MobileManager::ApplyLayout() {
  const bool leftHanded = PlayerSettings::LeftHanded();
  for (const Ref<Joystick>& stick : {v_Joystick, f_Joystick, d_Joystick})
    if (stick) stick->setMirrored(leftHanded);
  // The captured mouse and a controller's look stick look on the same half as a thumb.
  if (auto* input = Engine::current().findSystem<InputSystem>()) input->setLookOnLeft(leftHanded);
}

void MobileManager::Feed(float h, float v) {
  controller->horizontal = h;
  controller->vertical = v;
}

MessageTable MobileManager::messages() const {
  static constexpr MessageEntry table[] = {
      message<&MobileManager::ReloadButtonDown>("ReloadButtonDown"),
      message<&MobileManager::JumpButtonDown>("JumpButtonDown"),
      message<&MobileManager::ShootButton>("ShootButton"),
      message<&MobileManager::BuyButton>("BuyButton"),
      message<&MobileManager::BuyButtonUp>("BuyButtonUp"),
  };
  return table;
}

void MobileManager::ReloadButtonDown() { button_Reload = true; }
void MobileManager::JumpButtonDown() { button_Jump = false; }
void MobileManager::ShootButton() { button_Shoot = true; }

void MobileManager::BuyButton() {
  button_Buy = true;
  // button_Buy is already true here, so a refused press still counts as held until BuyButtonUp.
  if (!mayOpenOverPlay(OpenPopUps::inScene())) return;   // The shop opens over open play only
  setActive(GameProgression::Get().ShopPop, true);
  Time::setTimeScale(0.0f);
  ShowShop = false;
}

// Lowers the flag only: the shop stays open and the time scale stays 0.
void MobileManager::BuyButtonUp() { button_Buy = false; }

}  // namespace ob::game
