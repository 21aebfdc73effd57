// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace ob::game {

// The look state; the weapon writes its per-shot kick into `recoil`.
struct MouseLook {
  float recoil = 0.0f;   // Look kick of the last shot, degrees
};

class PlayerMotor : public Component {
 public:
  bool m_IsWalking = true;     // True unless the run key is held
  bool m_IsAiming = false;     // Aiming flag
  MouseLook m_MouseLook;       // Holds the look-recoil value written by the weapon
  Ref<CharacterController> m_CharacterController;

  void start() override { m_CharacterController = gameObject().getComponent<CharacterController>(); }

  bool IsGrounded() const { return m_CharacterController && m_CharacterController->isGrounded(); }
  bool IsRunning() const { return !m_IsWalking; }
};

}  // namespace ob::game
