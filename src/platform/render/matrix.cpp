/*
 * Builds the transforms that carry points from object space through world and camera space to clip
 * space, and the algebra to combine and undo them. Each builder starts from the identity that a
 * default Mat4 holds and overwrites just the cells it needs. Products apply the right-hand matrix
 * first, so a full chain reads projection * view * model. The functions return new values and keep
 * no state, so they need no particular call order.
 */
#include "platform/render/matrix.h"

#include <cmath>

namespace ob {

Mat4 Mat4::translation(Vec3 t) {
  Mat4 r;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Mat4 Mat4::scaling(Vec3 s) {
  Mat4 r;
  r.at(0, 0) = s.x;
  r.at(1, 1) = s.y;
  r.at(2, 2) = s.z;
  return r;
}

Mat4 Mat4::rotation(Quat q) {
  // The columns are the rotated axes, so the matrix agrees with Quat::operator*(Vec3).
  const Vec3 x = q * Vec3::right();
  const Vec3 y = q * Vec3::up();
  const Vec3 z = q * Vec3::forward();
  Mat4 r;
  r.at(0, 0) = x.x; r.at(1, 0) = x.y; r.at(2, 0) = x.z;
  r.at(0, 1) = y.x; r.at(1, 1) = y.y; r.at(2, 1) = y.z;
  r.at(0, 2) = z.x; r.at(1, 2) = z.y; r.at(2, 2) = z.z;
  return r;
}

// Gives translation * rotation * scaling without two full matrix products. Multiplying by a scale
// on the right stretches columns, so column 0 takes s.x, column 1 s.y and column 2 s.z, and the
// translation then fills the untouched last column.
Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
  Mat4 out = rotation(r);
  for (int row = 0; row < 3; ++row) {
    out.at(row, 0) *= s.x;
    out.at(row, 1) *= s.y;
    out.at(row, 2) *= s.z;
  }
  out.at(0, 3) = t.x;
  out.at(1, 3) = t.y;
  out.at(2, 3) = t.z;
  return out;
}

Mat4 Mat4::perspective(float fovDegrees, float aspect, float nearClip, float farClip) {
  // The cotangent of half the field of view: at 90 degrees f is 1, so a point as high as it is far
  // away lands on the top edge of the view.
  const float f = 1.0f / std::tan(fovDegrees * kDeg2Rad * 0.5f);
  Mat4 r;
  r.at(0, 0) = f / aspect;
  r.at(1, 1) = f;
  // These two terms put depth at -1 on the near plane and +1 on the far one after the divide by w.
  // With near 1 and far 3 they are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1.
  r.at(2, 2) = (farClip + nearClip) / (farClip - nearClip);
  r.at(2, 3) = -2.0f * farClip * nearClip / (farClip - nearClip);
  // Copies camera-space z into w, so the later divide shrinks distant things. The identity's 1 in
  // the corner must be cleared as well, or w would be z + 1.
  r.at(3, 2) = 1.0f;
  r.at(3, 3) = 0.0f;
  return r;
}

Mat4 Mat4::orthographic(float halfHeight, float aspect, float nearClip, float farClip) {
  Mat4 r;
  r.at(0, 0) = 1.0f / (halfHeight * aspect);
  r.at(1, 1) = 1.0f / halfHeight;
  // Depth stays linear here because w remains 1. With near 1 and far 3 the scale is 1 and the
  // offset -2, so z = 1 maps to -1 and z = 3 to +1.
  r.at(2, 2) = 2.0f / (farClip - nearClip);
  r.at(2, 3) = -(farClip + nearClip) / (farClip - nearClip);
  return r;
}

// Stretches 0..width and 0..height to 0..2, then shifts by -1: at width 800, x = 0 gives -1, 400
// gives 0 and 800 gives +1. Depth passes through unchanged.
Mat4 Mat4::pixels(float width, float height) {
  Mat4 r;
  r.at(0, 0) = 2.0f / width;
  r.at(1, 1) = 2.0f / height;
  r.at(0, 3) = -1.0f;
  r.at(1, 3) = -1.0f;
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  // The result goes into a separate matrix, so m = m * m reads its operands unaltered.
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, col);
      r.at(row, col) = sum;
    }
  return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vec3 Mat4::transformPoint(Vec3 p) const {
  const Vec4 r = *this * Vec4{p.x, p.y, p.z, 1.0f};
  // Under a perspective matrix w is close to 0 for points level with the camera. Those skip the
  // divide and return undivided coordinates instead of infinities.
  const float w = std::fabs(r.w) > kEpsilon ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

Vec3 Mat4::transformDirection(Vec3 d) const {
  // With w = 0 the translation column contributes nothing. Scale still applies, so the result need
  // not be unit length.
  const Vec4 r = *this * Vec4{d.x, d.y, d.z, 0.0f};
  return {r.x, r.y, r.z};
}

Mat4 Mat4::transposed() const {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r.at(row, col) = at(col, row);
  return r;
}

// Fills inv with the adjugate, the transposed matrix of cofactors, then divides it by the
// determinant. The formula holds for row or column storage alike, because transposing the input
// transposes the inverse.
Mat4 Mat4::inverse() const {
  // Cofactor expansion (the layout-independent form used by most math libraries).
  const float* a = m;
  float inv[16] = {};
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Reuses the cofactors already computed: the first column of the matrix times the first row of
  // the adjugate is the determinant.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The limit is absolute, so very small scales count as singular too: a uniform scale of 0.00005
  // has a determinant of about 1.25e-13 and yields the identity.
  if (std::fabs(det) < 1e-12f) return identity();
  Mat4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

// Inverts the camera's placement by undoing its steps in reverse order: first move the camera to
// the origin, then turn the world by the opposite rotation. For an unrotated camera at (0, 0,
// -10), the world origin ends up at z = 10, in front of it.
Mat4 viewMatrix(Vec3 position, Quat rotation) {
  return Mat4::rotation(rotation.inverse()) * Mat4::translation(-position);
}

// Keeps normals perpendicular to surfaces under uneven scale: a model stretched by 2 along x has
// its normals' x halved. Results are not unit length, so they need normalizing after use. A model
// with a zero scale on some axis is singular and gets the identity.
Mat4 normalMatrix(const Mat4& model) {
  Mat4 upper = model;
  // Clearing the translation and the bottom row makes the 4x4 inverse contain exactly the inverse
  // of the 3x3 part.
  for (int i = 0; i < 3; ++i) {
    upper.at(i, 3) = 0.0f;
    upper.at(3, i) = 0.0f;
  }
  upper.at(3, 3) = 1.0f;
  return upper.inverse().transposed();
}

}  // namespace ob
