/*
 * Holds the angle, stepping and rotation maths behind the header's declarations. Angles stay in
 * degrees and are converted only around the trigonometric calls, and lengths are checked before
 * anything is divided by them. Rotations made from directions come out at unit length, which slerp
 * and the rotating of vectors count on.
 */
#include "platform/core/math.h"

namespace ob {

// The range may run downwards: from 10 to 0, the value 2.5 gives 0.75.
float inverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return clamp01((v - a) / (b - a));
}

float moveTowards(float current, float target, float maxDelta) {
  // Returns the target itself, so the last step lands exactly and never overshoots. A negative
  // maxDelta moves away from the target.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + sign(target - current) * maxDelta;
}

float repeat(float t, float length) {
  if (length <= 0.0f) return 0.0f;
  // floor rounds down, so negatives wrap upwards: -30 with length 360 gives 330. The clamp catches
  // rounding just outside the range.
  return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
  // With length 5, t = 7 gives r = 7 and the result 3, on the way back down.
  const float r = repeat(t, length * 2.0f);
  return length - std::fabs(r - length);
}

float deltaAngle(float fromDeg, float toDeg) {
  // From 10 to 350 the wrapped difference is 340, which becomes -20. Exactly half a turn stays
  // +180.
  float d = repeat(toDeg - fromDeg, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// The result is not wrapped: half way from 350 to 10 is 360, not 0.
float lerpAngle(float aDeg, float bDeg, float t) { return aDeg + deltaAngle(aDeg, bDeg) * clamp01(t); }

float smoothStep(float from, float to, float t) {
  const float u = clamp01(t);
  const float s = -2.0f * u * u * u + 3.0f * u * u;
  return to * s + from * (1.0f - s);
}

Vec2 Vec2::normalized() const {
  const float len = length();
  return len > kEpsilon ? *this / len : Vec2{};
}

Vec3 Vec3::normalized() const {
  const float len = length();
  return len > kEpsilon ? *this / len : Vec3{};
}

float angle(Vec3 from, Vec3 to) {
  const float denom = std::sqrt(from.sqrLength() * to.sqrLength());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine just past 1, where acos gives NaN.
  return std::acos(clamp(dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  const float a = angle(from, to);
  // The axis decides only the sign: from forward to right is +90 about up.
  return dot(axis, cross(from, to)) < 0.0f ? -a : a;
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
  const Vec3 d = target - current;
  const float len = d.length();
  if (len <= maxDistance || len < kEpsilon) return target;
  return current + d / len * maxDistance;
}

Vec3 rotateTowards(Vec3 current, Vec3 target, float maxDegrees, float maxMagnitudeDelta) {
  const float curLen = current.length();
  const float tgtLen = target.length();
  if (curLen < kEpsilon || tgtLen < kEpsilon) return moveTowards(current, target, maxMagnitudeDelta);
  const Vec3 from = current / curLen;
  const Vec3 to = target / tgtLen;
  const float between = angle(from, to);
  const float newLen = moveTowards(curLen, tgtLen, maxMagnitudeDelta);
  if (between <= maxDegrees || between < kEpsilon) return to * newLen;
  Vec3 axis = cross(from, to);
  // Opposite vectors have no cross product, so another perpendicular axis is made, from up unless
  // the vector itself is nearly vertical.
  if (axis.sqrLength() < kEpsilon) axis = std::fabs(from.y) < 0.99f ? cross(from, Vec3::up()) : cross(from, Vec3::right());
  return (Quat::angleAxis(maxDegrees, axis) * from) * newLen;
}

Vec3 project(Vec3 v, Vec3 onNormal) {
  const float sq = onNormal.sqrLength();
  if (sq < kEpsilon) return {};
  // Dividing by the squared length means onNormal need not be a unit vector.
  return onNormal * (dot(v, onNormal) / sq);
}

Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) { return v - project(v, planeNormal); }
Vec3 reflect(Vec3 d, Vec3 n) { return d - n * (2.0f * dot(d, n)); }

Vec3 clampLength(Vec3 v, float maxLength) {
  const float len = v.length();
  return len > maxLength && len > 0.0f ? v * (maxLength / len) : v;
}

// ---- Quat ----

Quat Quat::angleAxis(float angleDeg, Vec3 axis) {
  const Vec3 n = axis.normalized();
  const float half = angleDeg * kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(float pitchDeg, float yawDeg, float rollDeg) {
  // The rightmost factor acts first.
  return angleAxis(yawDeg, Vec3::up()) * angleAxis(pitchDeg, Vec3::right()) * angleAxis(rollDeg, Vec3::forward());
}

Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w,
          w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
  const Vec3 q{x, y, z};
  // Gives the same as q * v * inverse(q) with fewer multiplications, but only for a unit
  // quaternion.
  const Vec3 t = cross(q, v) * 2.0f;
  return v + t * w + cross(q, t);
}

Quat Quat::normalized() const {
  const float len = std::sqrt(dot(*this, *this));
  if (len < kEpsilon) return identity();
  return {x / len, y / len, z / len, w / len};
}

namespace {

// Quaternion from an orthonormal basis given as the matrix columns.
Quat fromBasis(Vec3 right, Vec3 up, Vec3 fwd) {
  const float m00 = right.x, m01 = up.x, m02 = fwd.x;
  const float m10 = right.y, m11 = up.y, m12 = fwd.y;
  const float m20 = right.z, m21 = up.z, m22 = fwd.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // Each branch solves first for a component that is large enough to divide by. A half turn about
  // y has diagonal -1, 1, -1, so the third branch gives s = 4 and y = 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

float wrap360(float deg) {
  float d = std::fmod(deg, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // A tiny negative plus 360 can round to exactly 360, which must become 0.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

}  // namespace

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = forward.normalized();
  if (f.sqrLength() < kEpsilon) return identity();
  Vec3 r = cross(up, f);
  // Up lies along the view direction and fixes no right side, so another reference axis is taken.
  if (r.sqrLength() < kEpsilon) r = cross(std::fabs(f.y) < 0.99f ? Vec3::up() : Vec3::back(), f);
  r = r.normalized();
  // Rebuilt from the other two, so the basis is square even when the given up was tilted.
  const Vec3 u = cross(f, r);
  return fromBasis(r, u, f);
}

Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
  const Vec3 a = from.normalized();
  const Vec3 b = to.normalized();
  const float d = dot(a, b);
  if (d > 1.0f - 1e-6f) return identity();
  // At a half turn both the cross product and 1 + d vanish, so any axis perpendicular to a is
  // used.
  if (d < -1.0f + 1e-6f) {
    Vec3 axis = cross(Vec3::right(), a);
    if (axis.sqrLength() < kEpsilon) axis = cross(Vec3::up(), a);
    return angleAxis(180.0f, axis);
  }
  const Vec3 c = cross(a, b);
  // For unit vectors these parts are the half-angle quaternion times a common factor, which
  // normalizing removes.
  return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Vec3 Quat::eulerAngles() const {
  // Rotation matrix entries needed for the yaw * pitch * roll order.
  const Quat q = normalized();
  const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
  const float m12 = 2.0f * (q.y * q.z - q.w * q.x);
  const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
  const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  const float m20 = 2.0f * (q.x * q.z - q.w * q.y);
  const float sx = clamp(-m12, -1.0f, 1.0f);
  float pitch = std::asin(sx);
  float yaw = 0.0f;
  float roll = 0.0f;
  // Near straight up or down, yaw and roll turn about the same line, so roll stays 0 and yaw takes
  // the whole turn.
  if (std::fabs(sx) < 0.9999f) {
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  } else {
    yaw = std::atan2(-m20, m00);
  }
  return {wrap360(pitch * kRad2Deg), wrap360(yaw * kRad2Deg), wrap360(roll * kRad2Deg)};
}

float angle(Quat a, Quat b) {
  // q and -q are the same rotation, hence the absolute value; the dot gives half the angle, hence
  // the doubling.
  const float d = std::fabs(dot(a.normalized(), b.normalized()));
  return d > 1.0f - 1e-7f ? 0.0f : std::acos(std::min(d, 1.0f)) * 2.0f * kRad2Deg;
}

Quat slerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  float d = dot(a, b);
  // Flipping b keeps its rotation but makes the blend take the shorter way.
  if (d < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // sin(theta) is almost zero here, so a straight blend replaces the division.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.normalized();
  }
  const float theta = std::acos(d);
  const float s = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / s;
  const float wb = std::sin(t * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
  const float between = angle(from, to);
  if (between < 1e-4f) return to;
  // With 90 degrees between them and a limit of 30, t is 1/3.
  return slerp(from, to, std::min(1.0f, maxDegrees / between));
}

bool approximately(Quat a, Quat b, float toleranceDeg) { return angle(a, b) <= toleranceDeg; }

}  // namespace ob
