// Planning a frame: what is drawn, and what each camera sees of it in which order.
#include <algorithm>
#include <typeinfo>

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

// Mat4::trs written out for a unit rotation, inline, as it runs for every object every frame.
Mat4 placement(Vec3 t, Quat q, Vec3 s) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat4 m;
  m.m[0] = (1.0f - 2.0f * (yy + zz)) * s.x, m.m[1] = 2.0f * (xy + wz) * s.x, m.m[2] = 2.0f * (xz - wy) * s.x;
  m.m[4] = 2.0f * (xy - wz) * s.y, m.m[5] = (1.0f - 2.0f * (xx + zz)) * s.y, m.m[6] = 2.0f * (yz + wx) * s.y;
  m.m[8] = 2.0f * (xz + wy) * s.z, m.m[9] = 2.0f * (yz - wx) * s.z, m.m[10] = (1.0f - 2.0f * (xx + yy)) * s.z;
  m.m[12] = t.x, m.m[13] = t.y, m.m[14] = t.z;
  return m;
}

// a * b for two affine matrices (bottom rows 0 0 0 1).
Mat4 affineProduct(const Mat4& a, const Mat4& b) {
  Mat4 out;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r)
      out.m[c * 4 + r] = a.m[r] * b.m[c * 4] + a.m[4 + r] * b.m[c * 4 + 1] + a.m[8 + r] * b.m[c * 4 + 2] + (c == 3 ? a.m[12 + r] : 0.0f);
  return out;
}

Quat product(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

WorldPose childPose(const WorldPose& parent, const Transform& t) {
  WorldPose w;
  w.position = affinePoint(parent.affine, t.localPosition());
  w.rotation = product(parent.rotation, t.localRotation());
  w.scale = ob::scale(parent.scale, t.localScale());
  if (t.childCount() > 0) w.affine = affineProduct(parent.affine, placement(t.localPosition(), t.localRotation(), t.localScale()));
  return w;
}

// A mesh renderer's instance and world bounding sphere.
void meshItem(MeshRenderer& m, const WorldPose& pose, MeshItem& item) {
  item.renderer = &m;
  const Mat4 model = placement(pose.position, pose.rotation, pose.scale);
  MeshInstance& out = item.instance;
  std::copy(model.m, model.m + 16, out.model);
  // The model is rotation times scale, so the inverse transpose is each column over its squared
  // length; a flattened model takes the general inverse (identity when it is singular).
  float squared[3] = {};
  for (int c = 0; c < 3; ++c)
    squared[c] = model.at(0, c) * model.at(0, c) + model.at(1, c) * model.at(1, c) + model.at(2, c) * model.at(2, c);
  if (squared[0] > 0.0f && squared[1] > 0.0f && squared[2] > 0.0f) {
    for (int c = 0; c < 3; ++c)
      for (int row = 0; row < 3; ++row) out.normal[c * 3 + row] = model.at(row, c) / squared[c];
  } else {
    const Mat4 general = normalMatrix(model);
    for (int c = 0; c < 3; ++c)
      for (int row = 0; row < 3; ++row) out.normal[c * 3 + row] = general.at(row, c);
  }
  const Material& mat = m.material;
  out.color[0] = mat.color.r, out.color[1] = mat.color.g, out.color[2] = mat.color.b, out.color[3] = mat.color.a;
  out.emissive[0] = mat.emissive.r, out.emissive[1] = mat.emissive.g, out.emissive[2] = mat.emissive.b;
  const Vec3 lo = m.mesh->boundsMin();
  const Vec3 hi = m.mesh->boundsMax();
  item.centre = affinePoint(model, (lo + hi) * 0.5f);
  const float maxScale = std::max({std::fabs(pose.scale.x), std::fabs(pose.scale.y), std::fabs(pose.scale.z)});
  item.radius = (hi - lo).length() * 0.5f * maxScale;
  item.mesh = m.mesh->id();
  item.texture = mat.texture;
  item.uvScale = mat.textureScale;
  item.lit = mat.lit;
}

// What the component's type draws, worked out by casts the first time the type is seen.
DrawnKind drawnKind(Component& c, Drawables& d) {
  const auto [it, fresh] = d.kinds.try_emplace(&typeid(c), DrawnKind::Nothing);
  if (fresh)
    it->second = dynamic_cast<MeshRenderer*>(&c)     ? DrawnKind::Mesh
                 : dynamic_cast<Decal*>(&c)          ? DrawnKind::Decal
                 : dynamic_cast<Billboard*>(&c)      ? DrawnKind::Billboard
                 : dynamic_cast<ParticleSystem*>(&c) ? DrawnKind::Effect
                 : dynamic_cast<SpriteRenderer*>(&c) ? DrawnKind::Sprite
                                                     : DrawnKind::Nothing;
  return it->second;
}

// Gathers what an active object and its active children draw. What a scene build has made but
// not yet awoken is not drawn: only its mesh renderers are noted, to be uploaded ahead.
void gatherFrom(GameObject& o, const WorldPose& parent, Drawables& d) {
  if (!o.alive() || !o.activeInHierarchy()) return;
  const WorldPose pose = childPose(parent, o.transform());
  for (const auto& c : o.components()) {
    if (!c->alive() || !c->enabled()) continue;
    Component* comp = c.get();
    const DrawnKind kind = drawnKind(*comp, d);
    if (!comp->awoken()) {
      if (kind == DrawnKind::Mesh)
        if (const auto* m = static_cast<MeshRenderer*>(comp); m->mesh && !m->mesh->indices.empty()) d.waking.push_back(m);
      continue;
    }
    switch (kind) {
      case DrawnKind::Mesh:
        if (auto* m = static_cast<MeshRenderer*>(comp); m->mesh && !m->mesh->indices.empty()) meshItem(*m, pose, d.meshes.emplace_back());
        break;
      case DrawnKind::Decal:
        d.decals.push_back(static_cast<Decal*>(comp));
        break;
      case DrawnKind::Billboard:
        d.billboards.push_back(static_cast<Billboard*>(comp));
        break;
      case DrawnKind::Effect:
        if (auto* p = static_cast<ParticleSystem*>(comp); p->particleCount() > 0) d.effects.push_back(p);
        break;
      case DrawnKind::Sprite:
        if (auto* sp = static_cast<SpriteRenderer*>(comp); sp->drawable()) d.sprites.push_back(sp);
        break;
      case DrawnKind::Nothing:
        break;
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
  d.waking.clear();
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
