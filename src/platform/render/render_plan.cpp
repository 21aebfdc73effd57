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
    for (Vec4& p : planes) {   // Unit normals, so a plane's value is a distance (a degenerate plane culls nothing)
      const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      p = len > 0.0f ? Vec4{p.x / len, p.y / len, p.z / len, p.w / len} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
  }
  bool sphereVisible(Vec3 c, float radius) const {
    for (const Vec4& p : planes)
      if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) return false;
    return true;
  }
};

// Where an object stands, carried down the hierarchy so each object costs one step: its world
// position (as Transform::position works it out), the products of rotations and of scales
// (Transform::rotation and lossyScale), and, for objects with children, the full affine matrix
// that places the children.
struct WorldPose {
  Mat4 affine;
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
};

Vec3 affinePoint(const Mat4& m, Vec3 p) {
  return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
          m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
          m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

WorldPose childPose(const WorldPose& parent, const Transform& t) {
  WorldPose w;
  w.position = affinePoint(parent.affine, t.localPosition());
  w.rotation = parent.rotation * t.localRotation();
  w.scale = ob::scale(parent.scale, t.localScale());
  if (t.childCount() > 0) w.affine = parent.affine * Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
  return w;
}

// A mesh renderer's matrix and world bounding sphere. The matrix's column lengths are its scale.
MeshItem meshItem(MeshRenderer& m, const WorldPose& pose) {
  MeshItem item;
  item.renderer = &m;
  item.model = Mat4::trs(pose.position, pose.rotation, pose.scale);
  const Vec3 lo = m.mesh->boundsMin();
  const Vec3 hi = m.mesh->boundsMax();
  item.centre = affinePoint(item.model, (lo + hi) * 0.5f);
  const float maxScale = std::max({std::fabs(pose.scale.x), std::fabs(pose.scale.y), std::fabs(pose.scale.z)});
  item.radius = (hi - lo).length() * 0.5f * maxScale;
  return item;
}

// Gathers what an active object and its active children draw.
void gatherFrom(GameObject& o, const WorldPose& parent, Drawables& d) {
  if (!o.alive() || !o.activeInHierarchy()) return;
  const WorldPose pose = childPose(parent, o.transform());
  for (const auto& c : o.components()) {   // Each component is tested only until it is one of the kinds
    if (!c->alive() || !c->enabled()) continue;
    Component* comp = c.get();
    if (auto* m = dynamic_cast<MeshRenderer*>(comp)) {
      if (m->mesh && !m->mesh->indices.empty()) d.meshes.push_back(meshItem(*m, pose));
    } else if (auto* dc = dynamic_cast<Decal*>(comp)) {
      d.decals.push_back(dc);
    } else if (auto* b = dynamic_cast<Billboard*>(comp)) {
      d.billboards.push_back(b);
    } else if (auto* p = dynamic_cast<ParticleSystem*>(comp)) {
      if (p->particleCount() > 0) d.effects.push_back(p);
    } else if (auto* sp = dynamic_cast<SpriteRenderer*>(comp)) {
      if (sp->drawable()) d.sprites.push_back(sp);
    }
  }
  const Transform& t = o.transform();
  for (int i = 0; i < t.childCount(); ++i) gatherFrom(t.child(i).gameObject(), pose, d);
}

}  // namespace

void gather(Drawables& d) {
  d.meshes.clear();
  d.decals.clear();
  d.billboards.clear();
  d.effects.clear();
  d.sprites.clear();
  const WorldPose origin;
  for (const auto& o : ob::detail::sceneObjects())
    if (o && !o->transform().parent()) gatherFrom(*o, origin, d);
}

void planCamera(Camera& cam, const Drawables& d, CameraView& v) {
  v.opaque.clear();
  v.blended.clear();
  v.quads = 0;
  v.camera = &cam;
  v.view = cam.viewMatrix();
  v.projection = cam.projectionMatrix();
  const Frustum frustum(v.projection * v.view);
  const Vec3 eye = cam.transform().position();
  auto dist = [&](Vec3 p) { return (p - eye).length(); };
  for (const MeshItem& m : d.meshes) {
    if (!frustum.sphereVisible(m.centre, m.radius)) continue;
    if (m.renderer->material.color.a < 1.0f)
      v.blended.push_back({BlendKind::Mesh, m.renderer, &m, 0, dist(m.centre)});
    else
      v.opaque.push_back(&m);
  }
  for (Decal* dc : d.decals) {
    const Vec3 p = dc->transform().position();
    if (!frustum.sphereVisible(p, dc->size)) continue;
    v.blended.push_back({BlendKind::Decal, dc, nullptr, 0, dist(p)});
    v.quads += 1;
  }
  for (Billboard* b : d.billboards) {
    const Vec3 p = b->transform().position();
    if (!frustum.sphereVisible(p, std::max(b->size.x, b->size.y))) continue;
    v.blended.push_back({BlendKind::Billboard, b, nullptr, 0, dist(p)});
    v.quads += 1;
  }
  for (ParticleSystem* e : d.effects) {
    v.blended.push_back({BlendKind::Effect, e, nullptr, 0, dist(e->transform().position())});
    v.quads += e->particleCount();
  }
  for (SpriteRenderer* s : d.sprites) {
    v.blended.push_back({BlendKind::Sprite, s, nullptr, s->sortingOrder, dist(s->transform().position())});
    v.quads += 1;
  }
  std::stable_sort(v.blended.begin(), v.blended.end(), [](const BlendItem& a, const BlendItem& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.distance > b.distance;
  });
}

}  // namespace ob::detail
