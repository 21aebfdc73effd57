// The chasing family: ground enemies that walk the navigation mesh toward the player and strike
// when the player is close and in front of them.
//
//   Chasing   zombie, spider, special zombie ("Zombie", "Spider", "ZombieNew"); the spawner
//             stamps its target, damage and speed into the template.
//   Mutant    placed in the scene or created as it is; finds the "Player" when enabled.
//   Dog       as Mutant, and barks every 5 seconds.
// The three share every field and all of the logic below; they differ only in their row of
// ChaseKind (the family table); the dog's bark is its own operation.
//
// Each frame: a dead enemy silences itself, drops its navigation agent and is removed 5 seconds
// later. Otherwise, unless a strike is in progress, it steers by its distance d to the target:
// within 20 units the destination follows the target every frame; farther away the destination
// is set once and refreshed after 2, 3, 4 or 5 seconds (d up to 40, 60, 80, beyond). A strike
// needs d <= AttackDistance and at most 60 degrees between its forward direction and the target
// (both in 3D); it deals `damage` at once, stops the agent, and the next strike can come after
// the kind's recovery time. Every wait runs in game time.
//
// While the target is empty an enemy does nothing but its death check; a Mutant or Dog looks
// for the "Player" tag again each frame meanwhile (the player is created after the scene).
//
// Lifecycle: Chasing looks up its own animator, health manager, agent and audio source on its
// first frame; Mutant and Dog already when enabled, where they also take their target.
#pragma once
#include <string_view>

#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"

namespace ob::game {

class HealthManager;

inline constexpr std::string_view kSpeedMultiplierFloat = "SpeedMultiplier";
inline constexpr std::string_view kAttackTrigger = "Attack";

// One row of the family table.
struct ChaseKind {
  bool findsTargetWhenEnabled = false;   // Takes the "Player" object when enabled if none is set
  float recoverySeconds = 1.4f;          // Game seconds from a strike's start to the next possible one
  bool logsDeathSound = false;           // Writes "Play Death Sound" with its death sound
};

class Chasing : public ob::Component {
 public:
  static constexpr float kNearDistance = 20.0f;     // Within this the destination follows every frame
  static constexpr float kStrikeAngle = 60.0f;      // Degrees either side of forward
  static constexpr float kRemoveAfterDeath = 5.0f;  // Game seconds from death to removal
  static constexpr float kBarkSeconds = 5.0f;

  Ref<Animator> animator;            // Receives "SpeedMultiplier" and "Attack"; looked up
  Ref<HealthManager> healthManager;  // Death is read from its IsDead; looked up
  Ref<NavMeshAgent> agent;           // Destination and speed; looked up
  Ref<AudioSource> audioSource;      // Plays attack, death and bark one-shots; looked up
  Ref<GameObject> target;            // The player object: SetTarget (scene, spawner, bridge fight), or found by tag
  float damage = 15.0f;              // Health taken from the player per strike
  float AttackDistance = 2.0f;       // Strike range [units]
  bool isAttacking = false;          // A strike is in progress
  bool shouldChase = true;           // Steering allowed: false from a strike's start to its end and after death
  bool isInLateUpdate = false;       // A destination-refresh routine is waiting
  bool shouldUpdate = true;          // False once death has been handled
  ClipPtr attackSound;               // Played at each strike
  ClipPtr deathSound;                // Played at death
  RoutineId distUpdateCo = 0;        // The running LateDistanceUpdate, 0 when none
  float origSpeed = 0.0f;            // Agent speed saved at a strike's start

  Chasing();

  void onEnable() override;
  void start() override;
  void update() override;

  // The one way another component gives the enemy its target (the spawner's stamp, the bridge fight).
  void SetTarget(const Ref<GameObject>& newTarget);

  Routine LateDistanceUpdate(float duration);
  float GetActualDistanceFromTarget() const;
  void CheckAttack();
  Routine ResetAttacking();

  // How long a far enemy waits before it refreshes its destination, by distance band.
  static float RefreshSeconds(float distance);

 protected:
  explicit Chasing(const ChaseKind& kind) : kind_(&kind) {}
  const ChaseKind& kind() const { return *kind_; }

 private:
  void LookUpParts();
  bool AcquireTarget();             // Takes the "Player" object; heads for it when found
  void HandleDeath();
  void Steer(float distance);
  void SetDestinationToTarget();
  void Strike();
  Routine RemoveBody();

  const ChaseKind* kind_;
};

class Mutant : public Chasing {
 public:
  Mutant();
};

class Dog : public Chasing {
 public:
  Dog();
  ob::MessageTable messages() const override;
  void onEnable() override;
  void Playbark();
};

}  // namespace ob::game
