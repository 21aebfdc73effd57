// Planning a frame: what is drawn, and what each camera sees of it in which order.
#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/decal.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/render_internal.h"
#include "platform/ui/sprite.h"

namespace ob::detail {
namespace {

// The six planes of a view-projection's frustum, each as (normal, offset) with inside >= 0.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& vp) {
    auto row = [&](int r) { return Vec4{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Vec4 a, Vec4 b, float s) { return Vec4{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s}; };
    planes[0] = add(r3, r0, 1.0f);
    planes[1] = add(r3, r0, -1.0f);
    planes[2] = add(r3, r1, 1.0f);
    planes[3] = add(r3, r1, -1.0f);
    planes[4] = add(r3, r2, 1.0f);
    planes[5] = add(r3, r2, -1.0f);
  }
  bool sphereVisible(Vec3 c, float radius) const {
    for (const Vec4& p : planes) {
      const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      if (len <= 0.0f) continue;
      if ((p.x * c.x + p.y * c.y + p.z * c.z + p.w) / len < -radius) return false;
    }
    return true;
  }
};

// The world-space bounding sphere of a mesh renderer.
void meshSphere(const MeshRenderer& m, Vec3& centre, float& radius) {
  const Vec3 lo = m.mesh->boundsMin();
  const Vec3 hi = m.mesh->boundsMax();
  const Transform& t = m.transform();
  const Vec3 s = t.lossyScale();
  const float maxScale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  centre = t.transformPoint((lo + hi) * 0.5f);
  radius = (hi - lo).length() * 0.5f * maxScale;
}

}  // namespace

Drawables gather() {
  Drawables d;
  for (MeshRenderer* m : findComponents<MeshRenderer>())
    if (m->mesh && !m->mesh->indices.empty()) d.meshes.push_back(m);
  d.decals = findComponents<Decal>();
  d.billboards = findComponents<Billboard>();
  for (ParticleSystem* p : findComponents<ParticleSystem>())
    if (p->particleCount() > 0) d.effects.push_back(p);
  for (SpriteRenderer* s : findComponents<SpriteRenderer>())
    if (s->drawable()) d.sprites.push_back(s);
  return d;
}

CameraView planCamera(Camera& cam, const Drawables& d) {
  CameraView v;
  v.camera = &cam;
  v.view = cam.viewMatrix();
  v.projection = cam.projectionMatrix();
  const Frustum frustum(v.projection * v.view);
  const Vec3 eye = cam.transform().position();
  auto dist = [&](Vec3 p) { return (p - eye).length(); };
  for (MeshRenderer* m : d.meshes) {
    Vec3 c;
    float r = 0.0f;
    meshSphere(*m, c, r);
    if (!frustum.sphereVisible(c, r)) continue;
    if (m->material.color.a < 1.0f)
      v.blended.push_back({BlendKind::Mesh, m, 0, dist(c)});
    else
      v.opaque.push_back(m);
  }
  for (Decal* dc : d.decals) {
    const Vec3 p = dc->transform().position();
    if (!frustum.sphereVisible(p, dc->size)) continue;
    v.blended.push_back({BlendKind::Decal, dc, 0, dist(p)});
    v.quads += 1;
  }
  for (Billboard* b : d.billboards) {
    const Vec3 p = b->transform().position();
    if (!frustum.sphereVisible(p, std::max(b->size.x, b->size.y))) continue;
    v.blended.push_back({BlendKind::Billboard, b, 0, dist(p)});
    v.quads += 1;
  }
  for (ParticleSystem* e : d.effects) {
    v.blended.push_back({BlendKind::Effect, e, 0, dist(e->transform().position())});
    v.quads += e->particleCount();
  }
  for (SpriteRenderer* s : d.sprites) {
    v.blended.push_back({BlendKind::Sprite, s, s->sortingOrder, dist(s->transform().position())});
    v.quads += 1;
  }
  std::stable_sort(v.blended.begin(), v.blended.end(), [](const BlendItem& a, const BlendItem& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.distance > b.distance;
  });
  return v;
}

}  // namespace ob::detail
