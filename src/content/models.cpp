/*
 * Builds props, guns, hands and enemies as trees of scaled boxes, spheres and cylinders, and poses
 * the moving ones from plain numbers. Builders return the root of a new tree: visible pieces come
 * from part, while unscaled empty nodes serve as joints and attachment points. The pose functions
 * look those nodes up by path, so a node's name and rest position are a contract between a builder
 * and its pose function, and a renamed node just stops moving. Poses are set from the arguments
 * rather than added to the last pose, so calls may skip or repeat without drift.
 */
#include "content/models.h"

#include <cmath>
#include <string>

namespace ob::content::models {
namespace {

constexpr Color kWood{0.55f, 0.38f, 0.2f};
constexpr Color kWoodDark{0.38f, 0.25f, 0.12f};
constexpr Color kConcrete{0.62f, 0.61f, 0.58f};
constexpr Color kGlassDark{0.12f, 0.16f, 0.2f};
constexpr Color kMetal{0.3f, 0.31f, 0.33f};
constexpr Color kRust{0.45f, 0.27f, 0.16f};
// One full cycle in radians: the walk phases below count in cycles, so phase 0.25 is the peak of
// the swing and 1.0 equals 0.0.
constexpr float kTwoPi = 2.0f * kPi;

// Scales brightness and keeps alpha. Factors above 1 lighten, and the clamp keeps each channel
// within 0 to 1.
Color shade(Color c, float f) { return {clamp01(c.r * f), clamp01(c.g * f), clamp01(c.b * f), c.a}; }

// An empty parent that keeps scale 1, so the pieces under it can be placed and sized in
// world-sized units.
GameObject* group(GameObject* parent, const char* name) { return createObject(name, parent); }

}  // namespace

// The three meshes are made on the first call and shared by all parts afterwards. Each spans one
// unit, which is what lets part use its size directly as the scale. A value outside the listed
// shapes falls through to the box.
MeshPtr unitMesh(Shape shape) {
  static const MeshPtr box = meshes::box(Vec3::one());
  static const MeshPtr sphere = meshes::sphere(0.5f, 16, 10);
  static const MeshPtr cylinder = meshes::cylinder(0.5f, 1.0f, 16);
  switch (shape) {
    case Shape::Sphere: return sphere;
    case Shape::Cylinder: return cylinder;
    case Shape::Box: break;
  }
  return box;
}

// The position is the piece's centre and the size its full extent, not half of it; for a cylinder,
// y is the length and x and z the diameters. The scale sits on the object itself, so anything
// parented to a part is measured in fractions of that part.
GameObject* part(GameObject* parent, const char* name, Shape shape, Color color, Vec3 position, Vec3 size, Vec3 eulerDegrees,
                 Color emissive) {
  GameObject* o = createObject(name, parent);
  o->transform().setLocalPosition(position);
  o->transform().setLocalEulerAngles(eulerDegrees);
  o->transform().setLocalScale(size);
  Material m;
  m.color = color;
  m.emissive = emissive;
  o->addComponent<MeshRenderer>(unitMesh(shape), m);
  return o;
}

// ---- The world's props ----

GameObject* crate(GameObject* parent, const char* name, float size) {
  // The origin is the middle of the underside, so h serves both as half the width and as the
  // height of the centre. The body is 4% smaller than the nominal size so that battens and braces
  // stand out from it.
  GameObject* c = group(parent, name);
  const float h = size * 0.5f;
  part(c, "Body", Shape::Box, kWood, {0, h, 0}, {size * 0.96f, size * 0.96f, size * 0.96f});
  // Edge battens on the four vertical edges and a diagonal brace on two faces.
  for (int i = 0; i < 4; ++i) {
    // The low two bits of i pick the corner: 0 is (-x, -z), 1 is (+x, -z), 2 is (-x, +z) and 3 is
    // (+x, +z).
    const float x = (i & 1) ? h : -h;
    const float z = (i & 2) ? h : -h;
    part(c, "Edge", Shape::Box, kWoodDark, {x * 0.97f, h, z * 0.97f}, {size * 0.12f, size, size * 0.12f});
  }
  // At 45 degrees a brace 1.2 sizes long covers about 0.92 of the side, thickness included, so it
  // stays inside the crate's outline.
  for (const float z : {-h, h})
    part(c, "Brace", Shape::Box, kWoodDark, {0, h, z * 0.99f}, {size * 1.2f, size * 0.1f, size * 0.05f}, {0, 0, 45});
  // The same brace for the x faces: its length runs along z, so the tilt is about x instead of z.
  for (const float x : {-h, h})
    part(c, "Brace", Shape::Box, kWoodDark, {x * 0.99f, h, 0}, {size * 0.05f, size * 0.1f, size * 1.2f}, {45, 0, 0});
  return c;
}

// The origin is at ground level in the middle of the footprint, and the door is on the -z side.
// The base and the roof ledge overhang the walls, so a building takes up slightly more room than
// its size.
GameObject* building(GameObject* parent, const char* name, Vec3 size, Color wall) {
  GameObject* b = group(parent, name);
  part(b, "Walls", Shape::Box, wall, {0, size.y * 0.5f, 0}, size);
  part(b, "Base", Shape::Box, shade(wall, 0.6f), {0, 0.4f, 0}, {size.x + 0.2f, 0.8f, size.z + 0.2f});
  part(b, "RoofLedge", Shape::Box, shade(wall, 0.75f), {0, size.y + 0.15f, 0}, {size.x + 0.4f, 0.3f, size.z + 0.4f});
  part(b, "RoofBox", Shape::Box, kMetal, {size.x * 0.2f, size.y + 0.8f, -size.z * 0.15f}, {2.0f, 1.2f, 1.6f});
  // Rows of dark windows on all four faces, one storey each 3 m, starting above the door.
  const int storeys = std::max(1, static_cast<int>((size.y - 1.5f) / 3.0f));
  // Faces 0 and 1 are the +z and -z sides, with windows spread along x; faces 2 and 3 are the +x
  // and -x sides, with windows spread along z.
  for (int face = 0; face < 4; ++face) {
    const bool alongX = face < 2;
    const float sideLength = alongX ? size.x : size.z;
    // Half the depth plus half a window's 0.06 thickness, which puts the back of the pane on the
    // wall and the rest in front of it.
    const float out = (alongX ? size.z : size.x) * 0.5f + 0.03f;
    const float sign = (face % 2 == 0) ? 1.0f : -1.0f;
    const int columns = std::max(1, static_cast<int>(sideLength / 3.0f));
    for (int s = 0; s < storeys; ++s)
      for (int c = 0; c < columns; ++c) {
        // Centres each window in an equal share of the side: a 9 m side has 3 columns, at -3, 0
        // and 3.
        const float along = (static_cast<float>(c) + 0.5f) / static_cast<float>(columns) * sideLength - sideLength * 0.5f;
        const float y = 2.2f + 3.0f * static_cast<float>(s);
        // Bites only on walls lower than about 3 m, where the count was forced up to one storey.
        // Otherwise the top window's y + 0.8 equals 3 times the storeys, which is at least 1.5
        // below the roof.
        if (y + 0.8f > size.y) continue;
        const Vec3 pos = alongX ? Vec3{along, y, out * sign} : Vec3{out * sign, y, along};
        const Vec3 dim = alongX ? Vec3{1.3f, 1.5f, 0.06f} : Vec3{0.06f, 1.5f, 1.3f};
        part(b, "Window", Shape::Box, kGlassDark, pos, dim);
      }
  }
  part(b, "Door", Shape::Box, kWoodDark, {0, 1.1f, -size.z * 0.5f - 0.04f}, {1.4f, 2.2f, 0.08f});
  return b;
}

// The length runs along z. The stripe is 0.02 wider than the top block, so it shows on both sides
// instead of lying in the same plane.
GameObject* barrier(GameObject* parent, const char* name, float length) {
  GameObject* b = group(parent, name);
  part(b, "Foot", Shape::Box, kConcrete, {0, 0.2f, 0}, {0.6f, 0.4f, length});
  part(b, "Top", Shape::Box, shade(kConcrete, 1.05f), {0, 0.65f, 0}, {0.3f, 0.5f, length});
  part(b, "Stripe", Shape::Box, Color{0.85f, 0.6f, 0.1f}, {0, 0.75f, 0}, {0.32f, 0.12f, length * 0.9f});
  return b;
}

// The car faces +z and stands on y = 0.
GameObject* car(GameObject* parent, const char* name, Color paint) {
  GameObject* c = group(parent, name);
  part(c, "Body", Shape::Box, paint, {0, 0.65f, 0}, {1.9f, 0.7f, 4.2f});
  part(c, "Cabin", Shape::Box, shade(paint, 0.85f), {0, 1.25f, -0.2f}, {1.7f, 0.6f, 2.2f});
  part(c, "Windscreen", Shape::Box, kGlassDark, {0, 1.25f, 0.92f}, {1.6f, 0.5f, 0.05f}, {-20, 0, 0});
  for (int i = 0; i < 4; ++i) {
    const float x = (i & 1) ? 0.85f : -0.85f;
    const float z = (i & 2) ? 1.35f : -1.35f;
    // The turn about z lays the cylinder's axis across the car, so 0.3 is the tyre width and 0.7
    // the diameter; a centre at 0.35 makes the wheel touch the ground.
    part(c, "Wheel", Shape::Cylinder, Color{0.08f, 0.08f, 0.08f}, {x, 0.35f, z}, {0.7f, 0.3f, 0.7f}, {0, 0, 90});
  }
  part(c, "Rust", Shape::Box, kRust, {0.5f, 1.01f, 1.5f}, {0.6f, 0.02f, 0.7f});
  return c;
}

// The pieces stack without gaps: base from 0 to 0.5, liquid to 2.5, cap to 3.0. The liquid glows
// with half its own colour, so a new colour needs no separate glow value.
GameObject* labTank(GameObject* parent, const char* name, Color liquid) {
  GameObject* t = group(parent, name);
  part(t, "Base", Shape::Cylinder, kMetal, {0, 0.25f, 0}, {1.8f, 0.5f, 1.8f});
  part(t, "Liquid", Shape::Cylinder, liquid, {0, 1.5f, 0}, {1.4f, 2.0f, 1.4f}, {}, shade(liquid, 0.5f));
  part(t, "Cap", Shape::Cylinder, kMetal, {0, 2.75f, 0}, {1.8f, 0.5f, 1.8f});
  part(t, "Pipe", Shape::Cylinder, kMetal, {0.6f, 3.4f, 0}, {0.2f, 1.0f, 0.2f});
  return t;
}

// The worktop's surface is at y = 1.0, and the flask, 0.3 across and centred at 1.15, rests on it.
// Moving the top means moving the flask and the screen too.
GameObject* labBench(GameObject* parent, const char* name) {
  GameObject* b = group(parent, name);
  part(b, "Top", Shape::Box, Color{0.85f, 0.87f, 0.9f}, {0, 0.95f, 0}, {3.0f, 0.1f, 1.0f});
  part(b, "Cabinet", Shape::Box, Color{0.7f, 0.72f, 0.76f}, {0, 0.45f, 0}, {2.9f, 0.9f, 0.9f});
  part(b, "Flask", Shape::Sphere, Color{0.3f, 0.9f, 0.4f}, {-0.8f, 1.15f, 0.1f}, {0.3f, 0.3f, 0.3f}, {}, Color{0.1f, 0.4f, 0.15f});
  part(b, "Screen", Shape::Box, Color{0.1f, 0.1f, 0.12f}, {0.6f, 1.3f, 0.2f}, {0.8f, 0.5f, 0.05f}, {}, Color{0.05f, 0.2f, 0.3f});
  return b;
}

// The arm reaches toward +z, so yaw the lamp to aim it. The lit piece is an emissive box; no light
// source is created here.
GameObject* lamp(GameObject* parent, const char* name) {
  GameObject* l = group(parent, name);
  part(l, "Pole", Shape::Cylinder, kMetal, {0, 2.5f, 0}, {0.15f, 5.0f, 0.15f});
  part(l, "Arm", Shape::Box, kMetal, {0, 4.9f, 0.5f}, {0.1f, 0.1f, 1.0f});
  part(l, "Light", Shape::Box, Color{1.0f, 0.95f, 0.7f}, {0, 4.8f, 0.95f}, {0.4f, 0.12f, 0.3f}, {}, Color{0.9f, 0.85f, 0.5f});
  return l;
}

// Heights scale with the tree, but the trunk's thickness and the top crown's sideways offset are
// fixed. The foliage ends slightly above the nominal height: 0.88 + 0.16 = 1.04 of it.
GameObject* tree(GameObject* parent, const char* name, float height) {
  GameObject* t = group(parent, name);
  part(t, "Trunk", Shape::Cylinder, Color{0.33f, 0.24f, 0.16f}, {0, height * 0.3f, 0}, {0.3f, height * 0.6f, 0.3f});
  part(t, "Crown", Shape::Sphere, Color{0.22f, 0.38f, 0.18f}, {0, height * 0.7f, 0}, {height * 0.5f, height * 0.55f, height * 0.5f});
  part(t, "CrownTop", Shape::Sphere, Color{0.26f, 0.44f, 0.2f}, {0.3f, height * 0.88f, -0.2f}, Vec3::one() * (height * 0.32f));
  return t;
}

// ---- Weapons and hands ----

namespace {

constexpr Color kPolymer{0.1f, 0.1f, 0.11f};
constexpr Color kGunMetal{0.2f, 0.21f, 0.23f};
constexpr Color kGunWood{0.5f, 0.28f, 0.12f};
constexpr Color kSleeve{0.22f, 0.27f, 0.18f};
constexpr Color kGlove{0.16f, 0.13f, 0.11f};
constexpr Color kSkin{0.8f, 0.62f, 0.5f};
constexpr Vec3 kAlongZ{90, 0, 0};   // Turns a cylinder's axis from y to z

// A part spanning two points (a limb, a barrel): a unit shape stretched from `from` to `to`.
GameObject* span(GameObject* parent, const char* name, Shape shape, Color color, Vec3 from, Vec3 to, float thickness) {
  const Vec3 d = to - from;
  // Centred between the two points with its length on y. From (0, 0, 0) to (0.55, 0.35, 0) the
  // centre is (0.275, 0.175, 0) and the length about 0.65.
  GameObject* o = part(parent, name, shape, color, (from + to) * 0.5f, {thickness, d.length(), thickness});
  // Turns the y axis onto the direction between the points. When they coincide there is no
  // direction to normalize, so the part keeps its unrotated pose.
  if (d.sqrLength() > kEpsilon) o->transform().setLocalRotation(Quat::fromToRotation(Vec3::up(), d.normalized()));
  return o;
}

// A node without a mesh or scale, used as a joint or an attachment point. Pieces hung from it turn
// about its origin and keep their real sizes.
GameObject* marker(GameObject* parent, const char* name, Vec3 position, Vec3 euler = {}) {
  GameObject* o = createObject(name, parent);
  o->transform().setLocalPosition(position);
  o->transform().setLocalEulerAngles(euler);
  return o;
}

// The path is relative to the model's root, with names joined by slashes. Callers allow for a null
// result.
Transform* child(GameObject& model, std::string_view path) { return model.transform().find(path); }

// Sets both position and rotation, so the caller must supply the joint's full rest offset. A null
// joint is skipped, which lets one pose function serve models that lack some parts.
void setPose(Transform* t, Vec3 position, Vec3 euler) {
  if (!t) return;
  t->setLocalPosition(position);
  t->setLocalEulerAngles(euler);
}

// Rotation only: the joint keeps the offset its builder gave it, whatever the model's size.
void setTurn(Transform* t, Vec3 euler) {
  if (t) t->setLocalEulerAngles(euler);
}

}  // namespace

// The barrel points along +z and the grip is near the origin, where hands puts the right hand. All
// geometry and markers hang from Pivot, so Muzzle and CaseSpawn follow recoil and reload while the
// root stays free for the caller to place.
GameObject* gun(GameObject* parent, std::string_view weaponName) {
  const std::string name(weaponName);
  GameObject* root = nullptr;
  // An unknown name returns null before anything is created, so no empty object is left behind.
  // The match is exact and case-sensitive, and it also guarantees that the final else below can
  // only be the AKM.
  if (weaponName != "Glock" && weaponName != "MP5K" && weaponName != "M870" && weaponName != "AKM") return root;
  // The name matters beyond lookup: poseGun compares it with "AKMModel" to choose the magazine's
  // rest height.
  root = createObject(name + "Model", parent);
  GameObject* g = createObject("Pivot", root);
  if (weaponName == "Glock") {
    // poseGun rewrites this whole position from its own copy of the numbers, so a change here must
    // be made there too.
    part(g, "Slide", Shape::Box, kGunMetal, {0, 0.062f, 0.06f}, {0.03f, 0.034f, 0.19f});
    part(g, "Frame", Shape::Box, kPolymer, {0, 0.035f, 0.05f}, {0.028f, 0.024f, 0.17f});
    part(g, "Grip", Shape::Box, kPolymer, {0, -0.025f, -0.005f}, {0.028f, 0.11f, 0.05f}, {15, 0, 0});
    part(g, "Guard", Shape::Box, kPolymer, {0, 0.012f, 0.045f}, {0.012f, 0.02f, 0.05f});
    part(g, "Sight", Shape::Box, Color{0.9f, 0.9f, 0.8f}, {0, 0.083f, 0.14f}, {0.006f, 0.008f, 0.006f}, {}, Color{0.4f, 0.4f, 0.3f});
    marker(g, "Muzzle", {0, 0.062f, 0.16f});
    marker(g, "CaseSpawn", {0.02f, 0.07f, 0.07f});
  } else if (weaponName == "MP5K") {
    part(g, "Receiver", Shape::Box, kPolymer, {0, 0.055f, 0.08f}, {0.05f, 0.065f, 0.3f});
    part(g, "Top", Shape::Box, kGunMetal, {0, 0.092f, 0.07f}, {0.03f, 0.012f, 0.26f});
    part(g, "Barrel", Shape::Cylinder, kGunMetal, {0, 0.06f, 0.26f}, {0.022f, 0.08f, 0.022f}, kAlongZ);
    part(g, "Grip", Shape::Box, kPolymer, {0, -0.03f, -0.01f}, {0.03f, 0.1f, 0.045f}, {12, 0, 0});
    part(g, "ForeGrip", Shape::Box, kPolymer, {0, -0.02f, 0.19f}, {0.028f, 0.09f, 0.035f}, {-5, 0, 0});
    // The height -0.045 is repeated in poseGun as the magazine's rest height.
    part(g, "Magazine", Shape::Box, kGunMetal, {0, -0.045f, 0.1f}, {0.022f, 0.15f, 0.04f}, {18, 0, 0});
    part(g, "Stub", Shape::Box, kPolymer, {0, 0.05f, -0.09f}, {0.04f, 0.05f, 0.05f});
    part(g, "FrontSight", Shape::Box, kGunMetal, {0, 0.11f, 0.2f}, {0.008f, 0.03f, 0.01f});
    part(g, "RearSight", Shape::Box, kGunMetal, {0, 0.105f, -0.03f}, {0.03f, 0.018f, 0.015f});
    marker(g, "Muzzle", {0, 0.06f, 0.3f});
    marker(g, "CaseSpawn", {0.03f, 0.07f, 0.1f});
  } else if (weaponName == "M870") {
    part(g, "Receiver", Shape::Box, kPolymer, {0, 0.05f, 0.05f}, {0.05f, 0.07f, 0.24f});
    // The cylinder's length is its y size, turned onto z: centred at 0.42 and 0.52 long, it ends
    // at 0.68, exactly where the Muzzle marker sits.
    part(g, "Barrel", Shape::Cylinder, kGunMetal, {0, 0.08f, 0.42f}, {0.026f, 0.52f, 0.026f}, kAlongZ);
    part(g, "Tube", Shape::Cylinder, kGunMetal, {0, 0.05f, 0.38f}, {0.022f, 0.42f, 0.022f}, kAlongZ);
    // poseGun holds the same rest position and slides the pump back from it.
    part(g, "Pump", Shape::Box, kGunWood, {0, 0.045f, 0.3f}, {0.056f, 0.05f, 0.16f});
    part(g, "Grip", Shape::Box, kGunWood, {0, -0.02f, -0.09f}, {0.038f, 0.09f, 0.07f}, {25, 0, 0});
    part(g, "Stock", Shape::Box, kGunWood, {0, 0.02f, -0.28f}, {0.042f, 0.1f, 0.3f}, {-6, 0, 0});
    part(g, "Bead", Shape::Sphere, Color{0.9f, 0.85f, 0.6f}, {0, 0.098f, 0.67f}, {0.008f, 0.008f, 0.008f});
    marker(g, "Muzzle", {0, 0.08f, 0.68f});
    marker(g, "CaseSpawn", {0.03f, 0.06f, 0.06f});
  } else {   // AKM
    part(g, "Receiver", Shape::Box, kGunMetal, {0, 0.05f, 0.1f}, {0.048f, 0.065f, 0.3f});
    part(g, "Handguard", Shape::Box, kGunWood, {0, 0.052f, 0.34f}, {0.054f, 0.052f, 0.2f});
    part(g, "GasTube", Shape::Cylinder, kGunWood, {0, 0.092f, 0.33f}, {0.028f, 0.2f, 0.028f}, kAlongZ);
    part(g, "Barrel", Shape::Cylinder, kGunMetal, {0, 0.058f, 0.54f}, {0.018f, 0.22f, 0.018f}, kAlongZ);
    part(g, "FrontSight", Shape::Box, kGunMetal, {0, 0.1f, 0.6f}, {0.008f, 0.05f, 0.012f});
    part(g, "RearSight", Shape::Box, kGunMetal, {0, 0.1f, 0.2f}, {0.03f, 0.02f, 0.02f});
    // Its height of -0.06 differs from the MP5K's, which is why poseGun has a separate case for
    // this model.
    part(g, "Magazine", Shape::Box, Color{0.55f, 0.3f, 0.12f}, {0, -0.06f, 0.15f}, {0.026f, 0.17f, 0.06f}, {-22, 0, 0});
    part(g, "Grip", Shape::Box, kGunWood, {0, -0.025f, 0.0f}, {0.032f, 0.1f, 0.045f}, {15, 0, 0});
    part(g, "Stock", Shape::Box, kGunWood, {0, 0.015f, -0.22f}, {0.042f, 0.09f, 0.36f}, {-8, 0, 0});
    marker(g, "Muzzle", {0, 0.058f, 0.66f});
    marker(g, "CaseSpawn", {0.03f, 0.07f, 0.12f});
  }
  return root;
}

// Modelled in the same space as the guns but as a separate tree, so poseGun does not move the
// hands.
GameObject* hands(GameObject* parent) {
  GameObject* h = createObject("Hands", parent);
  // The right hand wraps the grip at the origin; the left reaches forward under the gun.
  span(h, "ForearmR", Shape::Cylinder, kSleeve, {0.12f, -0.2f, -0.32f}, {0.01f, -0.05f, -0.03f}, 0.075f);
  part(h, "HandR", Shape::Box, kGlove, {0.005f, -0.03f, -0.005f}, {0.05f, 0.08f, 0.09f}, {15, 0, 0});
  span(h, "ForearmL", Shape::Cylinder, kSleeve, {-0.16f, -0.22f, -0.2f}, {-0.02f, -0.04f, 0.16f}, 0.07f);
  part(h, "HandL", Shape::Box, kGlove, {-0.015f, -0.02f, 0.17f}, {0.06f, 0.05f, 0.09f});
  part(h, "Wrist", Shape::Box, kSkin, {0.03f, -0.07f, -0.06f}, {0.055f, 0.03f, 0.03f}, {30, 0, 0});
  return h;
}

// Both arguments are progress values clamped to 0..1. A gun at rest needs kick = 1, because kick =
// 0 is the full recoil of the shot; reload rests at 0 and at 1 alike.
void poseGun(GameObject& gunModel, float kick, float reload) {
  const float k = 1.0f - clamp01(kick);                // 1 at the shot, 0 at rest
  const float r = std::sin(kPi * clamp01(reload));     // 0 .. 1 .. 0 through a reload
  // Recoil pushes the gun back and tips the muzzle up; a reload lowers it, dips the muzzle and
  // rolls it. Halfway through a reload with no recoil it sits 0.06 lower, pitched 22 and rolled 35
  // degrees.
  setPose(child(gunModel, "Pivot"), {0.0f, -0.06f * r, -0.03f * k}, {-7.0f * k + 22.0f * r, 0.0f, 35.0f * r});
  // Only the Glock has a Slide and only the M870 a Pump, so finding the part is what selects the
  // animation.
  if (Transform* slide = child(gunModel, "Pivot/Slide")) slide->setLocalPosition({0, 0.062f, 0.06f - 0.03f * k});
  if (Transform* pump = child(gunModel, "Pivot/Pump")) pump->setLocalPosition({0, 0.045f, 0.3f - 0.08f * k});
  if (Transform* mag = child(gunModel, "Pivot/Magazine")) {   // Out and back in through a magazine reload
    const Vec3 p = mag->localPosition();
    // Height is computed from the known rest value, not from the current one, or the magazine
    // would sink further on each call. Squaring r delays the drop: at r = 0.5 it is 0.0625 of the
    // full 0.25.
    mag->setLocalPosition({p.x, (gunModel.name == "AKMModel" ? -0.06f : -0.045f) - 0.25f * r * r, p.z});
  }
}

// ---- Enemies ----

namespace {

// Measurements apply to a 1.8 tall body, and walker scales them with the height. The enemy
// builders fill the leading fields by position, so reordering height, skin, shirt and trousers
// would silently swap their values.
struct WalkerLook {
  float height = 1.8f;          // Top of the head
  Color skin, shirt, trousers;
  float girth = 1.0f;           // Torso width factor
  float armThickness = 0.11f;
  // Added before scaling: the mutant's right arm is (0.13 + 0.14) * 2.6 / 1.8 = 0.39 thick.
  float bigArm = 0.0f;          // Extra thickness of the right arm
  float headSize = 0.26f;
  // Also makes the chest a sphere instead of a box.
  bool pustules = false;
};

// The walkers' shared skeleton: Body (at the feet) > Hips > Torso > Skull, ArmL, ArmR; Hips > LegL, LegR.
GameObject* walker(GameObject* parent, const char* name, const WalkerLook& look) {
  // Nearly all offsets and sizes below are multiplied by this. The skull's children are not, since
  // they inherit the skull's scale.
  const float s = look.height / 1.8f;
  GameObject* root = createObject(name, parent);
  // Sits at ground level so that the fall in poseWalker tips the whole figure about its feet. The
  // root itself is not posed and remains the caller's to move.
  GameObject* body = createObject("Body", root);
  // High enough for the legs: the soles end 0.94 below the hips, leaving them 0.01 above the
  // ground before scaling.
  GameObject* hips = marker(body, "Hips", {0, 0.95f * s, 0});
  for (const float side : {-1.0f, 1.0f}) {
    // The leg's pieces hang below this joint, so turning it swings the leg from the hip. Left is
    // -x.
    GameObject* leg = marker(hips, side < 0 ? "LegL" : "LegR", {0.12f * s * side, 0, 0});
    part(leg, "Thigh", Shape::Box, look.trousers, {0, -0.45f * s, 0}, {0.16f * s, 0.9f * s, 0.18f * s});
    part(leg, "Foot", Shape::Box, shade(look.trousers, 0.5f), {0, -0.9f * s, 0.05f * s}, {0.14f * s, 0.08f * s, 0.28f * s});
  }
  // Shares the hips' origin, so leaning bends the figure at the waist and carries the head and
  // arms along.
  GameObject* torso = marker(hips, "Torso", {0, 0, 0});
  part(torso, "Chest", look.pustules ? Shape::Sphere : Shape::Box, look.shirt, {0, 0.33f * s, 0},
       {0.46f * s * look.girth, 0.62f * s, 0.27f * s * look.girth});
  part(torso, "Neck", Shape::Box, look.skin, {0, 0.68f * s, 0}, {0.1f * s, 0.1f * s, 0.1f * s});
  // This is a scaled part with children, so the eyes and jaw below are in fractions of the head:
  // 0.18 on a 0.26 head is about 0.047.
  GameObject* skull = part(torso, "Skull", Shape::Sphere, look.skin, {0, 0.8f * s, 0.02f * s}, Vec3::one() * (look.headSize * s));
  for (const float side : {-1.0f, 1.0f})
    part(skull, "Eye", Shape::Sphere, Color{0.9f, 0.15f, 0.1f}, {0.18f * side, 0.08f, 0.42f}, {0.16f, 0.16f, 0.1f}, {}, Color{0.8f, 0.1f, 0.05f});
  part(skull, "Jaw", Shape::Box, shade(look.skin, 0.7f), {0, -0.32f, 0.25f}, {0.55f, 0.2f, 0.4f});
  for (const float side : {-1.0f, 1.0f}) {
    // The shoulders move outward with girth to stay clear of the chest: at girth 1.6 they are 0.45
    // out, against a chest half-width of 0.37, before scaling.
    GameObject* arm = marker(torso, side < 0 ? "ArmL" : "ArmR", {(0.25f * look.girth + 0.05f) * s * side, 0.6f * s, 0});
    const float thick = (look.armThickness + (side > 0 ? look.bigArm : 0.0f)) * s;
    part(arm, "Sleeve", Shape::Box, look.shirt, {0, -0.16f * s, 0}, {thick * 1.15f, 0.32f * s, thick * 1.15f});
    part(arm, "Forearm", Shape::Box, look.skin, {0, -0.45f * s, 0}, {thick, 0.3f * s, thick});
    part(arm, "Claw", Shape::Box, shade(look.skin, 0.8f), {0, -0.63f * s, 0}, {thick * 1.2f, 0.1f * s, thick * 0.8f});
  }
  if (look.pustules)
    for (int i = 0; i < 6; ++i) {
      // 1.05 radians is about 60 degrees, so six pustules make one ring. It is flattened and
      // pushed toward +z, onto the chest's front, with heights cycling through three levels.
      const float a = static_cast<float>(i) * 1.05f;
      part(torso, "Pustule", Shape::Sphere, Color{0.85f, 0.9f, 0.2f}, {0.22f * s * std::cos(a), (0.2f + 0.07f * static_cast<float>(i % 3)) * s, 0.15f * s + 0.05f * s * std::sin(a)},
           Vec3::one() * (0.09f * s), {}, Color{0.5f, 0.6f, 0.05f});
    }
  // Gives a model that is never animated its arms-out stance. It must come last, as joints that do
  // not exist yet would be skipped without notice.
  poseWalker(*root, 0.0f, 0.0f, 0.0f);
  return root;
}

}  // namespace

GameObject* zombie(GameObject* parent) {
  return walker(parent, "ZombieModel", {1.8f, {0.45f, 0.55f, 0.38f}, {0.35f, 0.38f, 0.45f}, {0.3f, 0.24f, 0.18f}});
}

GameObject* zombieNew(GameObject* parent) {
  WalkerLook look{1.9f, {0.7f, 0.42f, 0.3f}, {0.78f, 0.3f, 0.12f}, {0.25f, 0.2f, 0.18f}};
  look.girth = 1.6f;
  look.headSize = 0.22f;
  look.pustules = true;
  return walker(parent, "ZombieNewModel", look);
}

GameObject* mutant(GameObject* parent) {
  WalkerLook look{2.6f, {0.85f, 0.72f, 0.68f}, {0.7f, 0.55f, 0.52f}, {0.2f, 0.18f, 0.2f}};
  look.girth = 1.5f;
  look.armThickness = 0.13f;
  look.bigArm = 0.14f;
  look.headSize = 0.2f;
  return walker(parent, "MutantModel", look);
}

// Body is 0.55 up and each leg ends 0.55 below it, so the feet meet the ground. Legs 0 to 3 are on
// the -x side and 4 to 7 on the +x side, each set running front to back.
GameObject* spider(GameObject* parent) {
  constexpr Color kShell{0.3f, 0.1f, 0.36f};
  constexpr Color kLeg{0.18f, 0.07f, 0.2f};
  GameObject* root = createObject("SpiderModel", parent);
  GameObject* body = marker(root, "Body", {0, 0.55f, 0});
  part(body, "Abdomen", Shape::Sphere, kShell, {0, 0.1f, -0.45f}, {0.95f, 0.65f, 1.1f});
  part(body, "Stripe", Shape::Box, Color{0.85f, 0.3f, 0.1f}, {0, 0.43f, -0.45f}, {0.12f, 0.05f, 0.8f}, {}, Color{0.3f, 0.08f, 0.0f});
  part(body, "Thorax", Shape::Sphere, shade(kShell, 0.8f), {0, 0.0f, 0.25f}, {0.6f, 0.42f, 0.6f});
  for (const float side : {-1.0f, 1.0f})
    for (int e = 0; e < 2; ++e)
      part(body, "Eye", Shape::Sphere, Color{1.0f, 0.1f, 0.1f}, {(0.08f + 0.08f * static_cast<float>(e)) * side, 0.12f, 0.54f},
           Vec3::one() * 0.07f, {}, Color{0.9f, 0.0f, 0.0f});
  part(body, "Fang", Shape::Box, Color{0.9f, 0.85f, 0.75f}, {0, -0.12f, 0.56f}, {0.14f, 0.12f, 0.05f});
  for (int i = 0; i < 8; ++i) {
    const float side = i < 4 ? -1.0f : 1.0f;
    const float z = 0.4f - 0.22f * static_cast<float>(i % 4);
    const std::string name = "Leg" + std::to_string(i);
    // The yaw fans the legs out at 30, 10, -10 and -30 degrees from front to back, mirrored by
    // side. poseSpider repeats this formula for its rest angle, so the two must change together.
    GameObject* leg = marker(body, name.c_str(), {0.22f * side, 0.0f, z}, {0, side * (30.0f - 20.0f * static_cast<float>(i % 4)), 0});
    span(leg, "Upper", Shape::Box, kLeg, {0, 0, 0}, {0.55f * side, 0.35f, 0}, 0.06f);
    // Starts at the point where the upper segment ends, which forms the knee; move both together.
    span(leg, "Lower", Shape::Box, kLeg, {0.55f * side, 0.35f, 0}, {0.85f * side, -0.55f, 0}, 0.05f);
  }
  poseSpider(*root, 0.0f, 0.0f, 0.0f);
  return root;
}

GameObject* dog(GameObject* parent) {
  constexpr Color kFur{0.24f, 0.17f, 0.12f};
  constexpr Color kDark{0.1f, 0.08f, 0.07f};
  GameObject* root = createObject("DogModel", parent);
  // poseDog writes this height of 0.62 again as its base, so a change in leg length has to reach
  // both places.
  GameObject* body = marker(root, "Body", {0, 0.62f, 0});
  part(body, "Torso", Shape::Box, kFur, {0, 0, 0}, {0.34f, 0.34f, 0.95f});
  part(body, "Ribs", Shape::Box, Color{0.6f, 0.2f, 0.18f}, {0.175f, -0.02f, 0.05f}, {0.02f, 0.2f, 0.4f}, {}, Color{0.2f, 0.02f, 0.02f});
  GameObject* head = marker(body, "HeadPivot", {0, 0.15f, 0.5f});
  part(head, "Skull", Shape::Box, kFur, {0, 0.05f, 0.1f}, {0.26f, 0.24f, 0.28f});
  part(head, "Snout", Shape::Box, kDark, {0, -0.01f, 0.3f}, {0.15f, 0.13f, 0.2f});
  part(head, "Teeth", Shape::Box, Color{0.9f, 0.88f, 0.8f}, {0, -0.08f, 0.32f}, {0.13f, 0.03f, 0.15f});
  for (const float side : {-1.0f, 1.0f}) {
    part(head, "Ear", Shape::Box, kDark, {0.09f * side, 0.2f, 0.02f}, {0.06f, 0.14f, 0.05f}, {0, 0, -15 * side});
    part(head, "Eye", Shape::Sphere, Color{1.0f, 0.75f, 0.1f}, {0.08f * side, 0.1f, 0.24f}, Vec3::one() * 0.045f, {}, Color{0.8f, 0.5f, 0.0f});
  }
  // The -40 degree pitch is also the base angle in poseDog, and the bone is offset so that it
  // swings from its end.
  GameObject* tail = marker(body, "Tail", {0, 0.1f, -0.47f}, {-40, 0, 0});
  part(tail, "TailBone", Shape::Box, kFur, {0, 0, -0.18f}, {0.05f, 0.05f, 0.36f});
  // The order carries meaning: even entries are on the -x side and the first two are the front
  // legs. poseDog finds them by these names.
  const char* legs[] = {"LegFL", "LegFR", "LegBL", "LegBR"};
  for (int i = 0; i < 4; ++i) {
    const float side = (i % 2 == 0) ? -1.0f : 1.0f;
    GameObject* leg = marker(body, legs[i], {0.12f * side, -0.12f, i < 2 ? 0.36f : -0.36f});
    part(leg, "Upper", Shape::Box, kFur, {0, -0.2f, 0}, {0.09f, 0.4f, 0.11f});
    part(leg, "Paw", Shape::Box, kDark, {0, -0.48f, 0.03f}, {0.08f, 0.06f, 0.12f});
  }
  poseDog(*root, 0.0f, 0.0f, 0.0f);
  return root;
}

// Unlike the walking enemies, the origin is the middle of the hull, not the ground, so the caller
// sets the flying height.
GameObject* drone(GameObject* parent) {
  constexpr Color kHull{0.35f, 0.4f, 0.48f};
  GameObject* root = createObject("DroneModel", parent);
  GameObject* body = marker(root, "Body", {0, 0, 0});
  part(body, "Hull", Shape::Sphere, kHull, {0, 0, 0}, {0.75f, 0.28f, 0.75f});
  part(body, "Dome", Shape::Sphere, shade(kHull, 0.7f), {0, 0.1f, -0.05f}, {0.4f, 0.22f, 0.4f});
  part(body, "Eye", Shape::Sphere, Color{1.0f, 0.1f, 0.05f}, {0, -0.02f, 0.36f}, {0.14f, 0.1f, 0.08f}, {}, Color{1.0f, 0.05f, 0.0f});
  part(body, "Gun", Shape::Cylinder, Color{0.15f, 0.15f, 0.17f}, {0, -0.14f, 0.25f}, {0.06f, 0.3f, 0.06f}, kAlongZ);
  marker(body, "Muzzle", {0, -0.14f, 0.42f});
  for (int i = 0; i < 4; ++i) {
    // Arms point at 45, 135, 225 and 315 degrees; the first tip is at about (0.44, 0.05, 0.44).
    const float a = kPi * 0.25f + kPi * 0.5f * static_cast<float>(i);
    const Vec3 tip{0.62f * std::cos(a), 0.05f, 0.62f * std::sin(a)};
    span(body, "Arm", Shape::Box, Color{0.2f, 0.2f, 0.22f}, {0, 0, 0}, tip, 0.05f);
    const std::string name = "Rotor" + std::to_string(i);
    // The hub is an unscaled joint, so the disc and the blade spin together when poseDrone turns
    // it.
    GameObject* rotor = marker(body, name.c_str(), tip + Vec3{0, 0.05f, 0});
    part(rotor, "Disc", Shape::Cylinder, Color{0.5f, 0.55f, 0.6f, 0.45f}, {0, 0, 0}, {0.45f, 0.01f, 0.45f});
    part(rotor, "Blade", Shape::Box, Color{0.12f, 0.12f, 0.12f}, {0, 0.005f, 0}, {0.44f, 0.01f, 0.04f});
  }
  return root;
}

// The phase counts walk cycles and may grow without limit; attack and dead are clamped to 0..1.
// Swinging fades out as dead rises, so the caller may keep advancing the phase during the fall.
void poseWalker(GameObject& model, float phase, float attack, float dead) {
  const float swing = std::sin(kTwoPi * phase);
  const float a = clamp01(attack);
  const float d = clamp01(dead);
  const float moving = 1.0f - d;
  setPose(child(model, "Body"), {0, 0.14f * d, -0.1f * d}, {-88.0f * d, 0, 0});
  if (Transform* hips = child(model, "Body/Hips")) {
    // The hips' height depends on the walker's size (about 1.37 for the mutant), which is not
    // known here. It is read back and kept, and only z is set for the lunge.
    const Vec3 p = hips->localPosition();
    hips->setLocalPosition({p.x, p.y, 0.25f * a});
    hips->setLocalEulerAngles({0, 0, 4.0f * swing * moving});
  }
  setTurn(child(model, "Body/Hips/Torso"), {12.0f + 25.0f * a, 0, 0});
  setTurn(child(model, "Body/Hips/LegL"), {28.0f * swing * moving, 0, 0});
  setTurn(child(model, "Body/Hips/LegR"), {-28.0f * swing * moving, 0, 0});
  // Arms held out in front, swaying; raised higher and thrust in the lunge; flung wide in the fall.
  const float armPitch = -75.0f - 30.0f * a + 60.0f * d;
  setTurn(child(model, "Body/Hips/Torso/ArmL"), {armPitch + 8.0f * swing * moving, 0, -10.0f - 30.0f * d});
  setTurn(child(model, "Body/Hips/Torso/ArmR"), {armPitch - 8.0f * swing * moving, 0, 10.0f + 30.0f * d});
}

// Inputs work as in poseWalker. The body bobs twice per cycle because of the absolute value,
// pitches up to strike and rolls onto its back in death.
void poseSpider(GameObject& model, float phase, float attack, float dead) {
  const float a = clamp01(attack);
  const float d = clamp01(dead);
  setPose(child(model, "Body"), {0, 0.55f + 0.05f * std::abs(std::sin(kTwoPi * phase)) * (1 - d) + 0.1f * d, 0}, {-25.0f * a, 0, 180.0f * d});
  char name[] = "Body/Leg0";
  for (int i = 0; i < 8; ++i) {
    // Overwrites the digit at the end of the path, which leaves room for one digit only, so at
    // most ten legs.
    name[8] = static_cast<char>('0' + i);
    Transform* leg = child(model, name);
    if (!leg) continue;
    const float side = i < 4 ? -1.0f : 1.0f;
    const float rest = side * (30.0f - 20.0f * static_cast<float>(i % 4));
    // Neighbouring legs alternate, and adding i / 4 flips the pattern on the other side: legs 0,
    // 2, 5 and 7 move against 1, 3, 4 and 6.
    const float gait = ((i + i / 4) % 2 == 0 ? 1.0f : -1.0f) * std::sin(kTwoPi * phase) * (1 - d);
    const float front = (i % 4 == 0) ? a : 0.0f;   // The front pair rears up to strike
    // Multiplying the roll by side mirrors it, so equal values lift or curl the legs alike on both
    // sides.
    leg->setLocalEulerAngles({-50.0f * front, rest + 14.0f * gait, side * (10.0f * gait - 40.0f * front + 50.0f * d)});
  }
}

void poseDog(GameObject& model, float phase, float attack, float dead) {
  const float swing = std::sin(kTwoPi * phase);
  const float a = clamp01(attack);
  const float d = clamp01(dead);
  const float moving = 1.0f - d;
  setPose(child(model, "Body"), {0, 0.62f + 0.06f * std::abs(swing) * moving - 0.4f * d, 0.3f * a}, {-8.0f * a + 4.0f * swing * moving, 0, 90.0f * d});
  // Doubling the phase makes the head nod twice per stride.
  setTurn(child(model, "Body/HeadPivot"), {20.0f * a - 10.0f * std::sin(kTwoPi * phase * 2.0f) * moving, 0, 0});
  setTurn(child(model, "Body/LegFL"), {40.0f * swing * moving - 50.0f * a, 0, 0});
  setTurn(child(model, "Body/LegFR"), {34.0f * swing * moving - 50.0f * a, 0, 0});
  setTurn(child(model, "Body/LegBL"), {-40.0f * swing * moving, 0, 0});
  setTurn(child(model, "Body/LegBR"), {-34.0f * swing * moving, 0, 0});
  setTurn(child(model, "Body/Tail"), {-40.0f + 15.0f * swing * moving + 30.0f * d, 20.0f * swing * moving, 0});
}

// Takes a running time in seconds, not a 0..1 progress. Bob, pitch and roll run at 0.7, 0.45 and
// 0.3 cycles a second, so the combined drift repeats only every 20 seconds.
void poseDrone(GameObject& model, float seconds) {
  setPose(child(model, "Body"), {0, 0.08f * std::sin(kTwoPi * 0.7f * seconds), 0},
          {3.0f * std::sin(kTwoPi * 0.45f * seconds), 0, 4.0f * std::sin(kTwoPi * 0.3f * seconds)});
  char name[] = "Body/Rotor0";
  for (int i = 0; i < 4; ++i) {
    name[10] = static_cast<char>('0' + i);
    // Four turns a second, wrapped to one turn so the angle stays small however long the clock
    // runs. The 45 degree steps keep the blades from lining up: at 0.1 s rotor 1 is at 144 + 45 =
    // 189.
    setTurn(child(model, name), {0, repeat(1440.0f * seconds + 45.0f * static_cast<float>(i), 360.0f), 0});
  }
}

}  // namespace ob::content::models
