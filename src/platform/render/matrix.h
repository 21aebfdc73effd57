// 4x4 matrices for the renderer and the camera helpers: plain values, column-major (the layout
// OpenGL takes), acting on column vectors (p' = M * p). Projections follow the world frame of
// math.h: left-handed, the camera looks along +z, and clip depth runs -1 (near) to +1 (far).
#pragma once
#include "platform/core/math.h"

namespace ob {

struct Vec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};   // m[column * 4 + row]

  float& at(int row, int column) { return m[column * 4 + row]; }
  float at(int row, int column) const { return m[column * 4 + row]; }

  static Mat4 identity() { return {}; }
  static Mat4 translation(Vec3 t);
  static Mat4 scaling(Vec3 s);
  static Mat4 rotation(Quat q);
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);                 // Scale, then rotate, then translate
  // Vertical field of view in degrees (0 < fov < 180); aspect = width / height; 0 < near < far, metres.
  static Mat4 perspective(float fovDegrees, float aspect, float nearClip, float farClip);
  // halfHeight: half the view's height in world units (a camera's orthographic size).
  static Mat4 orthographic(float halfHeight, float aspect, float nearClip, float farClip);
  // Screen pixels (origin lower left) to clip space, for the 2D overlay.
  static Mat4 pixels(float width, float height);

  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(Vec4 v) const;
  Vec3 transformPoint(Vec3 p) const;        // With the perspective divide
  Vec3 transformDirection(Vec3 d) const;    // Upper 3x3 only
  Mat4 inverse() const;                     // General inverse; identity for a singular matrix
  Mat4 transposed() const;
};

// The camera's view matrix: world to camera space for a camera at position with rotation (no scale).
Mat4 viewMatrix(Vec3 position, Quat rotation);
// The matrix that carries normals for a model matrix (inverse transpose of its upper 3x3).
Mat4 normalMatrix(const Mat4& model);

}  // namespace ob
