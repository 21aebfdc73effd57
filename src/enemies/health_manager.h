// HealthManager: the one health component, on the player, every enemy and enemy hit zones.
//
// A hit zone forwards its damage along `referer` to the next manager, multiplied by its own
// damageFactor at every step; the manager at the end of the chain (the root, empty referer) holds
// the health. Every walk along the chain is Root's: it follows at most kMaxChainLength links, so
// links that form a loop (a scene fault, reported once a run) end the walk where it stopped
// instead of hanging the game. Death is final for the whole chain: it is handled once, inside the killing
// ApplyDamage, and later damage does nothing. Only SetHealth brings health back (the player's
// revive).
//
// Death handling, for an object with an animation controller: the special zombie
// ("ZombieNew(Clone)") leaves its death effect, plays its death sound and is destroyed at once
// (references to it read empty before ApplyDamage returns); any other gets the "Dead" trigger.
// The death is handed to GameProgression::CountKill: an object tagged "Enemy" counts a kill toward
// the running mission, or, while the player cannot move, toward the bridge fight when it is one of
// the bridge enemies. Without an animation controller death is silent and counts
// nothing. Colliders are switched off afterwards when removeColliderOnDeath is set.
//
// Lifecycle: on its first frame it finds its animation controller and, on the player, the health
// label; each frame the label shows "HP: " and the health.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/animation/animation.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/text.h"

namespace ob::game {

inline constexpr std::string_view kSpecialZombieName = "ZombieNew(Clone)";   // An instance of "ZombieNew"
inline constexpr std::string_view kHealthTextPath = "UI/InGameUI/CharacterStatus/HealthText";
inline constexpr std::string_view kDeadTrigger = "Dead";

// The default number formatting of labels: general format, at most 7 significant digits, no
// trailing zeros ("100", "72.5", "1.4").
std::string FormatNumber(float value);

class HealthManager : public ob::Component {
 public:
  Ref<Animator> animator;             // The object's own animation controller, found on the first frame; may be absent
  float health = 100.0f;              // Current health; only the root of a chain uses it
  bool isPlayer = false;              // The player's health manager (keeps the health label current)
  bool removeColliderOnDeath = false; // Switch the object's colliders off at death
  Ref<HealthManager> referer;         // Where damage is forwarded; empty on a root
  float damageFactor = 1.0f;          // Multiplies every damage passing through this component
  Ref<Text> healthText;               // The on-screen health text, player only, found on the first frame
  Ref<GameObject> DeathEffect;        // Template left where the special zombie dies

  void start() override;
  void update() override;

  // Takes damage: forwarded to the root with the factors of the chain; death at health 0 or below.
  void ApplyDamage(float damage);
  void SetHealth(float newHealth) { health = newHealth; }   // No clamping and no death check
  bool IsDead() const;                                      // The root of the chain has health <= 0
  static void RemoveColliders(std::span<Collider* const> colliders);   // Disables each, in order

  static constexpr int kMaxChainLength = 64;   // Links a walk follows at most; a longer chain is a loop
  // The root of the chain: the manager whose health damage changes (this one when referer is empty).
  const HealthManager& Root() const { return *WalkChain().root; }
  HealthManager& Root() { return const_cast<HealthManager&>(std::as_const(*this).Root()); }

 private:
  struct ChainEnd {
    const HealthManager* root = nullptr;   // Where the walk ended
    float factor = 1.0f;                   // Product of the damage factors on the way, the root's included
  };
  ChainEnd WalkChain() const;
  void ShowHealth();
  void HandleDeath();
  void PlaySpecialZombieDeath(GameObject& body);
  void CountKill();
};

// Restarts the screen flash of a player hit (GameManager's DamageEffect), when the scene has one.
void FlashDamageEffect();

}  // namespace ob::game
