// Drone: the flying, shooting enemy. It follows the player with its navigation agent until it is
// 5 units away, turns toward the player about the vertical axis only, checks with a level forward
// ray whether the player is in its line of fire, and then fires bursts of three bullets, 0.5 s
// apart, every 3 seconds. Its 20 bullets are its own pool, made when it is enabled and reused.
// When its health manager reads dead it leaves its death effect and switches itself off; bullets
// already flying go on until they touch something.
//
// While the target is empty (the drone placed in the scene before the player exists) it looks for
// the "Player" tag each frame and does nothing else.
//
// Lifecycle: onEnable looks up its health manager and agent, takes its target, fills the pool and
// starts the firing cycle (scheduled calls "Fire" and "RapidFire", in game time). Switching the
// drone off ends the cycle; its bullets are freed with it once it is dead or destroyed.
#pragma once
#include <array>
#include <vector>

#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"

namespace ob::game {

class HealthManager;

class Drone : public ob::Component {
 public:
  static constexpr int kPoolSize = 20;
  static constexpr float kHoldDistance = 5.0f;   // Holds its place this close to an active target [units]
  static constexpr float kFollowSpeed = 2.0f;    // Agent speed while following [units per second]
  static constexpr float kSightHeight = 1.5f;    // The line-of-fire ray starts this far above the drone
  static constexpr int kBurst = 3;               // Bullets per burst
  static constexpr float kShotSeconds = 0.5f;    // Between the bullets of a burst, and before the first
  static constexpr float kCycleSeconds = 3.0f;   // Between bursts

  Ref<HealthManager> healthManager;   // Death is read from its IsDead; looked up
  Ref<NavMeshAgent> agent;            // Follows the player; looked up
  Ref<GameObject> target;             // The player: scene, or found by tag
  Ref<GameObject> ShipModel;          // The visible body; the death effect appears at it
  float TurnSpeed = 0.0f;             // Fastest turn toward the player [radians per second]
  Ref<GameObject> BulletPos;          // Muzzle: where bullets start and which way they face
  bool shoot = false;                 // The last forward ray that hit something hit the player
  Ref<GameObject> bullet;             // The bullet template
  std::array<Ref<GameObject>, kPoolSize> bulletPool;   // Its own bullets, inactive when free
  int shootCount = 0;                 // Bullets fired in the current burst

  ob::MessageTable messages() const override;
  void onEnable() override;
  void update() override;
  void onDisable() override;

  void Fire();
  void RapidFire();
  GameObject* GetBullet();
  void BulletPool();
  void LookAtPlayer();
  void CheckAttack();
  float GetActualDistanceFromTarget() const;

 private:
  bool AcquireTarget();
  void Move();
  void Die();
  void ReleasePool();   // Frees the bullets waiting in the pool; flying ones free themselves
};

}  // namespace ob::game
