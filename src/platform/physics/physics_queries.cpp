// Queries: the nearest hit of a ray or a moving sphere, the colliders in a sphere, and the
// static triangles navigation bakes from.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace ob::detail {

namespace {

// Hits closer than this to the start are shapes the query began inside (or on); they are left out.
constexpr float kStartSlop = 1e-4f;   // Metres

bool isTriggerObject(const btCollisionObject* o) { return !o->hasContactResponse(); }

int childIndexOf(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
  return o->getUserIndex() == kBodyObject && info ? info->m_triangleIndex : -1;
}

struct NearestRay : btCollisionWorld::RayResultCallback {
  NearestRay(bool triggers, const btCollisionObject* exclude, float length) : triggers_(triggers), exclude_(exclude), length_(length) {
    m_collisionFilterGroup = kQuery;
    m_collisionFilterMask = kAllGroups;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!RayResultCallback::needsCollision(proxy)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != exclude_ && (triggers_ || !isTriggerObject(o));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction * length_ <= kStartSlop) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    child = childIndexOf(r.m_collisionObject, r.m_localShapeInfo);
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  bool triggers_;
  const btCollisionObject* exclude_;
  float length_;
  int child = -1;
  btVector3 normal{0, 0, 0};
};

struct NearestSweep : btCollisionWorld::ConvexResultCallback {
  NearestSweep(bool triggers, float length) : triggers_(triggers), length_(length) {
    m_collisionFilterGroup = kQuery;
    m_collisionFilterMask = kAllGroups;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ConvexResultCallback::needsCollision(proxy)) return false;
    return triggers_ || !isTriggerObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction * length_ <= kStartSlop) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    object = r.m_hitCollisionObject;
    child = childIndexOf(r.m_hitCollisionObject, r.m_localShapeInfo);
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    point = r.m_hitPointLocal;   // Bullet hands sweep hit points in world space
    return r.m_hitFraction;
  }
  bool triggers_;
  float length_;
  const btCollisionObject* object = nullptr;
  int child = -1;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
  Overlaps(const PhysicsWorld& world, const btCollisionObject* probe, bool triggers) : world_(world), probe_(probe), triggers_(triggers) {
    m_collisionFilterGroup = kQuery;
    m_collisionFilterMask = kAllGroups;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ContactResultCallback::needsCollision(proxy)) return false;
    return triggers_ || !isTriggerObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0, const btCollisionObjectWrapper* w1,
                           int, int index1) override {
    if (cp.getDistance() > kStartSlop) return 0;
    const bool probeFirst = w0->getCollisionObject() == probe_;
    const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    const int index = probeFirst ? index1 : index0;
    if (ColliderEntry* e = world_.entryOf(other, other->getUserIndex() == kBodyObject ? index : -1)) found.push_back(e);
    return 0;
  }
  const PhysicsWorld& world_;
  const btCollisionObject* probe_;
  bool triggers_;
  std::vector<ColliderEntry*> found;
};

// The query's length: infinity and anything past kMaxQueryDistance stop there.
float queryLength(float maxDistance) { return std::min(maxDistance, Physics::kMaxQueryDistance); }

}  // namespace

RaycastHit PhysicsWorld::toHit(const QueryHit& q, float distance) const {
  RaycastHit h;
  h.collider = q.entry->collider;
  h.rigidbody = q.entry->body ? q.entry->body->rb : nullptr;
  h.object = h.rigidbody ? &h.rigidbody->gameObject() : &h.collider->gameObject();
  h.point = q.point;
  h.normal = q.normal.normalized();
  h.distance = distance;
  return h;
}

