#include "player/player.h"

#include <algorithm>

#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/player_settings.h"
#include "game/pop_ups.h"
#include "game/shared_types.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "player/player_motor.h"
#include "weapons/weapon_base.h"

namespace ob::game {

namespace {

constexpr float kFullHealth = 100.0f;

// Callers must have checked GameManager::Instance, as both lab trigger handlers do. There is one
// music source, so a new clip takes the place of the one before.
void PlayMusic(const ClipPtr& clip) {
  AudioSource* source = GameManager::Instance->Source.get();
  if (!source) return;
  source->clip = clip;
  source->play();
}

}  // namespace

// ---- Set-up ----

void Player::awake() {
  FindComponents();
  // SwitchFootsteps replaces two entries, so a shorter list would leave the motor with a mix of
  // both surfaces.
  if (lab_Footstep.size() < 2) contentError("Player: lab_Footstep needs at least two clips");
  if (normal_Footstep.size() < 2) contentError("Player: normal_Footstep needs at least two clips");
}

void Player::start() {
  FindComponents();
  if (GameProgression::Instance) GameProgression::Instance->Arrow = Arrow;
}

// Fills only references that are still empty, so start can repeat the lookup made in awake without
// replacing one already set.
void Player::FindComponents() {
  if (!FPS_Controller) FPS_Controller = gameObject().getComponent<PlayerMotor>();
  if (!healthManager) healthManager = gameObject().getComponent<HealthManager>();
}

MessageTable Player::messages() const {
  static constexpr MessageEntry table[] = {
      message<&Player::MobileMovement>("MobileMovement"),
      message<&Player::ResetTimeScale>("ResetTimeScale"),
  };
  return table;
}

void Player::ResetTimeScale() { Time::setTimeScale(1.0f); }

// ---- Per frame ----

void Player::update() {
  HandleDeath();
  HandleRevive();
  MobileRotate();
  TakeRecoil();
  ClampPitch();
  if (FPS_Controller) FPS_Controller->PlaceCamera();
  if (GameManager::Instance && !GameManager::Instance->isInvincible) CheckShop();
}

void Player::HandleDeath() {
  // The isDestroyed latch makes death run once; without it GameOver would be called on every frame
  // the player stays dead. HandleRevive clears it.
  if (!healthManager || !healthManager->IsDead() || isDestroyed) return;
  isDestroyed = true;
  if (GameManager::Instance) GameManager::Instance->GameOver();
  SetGameplayComponents(false);
}

void Player::HandleRevive() {
  if (!GameManager::Instance || !GameManager::Instance->isRevived) return;
  if (healthManager) healthManager->SetHealth(kFullHealth);
  isDestroyed = false;
  SetGameplayComponents(true);
  ResumePlayUnlessFrozen();
  GameManager::Instance->isRevived = false;
}

// The guns and the motor among the behaviours of the player's active hierarchy.
void Player::SetGameplayComponents(bool on) {
  std::vector<Component*> components;
  gameObject().getComponentsInChildren<Component>(components);
  for (Component* c : components) {
    if (auto* weapon = dynamic_cast<WeaponBase*>(c)) on ? EnableWeapon(*weapon) : DisableWeapon(*weapon);
    else if (auto* motor = dynamic_cast<PlayerMotor*>(c)) on ? EnableController(*motor) : DisableController(*motor);
  }
}

void Player::DisableWeapon(WeaponBase& weapon) { weapon.IsEnabled(false); }
void Player::EnableWeapon(WeaponBase& weapon) { weapon.IsEnabled(true); }
void Player::DisableController(PlayerMotor& controller) { controller.setEnabled(false); }
void Player::EnableController(PlayerMotor& controller) { controller.setEnabled(true); }

// A finger on the look half turns the view by the length of its drag, never by the frame time:
// dragging up looks up (down when inverted), dragging right turns right, both faster or slower
// with the look sensitivity. Frozen play (paused, a pop-up open) does not turn.
void Player::MobileRotate() {
  if (Time::timeScale() <= 0.0f) return;
  if (Input::touchCount() == 0 || !mobileInput.TouchOnLookHalf()) return;
  Vec3 angles = transform().localEulerAngles();
  const Vec2 drag = mobileInput.GetTouchOnLookHalf().deltaPosition;
  const float degreesPerPixel = LookDegreesPerPixel();
  const float pitchSign = PlayerSettings::InvertLook() ? 1.0f : -1.0f;
  angles.x += drag.y * pitchSign * degreesPerPixel;
  angles.y += drag.x * degreesPerPixel;
  transform().setLocalEulerAngles(angles);
}

float Player::LookDegreesPerPixel() {
  const float height = std::max(Input::screenSize().y, 1.0f);
  return kLookDegreesPerPixel * (kLookScreenHeight / height) * PlayerSettings::LookSpeedFactor();
}

// The gun's kick raises the view at once and settles back.
void Player::TakeRecoil() {
  if (!FPS_Controller) return;
  // This is the change since the last call, not the whole kick: negative on a shot, positive while
  // settling. Adding changes leaves alone any turning the finger did in the meantime.
  const float pitch = FPS_Controller->m_MouseLook.TakeRecoil(Time::deltaTime());
  if (pitch == 0.0f) return;
  Vec3 angles = transform().localEulerAngles();
  angles.x += pitch;
  transform().setLocalEulerAngles(angles);
}

void Player::ClampPitch() {
  Vec3 angles = transform().localEulerAngles();
  angles.x = ClampAngle(angles.x, -kPitchLimit, kPitchLimit);
  transform().setLocalEulerAngles(angles);
}

void Player::MoveTo(Vec3 position) {
  transform().setPosition(position);
  Physics::syncTransforms();
}

void Player::Face(Vec3 bodyTarget, Vec3 viewTarget) {
  Transform& body = transform();
  body.lookAt(bodyTarget);
  if (body.childCount() > 0) body.child(0).lookAt(viewTarget);
}

// Angles wrap at 360, so looking up reads as a value just below 360 and has to be compared with
// from + 360. With limits of -60 and 60, -10 becomes 350 and stays there, 280 is raised to 300,
// and 75 is cut to 60.
float Player::ClampAngle(float angle, float from, float to) {
  if (angle < 0.0f) angle += 360.0f;
  if (angle > 180.0f) return std::max(angle, from + 360.0f);
  return std::min(angle, to);
}

// Beside a shop item enemies cannot hurt the player; the first collider found decides nothing
// unless it or a later one is a shop, and finding nothing at all keeps the last answer.
void Player::CheckShop() {
  for (Collider* c : Physics::overlapSphere(transform().position(), kShopRadius)) {
    if (c->gameObject().compareTag(tags::kShop)) {
      noDamage = true;
      return;
    }
    noDamage = false;
  }
}

// ---- Contacts ----

void Player::onControllerColliderHit(const ControllerColliderHit& hit) {
  if (!hit.collider || !hit.object || !hit.object->compareTag(tags::kBulletCase)) return;
  // From this contact on the character passes through that case, so it no longer gets in the
  // capsule's way.
  if (Collider* own = hit.controller) Physics::ignoreCollision(*own, *hit.collider);
}

void Player::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag(tags::kBridgeTrigger)) return;
  log::info("BridgeTrigger");
  // Switching the trigger object off keeps a second pass from starting the bridge sequence again.
  other.gameObject().setActive(false);
  if (GameProgression::Instance) GameProgression::Instance->BridgeSpawnSequence();
}

