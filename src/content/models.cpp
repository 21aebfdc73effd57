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

Color shade(Color c, float f) { return {clamp01(c.r * f), clamp01(c.g * f), clamp01(c.b * f), c.a}; }

GameObject* group(GameObject* parent, const char* name) { return createObject(name, parent); }

}  // namespace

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
  GameObject* c = group(parent, name);
  const float h = size * 0.5f;
  part(c, "Body", Shape::Box, kWood, {0, h, 0}, {size * 0.96f, size * 0.96f, size * 0.96f});
  // Edge battens on the four vertical edges and a diagonal brace on two faces.
  for (int i = 0; i < 4; ++i) {
    const float x = (i & 1) ? h : -h;
    const float z = (i & 2) ? h : -h;
    part(c, "Edge", Shape::Box, kWoodDark, {x * 0.97f, h, z * 0.97f}, {size * 0.12f, size, size * 0.12f});
  }
  for (const float z : {-h, h})
    part(c, "Brace", Shape::Box, kWoodDark, {0, h, z * 0.99f}, {size * 1.2f, size * 0.1f, size * 0.05f}, {0, 0, 45});
  for (const float x : {-h, h})
    part(c, "Brace", Shape::Box, kWoodDark, {x * 0.99f, h, 0}, {size * 0.05f, size * 0.1f, size * 1.2f}, {45, 0, 0});
  return c;
}

GameObject* building(GameObject* parent, const char* name, Vec3 size, Color wall) {
  GameObject* b = group(parent, name);
  part(b, "Walls", Shape::Box, wall, {0, size.y * 0.5f, 0}, size);
  part(b, "Base", Shape::Box, shade(wall, 0.6f), {0, 0.4f, 0}, {size.x + 0.2f, 0.8f, size.z + 0.2f});
  part(b, "RoofLedge", Shape::Box, shade(wall, 0.75f), {0, size.y + 0.15f, 0}, {size.x + 0.4f, 0.3f, size.z + 0.4f});
  part(b, "RoofBox", Shape::Box, kMetal, {size.x * 0.2f, size.y + 0.8f, -size.z * 0.15f}, {2.0f, 1.2f, 1.6f});
  // Rows of dark windows on all four faces, one storey each 3 m, starting above the door.
  const int storeys = std::max(1, static_cast<int>((size.y - 1.5f) / 3.0f));
  for (int face = 0; face < 4; ++face) {
    const bool alongX = face < 2;
    const float sideLength = alongX ? size.x : size.z;
    const float out = (alongX ? size.z : size.x) * 0.5f + 0.03f;
    const float sign = (face % 2 == 0) ? 1.0f : -1.0f;
    const int columns = std::max(1, static_cast<int>(sideLength / 3.0f));
    for (int s = 0; s < storeys; ++s)
      for (int c = 0; c < columns; ++c) {
        const float along = (static_cast<float>(c) + 0.5f) / static_cast<float>(columns) * sideLength - sideLength * 0.5f;
        const float y = 2.2f + 3.0f * static_cast<float>(s);
        if (y + 0.8f > size.y) continue;
        const Vec3 pos = alongX ? Vec3{along, y, out * sign} : Vec3{out * sign, y, along};
        const Vec3 dim = alongX ? Vec3{1.3f, 1.5f, 0.06f} : Vec3{0.06f, 1.5f, 1.3f};
        part(b, "Window", Shape::Box, kGlassDark, pos, dim);
      }
  }
  part(b, "Door", Shape::Box, kWoodDark, {0, 1.1f, -size.z * 0.5f - 0.04f}, {1.4f, 2.2f, 0.08f});
  return b;
}

