// Player: the first-person character. Each frame, in this order, it notices the player's death and
// hands over to GameManager.GameOver; restores the player after a revive; turns a finger dragged
// on the look half of the screen (the right half; the left one in the left-handed layout) and the
// gun's look kick into looking around, at the player's look sensitivity and, when the player
// asks for it, with the pitch turned round; holds the pitch within 60 degrees up or down; and decides whether the player stands beside a shop item,
// where enemies cannot hurt the player. Its contact hooks make the character ignore spent bullet
// cases, start the bridge fight, and switch footsteps and music on entering and leaving the lab.
//
// Lifecycle: awake finds the PlayerMotor and HealthManager on the same object (so contact hooks
// of the very first physics step find them too; start looks again for any added later) and checks
// the footstep lists (at least two clips each, else a content error); start hands Arrow to
// GameProgression. Death is noticed only in update, once per death. GameOver hides the player's
// object, so update pauses until the revive shows it again; the first frame after that revives.
#pragma once
#include <vector>

#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "player/mobile_input.h"

namespace ob::game {

class HealthManager;
class PlayerMotor;
class WeaponBase;

class Player : public ob::Component {
 public:
  static constexpr float kPitchLimit = 60.0f;       // Degrees up or down
  // The turn of a drag, at the standard sensitivity: degrees per pixel on a screen kLookScreenHeight
  // pixels high, and as much for the same share of any other screen's height. A drag of a screen
  // height turns 120 degrees, however many frames it takes.
  static constexpr float kLookDegreesPerPixel = 10.0f / 60.0f;
  static constexpr float kLookScreenHeight = 720.0f;
  static constexpr float kShopRadius = 2.0f;        // World units around the player

  Ref<GameObject> deadScreen;                       // The death screen
  bool noDamage = false;                            // While true, enemy attacks and drone bullets do not hurt
  std::vector<ClipPtr> lab_Footstep;                // Footsteps inside the lab; at least two
  std::vector<ClipPtr> normal_Footstep;             // Footsteps everywhere else; at least two
  Ref<GameObject> Arrow;                            // Direction arrow handed to GameProgression

  void MobileMovement() {}                          // Does nothing
  void ResetTimeScale();                            // Time scale back to 1

  bool IsDestroyed() const { return isDestroyed; }  // The current death has been handled

  void awake() override;
  void start() override;
  void update() override;
  void onControllerColliderHit(const ControllerColliderHit& hit) override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  MessageTable messages() const override;

  static float ClampAngle(float angle, float from, float to);   // Degrees, as the pitch limit reads them

  // Named operations for the start moments (app/start_moment.h) and tests, standing for a walk
  // the player would have made:
  void MoveTo(Vec3 position);                       // The player's object stands there, its capsule with it
  // Turns the player toward bodyTarget (level with it: the pitch goes with the view) and the view
  // (the camera, the object's first child) toward viewTarget.
  void Face(Vec3 bodyTarget, Vec3 viewTarget);

 private:
  Ref<HealthManager> healthManager;
  bool isDestroyed = false;
  Ref<PlayerMotor> FPS_Controller;
  InputMobile::MobileInput mobileInput;

  void FindComponents();                            // The motor and health on the same object
  void HandleDeath();
  void HandleRevive();
  void SetGameplayComponents(bool on);              // Weapons and the motor in the active hierarchy
  void MobileRotate();
  static float LookDegreesPerPixel();               // On this screen, at the player's look sensitivity
  void TakeRecoil();
  void ClampPitch();
  void CheckShop();
  void DisableWeapon(WeaponBase& weapon);
  void EnableWeapon(WeaponBase& weapon);
  void DisableController(PlayerMotor& controller);
  void EnableController(PlayerMotor& controller);
  void SwitchFootsteps(const std::vector<ClipPtr>& clips);
};

}  // namespace ob::game