// This hook repeats while the player is inside, so PlayerisInLab limits the change to the first
// call. Without it the music would restart over and over and never get past its beginning.
// onTriggerExit lowers the flag for the next visit.
void Player::onTriggerStay(Collider& other) {
  if (!other.gameObject().compareTag(tags::kLab) || !GameManager::Instance) return;
  GameManager& game = *GameManager::Instance;
  if (game.PlayerisInLab) return;
  SwitchFootsteps(lab_Footstep);
  PlayMusic(game.BG_Lab);
  log::info("In Lab");
  game.PlayerisInLab = true;
}

void Player::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag(tags::kLab) || !GameManager::Instance) return;
  GameManager& game = *GameManager::Instance;
  if (!game.PlayerisInLab) return;
  game.PlayerisInLab = false;
  SwitchFootsteps(normal_Footstep);
  PlayMusic(game.BG_Default);
}

// Entries 0 and 1 of the motor's footsteps become the first two of clips (as many as both hold).
void Player::SwitchFootsteps(const std::vector<ClipPtr>& clips) {
  if (!FPS_Controller) return;
  std::vector<ClipPtr>& steps = FPS_Controller->m_FootstepSounds;
  // The smallest count keeps the copy inside both lists. With four motor entries and two clips,
  // entries 0 and 1 change while 2 and 3 stay.
  const std::size_t n = std::min({std::size_t{2}, clips.size(), steps.size()});
  for (std::size_t i = 0; i < n; ++i) steps[i] = clips[i];
}

}  // namespace ob::game
