// Models built in code from the engine's mesh builders: object trees of mesh renderers, with no
// colliders or behaviour (the scene adds those). Every model stands on its object's origin (feet
// or base at y = 0) and faces +z, so it can be dropped at a point and turned to a heading.
//
// Shapes are shared: every part uses one of a few unit meshes (box, sphere, cylinder) scaled by
// its transform, so a hundred crates cost one mesh upload.
//
// Pose helpers move the parts of a model by name from a phase or a weight; they allocate nothing
// and may run every frame. A model whose parts are missing (renamed, destroyed) is left alone.
#pragma once
#include <string_view>

#include "platform/core/scene.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace ob::content::models {

// ---- Building blocks ----

enum class Shape { Box, Sphere, Cylinder };
MeshPtr unitMesh(Shape shape);   // Box 1 x 1 x 1, sphere of diameter 1, cylinder 1 wide and 1 high; centred
// A child part: a unit shape scaled to size (metres), placed and turned in the parent's frame.
GameObject* part(GameObject* parent, const char* name, Shape shape, Color color, Vec3 position, Vec3 size,
                 Vec3 eulerDegrees = {}, Color emissive = Color::black());

// ---- The world's props ----

GameObject* crate(GameObject* parent, const char* name, float size);                 // Wooden crate with planks
GameObject* building(GameObject* parent, const char* name, Vec3 size, Color wall);   // Block with windows, door, roof ledge
GameObject* barrier(GameObject* parent, const char* name, float length);             // Concrete road barrier, 0.9 m high
GameObject* car(GameObject* parent, const char* name, Color paint);                  // Wrecked car, 4.2 x 1.9 m
GameObject* labTank(GameObject* parent, const char* name, Color liquid);             // Glass tank of green liquid, 3 m high
GameObject* labBench(GameObject* parent, const char* name);                          // Bench with instruments, 3 x 1 m
GameObject* lamp(GameObject* parent, const char* name);                              // Street lamp, 5 m
GameObject* tree(GameObject* parent, const char* name, float height);                // Trunk and a rounded crown

// ---- Weapons and hands (first-person view: the grip at the origin, the muzzle along +z) ----

// Where a gun rests in the camera's frame, right of and below the eye; a gun's aimPos brings it
// to the middle, its sights on the line of view. Guns reach 0.4 m back from the grip, so the
// camera that shows them needs a near clip of 0.05 m or less.
constexpr Vec3 kGunHoldPosition{0.22f, -0.26f, 0.62f};

GameObject* gun(GameObject* parent, std::string_view weaponName);   // "Glock", "MP5K", "M870", "AKM"; null for others
GameObject* hands(GameObject* parent);                              // Two forearms and hands holding a gun at the origin
// Recoil and reload pose of a gun model: kick 0..1 (just fired .. at rest), reload 0..1 through a
// reload (the gun dips and tilts, then comes back).
void poseGun(GameObject& gun, float kick, float reload);

// ---- Enemies (told apart by shape and colour) ----

GameObject* zombie(GameObject* parent);      // Ragged green-grey man, arms out
GameObject* spider(GameObject* parent);      // Low, wide, dark purple, eight legs, red eyes
GameObject* zombieNew(GameObject* parent);   // Bloated orange-red special zombie with glowing pustules
GameObject* mutant(GameObject* parent);      // Hulking, 2.6 m, pale flesh, one huge arm
GameObject* dog(GameObject* parent);         // Four legs, long, brown-black, head forward
GameObject* drone(GameObject* parent);       // Flying body with four rotors and a red eye; its "Muzzle" child faces +z
// Animation poses. phase: the walk cycle in cycles (any real number; 1 is a full stride). attack
// and dead: 0..1 weights of the lunge and the fall.
void poseWalker(GameObject& model, float phase, float attack, float dead);   // Zombie, special zombie, mutant
void poseSpider(GameObject& model, float phase, float attack, float dead);
void poseDog(GameObject& model, float phase, float attack, float dead);
void poseDrone(GameObject& model, float seconds);                            // Hover bob and spinning rotors

}  // namespace ob::content::models
