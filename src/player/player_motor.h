// PlayerMotor: walks, runs, jumps and drops the player's character capsule, plays its footstep,
// jump and landing sounds, and moves the camera for head bob, jump bob and a field-of-view kick
// when the character starts or stops running.
//
// Lifecycle:
//   awake         checks the footstep list (at least two clips, else a content error).
//   start         finds the capsule, the main camera and the audio source and sets up the bobs
//                 and the kick. Without a camera or a kick curve it reports a content error and
//                 the motor stays idle.
//   update        jump request, landing, walking off an edge. It never turns the view.
//   fixedUpdate   reads `horizontal` / `vertical` (written each frame by MobileManager), moves the
//                 capsule, advances the step cycle and places the camera.
// The camera's place (its rest position with the head bob and jump bob) is kept level, in the
// frame of the player's heading: the player pitches its whole object about the feet, and
// PlaceCamera holds the eye where it stands instead of swinging it forward and back with the
// pitch, so the eye never leaves the capsule for a wall or an enemy's body.
// Disabled (the player's death), neither step runs and the character stays where it is.
// A jump requested in a frame is carried out by the next physics step; landing is noticed in the
// frame after it happens.
#pragma once
#include <vector>

#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/tween.h"

namespace ob::game {

// The camera's head bob: a smooth curve walked along by the distance the character covers.
struct HeadBob {
  float HorizontalBobRange = 0.33f;                  // Sideways swing, world units
  float VerticalBobRange = 0.33f;                    // Up and down swing, world units
  AnimationCurve Bobcurve = DefaultCurve();          // One full step pair over times 0..2
  float VerticaltoHorizontalRatio = 1.0f;            // Vertical cycle speed relative to the sideways one

  static AnimationCurve DefaultCurve();              // Through (0,0) (0.5,1) (1,0) (1.5,-1) (2,0), flat at each point
  void Setup(Vec3 cameraRestPosition, float bobBaseInterval);
  Vec3 DoHeadBob(float speed);                       // The camera's local position for this physics step

 private:
  float m_CyclePositionX = 0.0f;
  float m_CyclePositionY = 0.0f;
  float m_BobBaseInterval = 0.0f;                    // Step-cycle distance of one curve unit; > 0
  Vec3 m_OriginalCameraPosition;
  float m_Time = 0.0f;                               // Time of the curve's last point
};

// The dip of the camera after a landing.
struct JumpBob {
  float BobDuration = 0.0f;                          // Seconds down, then as many back up
  float BobAmount = 0.0f;                            // Deepest dip, world units

  float Offset() const { return m_Offset; }
  Routine DoBobCycle();                              // One dip, one physics step at a time

 private:
  float m_Offset = 0.0f;
};

// The field of view widening while running.
struct FovKick {
  float FOVIncrease = 3.0f;                          // Degrees added at full kick
  float TimeToIncrease = 1.0f;                       // Seconds to widen
  float TimeToDecrease = 1.0f;                       // Seconds to narrow back
  AnimationCurve IncreaseCurve = AnimationCurve::easeInOut();   // Kick over 0..1

  bool Setup(Camera* camera);                        // False (with a content error) without a camera or a curve
  Routine FOVKickUp();                               // Widen from wherever the view is now
  Routine FOVKickDown();                             // Narrow from wherever the view is now

 private:
  float KickPosition() const;                        // How far into the kick the view is now
  Ref<Camera> m_Camera;
  float originalFov = 0.0f;
};

// The look state. The gun writes each shot's kick into `recoil`; the player's view raises the
// pitch by the kick at once and settles back over kRecoilSettleSeconds.
struct LookState {
  static constexpr float kRecoilSettleSeconds = 0.15f;

  float recoil = 0.0f;                               // Degrees: the latest shot's kick, not yet taken up by the view

  void Init(Quat character, Quat camera);
  float TakeRecoil(float frameSeconds);              // Degrees of pitch to add this frame (negative looks up)

