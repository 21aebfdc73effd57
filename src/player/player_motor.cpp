/*
 * Turns stick input and a jump request into capsule movement, then derives footsteps and the
 * camera's place from the velocity that results. update runs per frame and notes jumps, landings
 * and falls by comparing the ground state with the last frame's; fixedUpdate uses up the jump,
 * moves the capsule and only then advances the step cycle and the bob, which share StepSpeed and
 * so quicken together. The landing dip and the field-of-view kick run as routines beside these
 * steps. Both steps do nothing until start has set ready_.
 */
#include "player/player_motor.h"

#include <cmath>

#include "game/saved_progress.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/settings/settings.h"

namespace ob::game {

namespace {

constexpr std::string_view kJumpButton = "Jump";
constexpr float kAimingSpeedFactor = 0.8f;
constexpr float kLandingStepDelay = 0.5f;     // Step-cycle distance a landing adds before the next footstep
constexpr float kPushFactor = 0.1f;           // Share of the capsule's velocity given to a loose body it bumps

}  // namespace

// ---- Head bob ----

AnimationCurve HeadBob::DefaultCurve() {
  return AnimationCurve({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}, {1.5f, -1.0f}, {2.0f, 0.0f}});
}

void HeadBob::Setup(Vec3 cameraRestPosition, float bobBaseInterval) {
  m_BobBaseInterval = bobBaseInterval;
  m_OriginalCameraPosition = cameraRestPosition;
  // The last key's time is the length at which the cycle wraps, 2 for the default curve. An empty
  // curve gives 0.
  m_Time = Bobcurve.keys.empty() ? 0.0f : Bobcurve.keys.back().time;
}

Vec3 HeadBob::DoHeadBob(float speed) {
  const float x = m_OriginalCameraPosition.x + Bobcurve.evaluate(m_CyclePositionX) * HorizontalBobRange;
  const float y = m_OriginalCameraPosition.y + Bobcurve.evaluate(m_CyclePositionY) * VerticalBobRange;
  if (m_BobBaseInterval > 0.0f) {
    // Walking at 5 gives a StepSpeed of 10, so with a 0.02 second step and an interval of 5 this
    // adds 0.04, and the default curve repeats after 50 steps. The position above is read before
    // the advance.
    const float advance = speed * Time::fixedDeltaTime() / m_BobBaseInterval;
    m_CyclePositionX += advance;
    m_CyclePositionY += advance * VerticaltoHorizontalRatio;
  }
  // Subtracting the length instead of resetting to 0 keeps the overshoot, so the bob does not jerk
  // at the wrap.
  if (m_CyclePositionX > m_Time) m_CyclePositionX -= m_Time;
  if (m_CyclePositionY > m_Time) m_CyclePositionY -= m_Time;
  return {x, y, 0.0f};
}

// ---- Jump bob ----

Routine JumpBob::DoBobCycle() {
  float t = 0.0f;
  // The offset is positive and UpdateCameraPosition subtracts it, so a rising value lowers the
  // camera. A BobDuration of 0 skips both loops, which also avoids dividing by it.
  while (t < BobDuration) {
    m_Offset = lerp(0.0f, BobAmount, t / BobDuration);
    t += Time::fixedDeltaTime();
    co_await waitFixedStep();
  }
  t = 0.0f;
  while (t < BobDuration) {
    m_Offset = lerp(BobAmount, 0.0f, t / BobDuration);
    t += Time::fixedDeltaTime();
    co_await waitFixedStep();
  }
  m_Offset = 0.0f;
}

// ---- Field-of-view kick ----

bool FovKick::Setup(Camera* camera) {
  if (!camera) {
    contentError("PlayerMotor: there is no main camera for the field-of-view kick");
    return false;
  }
  if (IncreaseCurve.keys.empty()) {
    contentError("PlayerMotor: the field-of-view kick has no IncreaseCurve");
    return false;
  }
  m_Camera = camera;
  originalFov = camera->fieldOfView;
  return true;
}

float FovKick::KickPosition() const {
  if (FOVIncrease == 0.0f) return 0.0f;
  // With FOVIncrease 3 and the view 1.5 degrees wider than at rest this gives 0.5, which both
  // routines take as their starting time, so an interrupted kick does not restart from its end.
  return std::fabs((m_Camera->fieldOfView - originalFov) / FOVIncrease);
}

