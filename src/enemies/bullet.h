// Bullet: a drone's bullet. It flies along its forward direction at Speed until a collider enters
// its trigger volume: the player takes 5 damage unless protected, anything else that is not an
// enemy gets a spark, and in every case the bullet goes back to its drone's pool (it switches off).
// A bullet whose drone is dead or gone is freed instead.
//
// Scene: the template carries a trigger collider and a kinematic Rigidbody, so that it reports
// touching walls and the player.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class Drone;

class Bullet : public ob::Component {
 public:
  static constexpr float kDamage = 5.0f;

  float Speed = 0.0f;   // Units per second, set in the scene

  void update() override;
  void onTriggerEnter(Collider& other) override;

  void SetOwner(Drone* drone) { owner_ = drone; }

 private:
  void ReturnToPool();
  Ref<Drone> owner_;
};

}  // namespace ob::game