 private:
  Quat characterTargetRot_;
  Quat cameraTargetRot_;
  float recoilOffset_ = 0.0f;                       // Degrees the view is raised now
  float settleSpeed_ = 0.0f;                        // Degrees per second back down
};

class PlayerMotor : public ob::Component {
 public:
  bool m_IsWalking = true;                           // True unless the run key is held
  float m_WalkSpeed = 5.0f;                          // Units per second
  bool m_IsAiming = false;                           // Slows movement to 0.8 of walking
  float m_RunSpeed = 10.0f;                          // Units per second
  float m_RunstepLenghten = 0.7f;                    // Step-cycle factor while running, 0..1
  float m_JumpSpeed = 10.0f;                         // Upward speed at take-off
  float m_StickToGroundForce = 10.0f;                // Downward speed kept while grounded
  float m_GravityMultiplier = 2.0f;                  // Scale on gravity while airborne
  LookState m_MouseLook;                             // Holds the gun's look kick
  bool m_UseFovKick = true;                          // Kick the field of view when running starts and stops
  FovKick m_FovKick;
  bool m_UseHeadBob = true;                          // Head bob and jump bob on the camera
  HeadBob m_HeadBob;
  JumpBob m_JumpBob;
  float m_StepInterval = 5.0f;                       // Step-cycle distance between footsteps; > 0
  std::vector<ClipPtr> m_FootstepSounds;             // At least two; entries 0 and 1 are swapped by the player in the lab
  ClipPtr m_JumpSound;                               // Take-off
  ClipPtr m_LandSound;                               // Landing

  float horizontal = 0.0f;                           // Sideways input, -1..1, positive right (MobileManager)
  float vertical = 0.0f;                             // Forward input, -1..1, positive forward (MobileManager)

  bool IsGrounded() const;                           // The capsule stands on the ground
  bool IsRunning() const { return !m_IsWalking; }
  bool IsAiming() const { return m_IsAiming; }
  void IsAiming(bool on) { m_IsAiming = on; }
  // Puts the camera at its place over the feet for the object's pitch now; the player calls it
  // after turning the view. Nothing before start().
  void PlaceCamera();

  // Read-only views of the motor's state, for the weapon bob and for tests.
  Vec3 MoveDir() const { return m_MoveDir; }         // The velocity handed to the capsule
  Vec2 MoveInput() const { return m_Input; }         // (sideways, forward), length at most 1
  float StepCycle() const { return m_StepCycle; }
  float NextStep() const { return m_NextStep; }
  bool Jumping() const { return m_Jumping; }
  bool JumpRequested() const { return m_Jump; }

  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onControllerColliderHit(const ControllerColliderHit& hit) override;

 private:
  Ref<Camera> m_Camera;
  bool m_Jump = false;
  float m_YRotation = 0.0f;
  Vec2 m_Input;
  Vec3 m_MoveDir;
  Ref<CharacterController> m_CharacterController;
  CollisionFlags m_CollisionFlags = CollisionFlags::None;
  bool m_PreviouslyGrounded = false;
  Vec3 m_OriginalCameraPosition;
  Vec3 eyePosition_;                                 // The camera's place, level in the heading's frame
  bool eyeKnown_ = false;
  float m_StepCycle = 0.0f;
  float m_NextStep = 0.0f;
  bool m_Jumping = false;
  Ref<AudioSource> m_AudioSource;
  bool skipMovement = false;
  float moveHozBeforeJump = 0.0f;
  float moveVertBeforeJump = 0.0f;
  bool ready_ = false;                               // start() found everything it needs
  RoutineId fovKickRoutine_ = 0;
  RoutineId jumpBobRoutine_ = 0;

  float GetInput();                                  // Returns the speed for this step
  Vec3 DesiredMove() const;                          // Along the ground, unit length or zero
  void StartFovKick(bool running);
  void ProgressStepCycle(float speed);
  void PlayFootStepAudio();
  void PlayJumpSound();
  void PlayLandingSound();
  void UpdateCameraPosition(float speed);
  void StartJumpBob();
  float StepSpeed(float speed) const;                // The capsule's speed plus the step share of speed
  Vec3 BumpVelocity() const;
};

}  // namespace ob::game
