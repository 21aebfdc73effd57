// Meshes built in code: triangle lists with normals and texture coordinates, shared between
// renderers through MeshPtr. A mesh never changes once built; the renderer uploads it on first
// use and frees the upload when the last MeshPtr to it is gone.
//
// Winding: seen from the side a normal points to, a triangle's corners run clockwise (with
// this left-handed frame that is also (b - a) x (c - a) pointing along the outward normal).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace ob {

class Mesh {
 public:
  Mesh();
  std::vector<Vec3> positions;        // Metres, in the object's space
  std::vector<Vec3> normals;          // Unit length, one per position
  std::vector<Vec2> uvs;              // One per position; (0,0) top left of a texture
  std::vector<std::uint32_t> indices; // Three per triangle
  std::vector<Color> colors;          // Optional, one per position: multiplies the material colour (empty: white)

  std::uint64_t id() const { return id_; }   // Unique for the run; the renderer's upload key
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  Vec3 boundsMin() const;   // Worked out once per vertex count, so asking every frame is cheap
  Vec3 boundsMax() const;

 private:
  struct Bounds {
    std::size_t vertexCount = static_cast<std::size_t>(-1);
    Vec3 lo;
    Vec3 hi;
  };
  const Bounds& bounds() const;
  std::uint64_t id_ = 0;
  mutable Bounds bounds_;
};

using MeshPtr = std::shared_ptr<const Mesh>;

namespace meshes {

MeshPtr box(Vec3 size = Vec3::one());                              // Centred; size in metres per axis
MeshPtr sphere(float radius = 0.5f, int segments = 24, int rings = 16);   // segments >= 3, rings >= 2
// Axis along y, total height including both caps (height >= 2 * radius); centred.
MeshPtr capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int capRings = 6);
MeshPtr cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);   // Axis along y, capped, centred
// A flat ground in the x-z plane facing +y, centred; subdivisions >= 1 per side.
MeshPtr plane(Vec2 size = {10.0f, 10.0f}, int subdivisions = 1);
MeshPtr quad(Vec2 size = {1.0f, 1.0f});                            // In the x-y plane facing -z (toward a camera behind it)
// From vertex arrays. Missing normals (empty) are computed by averaging face normals; missing
// uvs are zero. Triangles with an index out of range are dropped with one warning.
MeshPtr fromArrays(std::span<const Vec3> positions, std::span<const std::uint32_t> indices,
                   std::span<const Vec3> normals = {}, std::span<const Vec2> uvs = {});

}  // namespace meshes
}  // namespace ob
