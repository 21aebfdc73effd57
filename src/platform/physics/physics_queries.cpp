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

// ---- Candidates nearest first ----
//
// Bullet's own ray test runs its exact test on every shape whose bounds the whole ray crosses.
// Here the broadphase trees are walked depth first, always into the box the ray enters first (the
// boxes grown by the swept sphere's radius), and the farther box of each pair waits on a stack.
// A box is opened only while it starts nearer than the best hit so far, so once the first hit is
// found every box behind it is dropped unopened: a ray into a crowd tests the few shapes in front
// of its first hit, however many stand behind it.

class NearestFirst {
 public:
  NearestFirst(const btDbvtBroadphase& broadphase, Vec3 from, Vec3 dir, float length, float grow, bool triggers,
               const btCollisionObject* exclude, std::vector<TreeStep>& stack)
      : from_(toBt(from)), grow_(grow, grow, grow), length_(length), triggers_(triggers), exclude_(exclude), stack_(stack) {
    for (int i = 0; i < 3; ++i) {
      const float d = (&dir.x)[i];
      inverse_[i] = d == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / d;
      signs_[i] = inverse_[i] < 0.0f;
    }
    stack_.clear();
    for (const btDbvt& tree : broadphase.m_sets)
      if (tree.m_root) consider(tree.m_root);
    if (stack_.size() == 2 && stack_[1].entry > stack_[0].entry) std::swap(stack_[0], stack_[1]);   // The nearer tree first
  }

  // The next candidate whose bounds the ray enters before `best` metres; false when none is left.
  bool next(float best, Candidate& out) {
    while (!stack_.empty()) {
      TreeStep step = stack_.back();
      stack_.pop_back();
      // Down the nearer child; the farther one waits on the stack.
      while (step.node && step.entry < best && !step.node->isleaf()) {
        TreeStep a;
        TreeStep b;
        const bool hitA = crosses(step.node->childs[0], a);
        const bool hitB = crosses(step.node->childs[1], b);
        if (hitA && hitB) {
          if (b.entry < a.entry) std::swap(a, b);
          stack_.push_back(b);
        }
        step = hitA ? a : hitB ? b : TreeStep{};
      }
      if (!step.node || step.entry >= best) continue;
      const auto* proxy = static_cast<const btBroadphaseProxy*>(step.node->data);
      out = {step.entry, static_cast<const btCollisionObject*>(proxy->m_clientObject)};
      return true;
    }
    return false;
  }

 private:
  void consider(const btDbvtNode* node) {
    TreeStep step;
    if (crosses(node, step)) stack_.push_back(step);
  }

  // Whether the ray crosses the node's box, and where it enters. A leaf is judged by its object's
  // own bounds (the tree keeps a looser box), and objects the query leaves out are never crossed.
  bool crosses(const btDbvtNode* node, TreeStep& step) const {
    btVector3 bounds[2];
    if (node->isleaf()) {
      const auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
      if (!(proxy->m_collisionFilterMask & kQuery)) return false;
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == exclude_ || (!triggers_ && !o->hasContactResponse())) return false;
      bounds[0] = proxy->m_aabbMin - grow_;
      bounds[1] = proxy->m_aabbMax + grow_;
    } else {
      bounds[0] = node->volume.Mins() - grow_;
      bounds[1] = node->volume.Maxs() + grow_;
    }
    btScalar tmin = 0.0f;
    if (!btRayAabb2(from_, inverse_, signs_, bounds, tmin, 0.0f, length_)) return false;
    step = {std::max(0.0f, float(tmin)), node};
    return true;
  }

  btVector3 from_;
  btVector3 inverse_;
  unsigned int signs_[3] = {0, 0, 0};
  btVector3 grow_;
  float length_ = 0.0f;
  bool triggers_ = false;
  const btCollisionObject* exclude_ = nullptr;
  std::vector<TreeStep>& stack_;
};

// Exact ray tests of the primitive shapes, in the shape's frame. o, d: origin and unit direction.
// They report the entry into the solid nearer than best, and nothing when o starts inside it.
struct LocalHit {
  float t = 0.0f;
  btVector3 normal{0, 0, 0};
};