Routine FovKick::FOVKickUp() {
  float t = KickPosition();
  while (t < TimeToIncrease && m_Camera) {
    m_Camera->fieldOfView = originalFov + IncreaseCurve.evaluate(t / TimeToIncrease) * FOVIncrease;
    t += Time::deltaTime();
    co_await waitEndOfFrame();
  }
}

Routine FovKick::FOVKickDown() {
  float t = KickPosition();
  // A TimeToDecrease of 0 skips the loop, and the view snaps straight back below.
  while (t > 0.0f && TimeToDecrease > 0.0f && m_Camera) {
    m_Camera->fieldOfView = originalFov + IncreaseCurve.evaluate(t / TimeToDecrease) * FOVIncrease;
    t -= Time::deltaTime();
    co_await waitEndOfFrame();
  }
  // The loop's last write is still slightly above rest, so the exact value is restored here.
  if (m_Camera) m_Camera->fieldOfView = originalFov;
}

// ---- Look state ----

void LookState::Init(Quat character, Quat camera) {
  characterTargetRot_ = character;
  cameraTargetRot_ = camera;
}

// Returns the change in the raised angle, so the calls for one kick add up to zero. A kick of 3
// returns -3 and sets a settle speed of 20 degrees per second; a following 0.05 second frame
// returns +1. A new shot replaces the remaining offset instead of adding to it: with 2 left,
// another kick of 3 returns -1.
float LookState::TakeRecoil(float frameSeconds) {
  const float before = recoilOffset_;
  if (recoil > 0.0f) {
    recoilOffset_ = recoil;
    settleSpeed_ = recoil / kRecoilSettleSeconds;
    recoil = 0.0f;
  } else {
    recoilOffset_ = std::max(0.0f, recoilOffset_ - settleSpeed_ * frameSeconds);
  }
  return before - recoilOffset_;
}

// ---- PlayerMotor: set-up ----

void PlayerMotor::awake() {
  if (m_FootstepSounds.size() < 2)
    contentError("PlayerMotor: m_FootstepSounds needs at least two clips");
  if (m_StepInterval <= 0.0f) contentError("PlayerMotor: m_StepInterval must be above 0");
}

void PlayerMotor::start() {
  m_CharacterController = gameObject().getComponent<CharacterController>();
  m_Camera = Camera::main();
  m_OriginalCameraPosition = m_Camera ? m_Camera->transform().localPosition() : Vec3{};
  eyePosition_ = m_OriginalCameraPosition;
  eyeKnown_ = m_Camera.get() != nullptr;
  // Returning here leaves ready_ false, which keeps update and fixedUpdate idle. PlaceCamera
  // depends on eyeKnown_ instead, so it still works when only the kick curve is missing.
  if (!m_FovKick.Setup(m_Camera.get())) return;
  m_HeadBob.Setup(m_Camera->transform().localPosition(), m_StepInterval);
  m_StepCycle = 0.0f;
  m_NextStep = 0.0f;
  m_Jumping = false;
  m_AudioSource = gameObject().getComponent<AudioSource>();
  m_MouseLook.Init(transform().localRotation(), m_Camera->transform().localRotation());
  ready_ = m_CharacterController.get() != nullptr;
  if (!m_CharacterController) contentError("PlayerMotor: no CharacterController on " + gameObject().name);
}

bool PlayerMotor::IsGrounded() const { return m_CharacterController && m_CharacterController->isGrounded(); }

// ---- Per frame ----

void PlayerMotor::update() {
  if (!ready_) return;
  const bool grounded = IsGrounded();
  // The request is latched because a press shows in one frame only, and that frame may have no
  // physics step. Presses in the air are not taken.
  if (!m_Jump && grounded) m_Jump = Input::buttonDown(kJumpButton);
  // m_PreviouslyGrounded starts false, so the first grounded frame after start also counts as a
  // landing.
  if (!m_PreviouslyGrounded && grounded) {
    StartJumpBob();
    PlayLandingSound();
    m_MoveDir.y = 0.0f;
    m_Jumping = false;
  }
  // Walking off an edge drops the downward speed that held the capsule to the ground, so the fall
  // starts from rest. m_Jumping keeps a take-off from losing its upward speed.
  if (!grounded && !m_Jumping && m_PreviouslyGrounded) m_MoveDir.y = 0.0f;
  m_PreviouslyGrounded = grounded;
}

