/*
 * Moves a drone's bullet forward each frame and settles what its first solid contact does. Every
 * contact that gets past the two early returns ends in ReturnToPool, so a protected player stops a
 * bullet too.
 */
#include "enemies/bullet.h"

#include "enemies/drone.h"
#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/shared_types.h"
#include "player/damage_indicator.h"
#include "player/player.h"

namespace ob::game {

void Bullet::update() { transform().translate(transform().forward() * (Speed * Time::deltaTime())); }

void Bullet::onTriggerEnter(Collider& other) {
  if (!gameObject().activeInHierarchy()) return;   // Already back in the pool this step
  if (other.isTrigger()) return;                   // Volumes (the laboratory, shops) stop nothing
  GameObject& hit = other.gameObject();
  if (hit.compareTag(tags::kPlayer)) {
    const Player* player = hit.getComponent<Player>();
    if (!player || !player->noDamage) {
      if (HealthManager* health = hit.getComponent<HealthManager>()) health->ApplyDamage(kDamage);
      FlashDamageEffect();
      // Without its drone, the hit is shown as coming from just behind the bullet: at (0, 1, 5)
      // flying along +z, that is (0, 1, 4).
      const Drone* drone = owner_.get();
      ShowDamageDirection(drone ? drone->transform().position() : transform().position() - transform().forward());
    }
  } else if (!hit.compareTag(tags::kEnemy)) {
    GameManager* gm = GameManager::Instance.get();
    if (gm && gm->BulletHitSpark) instantiate(*gm->BulletHitSpark, transform().position(), transform().rotation());
  }
  ReturnToPool();
}

// Called last, because the contact code still reads the bullet's transform. Being inactive is what
// marks a bullet as free in the drone's pool.
void Bullet::ReturnToPool() {
  const Drone* drone = owner_.get();
  if (drone && drone->gameObject().activeInHierarchy())
    gameObject().setActive(false);
  else
    destroy(&gameObject());   // Its drone is switched off or gone: nothing waits for it
}

}  // namespace ob::game
