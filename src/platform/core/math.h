// Plain value math: vectors, quaternions, colours, scalar helpers.
// World frame: y up, +z forward, +x right (left-handed). Angles given to users are degrees;
// positive pitch (about +x) looks down, positive yaw (about +y) turns right.
#pragma once
#include <algorithm>
#include <cmath>

namespace ob {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
// Compared with lengths in some places and with squared lengths in others; as a squared length it
// means a length of 0.001.
constexpr float kEpsilon = 1e-6f;

// ---- Scalars ----
constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Keeps whole numbers exact, where the float form would round large ones. lo must not exceed hi.
constexpr int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// NaN fails both comparisons and comes back as NaN.
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
// t is held to 0..1: from 2 to 6 at 1.5 this gives 6, while lerpUnclamped gives 8.
constexpr float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float inverseLerp(float a, float b, float v);     // Where v lies between a and b, clamped to 0..1
float moveTowards(float current, float target, float maxDelta);
float repeat(float t, float length);               // t wrapped into [0, length)
float pingPong(float t, float length);             // t bounced between 0 and length
float deltaAngle(float fromDeg, float toDeg);      // Shortest signed difference in degrees, -180..180
float lerpAngle(float aDeg, float bDeg, float t);  // Lerp along the shortest way round
float smoothStep(float from, float to, float t);   // Hermite ease between from and to
// The tolerance grows with the larger value: about 0.01 at 1000, but never less than 0.00001, so
// that values near zero can still match.
inline bool approximately(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::max(std::fabs(a), std::fabs(b))); }
// Zero counts as positive, so the result is never 0.
inline float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

// ---- 2-component vector (screen and interface positions) ----
struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  // Division by zero is not checked and gives infinities or NaN; normalized() tests the length
  // first.
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Exact comparison of each component, with no tolerance for rounding.
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  // Spares the square root when only comparing: a length within 5 is a squared length within 25.
  constexpr float sqrLength() const { return x * x + y * y; }
  // A length of kEpsilon or less gives the zero vector, so callers must not count on a unit
  // result.
  Vec2 normalized() const;
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }
constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
// Multiplies component by component, giving a vector, where dot() sums the products to one number.
constexpr Vec2 scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

// ---- 3-component vector (world units) ----
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  // In comparisons, square the limit as well.
  constexpr float sqrLength() const { return x * x + y * y + z * z; }
  Vec3 normalized() const;                       // Zero vector stays zero

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 down() { return {0, -1, 0}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 left() { return {-1, 0, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 back() { return {0, 0, -1}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order matters: up by forward gives right, and swapping them gives left. Parallel vectors
// give zero, which the rotation code tests for before using the result as an axis.
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
// Since t is clamped, the result does not run past either end.
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
float angle(Vec3 from, Vec3 to);                              // Unsigned angle in degrees, 0..180
float signedAngle(Vec3 from, Vec3 to, Vec3 axis);             // Degrees, sign by the axis
// Lands exactly on the target once it is within maxDistance, so repeated steps do not swing around
// it.
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);
Vec3 rotateTowards(Vec3 current, Vec3 target, float maxDegrees, float maxMagnitudeDelta);   // Turn by at most maxDegrees, length by at most maxMagnitudeDelta
// Takes away the part along the normal: (3, 4, 0) with normal up gives (3, 0, 0). A zero normal
// leaves v as it is.
Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal);
// onNormal may have any length: (3, 4, 0) onto (0, 2, 0) gives 8 / 4 = 2 times it, so (0, 4, 0).
// Onto a near-zero vector the result is zero.
Vec3 project(Vec3 v, Vec3 onNormal);
// Unlike project(), this needs a unit normal. With normal up, (1, -1, 0) becomes (1, 1, 0).
Vec3 reflect(Vec3 direction, Vec3 normal);
// Keeps the direction: (3, 4, 0) held to 2.5 becomes (1.5, 2, 0). Shorter vectors are unchanged.
Vec3 clampLength(Vec3 v, float maxLength);

// ---- Rotation ----
struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  // One, not zero, so that a default quaternion is the identity rotation.
  float w = 1.0f;

  constexpr Quat() = default;
  // Stores the parts as given; use normalized() if they may not have unit length.
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat identity() { return {}; }
  static Quat euler(float pitchDeg, float yawDeg, float rollDeg);   // Roll about z, then pitch about x, then yaw about y
  // x is pitch, y is yaw and z is roll, the same layout that eulerAngles() returns.
  static Quat euler(Vec3 anglesDeg) { return euler(anglesDeg.x, anglesDeg.y, anglesDeg.z); }
  // The axis may have any length above kEpsilon, as it is normalized first.
  static Quat angleAxis(float angleDeg, Vec3 axis);
  static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());     // +z along forward, +y toward up
  // Only the directions count, not the lengths. If either vector is near zero, the result is the
  // identity or another rotation with no useful meaning.
  static Quat fromToRotation(Vec3 from, Vec3 to);

  Vec3 eulerAngles() const;                      // Degrees, each in [0, 360)
  // Flipping the vector part inverts a unit quaternion only; for other lengths the result is off
  // by a scale.
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const;
  // Compares the stored numbers, so q and -q differ here although they rotate alike;
  // approximately() treats them as equal.
  constexpr bool operator==(const Quat&) const = default;
  Quat operator*(Quat o) const;                  // Apply o first, then this
  Vec3 operator*(Vec3 v) const;                  // Rotate a vector
};
// For unit quaternions the absolute value is the cosine of half the angle between them. A negative
// value means the two are stored with opposite signs.
constexpr float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
float angle(Quat a, Quat b);                                  // Degrees between two rotations
// t is clamped to 0..1. Both inputs should have unit length, since the dot product is used as a
// cosine.
Quat slerp(Quat a, Quat b, float t);
// Gives the target once the angle left is within maxDegrees. A negative limit does not turn away,
// because slerp clamps t to 0.
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
bool approximately(Quat a, Quat b, float toleranceDeg = 0.01f);

// ---- Colour, components 0..1 ----
struct Color {
  // The default is opaque white, which leaves a colour unchanged when multiplied with it.
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  // Tints channel by channel, alpha included. Nothing is clamped, but factors within 0..1 keep the
  // product there.
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  // Transparent black, so a blend from it darkens as well as fades in: half way to red is (0.5, 0,
  // 0, 0.5).
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
};
// Alpha is blended like the other channels, and colours are not weighted by it.
constexpr Color lerp(Color a, Color b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// ---- Rectangle (interface space) ----
struct Rect {
  float x = 0.0f;       // Left
  float y = 0.0f;       // Bottom
  float width = 0.0f;
  float height = 0.0f;
  // All four edges count as inside, so a point on the border of two touching rectangles is in
  // both: x = 10 lies in 0..10 and in 10..20. A negative width or height contains nothing.
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace ob
