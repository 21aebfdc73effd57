/*
 * Builds the stock shapes and meshes from caller data. The shape builders append vertices first
 * and then triangles that refer to them, through helpers that keep positions, normals and uvs the
 * same length and let an outward direction decide the winding. Round shapes describe a profile
 * from top to bottom and spin it about y. Builders clamp their segment and ring counts to workable
 * minimums, and return the finished mesh as a pointer to const, so callers cannot alter it. Bounds
 * are worked out on demand and cached inside the mesh.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/log.h"

namespace ob {
namespace {

// Atomic, so meshes built on different threads still get distinct ids. Counting starts at 1, which
// leaves 0 unused.
std::atomic<std::uint64_t> nextMeshId{1};

// Appends vertex (p, n, uv) and returns its index.
std::uint32_t addVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return static_cast<std::uint32_t>(m.positions.size() - 1);
}

// Appends triangle (a, b, c), reordering it so that it winds clockwise seen from along `outward`.
void addTriangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward) {
  // The cross product points to the side from which the corners run clockwise. If that is against
  // `outward`, swapping two corners turns the triangle over, so callers may pass corners in either
  // order. The three vertices must already be in the mesh.
  const Vec3 face = cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
  if (dot(face, outward) < 0.0f) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// A surface of revolution about y: one ring of vertices per (radius, y, normal) profile point.
struct ProfilePoint {
  float radius = 0.0f;
  float y = 0.0f;
  Vec2 normal;   // (outward, up) in the profile plane
  float v = 0.0f;
};

// Adds one ring per profile point and joins neighbouring rings with two triangles per segment.
// Existing vertices are kept: new indices are offset by base, so further parts can be added to the
// same mesh.
void addRevolution(Mesh& m, std::span<const ProfilePoint> profile, int segments) {
  const auto base = static_cast<std::uint32_t>(m.positions.size());
  const int ringSize = segments + 1;   // The seam is duplicated so uvs wrap cleanly
  for (const ProfilePoint& p : profile)
    for (int s = 0; s <= segments; ++s) {
      // The angle starts at +z and turns towards +x. The last step, s == segments, repeats the
      // first position but has u = 1 instead of 0.
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float cx = std::sin(a);
      const float cz = std::cos(a);
      const Vec3 n = Vec3{cx * p.normal.x, p.normal.y, cz * p.normal.x}.normalized();
      addVertex(m, {cx * p.radius, p.y, cz * p.radius}, n, {static_cast<float>(s) / segments, p.v});
    }
  for (std::size_t r = 0; r + 1 < profile.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      // i0 and i1 are neighbours on this ring, and i2 and i3 lie beneath them on the next. With 24
      // segments a ring has 25 vertices, so i2 is i0 + 25.
      const std::uint32_t i0 = base + static_cast<std::uint32_t>(r * ringSize + s);
      const std::uint32_t i1 = i0 + 1;
      const std::uint32_t i2 = i0 + static_cast<std::uint32_t>(ringSize);
      const std::uint32_t i3 = i2 + 1;
      // Outward: the average normal of the four corners (degenerate pole triangles are skipped).
      const Vec3 out = m.normals[i0] + m.normals[i1] + m.normals[i2] + m.normals[i3];
      // At a pole a whole ring shares one point, so one triangle of each quad has no area. The
      // test uses a small limit rather than zero because sin(kPi) in floats is not exactly 0,
      // which leaves the bottom ring a tiny radius.
      if (cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]).sqrLength() > 1e-14f)
        addTriangle(m, i0, i1, i2, out);
      if (cross(m.positions[i2] - m.positions[i1], m.positions[i3] - m.positions[i1]).sqrLength() > 1e-14f)
        addTriangle(m, i1, i3, i2, out);
    }
}

// A flat disc at height y facing up (+1) or down (-1).
void addDisc(Mesh& m, float radius, float y, float facing, int segments) {
  const Vec3 n{0.0f, facing, 0.0f};
  const std::uint32_t centre = addVertex(m, {0.0f, y, 0.0f}, n, {0.5f, 0.5f});
  const auto first = static_cast<std::uint32_t>(m.positions.size());
  for (int s = 0; s <= segments; ++s) {
    const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    addVertex(m, {std::sin(a) * radius, y, std::cos(a) * radius}, n, {0.5f + 0.5f * std::sin(a), 0.5f - 0.5f * std::cos(a)});
  }
  for (int s = 0; s < segments; ++s) addTriangle(m, centre, first + s, first + s + 1, n);
}

}  // namespace

Mesh::Mesh() : id_(nextMeshId++) {}

const Mesh::Bounds& Mesh::bounds() const {
  // The vertex count is the cache key. It starts at the largest size_t, so the first call computes
  // the box even for an empty mesh. Moving vertices without changing their number keeps the old
  // box.
  if (bounds_.vertexCount == positions.size()) return bounds_;
  bounds_.vertexCount = positions.size();
  // Starting from the first vertex, not the origin, keeps the origin out of the box of a mesh that
  // lies away from it.
  bounds_.lo = bounds_.hi = positions.empty() ? Vec3{} : positions.front();
  for (const Vec3& p : positions) {
    bounds_.lo = {std::min(bounds_.lo.x, p.x), std::min(bounds_.lo.y, p.y), std::min(bounds_.lo.z, p.z)};
    bounds_.hi = {std::max(bounds_.hi.x, p.x), std::max(bounds_.hi.y, p.y), std::max(bounds_.hi.z, p.z)};
  }
  return bounds_;
}

Vec3 Mesh::boundsMin() const { return bounds().lo; }
Vec3 Mesh::boundsMax() const { return bounds().hi; }

namespace meshes {

MeshPtr box(Vec3 size) {
  auto m = std::make_shared<Mesh>();
  const Vec3 h = size * 0.5f;
  // Each face: its normal and two axes spanning it.
  const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                            {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                            {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  // Every face gets four vertices of its own, 24 in total, because corners shared between faces
  // could not carry a separate flat normal for each.
  for (const auto& f : faces) {
    const Vec3 n = f[0];
    const Vec3 u = f[1];
    const Vec3 v = f[2];
    std::uint32_t idx[4] = {};
    const float su[4] = {-1, 1, 1, -1};
    const float sv[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
      // n + u * su + v * sv is a corner of the cube from -1 to 1, which h then stretches per axis.
      // For size (2, 4, 6) the corner (1, -1, -1) becomes (1, -2, -3).
      const Vec3 p = scale(n + u * su[i] + v * sv[i], h);
      idx[i] = addVertex(*m, p, n, {(su[i] + 1.0f) * 0.5f, (1.0f - sv[i]) * 0.5f});
    }
    addTriangle(*m, idx[0], idx[1], idx[2], n);
    addTriangle(*m, idx[0], idx[2], idx[3], n);
  }
  return m;
}

MeshPtr sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  auto m = std::make_shared<Mesh>();
  std::vector<ProfilePoint> profile;
  // rings counts the bands between pole and pole, so the profile has rings + 1 points. On a sphere
  // the normal is simply the direction from the centre.
  for (int r = 0; r <= rings; ++r) {
    const float a = kPi * static_cast<float>(r) / static_cast<float>(rings);   // 0 at the top
    const Vec2 n{std::sin(a), std::cos(a)};
    profile.push_back({radius * n.x, radius * n.y, n, static_cast<float>(r) / rings});
  }
  addRevolution(*m, profile, segments);
  return m;
}

MeshPtr capsule(float radius, float height, int segments, int capRings) {
  segments = std::max(segments, 3);
  capRings = std::max(capRings, 1);
  // Without this, a height below two radii would make half negative and push the caps through each
  // other. At exactly two radii half is 0 and the shape is a sphere.
  height = std::max(height, 2.0f * radius);
  auto m = std::make_shared<Mesh>();
  const float half = height * 0.5f - radius;   // Centre of each cap's sphere
  std::vector<ProfilePoint> profile;
  for (int r = 0; r <= capRings; ++r) {        // Top cap, pole to equator
    const float a = 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
    const Vec2 n{std::sin(a), std::cos(a)};
    profile.push_back({radius * n.x, half + radius * n.y, n, 0.0f});
  }
  // The equator appears twice, at +half and -half, and the band between these two rings forms the
  // straight wall. When half is 0 that band has no area and addRevolution leaves it out.
  for (int r = 0; r <= capRings; ++r) {        // Bottom cap, equator to pole
    const float a = 0.5f * kPi + 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
    const Vec2 n{std::sin(a), std::cos(a)};
    profile.push_back({radius * n.x, -half + radius * n.y, n, 0.0f});
  }
  // Sets v by height rather than by ring, so the texture is not squeezed into the caps: the top
  // pole gets 0, the middle 0.5 and the bottom pole 1.
  for (ProfilePoint& p : profile) p.v = 0.5f - p.y / height;
  addRevolution(*m, profile, segments);
  return m;
}

MeshPtr cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  auto m = std::make_shared<Mesh>();
  const float h = height * 0.5f;
  const ProfilePoint side[2] = {{radius, h, {1, 0}, 0.0f}, {radius, -h, {1, 0}, 1.0f}};
  addRevolution(*m, side, segments);
  // The discs bring their own rim vertices, since the wall's normals point sideways and sharing
  // them would shade the edge as if it were rounded.
  addDisc(*m, radius, h, 1.0f, segments);
  addDisc(*m, radius, -h, -1.0f, segments);
  return m;
}

MeshPtr plane(Vec2 size, int subdivisions) {
  subdivisions = std::max(subdivisions, 1);
  auto m = std::make_shared<Mesh>();
  const Vec3 up = Vec3::up();
  // One more vertex than cells per side: 2 subdivisions make a 3 x 3 grid, and the vertex one row
  // further along z is n indices later.
  const int n = subdivisions + 1;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const float u = static_cast<float>(x) / subdivisions;
      const float v = static_cast<float>(z) / subdivisions;
      addVertex(*m, {(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y}, up, {u, 1.0f - v});
    }
  for (int z = 0; z < subdivisions; ++z)
    for (int x = 0; x < subdivisions; ++x) {
      const auto i0 = static_cast<std::uint32_t>(z * n + x);
      addTriangle(*m, i0, i0 + 1, i0 + n + 1, up);
      addTriangle(*m, i0, i0 + n + 1, i0 + n, up);
    }
  return m;
}

MeshPtr quad(Vec2 size) {
  auto m = std::make_shared<Mesh>();
  const Vec3 n = Vec3::back();
  const Vec2 h = size * 0.5f;
  const std::uint32_t a = addVertex(*m, {-h.x, -h.y, 0.0f}, n, {0, 1});
  const std::uint32_t b = addVertex(*m, {h.x, -h.y, 0.0f}, n, {1, 1});
  const std::uint32_t c = addVertex(*m, {h.x, h.y, 0.0f}, n, {1, 0});
  const std::uint32_t d = addVertex(*m, {-h.x, h.y, 0.0f}, n, {0, 0});
  addTriangle(*m, a, b, c, n);
  addTriangle(*m, a, c, d, n);
  return m;
}

// Copies the caller's arrays, so they need not outlive the call. Normals or uvs whose count
// differs from the positions are treated as missing and replaced, not partly used.
MeshPtr fromArrays(std::span<const Vec3> positions, std::span<const std::uint32_t> indices,
                   std::span<const Vec3> normals, std::span<const Vec2> uvs) {
  auto m = std::make_shared<Mesh>();
  m->positions.assign(positions.begin(), positions.end());
  const std::size_t count = positions.size();
  bool dropped = false;
  // Testing i + 2 stops before an incomplete last triangle. Such leftovers raise the same single
  // warning as out-of-range indices.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count) {
      dropped = true;
      continue;
    }
    m->indices.insert(m->indices.end(), {indices[i], indices[i + 1], indices[i + 2]});
  }
  if (dropped || indices.size() % 3 != 0)
    log::warning("mesh: dropped triangles with indices beyond its %zu vertices", count);

  if (normals.size() == count) {
    m->normals.assign(normals.begin(), normals.end());
  } else {
    m->normals.assign(count, Vec3::zero());
    for (std::size_t i = 0; i < m->indices.size(); i += 3) {
      const std::uint32_t a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
      // Area-weighted face normal, outward for clockwise corners.
      const Vec3 face = cross(m->positions[b] - m->positions[a], m->positions[c] - m->positions[a]);
      // The cross product's length is twice the triangle's area, so large faces pull a shared
      // vertex's normal more than small ones.
      for (std::uint32_t v : {a, b, c}) m->normals[v] += face;
    }
    // A vertex that no triangle uses, or whose faces cancel out, has a zero sum that cannot be
    // normalized, so it points up instead.
    for (Vec3& n : m->normals) n = n.sqrLength() > 0.0f ? n.normalized() : Vec3::up();
  }
  if (uvs.size() == count)
    m->uvs.assign(uvs.begin(), uvs.end());
  else
    m->uvs.assign(count, Vec2{});
  return m;
}

}  // namespace meshes
}  // namespace ob