// ---- Physics step ----

void PlayerMotor::fixedUpdate() {
  if (!ready_) return;
  const float speed = GetInput();
  const Vec3 desired = DesiredMove();
  // Only x and z are taken, since y carries gravity and the jump. On a slope part of the unit
  // direction goes into y, so climbing a 45 degree slope at speed 5 moves about 3.5 sideways.
  m_MoveDir.x = desired.x * speed;
  m_MoveDir.z = desired.z * speed;
  if (IsGrounded()) {
    m_MoveDir.y = -m_StickToGroundForce;
    if (m_Jump) {
      m_MoveDir.y = m_JumpSpeed;
      PlayJumpSound();
      m_Jump = false;
      m_Jumping = true;
    }
  } else {
    m_MoveDir += Physics::gravity() * m_GravityMultiplier * Time::fixedDeltaTime();
  }
  // The move comes first because the step cycle and the camera read the velocity it leaves behind.
  m_CollisionFlags = m_CharacterController->move(m_MoveDir * Time::fixedDeltaTime());
  ProgressStepCycle(speed);
  UpdateCameraPosition(speed);
}

float PlayerMotor::GetInput() {
  // The first airborne step stores the input and later ones write it back over whatever
  // MobileManager fed, so the stick cannot steer in the air. Touching the ground releases it.
  if (!IsGrounded()) {
    if (!skipMovement) {
      skipMovement = true;
      moveHozBeforeJump = horizontal;
      moveVertBeforeJump = vertical;
    } else {
      horizontal = moveHozBeforeJump;
      vertical = moveVertBeforeJump;
    }
  } else {
    skipMovement = false;
  }
  const bool wasWalking = m_IsWalking;
  m_IsWalking = !Input::key(Key::LeftShift);
  // Aiming wins over running: with the default speeds it gives 4 even while the run key is held.
  const float speed = m_IsAiming ? m_WalkSpeed * kAimingSpeedFactor : (m_IsWalking ? m_WalkSpeed : m_RunSpeed);
  m_Input = {horizontal, vertical};
  if (m_Input.sqrLength() > 1.0f) m_Input = m_Input.normalized();
  if (m_IsWalking != wasWalking && m_UseFovKick && m_CharacterController->velocity().sqrLength() > 0.0f)
    StartFovKick(!m_IsWalking);
  return speed;
}

// The wanted direction along the ground under the character. A zero input stays zero, and
// without ground under the probe the direction is only made unit length.
Vec3 PlayerMotor::DesiredMove() const {
  Vec3 desired = transform().forward() * m_Input.y + transform().right() * m_Input.x;
  RaycastHit hit;
  if (Physics::sphereCast(transform().position(), m_CharacterController->radius(), Vec3::down(), hit,
                          m_CharacterController->height() * 0.5f, TriggerMode::Ignore))
    desired = projectOnPlane(desired, hit.normal);
  return desired.normalized();
}

void PlayerMotor::StartFovKick(bool running) {
  // Stopping the earlier kick keeps two routines from writing the field of view at once.
  stopRoutine(fovKickRoutine_);
  fovKickRoutine_ = startRoutine(running ? m_FovKick.FOVKickUp() : m_FovKick.FOVKickDown());
}

// ---- Footsteps ----

float PlayerMotor::StepSpeed(float speed) const {
  // With the default speeds walking gives 5 + 5 = 10 and running 10 + 10 * 0.7 = 17, so an
  // interval of 5 means a footstep about every 0.5 or 0.3 seconds.
  return m_CharacterController->velocity().length() + speed * (m_IsWalking ? 1.0f : m_RunstepLenghten);
}

void PlayerMotor::ProgressStepCycle(float speed) {
  if (m_CharacterController->velocity().sqrLength() > 0.0f && (m_Input.x != 0.0f || m_Input.y != 0.0f))
    m_StepCycle += StepSpeed(speed) * Time::fixedDeltaTime();
  if (!(m_StepCycle > m_NextStep)) return;
  m_NextStep = m_StepCycle + m_StepInterval;
  if (saved::switchOn(saved::kSound)) PlayFootStepAudio();
}

