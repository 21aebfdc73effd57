/*
 * Runs the ground enemies as a small state machine held in flags. Each frame update checks for
 * death, then for a target, then steers, and last tests for a strike. Strike turns steering off
 * and ResetAttacking turns it on again after the kind's recovery time, while LateDistanceUpdate
 * spaces out the path requests of far enemies. Death clears shouldUpdate, which ends this cycle
 * for good.
 */
#include "enemies/chasing.h"

#include "enemies/health_manager.h"
#include "game/global_sound_manager.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "player/damage_indicator.h"
#include "player/player.h"

namespace ob::game {
namespace {

// The family table.
constexpr ChaseKind kChasingKind{.findsTargetWhenEnabled = false, .recoverySeconds = 1.4f, .logsDeathSound = true};
constexpr ChaseKind kMutantKind{.findsTargetWhenEnabled = true, .recoverySeconds = 1.0f, .logsDeathSound = false};
constexpr ChaseKind kDogKind{.findsTargetWhenEnabled = true, .recoverySeconds = 1.1f, .logsDeathSound = false};

}  // namespace

// kind_ keeps only a pointer, so a row must outlive its enemies; the rows above are constants that
// last for the whole program.
Chasing::Chasing() : kind_(&kChasingKind) {}
Mutant::Mutant() : Chasing(kMutantKind) {}
Dog::Dog() : Chasing(kDogKind) {}

void Chasing::onEnable() {
  if (!kind().findsTargetWhenEnabled) return;
  // Comes before the target is taken, since SetDestinationToTarget does nothing without the agent.
  LookUpParts();
  if (!target) AcquireTarget();
  else SetDestinationToTarget();
}

void Chasing::start() { LookUpParts(); }

// A component the object lacks leaves its reference empty, so each use has to test it first.
void Chasing::LookUpParts() {
  GameObject& self = gameObject();
  animator = self.getComponent<Animator>();
  healthManager = self.getComponent<HealthManager>();
  agent = self.getComponent<NavMeshAgent>();
  audioSource = self.getComponent<AudioSource>();
}

void Chasing::SetTarget(const Ref<GameObject>& newTarget) { target = newTarget; }

bool Chasing::AcquireTarget() {
  target = findWithTag(tags::kPlayer);
  if (!target) return false;
  SetDestinationToTarget();
  return true;
}

void Chasing::update() {
  if (!shouldUpdate) return;
  // Stands before the target test so that an enemy without a target can still die.
  if (healthManager && healthManager->IsDead()) {
    HandleDeath();
    return;
  }
  if (!target) {
    if (kind().findsTargetWhenEnabled) AcquireTarget();
    return;
  }
  if (shouldChase) Steer(GetActualDistanceFromTarget());
  NavMeshAgent* nav = agent.get();
  if (Animator* anim = animator.get()) anim->setFloat(kSpeedMultiplierFloat, nav ? nav->speed : 0.0f);
  // No strike is tested while a path is still being computed, and an enemy without an agent never
  // strikes.
  if (nav && !nav->pathPending()) CheckAttack();
}

void Chasing::HandleDeath() {
  shouldChase = false;
  // This flag makes death run once. A ResetAttacking still waiting may set shouldChase again, but
  // update no longer gets far enough to read it.
  shouldUpdate = false;
  if (saved::switchOn(saved::kSound)) {
    if (audioSource) audioSource->playOneShot(deathSound);
    if (kind().logsDeathSound) log::info("Play Death Sound");
  }
  if (agent) destroy(agent.get());
  startRoutine(RemoveBody());
}

Routine Chasing::RemoveBody() {
  co_await waitSeconds(kRemoveAfterDeath);
  destroy(&gameObject());
}

// Upper limits belong to the nearer band: 40 units gives 2 seconds, 40.5 gives 3.
float Chasing::RefreshSeconds(float distance) {
  if (distance <= 40.0f) return 2.0f;
  if (distance <= 60.0f) return 3.0f;
  if (distance <= 80.0f) return 4.0f;
  return 5.0f;
}

void Chasing::Steer(float distance) {
  if (distance <= kNearDistance) {
    // A stopped routine never reaches its own last lines, so both of its fields are cleared here;
    // otherwise isInLateUpdate would stay true and block later refreshes.
    if (distUpdateCo != 0) stopRoutine(distUpdateCo);
    distUpdateCo = 0;
    isInLateUpdate = false;
    SetDestinationToTarget();
  } else if (!isInLateUpdate) {
    // The wait is fixed when it starts: begun at 50 units it lasts 3 seconds even if the target
    // comes to 30, and only coming within 20 cuts it short.
    distUpdateCo = startRoutine(LateDistanceUpdate(RefreshSeconds(distance)));
  }
}

void Chasing::SetDestinationToTarget() {
  if (agent && target) agent->setDestination(target->transform().position());
}

Routine Chasing::LateDistanceUpdate(float duration) {
  isInLateUpdate = true;
  SetDestinationToTarget();
  co_await waitSeconds(duration);
  isInLateUpdate = false;
  distUpdateCo = 0;
}

// Needs a target; update returns before this call when there is none.
float Chasing::GetActualDistanceFromTarget() const {
  return distance(transform().position(), target->transform().position());
}

void Chasing::CheckAttack() {
  const Vec3 toTarget = target->transform().position() - transform().position();
  if (isAttacking) return;
  if (toTarget.sqrLength() == 0.0f) return;   // Standing on the target: no direction to test
  const float d = toTarget.length();
  const float a = angle(toTarget, transform().forward());
  // With the default range, a target 1.5 units away and 30 degrees off forward is struck; at 70
  // degrees, or 2.5 units away, it is not.
  if (a <= kStrikeAngle && d <= AttackDistance) Strike();
}

void Chasing::Strike() {
  isAttacking = true;
  shouldChase = false;
  if (NavMeshAgent* nav = agent.get()) {
    // Must be saved before the speed is zeroed. isAttacking keeps a second strike from starting
    // meanwhile and saving 0 as the speed to restore.
    origSpeed = nav->speed;
    nav->speed = 0.0f;
  }
  if (saved::switchOn(saved::kSound) && audioSource) audioSource->playOneShot(attackSound);
  if (animator) animator->setTrigger(kAttackTrigger);
  const Player* player = target->getComponent<Player>();
  if (!player || !player->noDamage) {
    FlashDamageEffect();
    ShowDamageDirection(transform().position());
    if (HealthManager* health = target->getComponent<HealthManager>()) health->ApplyDamage(damage);
  }
  startRoutine(ResetAttacking());
}

Routine Chasing::ResetAttacking() {
  co_await waitSeconds(kind().recoverySeconds);
  isAttacking = false;
  shouldChase = true;
  const bool dead = healthManager && healthManager->IsDead();
  if (!dead && agent) agent->speed = origSpeed;
}

// ---- Dog ----

ob::MessageTable Dog::messages() const {
  static constexpr ob::MessageEntry table[] = {ob::message<&Dog::Playbark>("Playbark")};
  return table;
}

void Dog::onEnable() {
  // Runs first so that audioSource is looked up before the first bark.
  Chasing::onEnable();
  cancelInvoke("Playbark");   // One schedule, however often the dog is enabled
  invoke("Playbark", 0.0f);
}

void Dog::Playbark() {
  if (!isAttacking && saved::switchOn(saved::kSound)) {
    GlobalSoundManager* sounds = GlobalSoundManager::Instance.get();
    if (audioSource && sounds) audioSource->playOneShot(sounds->DogBark);
    log::info("Dog Bark");
  }
  // Outside the test above, so the schedule goes on through strikes and while sound is off.
  invoke("Playbark", kBarkSeconds);
}

}  // namespace ob::game
