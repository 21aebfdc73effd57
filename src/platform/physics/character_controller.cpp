// The character capsule's move: collide and slide with Bullet sweeps.
//
// A move is three sweeps of the capsule (grown by the skin width), each stopping just short of
// what it meets:
//   1. Up by the upward part of the displacement, plus stepOffset when the capsule stood on the
//      ground and moves sideways (so a low step is passed over).
//   2. Sideways by the horizontal part, sliding: a wall (or a slope steeper than slopeLimit)
//      takes away the part of the motion that goes into it, so the capsule slides along it
//      level; a walkable slope turns the motion along its surface, so the capsule climbs it.
//      A touch that only looks walkable because it is the edge of a step taller than
//      stepOffset counts as a wall (a short ray finds the real surface under the touch).
//   3. Down by what step 1 lifted plus the downward part, and, when the capsule stood on the
//      ground and is not moving up, up to stepOffset more if that finds walkable ground (it
//      follows the ground down steps and slopes). A steep surface met on the way down is slid
//      along until the whole drop is made, so stepping can never climb it.
// Before that, a capsule that something moved into is pushed out of it.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/physics_internal.h"

namespace ob::detail {

namespace {

constexpr float kContactGap = 0.001f;        // Metres a sweep stops short of what it meets
constexpr int kSideIterations = 4;
constexpr int kDownIterations = 3;
constexpr float kSameSurfaceCos = 0.996f;    // cos 5 degrees: the probe found the surface that was touched

struct SweepHit {
  bool hit = false;
  float distance = 0.0f;   // Metres along the sweep
  Vec3 point;
  Vec3 normal;             // Toward the capsule
  ColliderEntry* entry = nullptr;
};

struct CharacterSweep : btCollisionWorld::ConvexResultCallback {
  CharacterSweep(const PhysicsWorld& w, const ColliderEntry& self, btVector3 dir) : world(w), self(self), dir(dir) {
    m_collisionFilterGroup = kQuery;
    m_collisionFilterMask = kSolid | kBody | kCharacter;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ConvexResultCallback::needsCollision(proxy) && proxy->m_clientObject != self.object.get();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir) > -1e-3f) return m_closestHitFraction;   // Moving away from it, or along it
    const int child = r.m_hitCollisionObject->getUserIndex() == kBodyObject && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = world.entryOf(r.m_hitCollisionObject, child);
    if (!e || world.ignored(self.serial, e->serial)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    entry = e;
    normal = n;
    point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
  const PhysicsWorld& world;
  const ColliderEntry& self;
  btVector3 dir;
  ColliderEntry* entry = nullptr;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
};

struct Penetrations : btCollisionWorld::ContactResultCallback {
  Penetrations(const PhysicsWorld& w, const ColliderEntry& self) : world(w), self(self) {
    m_collisionFilterGroup = kQuery;
    m_collisionFilterMask = kSolid | kBody | kCharacter;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0, const btCollisionObjectWrapper* w1,
                           int, int index1) override {
    const bool selfFirst = w0->getCollisionObject() == self.object.get();
    const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderEntry* e = world.entryOf(other, other->getUserIndex() == kBodyObject ? (selfFirst ? index1 : index0) : -1);
    if (!e || world.ignored(self.serial, e->serial)) return 0;
    if (cp.getDistance() < deepest) {
      deepest = cp.getDistance();
      push = selfFirst ? toOb(cp.m_normalWorldOnB) : -toOb(cp.m_normalWorldOnB);
    }
    return 0;
  }
  const PhysicsWorld& world;
  const ColliderEntry& self;
  float deepest = 0.0f;    // Most negative distance found
  Vec3 push;               // Unit direction that takes the capsule out of it
};

}  // namespace

CollisionFlags PhysicsWorld::moveCharacter(CharacterController& cc, Vec3 motion) {
  ColliderEntry* ep = entry(cc);
  if (!ep || !ep->object || !ep->sweepShape) return CollisionFlags::None;
  ColliderEntry& e = *ep;
  syncStandalone(e);   // Put where code last placed the object
  btCollisionObject& self = *e.object;
  const float dt = Time::deltaTime();
  if (motion.length() < cc.minMoveDistance()) {
    cc.velocity_ = {};
    return cc.flags_;
  }

  const Vec3 up = Vec3::up();
  const Vec3 start = toOb(self.getWorldTransform().getOrigin());
  Vec3 pos = start;
  auto place = [&](Vec3 p) {
    self.setWorldTransform(toBt(p, Quat::identity()));
  };

  // Out of anything that moved into the capsule since the last move.
  for (int i = 0; i < 4; ++i) {
    Penetrations pen(*this, e);
    dynamics_->contactTest(&self, pen);
    if (pen.deepest > -kContactGap) break;
    pos += pen.push * (-pen.deepest + kContactGap);
    place(pos);
  }

  const auto* capsule = static_cast<const btCapsuleShape*>(e.shape.get());
  const float halfHeight = capsule->getHalfHeight() + capsule->getRadius();
  const float feet = pos.y - halfHeight;
  const float skin = cc.skinWidth();
  const float stepOffset = cc.stepOffset();
  const float cosLimit = std::cos(cc.slopeLimit() * kDeg2Rad);
  const bool wasGrounded = cc.isGrounded();
  const Vec3 horizontal{motion.x, 0.0f, motion.z};

  CollisionFlags flags = CollisionFlags::None;
  float travelled = 0.0f;
  std::vector<ControllerColliderHit> hits;
  std::vector<Ref<Collider>> hitRefs;

  auto sweep = [&](Vec3 from, Vec3 delta) {
    SweepHit r;
    const float len = delta.length();
    if (len < 1e-7f) return r;
    CharacterSweep cb(*this, e, toBt(delta / len));
    dynamics_->convexSweepTest(e.sweepShape.get(), toBt(from, Quat::identity()), toBt(from + delta, Quat::identity()), cb);
    if (!cb.entry) return r;
    r.hit = true;
    r.distance = cb.m_closestHitFraction * len;
    r.point = toOb(cb.point);
    r.normal = toOb(cb.normal).normalized();
    r.entry = cb.entry;
    return r;
  };
  auto record = [&](const SweepHit& r, Vec3 dir) {
    Collider* c = r.entry->collider;
    for (const ControllerColliderHit& h : hits)
      if (h.collider == c) return;
    ControllerColliderHit h;
    h.controller = &cc;
    h.collider = c;
    h.object = &c->gameObject();
    h.rigidbody = r.entry->body ? r.entry->body->rb : nullptr;
    h.point = r.point;
    h.normal = r.normal;
    h.moveDirection = dir.normalized();
    h.moveLength = travelled;
    hits.push_back(h);
    hitRefs.emplace_back(c);
  };
  auto walkableNormal = [&](Vec3 n) { return n.y >= cosLimit - 1e-4f; };
  // Whether a sideways touch may be climbed: a walkable normal, low enough to be stepped, or a
  // real slope rather than the rounded-off edge of a taller step.
  auto climbable = [&](const SweepHit& r) {
    if (!walkableNormal(r.normal)) return false;
    if (r.point.y - feet <= stepOffset + skin + kContactGap) return true;
    Vec3 into{-r.normal.x, 0.0f, -r.normal.z};
    if (into.sqrLength() < 1e-8f) return true;
    into = into.normalized();
    const Vec3 from = r.point + into * 0.02f + up * 0.1f;
    QueryHit q;
    if (!rayNearest(from, from - up * 0.25f, false, &self, q)) return false;
    return dot(q.normal.normalized(), r.normal) >= kSameSurfaceCos;
  };

  // 1. Up: the upward part of the move, and the step lift.
  const float rise = std::max(0.0f, motion.y);
  const float lift = wasGrounded && horizontal.sqrLength() > 1e-12f ? stepOffset : 0.0f;
  float upDone = 0.0f;
  if (rise + lift > 0.0f) {
    const SweepHit r = sweep(pos, up * (rise + lift));
    upDone = r.hit ? std::max(0.0f, r.distance - kContactGap) : rise + lift;
    pos += up * upDone;
    travelled += upDone;
    if (r.hit) {
      record(r, up);
      if (rise > 0.0f && r.distance <= rise + kContactGap) flags = flags | CollisionFlags::Above;
    }
  }
  const float liftDone = std::max(0.0f, upDone - rise);

  // 2. Sideways, sliding along what is met.
  Vec3 remaining = horizontal;
  for (int i = 0; i < kSideIterations && remaining.sqrLength() > 1e-12f; ++i) {
    const float len = remaining.length();
    const Vec3 dir = remaining / len;
    const SweepHit r = sweep(pos, remaining);
    if (!r.hit) {
      pos += remaining;
      travelled += len;
      break;
    }
    const float moved = std::max(0.0f, r.distance - kContactGap);
    pos += dir * moved;
    travelled += moved;
    record(r, dir);
    Vec3 left = dir * (len - moved);
    if (climbable(r)) {
      left = projectOnPlane(left, r.normal);
    } else {
      flags = flags | CollisionFlags::Sides;
      Vec3 wall{r.normal.x, 0.0f, r.normal.z};
      if (wall.sqrLength() < 1e-8f) {
        left = projectOnPlane(left, r.normal);
      } else {
        wall = wall.normalized();
        const float into = dot(left, wall);
        if (into < 0.0f) left -= wall * into;
      }
    }
    remaining = left;
  }

  // 3. Down: undo the lift, make the downward part, and follow the ground while grounded.
  float drop = liftDone + std::max(0.0f, -motion.y);
  const float follow = wasGrounded && motion.y <= 0.0f && !any(flags & CollisionFlags::Above) ? stepOffset + skin : 0.0f;
  Vec3 downDir = -up;
  for (int i = 0; i < kDownIterations; ++i) {
    const float extra = i == 0 ? follow : 0.0f;
    if (drop + extra <= 1e-7f) break;
    const float fall = -downDir.y;   // Vertical drop per metre along downDir
    const SweepHit r = sweep(pos, downDir * ((drop + extra) / fall));
    if (!r.hit) {
      pos += downDir * (drop / fall);
      travelled += drop / fall;
      break;
    }
    const float moved = std::max(0.0f, r.distance - kContactGap);
    const float dropped = moved * fall;
    if (dropped > drop + 1e-5f) {
      // Met only by following the ground: take it if it is ground one can stand on.
      if (walkableNormal(r.normal)) {
        pos += downDir * moved;
        travelled += moved;
        record(r, downDir);
        flags = flags | CollisionFlags::Below;
      } else {
        pos += downDir * (drop / fall);
        travelled += drop / fall;
      }
      break;
    }
    pos += downDir * moved;
    travelled += moved;
    drop -= dropped;
    record(r, downDir);
    if (r.normal.y > 1e-3f) flags = flags | CollisionFlags::Below;
    if (walkableNormal(r.normal)) break;   // Landed
    const Vec3 slide = projectOnPlane(-up, r.normal).normalized();
    if (slide.y > -0.05f) break;           // Nothing left to slide down
    downDir = slide;
  }

  // Place the object, then tell its components what was touched.
  const Vec3 delta = pos - start;
  Transform& t = cc.transform();
  t.setPosition(t.position() + delta);
  e.pose = composedPose(t);
  self.setWorldTransform(shapeTransform(e, e.pose));
  dynamics_->updateSingleAabb(&self);
  cc.velocity_ = dt > 0.0f ? delta / dt : Vec3{};
  cc.flags_ = flags;

  const Ref<CharacterController> ccRef(&cc);
  GameObject& owner = cc.gameObject();
  for (std::size_t h = 0; h < hits.size(); ++h)
    for (std::size_t i = 0; i < owner.components().size(); ++i) {
      if (!ccRef || !hitRefs[h] || !owner.activeInHierarchy()) break;
      Component* comp = owner.components()[i].get();
      if (comp->alive()) comp->onControllerColliderHit(hits[h]);
    }
  return flags;
}

}  // namespace ob::detail