GameObject* barrier(GameObject* parent, const char* name, float length) {
  GameObject* b = group(parent, name);
  part(b, "Foot", Shape::Box, kConcrete, {0, 0.2f, 0}, {0.6f, 0.4f, length});
  part(b, "Top", Shape::Box, shade(kConcrete, 1.05f), {0, 0.65f, 0}, {0.3f, 0.5f, length});
  part(b, "Stripe", Shape::Box, Color{0.85f, 0.6f, 0.1f}, {0, 0.75f, 0}, {0.32f, 0.12f, length * 0.9f});
  return b;
}

GameObject* car(GameObject* parent, const char* name, Color paint) {
  GameObject* c = group(parent, name);
  part(c, "Body", Shape::Box, paint, {0, 0.65f, 0}, {1.9f, 0.7f, 4.2f});
  part(c, "Cabin", Shape::Box, shade(paint, 0.85f), {0, 1.25f, -0.2f}, {1.7f, 0.6f, 2.2f});
  part(c, "Windscreen", Shape::Box, kGlassDark, {0, 1.25f, 0.92f}, {1.6f, 0.5f, 0.05f}, {-20, 0, 0});
  for (int i = 0; i < 4; ++i) {
    const float x = (i & 1) ? 0.85f : -0.85f;
    const float z = (i & 2) ? 1.35f : -1.35f;
    part(c, "Wheel", Shape::Cylinder, Color{0.08f, 0.08f, 0.08f}, {x, 0.35f, z}, {0.7f, 0.3f, 0.7f}, {0, 0, 90});
  }
  part(c, "Rust", Shape::Box, kRust, {0.5f, 1.01f, 1.5f}, {0.6f, 0.02f, 0.7f});
  return c;
}

GameObject* labTank(GameObject* parent, const char* name, Color liquid) {
  GameObject* t = group(parent, name);
  part(t, "Base", Shape::Cylinder, kMetal, {0, 0.25f, 0}, {1.8f, 0.5f, 1.8f});
  part(t, "Liquid", Shape::Cylinder, liquid, {0, 1.5f, 0}, {1.4f, 2.0f, 1.4f}, {}, shade(liquid, 0.5f));
  part(t, "Cap", Shape::Cylinder, kMetal, {0, 2.75f, 0}, {1.8f, 0.5f, 1.8f});
  part(t, "Pipe", Shape::Cylinder, kMetal, {0.6f, 3.4f, 0}, {0.2f, 1.0f, 0.2f});
  return t;
}

GameObject* labBench(GameObject* parent, const char* name) {
  GameObject* b = group(parent, name);
  part(b, "Top", Shape::Box, Color{0.85f, 0.87f, 0.9f}, {0, 0.95f, 0}, {3.0f, 0.1f, 1.0f});
  part(b, "Cabinet", Shape::Box, Color{0.7f, 0.72f, 0.76f}, {0, 0.45f, 0}, {2.9f, 0.9f, 0.9f});
  part(b, "Flask", Shape::Sphere, Color{0.3f, 0.9f, 0.4f}, {-0.8f, 1.15f, 0.1f}, {0.3f, 0.3f, 0.3f}, {}, Color{0.1f, 0.4f, 0.15f});
  part(b, "Screen", Shape::Box, Color{0.1f, 0.1f, 0.12f}, {0.6f, 1.3f, 0.2f}, {0.8f, 0.5f, 0.05f}, {}, Color{0.05f, 0.2f, 0.3f});
  return b;
}

GameObject* lamp(GameObject* parent, const char* name) {
  GameObject* l = group(parent, name);
  part(l, "Pole", Shape::Cylinder, kMetal, {0, 2.5f, 0}, {0.15f, 5.0f, 0.15f});
  part(l, "Arm", Shape::Box, kMetal, {0, 4.9f, 0.5f}, {0.1f, 0.1f, 1.0f});
  part(l, "Light", Shape::Box, Color{1.0f, 0.95f, 0.7f}, {0, 4.8f, 0.95f}, {0.4f, 0.12f, 0.3f}, {}, Color{0.9f, 0.85f, 0.5f});
  return l;
}

}  // namespace ob::content::models