bool PhysicsWorld::rayNearest(Vec3 from, Vec3 to, bool triggers, const btCollisionObject* exclude, QueryHit& out) const {
  const btVector3 a = toBt(from);
  const btVector3 b = toBt(to);
  NearestRay cb(triggers, exclude, (to - from).length());
  dynamics_->rayTest(a, b, cb);
  if (!cb.m_collisionObject) return false;
  ColliderEntry* e = entryOf(cb.m_collisionObject, cb.child);
  if (!e) return false;
  out.entry = e;
  out.fraction = cb.m_closestHitFraction;
  out.point = from + (to - from) * cb.m_closestHitFraction;
  out.normal = toOb(cb.normal);
  return true;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, TriggerMode triggers) const {
  const float len = direction.length();
  const float dist = queryLength(maxDistance);
  if (!(len > kEpsilon) || !(dist > 0.0f)) return false;
  const Vec3 dir = direction / len;
  QueryHit q;
  if (!rayNearest(origin, origin + dir * dist, hitsTriggers(triggers), nullptr, q)) return false;
  hit = toHit(q, q.fraction * dist);
  return true;
}

bool PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                              TriggerMode triggers) const {
  if (!(radius > 0.0f)) return raycast(origin, direction, hit, maxDistance, triggers);
  const float len = direction.length();
  const float dist = queryLength(maxDistance);
  if (!(len > kEpsilon) || !(dist > 0.0f)) return false;
  const Vec3 dir = direction / len;
  const btSphereShape sphere(radius);
  NearestSweep cb(hitsTriggers(triggers), dist);
  dynamics_->convexSweepTest(&sphere, toBt(origin, Quat::identity()), toBt(origin + dir * dist, Quat::identity()), cb);
  if (!cb.object) return false;
  ColliderEntry* e = entryOf(cb.object, cb.child);
  if (!e) return false;
  QueryHit q{e, toOb(cb.point), toOb(cb.normal), cb.m_closestHitFraction};
  hit = toHit(q, cb.m_closestHitFraction * dist);
  return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius, TriggerMode triggers) const {
  std::vector<Collider*> out;
  if (!(radius >= 0.0f)) return out;
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(toBt(center, Quat::identity()));
  Overlaps cb(*this, &probe, hitsTriggers(triggers));
  dynamics_->contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end(), [](const ColliderEntry* a, const ColliderEntry* b) { return a->serial < b->serial; });
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  out.reserve(cb.found.size());
  for (ColliderEntry* e : cb.found) out.push_back(e->collider);
  return out;
}

// ---- Static geometry ----

void PhysicsWorld::collectStaticGeometry(TriangleSoup& out, const std::function<bool(const Collider&)>& include) {
  syncTransforms();
  std::vector<const ColliderEntry*> list;
  for (const auto& e : colliders_) list.push_back(e.get());
  std::sort(list.begin(), list.end(), [](const ColliderEntry* a, const ColliderEntry* b) { return a->serial < b->serial; });
  for (const ColliderEntry* e : list) {
    const Collider& c = *e->collider;
    if (!e->shape || e->trigger() || e->character()) continue;
    if (e->body && !e->body->rb->isKinematic()) continue;
    if (include && !include(c)) continue;
    btTransform t;
    if (e->object) t = e->object->getWorldTransform();
    else t = e->body->body->getWorldTransform() * e->body->compound->getChildTransform(e->child);
    switch (c.shape()) {
      case ColliderShape::Box:
        appendBox(out, t, toOb(static_cast<const btBoxShape&>(*e->shape).getHalfExtentsWithMargin()));
        break;
      case ColliderShape::Sphere:
        appendSphere(out, t, static_cast<const btSphereShape&>(*e->shape).getRadius());
        break;
      case ColliderShape::Capsule: {
        const auto& cap = static_cast<const btCapsuleShape&>(*e->shape);
        appendCapsule(out, t, cap.getRadius(), cap.getHalfHeight());
        break;
      }
      case ColliderShape::Mesh: {
        const TriangleSoup& m = *static_cast<const MeshCollider&>(c).mesh();
        const Pose p = composedPose(c.transform());
        const bool mirrored = p.scale.x * p.scale.y * p.scale.z < 0.0f;
        const int base = static_cast<int>(out.vertices.size());
        for (Vec3 v : m.vertices) out.vertices.push_back(p.position + p.rotation * scale(p.scale, v));
        for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
          out.indices.push_back(base + m.indices[i]);
          out.indices.push_back(base + m.indices[mirrored ? i + 2 : i + 1]);
          out.indices.push_back(base + m.indices[mirrored ? i + 1 : i + 2]);
        }
        break;
      }
      case ColliderShape::Character: break;
    }
  }
}

