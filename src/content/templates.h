// Every template the game scene stamps, built in code: the player with its four guns, the five
// chasing kinds, the drone and its bullet, and the short-lived effects. Each is a tree made with
// createTemplate (kept outside the scene, no hooks run) and filled from the tuning file and the
// synthesised sounds; the scene registers them with the PrefabManager and the components that
// stamp them.
//
// Names the scene's components rely on:
//   player:  first child "Camera" (the main camera), whose second child is "WeaponHolder" holding
//            "Glock", "MP5K", "M870", "AKM" in that order
//   enemies: a body collider on the root and a "Head" child zone, both HealthManagers linked by
//            referer to the root's; their colliders go at death
//   drone:   a "Head" zone of BIO material so gun rays can kill it
//   effects: each removes itself after its lifetime; the shell case is tagged "BulletCase"
#pragma once
#include <string_view>

#include "platform/animation/animation.h"
#include "platform/core/scene.h"

namespace ob::game {
class RewardText;
}

namespace ob::content {

struct Tuning;
struct Sounds;

struct GameTemplates {
  GameObject* player = nullptr;       // Tagged "Player"; capsule, motor, camera, weapons
  // The chasing kinds, by their template keys.
  GameObject* zombie = nullptr;       // "Zombie"
  GameObject* spider = nullptr;       // "Spider"
  GameObject* zombieNew = nullptr;    // "ZombieNew"
  GameObject* mutant = nullptr;       // "Mutant"
  GameObject* zombieDog = nullptr;    // "ZombieDog"
  GameObject* drone = nullptr;        // "Drone"
  GameObject* droneBullet = nullptr;  // The drone's pooled bullet
  // Effects.
  GameObject* blood = nullptr;        // A hit on flesh
  GameObject* ricochet = nullptr;     // A hit on a hard surface: sparks and the whine
  GameObject* bulletHole = nullptr;   // A dark decal left on walls
  GameObject* smoke = nullptr;        // Muzzle smoke
  GameObject* bulletCase = nullptr;   // Tagged "BulletCase"; the ejected shell
  GameObject* droneDeath = nullptr;   // The drone's burst as it falls apart
  GameObject* bulletSpark = nullptr;  // Where a drone bullet strikes

  // The enemy template of a key ("Zombie" .. "ZombieDog", "Drone"), or null.
  GameObject* enemy(std::string_view key) const;
};

// Builds every template. Missing tuning entries fall back to the tuning defaults; a missing
// clip leaves that sound silent.
GameTemplates buildGameTemplates(const Tuning& tuning, const Sounds& sounds);

// The reward notice every gun of a player (template or instance) shows its kills' pay on; the
// scene's interface holds it, so the scene hands it over once both exist.
void giveRewardText(GameObject& player, game::RewardText* rewardText);

// The player's object stands on its feet (its capsule rises from the origin); its eye is this high.
inline constexpr float kPlayerHeight = 1.8f;
inline constexpr float kPlayerEyeHeight = 1.6f;
inline constexpr float kPlayerArmsLength = 0.6f;   // Enemies' bodies are held this far from the eye, beyond their own radius

// Names of the enemies' animation states (their parameters are the chasing code's own:
// "SpeedMultiplier", "Attack", "Dead").
namespace enemyanim {
inline constexpr std::string_view kWalk = "Walk";
inline constexpr std::string_view kAttack = "Attack";
inline constexpr std::string_view kDead = "Dead";
inline constexpr std::string_view kHover = "Hover";
}  // namespace enemyanim

// Removes its object a fixed time after it appears (effects).
class EffectLifetime : public Component {
 public:
  float seconds = 1.0f;   // Game seconds from its first frame to its removal
  void start() override { destroy(&gameObject(), seconds); }
};

// Poses a gun model each frame from the gun's animation state: the kick of a shot, the dip and
// tilt of a reload (magazine or shell by shell).
class GunPoser : public Component {
 public:
  Ref<GameObject> model;   // The gun's model (models::gun)
  void lateUpdate() override;
  // The pose of a state at a normalised time: kick 0 (just fired) .. 1 (rest), reload 0..1.
  static void poseOf(std::string_view state, float normalizedTime, float& kick, float& reload);
};

// Poses an enemy model each frame from its animation state: walk cycle, lunge, fall; a drone
// hovers.
class EnemyPoser : public Component {
 public:
  enum class Kind { Walker, Spider, Dog, Drone };
  Kind kind = Kind::Walker;
  Ref<GameObject> model;   // The enemy's model (models::zombie and friends)
  void lateUpdate() override;

 private:
  Ref<Animator> animator_;
  float phase_ = 0.0f;     // Walk cycles played
  float walkTime_ = 0.0f;  // The walk state's normalised time last frame
  float seconds_ = 0.0f;   // Drone hover clock
};

}  // namespace ob::content