// Plays a clip other than the last one, then keeps the played one in slot 0 so it is not picked next.
void PlayerMotor::PlayFootStepAudio() {
  if (!IsGrounded() || !m_AudioSource || m_FootstepSounds.size() < 2) return;
  const int n = Random::range(1, static_cast<int>(m_FootstepSounds.size()));
  const ClipPtr played = m_FootstepSounds[n];
  m_AudioSource->clip = played;
  m_AudioSource->playOneShot(played);
  // With clips A, B, C and a pick of 2, C plays and the list becomes C, B, A.
  m_FootstepSounds[n] = m_FootstepSounds[0];
  m_FootstepSounds[0] = played;
}

void PlayerMotor::PlayJumpSound() {
  if (!saved::switchOn(saved::kSound) || !m_AudioSource) return;
  m_AudioSource->clip = m_JumpSound;
  m_AudioSource->play();
}

void PlayerMotor::PlayLandingSound() {
  if (saved::switchOn(saved::kSound) && m_AudioSource) {
    m_AudioSource->clip = m_LandSound;
    m_AudioSource->play();
  }
  // This replaces the scheduled footstep even with sound off: a cycle at 12 puts the next one at
  // 12.5.
  m_NextStep = m_StepCycle + kLandingStepDelay;
}

// ---- Camera ----

void PlayerMotor::UpdateCameraPosition(float speed) {
  if (!m_UseHeadBob || !m_Camera) return;
  if (m_CharacterController->velocity().length() > 0.0f && IsGrounded()) {
    eyePosition_ = m_HeadBob.DoHeadBob(StepSpeed(speed));
    eyePosition_.y -= m_JumpBob.Offset();
  } else {
    // Standing or airborne, only the height returns to rest; the sideways place stays where the
    // last bob left it.
    eyePosition_.y = m_OriginalCameraPosition.y - m_JumpBob.Offset();
  }
  PlaceCamera();
}

// The object turns by its heading and pitch together; the camera takes the pitch back out of its
// offset, so the eye stays over the feet while the view still pitches.
void PlayerMotor::PlaceCamera() {
  if (!eyeKnown_ || !m_Camera) return;
  const Quat turn = transform().localRotation();
  const Vec3 forward = turn * Vec3::forward();
  // Only the horizontal part of forward counts, so pitch drops out of the heading. This holds
  // while the pitch stays short of 90 degrees; Player limits it to 60.
  const float heading = std::atan2(forward.x, forward.z) * kRad2Deg;
  const Quat level = Quat::angleAxis(heading, Vec3::up());
  // The inverse cancels the object's whole turn and leaves the heading alone. Without it, an eye
  // 0.8 above the feet would swing about 0.7 forward at a pitch of 60.
  m_Camera->transform().setLocalPosition(turn.inverse() * (level * eyePosition_));
}

void PlayerMotor::StartJumpBob() {
  // A dip still running is stopped first, since both would write the same offset.
  stopRoutine(jumpBobRoutine_);
  jumpBobRoutine_ = startRoutine(m_JumpBob.DoBobCycle());
}

// ---- Contacts ----

void PlayerMotor::onControllerColliderHit(const ControllerColliderHit& hit) {
  // Only an exact match is skipped; touching the ground and a wall together still pushes.
  if (m_CollisionFlags == CollisionFlags::Below) return;
  Rigidbody* body = hit.rigidbody;
  if (!body || body->isKinematic()) return;
  body->addForceAtPosition(BumpVelocity() * kPushFactor, hit.point, ForceMode::Impulse);
}

// The character's velocity into what it bumped: sideways, the move it asked for (the capsule's
// measured velocity is already cut to nothing by the body that stopped it); upright, what it had.
Vec3 PlayerMotor::BumpVelocity() const {
  // m_MoveDir.y is not used because on the ground it holds the downward sticking speed, which
  // would press bodies into the floor.
  return {m_MoveDir.x, m_CharacterController->velocity().y, m_MoveDir.z};
}

}  // namespace ob::game