bool rayBox(const btVector3& o, const btVector3& d, const btVector3& h, float best, LocalHit& out) {
  float tNear = -BT_LARGE_FLOAT;
  float tFar = BT_LARGE_FLOAT;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    float t0 = (-h[i] - o[i]) / d[i];
    float t1 = (h[i] - o[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > tNear) {
      tNear = t0;
      axis = i;
    }
    tFar = std::min(tFar, t1);
    if (tNear > tFar) return false;
  }
  if (axis < 0 || tNear <= kStartSlop || tNear >= best) return false;
  out.t = tNear;
  out.normal = btVector3(0, 0, 0);
  out.normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
  return true;
}

bool raySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float best, LocalHit& out) {
  const btVector3 m = o - c;
  const float b = m.dot(d);
  const float cc = m.length2() - r * r;
  if (cc <= 0.0f) return false;   // Starts inside
  const float disc = b * b - cc;
  if (disc < 0.0f) return false;
  const float t = -b - std::sqrt(disc);
  if (t <= kStartSlop || t >= best) return false;
  out.t = t;
  out.normal = (m + d * t) / r;
  return true;
}

// A capsule along the local y axis: cylinder part from -half to +half, ends of radius r.
bool rayCapsule(const btVector3& o, const btVector3& d, float r, float half, float best, LocalHit& out) {
  const float oy = std::clamp(float(o.y()), -half, half);
  if ((o - btVector3(0, oy, 0)).length2() <= r * r) return false;   // Starts inside
  bool found = false;
  const float a = d.x() * d.x() + d.z() * d.z();
  if (a > 1e-12f) {
    const float b = o.x() * d.x() + o.z() * d.z();
    const float c = o.x() * o.x() + o.z() * o.z() - r * r;
    const float disc = b * b - a * c;
    if (disc >= 0.0f) {
      const float t = (-b - std::sqrt(disc)) / a;
      const float y = o.y() + d.y() * t;
      if (t > kStartSlop && t < best && y >= -half && y <= half) {
        out.t = best = t;
        out.normal = btVector3(o.x() + d.x() * t, 0, o.z() + d.z() * t) / r;
        found = true;
      }
    }
  }
  for (float end : {-half, half}) {
    LocalHit cap;
    if (raySphere(o, d, btVector3(0, end, 0), r, best, cap)) {
      const float y = o.y() + d.y() * cap.t;
      if ((end > 0.0f && y >= half) || (end < 0.0f && y <= -half) || half == 0.0f) {
        out = cap;
        best = cap.t;
        found = true;
      }
    }
  }
  return found;
}

// One convex primitive placed at t (world), hit by the world ray (from, unit dir).
bool rayPrimitive(const btCollisionShape& shape, const btTransform& t, const btVector3& from, const btVector3& dir, float best,
                  LocalHit& out, bool& handled) {
  handled = true;
  const btVector3 o = t.invXform(from);
  const btVector3 d = t.getBasis().transpose() * dir;
  bool hit = false;
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      hit = rayBox(o, d, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), best, out);
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      hit = raySphere(o, d, btVector3(0, 0, 0), static_cast<const btSphereShape&>(shape).getRadius(), best, out);
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& cap = static_cast<const btCapsuleShape&>(shape);
      hit = cap.getUpAxis() == 1 && rayCapsule(o, d, cap.getRadius(), cap.getHalfHeight(), best, out);
      handled = cap.getUpAxis() == 1;
      break;
    }
    default:
      handled = false;
      return false;
  }
  if (hit) out.normal = t.getBasis() * out.normal;
  return hit;
}