namespace {

// Adds triangle (a, b, c) wound so that its normal points away from inside.
void addOutward(TriangleSoup& out, int a, int b, int c, Vec3 inside) {
  const Vec3 pa = out.vertices[std::size_t(a)];
  const Vec3 pb = out.vertices[std::size_t(b)];
  const Vec3 pc = out.vertices[std::size_t(c)];
  const Vec3 n = cross(pb - pa, pc - pa);
  if (n.sqrLength() < 1e-12f) return;   // Degenerate (a pole): nothing to add
  const bool flip = dot(n, (pa + pb + pc) / 3.0f - inside) < 0.0f;
  out.indices.push_back(a);
  out.indices.push_back(flip ? c : b);
  out.indices.push_back(flip ? b : c);
}

Vec3 apply(const btTransform& t, Vec3 local) { return toOb(t * toBt(local)); }

// A sphere-like ring mesh: rings of points from the bottom pole to the top pole, each ring's
// points at (radius x cos, y, radius x sin), closed into triangles.
constexpr int kSegments = 8;

void appendRings(TriangleSoup& out, const btTransform& t, const std::vector<std::pair<float, float>>& rings, float halfHeight) {
  // rings: (ring radius, y) from bottom to top; radius 0 is a pole.
  const int base = static_cast<int>(out.vertices.size());
  for (const auto& [r, y] : rings)
    for (int s = 0; s < kSegments; ++s) {
      const float a = 2.0f * kPi * float(s) / float(kSegments);
      out.vertices.push_back(apply(t, {r * std::cos(a), y, r * std::sin(a)}));
    }
  for (std::size_t ring = 0; ring + 1 < rings.size(); ++ring)
    for (int s = 0; s < kSegments; ++s) {
      const int i0 = base + int(ring) * kSegments + s;
      const int i1 = base + int(ring) * kSegments + (s + 1) % kSegments;
      const int j0 = i0 + kSegments;
      const int j1 = i1 + kSegments;
      // Inside point: on the axis at the height of this band, clamped to the segment.
      const float yMid = std::clamp((rings[ring].second + rings[ring + 1].second) * 0.5f, -halfHeight, halfHeight);
      const Vec3 inside = apply(t, {0, yMid, 0});
      addOutward(out, i0, i1, j0, inside);
      addOutward(out, i1, j1, j0, inside);
    }
}

}  // namespace

void appendBox(TriangleSoup& out, const btTransform& t, Vec3 h) {
  const int base = static_cast<int>(out.vertices.size());
  for (int i = 0; i < 8; ++i)
    out.vertices.push_back(apply(t, {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z}));
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  const Vec3 inside = apply(t, {0, 0, 0});
  for (const auto& f : kFaces) {
    addOutward(out, base + f[0], base + f[1], base + f[2], inside);
    addOutward(out, base + f[0], base + f[2], base + f[3], inside);
  }
}

void appendSphere(TriangleSoup& out, const btTransform& t, float radius) { appendCapsule(out, t, radius, 0.0f); }

void appendCapsule(TriangleSoup& out, const btTransform& t, float radius, float halfHeight) {
  // Two hemispheres of three bands each around a cylinder: coarse, but closed.
  std::vector<std::pair<float, float>> rings;
  constexpr int kBands = 3;
  for (int i = 0; i <= kBands; ++i) {   // Bottom pole up to the equator
    const float a = -0.5f * kPi + 0.5f * kPi * float(i) / float(kBands);
    rings.emplace_back(radius * std::cos(a), -halfHeight + radius * std::sin(a));
  }
  for (int i = 0; i <= kBands; ++i) {   // Equator up to the top pole
    const float a = 0.5f * kPi * float(i) / float(kBands);
    rings.emplace_back(radius * std::cos(a), halfHeight + radius * std::sin(a));
  }
  appendRings(out, t, rings, halfHeight);
}

}  // namespace ob::detail
