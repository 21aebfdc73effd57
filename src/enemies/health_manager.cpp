#include "enemies/health_manager.h"

#include <cstdio>
#include <vector>

#include "enemies/chasing.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/global_sound_manager.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "platform/ui/tweeners.h"

namespace ob::game {
std::string FormatNumber(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  return buf;
}

void FlashDamageEffect() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm || !gm->DamageEffect) return;
  if (auto* flash = gm->DamageEffect->getComponent<TweenColor>()) flash->restart();
}

void HealthManager::start() {
  animator = gameObject().getComponent<Animator>();
  if (isPlayer)
    if (GameObject* label = findObject(kHealthTextPath)) healthText = label->getComponent<Text>();
}

void HealthManager::update() { ShowHealth(); }

// The label is written at each hit as well as each frame: the killing blow switches the player
// off, and the game-over screen must not show the health before it.
void HealthManager::ShowHealth() {
  if (Text* label = healthText.get()) label->text = "HP: " + FormatNumber(health);
}

HealthManager::ChainEnd HealthManager::WalkChain() const {
  ChainEnd end{this, damageFactor};
  for (int links = 0; end.root->referer; ++links) {
    if (links == kMaxChainLength) {
      if (firstTime("HealthManager referer loop")) contentError("HealthManager referer links form a loop");
      break;
    }
    end.root = end.root->referer.get();
    end.factor *= end.root->damageFactor;
  }
  return end;
}

bool HealthManager::IsDead() const { return Root().health <= 0.0f; }

void HealthManager::ApplyDamage(float damage) {
  const ChainEnd chain = WalkChain();
  HealthManager* m = const_cast<HealthManager*>(chain.root);
  if (m->health <= 0.0f) return;   // Death is final for the chain
  // Each manager on the way multiplies the damage by its own factor.
  m->health -= damage * chain.factor;
  if (m->health <= 0.0f) m->health = 0.0f;
  m->ShowHealth();
  if (m->health <= 0.0f) m->HandleDeath();
}

void HealthManager::HandleDeath() {
  // A body shot before its first frame has not looked its controller up yet.
  if (!animator) animator = gameObject().getComponent<Animator>();
  if (Animator* anim = animator.get()) {
    GameObject& body = anim->gameObject();
    const bool special = body.name == kSpecialZombieName;
    if (special)
      PlaySpecialZombieDeath(body);
    else
      anim->setTrigger(kDeadTrigger);
    CountKill();
    if (special) {
      // Gone within the killing hit: the rest of the shot finds nothing of it.
      destroyImmediate(&gameObject());
      return;
    }
  }
  if (removeColliderOnDeath) {
    RemoveColliders(gameObject().getComponents<Collider>());
    std::vector<Collider*> all;
    gameObject().getComponentsInChildren<Collider>(all);
    RemoveColliders(all);
  }
}

void HealthManager::PlaySpecialZombieDeath(GameObject& body) {
  if (GameObject* effect = DeathEffect.get())
    instantiate(*effect, body.transform().position() + Vec3::up(), body.transform().rotation());
  if (!saved::switchOn(saved::kSound)) return;
  const Chasing* chasing = body.getComponent<Chasing>();
  GlobalSoundManager* sounds = GlobalSoundManager::Instance.get();
  if (chasing && sounds) sounds->Play(chasing->deathSound);
  log::info("Play Death Sound");
}

// The mission controller keeps the rule of what a death counts for.
void HealthManager::CountKill() {
  if (GameProgression* gp = GameProgression::Instance.get()) gp->CountKill(gameObject());
}

void HealthManager::RemoveColliders(std::span<Collider* const> colliders) {
  for (Collider* c : colliders) c->setEnabled(false);
}

}  // namespace ob::game