// Whether a sphere (world centre c, radius r) already overlaps a convex primitive at t. Shapes it
// does not know count as not overlapping.
bool sphereOverlapsPrimitive(const btCollisionShape& shape, const btTransform& t, const btVector3& c, float r) {
  const btVector3 p = t.invXform(c);
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      const btVector3 q(std::clamp(float(p.x()), -float(h.x()), float(h.x())), std::clamp(float(p.y()), -float(h.y()), float(h.y())),
                        std::clamp(float(p.z()), -float(h.z()), float(h.z())));
      return (p - q).length2() < r * r;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const float rr = r + static_cast<const btSphereShape&>(shape).getRadius();
      return p.length2() < rr * rr;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& cap = static_cast<const btCapsuleShape&>(shape);
      if (cap.getUpAxis() != 1) return false;
      const float y = std::clamp(float(p.y()), -float(cap.getHalfHeight()), float(cap.getHalfHeight()));
      const float rr = r + cap.getRadius();
      return (p - btVector3(0, y, 0)).length2() < rr * rr;
    }
    default: return false;
  }
}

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
  const float length = (to - from).length();
  if (!(length > kEpsilon)) return false;
  const Vec3 dir = (to - from) / length;
  NearestFirst walk(*broadphase_, from, dir, length, 0.0f, triggers, exclude, walk_);
  const btVector3 a = toBt(from);
  const btVector3 d = toBt(dir);
  float best = length;
  const btCollisionObject* bestObject = nullptr;
  int bestChild = -1;
  btVector3 bestNormal(0, 0, 0);
  Candidate c;
  while (walk.next(best, c)) {
    const btCollisionShape& shape = *c.object->getCollisionShape();
    const btTransform& t = c.object->getWorldTransform();
    LocalHit h;
    bool handled = false;
    if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      const auto& compound = static_cast<const btCompoundShape&>(shape);
      for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        if (rayPrimitive(*compound.getChildShape(i), t * compound.getChildTransform(i), a, d, best, h, handled)) {
          best = h.t;
          bestObject = c.object;
          bestChild = i;
          bestNormal = h.normal;
        }
      }
      continue;
    }
    if (rayPrimitive(shape, t, a, d, best, h, handled)) {
      best = h.t;
      bestObject = c.object;
      bestChild = -1;
      bestNormal = h.normal;
      continue;
    }
    if (handled) continue;
    // Meshes and anything else: Bullet's own test, told the best distance so far.
    NearestRay cb(true, nullptr, length);
    cb.m_closestHitFraction = best / length;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), a), btTransform(btQuaternion::getIdentity(), toBt(to)),
                                    const_cast<btCollisionObject*>(c.object), &shape, t, cb);
    if (cb.m_collisionObject) {
      best = cb.m_closestHitFraction * length;
      bestObject = c.object;
      bestChild = cb.child;
      bestNormal = cb.normal;
    }
  }
  if (!bestObject) return false;
  ColliderEntry* e = entryOf(bestObject, bestChild);
  if (!e) return false;
  out.entry = e;
  out.fraction = best / length;
  out.point = from + dir * best;
  out.normal = toOb(bestNormal);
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
  const Vec3 to = origin + dir * dist;
  NearestFirst walk(*broadphase_, origin, dir, dist, radius, hitsTriggers(triggers), nullptr, walk_);

  const btSphereShape sphere(radius);
  const btTransform fromT(btQuaternion::getIdentity(), toBt(origin));
  const btTransform toT(btQuaternion::getIdentity(), toBt(to));
  const btVector3 c0 = toBt(origin);
  NearestSweep cb(true, dist);
  int bestChild = -1;
  auto castAgainst = [&](const btCollisionObject* o, const btCollisionShape& shape, const btTransform& t, int child) {
    // A shape the sphere starts in is left out, as Bullet's cast would report it at the start.
    if (sphereOverlapsPrimitive(shape, t, c0, radius)) return;
    const btCollisionObject* before = cb.object;
    const float fraction = cb.m_closestHitFraction;
    btCollisionWorld::objectQuerySingle(&sphere, fromT, toT, const_cast<btCollisionObject*>(o), &shape, t, cb, 0.0f);
    if (cb.object != before || cb.m_closestHitFraction != fraction) bestChild = child >= 0 ? child : cb.child;
  };
  Candidate c;
  while (walk.next(cb.m_closestHitFraction * dist, c)) {
    const btCollisionShape& shape = *c.object->getCollisionShape();
    const btTransform& t = c.object->getWorldTransform();
    if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      const auto& compound = static_cast<const btCompoundShape&>(shape);
      for (int i = 0; i < compound.getNumChildShapes(); ++i) castAgainst(c.object, *compound.getChildShape(i), t * compound.getChildTransform(i), i);
    } else {
      castAgainst(c.object, shape, t, -1);
    }
  }
  if (!cb.object) return false;
  ColliderEntry* e = entryOf(cb.object, bestChild);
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
