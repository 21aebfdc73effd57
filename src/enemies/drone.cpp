/*
 * Runs the drone along two tracks that meet in the `shoot` flag: update moves, aims and refreshes
 * the flag, while the scheduled Fire and RapidFire calls read it to decide whether a bullet leaves
 * the pool. A pool place is free when its object is inactive, so GetBullet claims one by
 * activating it and ReleasePool destroys just the inactive ones. The steps update takes after its
 * target check use `target` without testing it again, so they need that check first.
 */
#include "enemies/drone.h"

#include "enemies/bullet.h"
#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/shared_types.h"
#include "platform/physics/physics.h"

namespace ob::game {

// invoke and cancelInvoke name their methods by these strings, so a renamed entry needs the same
// change at each call.
ob::MessageTable Drone::messages() const {
  static constexpr ob::MessageEntry table[] = {
      ob::message<&Drone::Fire>("Fire"),
      ob::message<&Drone::RapidFire>("RapidFire"),
  };
  return table;
}

void Drone::onEnable() {
  healthManager = gameObject().getComponent<HealthManager>();
  agent = gameObject().getComponent<NavMeshAgent>();
  if (!target) target = findWithTag(tags::kPlayer);
  BulletPool();
  if (target && agent) agent->setDestination(target->transform().position());
  cancelInvoke("Fire");   // One firing cycle, however often the drone is enabled
  invoke("Fire", 0.0f);
}

void Drone::update() {
  if (!target) {
    AcquireTarget();
    return;
  }
  Move();
  CheckAttack();
  LookAtPlayer();
  if (healthManager && healthManager->IsDead()) Die();
}

// Switched off (dead, deactivated or destroyed): the free bullets go; flying ones free themselves.
void Drone::onDisable() { ReleasePool(); }

bool Drone::AcquireTarget() {
  target = findWithTag(tags::kPlayer);
  if (!target) return false;
  if (agent) agent->setDestination(target->transform().position());
  return true;
}

// Holding switches the agent off, so the follow path has to switch it on again before giving it a
// destination. For an inactive target the hold distance is ignored.
void Drone::Move() {
  NavMeshAgent* nav = agent.get();
  if (!nav) return;
  if (target->activeInHierarchy() && GetActualDistanceFromTarget() <= kHoldDistance) {
    nav->setEnabled(false);
    return;
  }
  nav->setEnabled(true);
  nav->setDestination(target->transform().position());
  nav->speed = kFollowSpeed;
}

// Bullets and trigger volumes stop nothing, so the line of fire looks through them.
void Drone::CheckAttack() {
  RaycastHit hit;
  if (Physics::raycast(transform().position() + Vec3{0, kSightHeight, 0}, transform().forward(), hit, Physics::kInfinity,
                       TriggerMode::Ignore))
    shoot = hit.object && hit.object->compareTag(tags::kPlayer);
}

void Drone::LookAtPlayer() {
  Vec3 toTarget = target->transform().position() - transform().position();
  toTarget.y = 0.0f;
  if (toTarget.sqrLength() == 0.0f) return;   // Straight above or below: no heading to turn to
  const Quat facing = Quat::lookRotation(toTarget, Vec3::up());
  // TurnSpeed is in radians and the turn limit in degrees: at 2 radians per second and a 0.02 s
  // frame the drone turns at most 0.04 radians, about 2.3 degrees.
  transform().setRotation(rotateTowards(transform().rotation(), facing, TurnSpeed * Time::deltaTime() * kRad2Deg));
}

void Drone::Die() {
  GameManager* gm = GameManager::Instance.get();
  if (gm && gm->DroneDeadEffect) {
    const Vec3 at = ShipModel ? ShipModel->transform().position() : transform().position();
    instantiate(*gm->DroneDeadEffect, at, transform().rotation());
  }
  cancelInvoke("Fire");
  cancelInvoke("RapidFire");
  gameObject().setActive(false);
}

// Reschedules itself, so one call keeps the cycle going until it is cancelled. With Fire at 0 s
// and the player in the line of fire throughout, shots fall at 0.5, 1.0 and 1.5 s, the RapidFire
// call at 2.0 s only resets the count, and the next Fire comes at 3.0 s.
void Drone::Fire() {
  invoke("RapidFire", kShotSeconds);
  invoke("Fire", kCycleSeconds);
}

void Drone::RapidFire() {
  if (!shoot) return;
  if (shootCount > kBurst - 1) {
    shootCount = 0;
    return;
  }
  GameObject* b = GetBullet();
  if (!b) return;
  if (BulletPos) b->transform().setPositionAndRotation(BulletPos->transform().position(), BulletPos->transform().rotation());
  ++shootCount;
  invoke("RapidFire", kShotSeconds);
}

GameObject* Drone::GetBullet() {
  for (const Ref<GameObject>& b : bulletPool)
    if (b && !b->activeSelf()) {
      b->setActive(true);
      return b.get();
    }
  return nullptr;
}

// Fills the empty places of the pool: every place on the first enabling, and those freed when
// the drone was last switched off.
void Drone::BulletPool() {
  // Without a template the places stay empty, GetBullet returns null and RapidFire ends without a
  // shot.
  if (!bullet) return;
  std::vector<Collider*> own;
  gameObject().getComponentsInChildren<Collider>(own, true);
  for (Ref<GameObject>& place : bulletPool) {
    if (place) continue;
    GameObject* b = instantiate(*bullet);
    b->setActive(false);
    if (Bullet* logic = b->getComponent<Bullet>()) logic->SetOwner(this);
    // A drone's own bullets pass through it.
    std::vector<Collider*> shell;
    b->getComponentsInChildren<Collider>(shell, true);
    for (Collider* s : shell)
      for (Collider* c : own) Physics::ignoreCollision(*s, *c);
    place = b;
  }
}

void Drone::ReleasePool() {
  for (Ref<GameObject>& place : bulletPool)
    if (place && !place->activeSelf()) {
      destroy(place.get());
      place = nullptr;
    }
}

float Drone::GetActualDistanceFromTarget() const {
  return distance(transform().position(), target->transform().position());
}

}  // namespace ob::game
