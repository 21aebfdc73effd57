// Declared for callers; its own issue fills it in.
#pragma once
#include <string_view>

#include "platform/animation/animation.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace ob::game {

class HealthManager : public Component {
 public:
  Ref<Animator> animator;              // The object's own animation controller; may be absent
  float health = 100.0f;               // Only the root of a referer chain uses it
  bool removeColliderOnDeath = false;  // Switch the object's colliders off at death
  Ref<HealthManager> referer;          // Where damage is forwarded; empty on a root
  float damageFactor = 1.0f;           // Multiplies every damage passing through

  void start() override { animator = gameObject().getComponent<Animator>(); }

  bool IsDead() const { return referer ? referer->IsDead() : health <= 0.0f; }

  void ApplyDamage(float damage) {
    if (IsDead()) return;
    damage *= damageFactor;
    if (referer) {
      referer->ApplyDamage(damage);
      return;
    }
    health -= damage;
    if (health > 0.0f) return;
    health = 0.0f;
    if (removeColliderOnDeath) {
      std::vector<Collider*> colliders;
      gameObject().getComponentsInChildren<Collider>(colliders);
      for (Collider* c : colliders) c->setEnabled(false);
    }
    if (animator && gameObject().name == std::string_view("ZombieNew(Clone)")) {
      destroyImmediate(&gameObject());
      return;
    }
    if (animator) animator->setTrigger("Dead");
  }
};

}  // namespace ob::game
