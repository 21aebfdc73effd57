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
#include "platform/core/scene.h"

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

}  // namespace ob::content
