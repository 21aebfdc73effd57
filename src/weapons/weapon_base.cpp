#include "weapons/weapon_base.h"

#include <cmath>
#include <string>

#include "enemies/enemy_type.h"
#include "enemies/health_manager.h"
#include "enemies/prefab_manager.h"
#include "game/game_manager.h"
#include "game/global_sound_manager.h"
#include "game/kill_reward.h"
#include "game/shared_types.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/ui/tweeners.h"
#include "player/mobile_manager.h"
#include "weapons/weapon_bob.h"

namespace ob::game {

namespace {

constexpr float kDryFireSeconds = 0.3f;
constexpr float kHeadShotDamage = 200.0f;   // A flat head-shot damage, whatever the gun
constexpr float kRicochetSeconds = 1.0f;
constexpr float kImpactSeconds = 10.0f;
constexpr float kBloodSeconds = 3.0f;
constexpr float kSmokeSeconds = 5.0f;
constexpr float kCaseSeconds = 10.0f;

// Restart a screen flash's colour tweener from its beginning.
void flash(const Ref<GameObject>& image) {
  if (!image) return;
  if (TweenColor* tween = image->getComponent<TweenColor>()) tween->restart();
}

GameObject* spawnEffect(const GameObject* original, Vec3 position, Quat rotation, float lifeSeconds,
                        GameObject* parent = nullptr) {
  // A template left unset simply gives no effect, so callers pass theirs without checking.
  if (!original) return nullptr;
  GameObject* made = instantiate(*original, position, rotation, parent);
  if (made) destroy(made, lifeSeconds);
  return made;
}

// The reward an enemy owes, noted before a pellet's damage: the special zombie is removed within
// its killing hit, taking its reward component with it.
struct OwedReward {
  Ref<KillReward> reward;        // The holder's reward component, while it lasts
  bool hasReward = false;
  int exp = 0;
  int fund = 0;
  Ref<HealthManager> root;       // Reads empty once the enemy is removed
  bool wasAlive = false;
};

// The reward holder is the object of the zone's referer if it has one, else the struck body.
OwedReward noteReward(HealthManager& health, GameObject* hitBody) {
  OwedReward owed;
  GameObject* holder = health.referer ? &health.referer->gameObject() : hitBody;
  owed.reward = holder ? holder->getComponent<KillReward>() : nullptr;
  owed.hasReward = static_cast<bool>(owed.reward);
  if (owed.hasReward) {
    owed.exp = owed.reward->exp;
    owed.fund = owed.reward->fund;
  }
  owed.root = &health.Root();
  owed.wasAlive = !health.IsDead();
  return owed;
}

// Paid once per enemy, by the pellet that turned it from alive to dead; a corpse pays nothing.
void payIfKilled(const OwedReward& owed, WeaponBase& gun) {
  // An empty root counts as dead because it was set before the damage, so it can only have been
  // removed since. If the third pellet of a shot kills, the fourth notes wasAlive as false and
  // pays nothing.
  const bool killed = owed.wasAlive && (!owed.root || owed.root->IsDead());
  if (!killed || !owed.hasReward || (owed.reward && owed.reward->isPaid)) return;
  // The amounts below come from the noted copies, so they are paid even when the reward component
  // is already gone.
  if (owed.reward) owed.reward->isPaid = true;
  if (gun.levelSystem) gun.levelSystem->GiveExp(owed.exp);
  if (gun.fundSystem) gun.fundSystem->AddFund(owed.fund);
  if (gun.rewardText) gun.rewardText->Show(owed.exp, owed.fund);
}

}  // namespace

std::string_view weaponTypeName(WeaponType type) {
  switch (type) {
    case WeaponType::PISTOL: return "PISTOL";
    case WeaponType::SHOTGUN: return "SHOTGUN";
    case WeaponType::SMG: return "SMG";
    case WeaponType::ASSAULT_RIFLE: return "ASSAULT_RIFLE";
    case WeaponType::SNIPER_RIFLE: return "SNIPER_RIFLE";
  }
  // Reached only by a value outside the enumerators, such as a bad cast.
  return "PISTOL";
}

// The target is as long as the range while the random vector has length 1, so a long range narrows
// the spread. With range 100 and inaccuracy 0.1, a forward of (0, 0, 100) and a random (1, 0, 0)
// give (0.1, 0, 90), well under a degree off. Aiming halves the blend to 0.05.
Vec3 spreadDirection(Vec3 target, Vec3 randomUnit, float inaccuracy, bool aiming) {
  if (aiming) inaccuracy *= 0.5f;
  const float t = clamp01(inaccuracy);
  return target + (randomUnit - target) * t;
}

float weaponDamage(float damage, float upgradeFactor, int upgrades) {
  return damage + upgradeFactor * static_cast<float>(upgrades);
}

// Upgrades can outweigh the recoil: 2 with three upgrades of 1 gives -1, which is raised to 0 so
// that the kick never changes direction.
float recoilKick(float recoil, float upgradeFactor, int upgrades) {
  const float kick = recoil - upgradeFactor * static_cast<float>(upgrades);
  return kick <= 0.0f ? 0.0f : kick;
}

float reloadSpeed(float upgradeFactor, int upgrades) { return 1.0f + upgradeFactor * static_cast<float>(upgrades); }

MessageTable WeaponBase::messages() const {
  static constexpr MessageEntry table[] = {
      message<&WeaponBase::OnCaseOut>("OnCaseOut"),
      message<&WeaponBase::OnMagIn>("OnMagIn"),
      message<&WeaponBase::OnAmmoInsertion>("OnAmmoInsertion"),
      message<&WeaponBase::OnFirstAmmoInsert>("OnFirstAmmoInsert"),
      message<&WeaponBase::OnBeforeInsert>("OnBeforeInsert"),
      message<&WeaponBase::OnAfterInsert>("OnAfterInsert"),
      message<&WeaponBase::OnReloadEnd>("OnReloadEnd"),
  };
  return table;
}

// ---- Set-up ----

void WeaponBase::start() {
  FindParts();
  bulletsLeft = startBullets;
  loadedBullets = bulletsPerMag;
  originalPos = transform().localPosition();
}

// The gun's own parts and the scene pieces it uses; also done on arming if the gun is drawn in the
// same frame it is switched on, before its first frame.
void WeaponBase::FindParts() {
  animator = gameObject().getComponent<Animator>();
  weaponBob = gameObject().getComponent<WeaponBob>();
  if (GameObject* prefabs = findObject(names::kPrefabManager)) prefabManager = prefabs->getComponent<PrefabManager>();
  if (GameObject* label = findObject(kWeaponNameTextPath)) weaponNameText = label->getComponent<Text>();
  if (GameObject* label = findObject(kAmmoTextPath)) weaponAmmoText = label->getComponent<Text>();
}

void WeaponBase::onEnable() {
  // Switching the object off reset its animation, so a reload under way can never reach its end.
  isReloading = false;
}

// ---- The shot ----

void WeaponBase::Fire() {
  if (MobileManager::Instance) MobileManager::Instance->button_Shoot = false;
  if (fireTimer < fireRate || !isEnabled) return;
  if (loadedBullets < 1) {
    startRoutine(DisableFire(kDryFireSeconds));
    if (soundManager) soundManager->Play(drySound);
    return;
  }
  if (shootPoint) {
    const Vec3 origin = shootPoint->transform().position();
    for (int i = 0; i < pellets; ++i) {
      RaycastHit hit;
      if (range > 0.0f && Physics::raycast(origin, CalculateSpread(spread, *shootPoint), hit, range)) ResolvePellet(hit);
    }
  }
  CrossFade(hasLastFire && loadedBullets <= 1 ? gunanim::kFireLast : gunanim::kFire);
  if (muzzlePoint)
    spawnEffect(gunSmoke.get(), muzzlePoint->transform().position(), muzzlePoint->transform().rotation(), kSmokeSeconds);
  GiveRecoil();
  if (muzzleflash) muzzleflash->play();
  if (soundManager) soundManager->Play(gunFireSound);
  loadedBullets -= 1;
  UpdateAmmoText();
  fireTimer = 0.0f;
}

// What one pellet does to what it struck. Components and tags are read on the struck collider's
// own object; effects attach to the body the collider belongs to.
void WeaponBase::ResolvePellet(const RaycastHit& hit) {
  GameObject& target = hit.collider->gameObject();
  HealthManager* health = target.getComponent<HealthManager>();
  if (!health) {
    CreateRicochet(hit.point, hit.normal);
    CreateImpact(hit);
    return;
  }
  const EnemyType* kind = target.getComponent<EnemyType>();
  if (!kind) {
    CreateRicochet(hit.point, hit.normal);
    return;
  }
  if (kind->type == EnemyType::Type::MECH) return;
  const OwedReward owed = noteReward(*health, hit.object);
  DamageBio(target, *health, hit);
  payIfKilled(owed, *this);
}

// A living (BIO) target: a body takes the gun's damage and bleeds; a head takes the flat head-shot
// damage; anything else only ricochets.
void WeaponBase::DamageBio(GameObject& target, HealthManager& health, const RaycastHit& hit) {
  if (target.compareTag(tags::kEnemy)) {
    CreateBlood(hit.point);
    health.ApplyDamage(GetWeaponDamage());
  } else {
    CreateRicochet(hit.point, hit.normal);
    log::info("Hit drone%s", target.name.c_str());
  }
  if (target.compareTag(tags::kHead)) {
    if (health.alive()) health.ApplyDamage(kHeadShotDamage);
    if (GameManager::Instance) flash(GameManager::Instance->HeadShotImage);
  }
}

namespace {

// A mark faces along the surface normal with its edges along two of the struck body's own axes,
// so the body's stretch can be taken out of it exactly: the map's boxes are unit boxes scaled to
// size, and a hole that took the ground's 112-metre scale would lie on the road as a black slab.
Quat markRotation(Vec3 normal, const Transform& body) {
  const Vec3 n = normal.sqrLength() > kEpsilon ? normal.normalized() : Vec3::up();
  const Vec3 axes[] = {body.right(), body.up(), body.forward()};
  Vec3 up = axes[0];
  for (const Vec3 axis : axes)
    if (std::abs(dot(axis, n)) < std::abs(dot(up, n))) up = axis;
  return Quat::lookRotation(n, up);
}

// The mark's local scale that undoes its body's stretch along each of the mark's own axes, so it
// keeps its template's size on whatever it hangs.
void keepOwnSize(Transform& mark, Vec3 size) {
  const Transform* body = mark.parent();
  if (!body) return;
  const Vec3 stretch = body->lossyScale();
  const Quat inBody = body->rotation().inverse() * mark.rotation();
  const auto along = [&](Vec3 axis) {
    const Vec3 d = inBody * axis;
    const float length = Vec3{d.x * stretch.x, d.y * stretch.y, d.z * stretch.z}.length();
    return length > kEpsilon ? length : 1.0f;
  };
  mark.setLocalScale({size.x / along(Vec3::right()), size.y / along(Vec3::up()), size.z / along(Vec3::forward())});
}

}  // namespace

void WeaponBase::CreateImpact(const RaycastHit& hit) {
  if (!bulletImpact || !hit.object) return;
  GameObject* mark = spawnEffect(bulletImpact.get(), hit.point, markRotation(hit.normal, hit.object->transform()),
                                 kImpactSeconds, hit.object);
  if (mark) keepOwnSize(mark->transform(), bulletImpact->transform().localScale());
}

Vec3 WeaponBase::CalculateSpread(float inaccuracy, const GameObject& origin) const {
  const bool aiming = Input::button("Fire2");
  const Vec3 target = origin.transform().forward() * range;
  return spreadDirection(target, Random::onUnitSphere(), inaccuracy, aiming);
}

float WeaponBase::GetWeaponDamage() const { return weaponDamage(damage, upgradeDamageFactor, upgradeDamage); }

void WeaponBase::GiveRecoil() {
  // The kick is assigned, not added, so it replaces whatever value was there.
  if (controller) controller->m_MouseLook.recoil = recoilKick(recoil, upgradeRecoilFactor, upgradeRecoil);
}

void WeaponBase::CreateRicochet(Vec3 position, Vec3 normal) {
  spawnEffect(hitParticle.get(), position, Quat::fromToRotation(Vec3::up(), normal), kRicochetSeconds);
}

void WeaponBase::CreateBlood(Vec3 position) {
  if (prefabManager) spawnEffect(prefabManager->GetPrefab(kBloodEffectKey), position, Quat::identity(), kBloodSeconds);
  if (GameManager::Instance) flash(GameManager::Instance->DamageCrosshair);
}

// If the object is switched off during the wait, the last line never runs; PrepareWeapon() enables
// the gun again on the next draw.
Routine WeaponBase::DisableFire(float time) {
  isEnabled = false;
  co_await waitSeconds(time);
  isEnabled = true;
}

void WeaponBase::CrossFade(std::string_view state) {
  if (animator) animator->crossFade(state, gunanim::kFadeSeconds);
}

void WeaponBase::SetEmptyPose(bool empty) {
  if (animator) animator->setBool(gunanim::kIsEmpty, empty);
}

// ---- Reloading and ammunition ----

void WeaponBase::StartReload() {
  if (isReloading) return;
  if (loadedBullets >= bulletsPerMag || bulletsLeft < 1) return;
  isReloading = true;
  if (reloadType == ReloadType::INSERTION)
    CrossFade(loadedBullets > 0 ? gunanim::kReloadStart : gunanim::kReloadStartEmpty);
  else
    CrossFade(gunanim::kReload);
}

void WeaponBase::RefillAmmunitions() {
  const int room = bulletsPerMag - loadedBullets;
  const int n = std::max(0, std::min(bulletsLeft, room));
  bulletsLeft -= n;
  loadedBullets += n;
  if (hasLastFire) SetEmptyPose(false);
  UpdateAmmoText();
}

void WeaponBase::OnReloadEnd() {
  if (MobileManager::Instance) MobileManager::Instance->button_Reload = false;
  isReloading = false;
}

void WeaponBase::OnAmmoInsertion() {
  isReloading = false;
  bulletsLeft -= 1;
  loadedBullets += 1;
  if (hasLastFire) SetEmptyPose(false);
  UpdateAmmoText();
}

void WeaponBase::OnAfterInsert() {
  CrossFade(loadedBullets < bulletsPerMag && bulletsLeft > 0 ? gunanim::kReloadInsert : gunanim::kReloadEnd);
}

void WeaponBase::OnFirstAmmoInsert() { CrossFade(bulletsLeft > 0 ? gunanim::kReloadStart : gunanim::kStand); }

void WeaponBase::OnCaseOut() {
  if (!caseSpawnPoint) return;
  const Transform& at = caseSpawnPoint->transform();
  GameObject* shell = spawnEffect(emptyCase.get(), at.position(), at.rotation(), kCaseSeconds);
  Rigidbody* body = shell ? shell->getComponent<Rigidbody>() : nullptr;
  // A case without a Rigidbody still appears and is removed on time, but is not thrown.
  if (!body) return;
  body->setVelocity(at.right() * bulletEjectingSpeed);
  body->addTorque({Random::range(-0.2f, 0.2f), Random::range(0.1f, 0.2f), Random::range(-0.2f, 0.2f)}, ForceMode::Force);
  body->addForce({0.0f, Random::range(2.0f, 4.0f), 0.0f}, ForceMode::Impulse);
}

void WeaponBase::InitAmmo() {
  bulletsLeft = startBullets;
  loadedBullets = bulletsPerMag;
}

void WeaponBase::EmptyAmmunition() {
  loadedBullets = 0;
  bulletsLeft = 0;
  UpdateAmmoText();
}

void WeaponBase::UpdateAmmoText() {
  if (weaponAmmoText) weaponAmmoText->text = std::to_string(loadedBullets) + " / " + std::to_string(bulletsLeft);
  const int half = bulletsPerMag / 2;
  // The half is a whole-number division, so 7 gives 3. Testing for equality keeps the warning from
  // sounding again at each lower count.
  if (bulletsLeft == 0 && loadedBullets == half && GlobalSoundManager::Instance)
    GlobalSoundManager::Instance->Play(GlobalSoundManager::Instance->LowAmmo);
  log::info("bullets low %d", half);
}

void WeaponBase::Draw() { startRoutine(PrepareWeapon()); }

Routine WeaponBase::PrepareWeapon() {
  co_await waitEndOfFrame();
  if (!animator || !weaponAmmoText || !weaponNameText) FindParts();
  if (weaponNameText) weaponNameText->text = weaponName + "(" + std::string(weaponTypeName(weaponType)) + ")";
  UpdateAmmoText();
  isEnabled = true;
  isReloading = false;   // A reload cut off by putting the gun away can never finish
  if (animator) animator->play(gunanim::kDraw);
  if (hasLastFire && loadedBullets <= 0) SetEmptyPose(true);
}

void WeaponBase::Unload() {
  isReloading = false;
  isEnabled = false;
  gameObject().setActive(false);
}

// ---- The fire decision ----

void WeaponBase::MobileInput() {
  bool sighted = false;
  RaycastHit hit;
  if (!isReloading && shootPoint) {
    const Transform& sight = shootPoint->transform();
    // The sight ray has no length limit, unlike the pellets. It also needs a loaded bullet, so an
    // empty gun goes to the reload branch even when aimed at an enemy.
    sighted = Physics::raycast(sight.position(), sight.forward(), hit) && loadedBullets >= 1;
  }
  if (sighted) {
    const GameObject& seen = hit.collider->gameObject();
    // Scenery in the sight line leads to neither a shot nor a reload.
    if (seen.compareTag(tags::kEnemy) || seen.compareTag(tags::kHead)) Fire();
  } else if (loadedBullets <= 0 && !isReloading) {
    StartReload();
  }
  // Runs after Fire(), so the frame of a shot already counts toward the wait: at 0.02 seconds a
  // frame, a fireRate of 0.1 allows the next shot about five frames later.
  if (fireTimer < fireRate) fireTimer += Time::deltaTime();
  // Set every frame so that a newly bought upgrade takes effect at once; a factor of 0.1 with
  // three upgrades gives a speed of 1.3.
  if (animator) animator->setFloat(gunanim::kReloadSpeed, reloadSpeed(upgradeReloadFactor, upgradeReload));
}

}  // namespace ob::game
