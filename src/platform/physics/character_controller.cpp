// The character capsule's move: collide and slide with Bullet sweeps.
//
// A move is three sweeps of the capsule (grown by the skin width), each stopping just short of
// what it meets:
//   1. Up by the upward part of the displacement, plus stepOffset when the capsule stood on the
//      ground and moves sideways (so a low step is passed over).
//   2. Sideways by the horizontal part, sliding: a wall (or a slope steeper than slopeLimit)
//      takes away the part of the motion that goes into it, so the capsule slides along it
//      level; a walkable slope turns the motion along its surface, so the capsule climbs it.
//      A touch that only looks walkable because it is the rounded-off edge of a taller step
//      counts as a wall (a short ray finds the real surface under the touch).
//   3. Down by what step 1 lifted plus the downward part, and, when the capsule stood on the
//      ground and is not moving up, up to stepOffset more if that finds ground (it follows the
//      ground down steps and slopes). Ground is a walkable surface or the edge of one. A steep
//      surface met on the way down is slid along until the whole drop is made.
// A lifted move that ends higher than stepOffset above where it began climbed something taller
// than a step: it is thrown away and the move is made again without the lift.
// Before all that, a capsule that something moved into is pushed out of it.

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

// One move of the capsule: what it starts from and the three sweeps of an attempt.
class CharacterMove {
 public:
  // What a move's attempt did: where it ended, what it touched, and the flags of the touches.
  struct Attempt {
    Vec3 pos;
    CollisionFlags flags = CollisionFlags::None;
    float travelled = 0.0f;
    std::vector<ControllerColliderHit> hits;
  };

  CharacterMove(PhysicsWorld& world, ColliderEntry& e, CharacterController& cc, Vec3 motion, Vec3 begin)
      : world_(world), e_(e), cc_(cc), motion_(motion), begin_(begin) {
    const auto* capsule = static_cast<const btCapsuleShape*>(e.shape.get());
    skin_ = cc.skinWidth();
    ground_ = begin.y - (capsule->getHalfHeight() + capsule->getRadius()) - skin_;
    stepOffset_ = cc.stepOffset();
    cosLimit_ = std::cos(cc.slopeLimit() * kDeg2Rad);
    wasGrounded_ = cc.isGrounded();
    horizontal_ = {motion.x, 0.0f, motion.z};
  }

  // The move: lifted by stepOffset when the capsule stood on the ground and moves sideways; a
  // lifted move that climbed more than a step is made again without the lift.
  Attempt run() const {
    const float lift = wasGrounded_ && horizontal_.sqrLength() > 1e-12f ? stepOffset_ : 0.0f;
    Attempt a = attempt(lift);
    if (lift > 0.0f && a.pos.y - begin_.y > std::max(0.0f, motion_.y) + stepOffset_ + kContactGap) a = attempt(0.0f);
    return a;
  }

 private:
  Attempt attempt(float lift) const {
    Attempt a;
    a.pos = begin_;
    const float liftDone = sweepUp(a, lift);
    sweepSideways(a);
    sweepDown(a, liftDone);
    return a;
  }

  // 1. Up: the upward part of the move, and the step lift. Returns how much of the lift was made.
  float sweepUp(Attempt& a, float lift) const {
    const float rise = std::max(0.0f, motion_.y);
    float upDone = 0.0f;
    if (rise + lift > 0.0f) {
      const SweepHit r = sweep(a.pos, Vec3::up() * (rise + lift));
      upDone = r.hit ? std::max(0.0f, r.distance - kContactGap) : rise + lift;
      go(a, Vec3::up(), upDone);
      if (r.hit) {
        record(a, r, Vec3::up());
        if (rise > 0.0f && r.distance <= rise + kContactGap) a.flags = a.flags | CollisionFlags::Above;
      }
    }
    return std::max(0.0f, upDone - rise);
  }

  // 2. Sideways, sliding along what is met.
  void sweepSideways(Attempt& a) const {
    Vec3 remaining = horizontal_;
    for (int i = 0; i < kSideIterations && remaining.sqrLength() > 1e-12f; ++i) {
      const float len = remaining.length();
      const Vec3 dir = remaining / len;
      const SweepHit r = sweep(a.pos, remaining);
      if (!r.hit) {
        go(a, dir, len);
        break;
      }
      const float moved = std::max(0.0f, r.distance - kContactGap);
      go(a, dir, moved);
      record(a, r, dir);
      Vec3 left = dir * (len - moved);
      if (climbable(r)) {
        left = projectOnPlane(left, r.normal);
      } else {
        a.flags = a.flags | CollisionFlags::Sides;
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
  }

  // 3. Down: undo the lift, make the downward part, and follow the ground while grounded.
  void sweepDown(Attempt& a, float liftDone) const {
    float drop = liftDone + std::max(0.0f, -motion_.y);
    const float follow =
        wasGrounded_ && motion_.y <= 0.0f && !any(a.flags & CollisionFlags::Above) ? stepOffset_ + skin_ : 0.0f;
    Vec3 downDir = -Vec3::up();
    for (int i = 0; i < kDownIterations; ++i) {
      const float extra = i == 0 ? follow : 0.0f;
      if (drop + extra <= 1e-7f) break;
      const float fall = -downDir.y;   // Vertical drop per metre along downDir
      const SweepHit r = sweep(a.pos, downDir * ((drop + extra) / fall));
      if (!r.hit) {
        go(a, downDir, drop / fall);
        break;
      }
      const float moved = std::max(0.0f, r.distance - kContactGap);
      if (moved * fall > drop + 1e-5f) {
        // Met only by following the ground: taken if it is ground to stand on.
        if (standable(r)) {
          go(a, downDir, moved);
          record(a, r, downDir);
          a.flags = a.flags | CollisionFlags::Below;
        } else {
          go(a, downDir, drop / fall);
        }
        break;
      }
      go(a, downDir, moved);
      drop -= moved * fall;
      record(a, r, downDir);
      if (r.normal.y > 1e-3f) a.flags = a.flags | CollisionFlags::Below;
      if (standable(r)) break;   // Landed
      a.flags = a.flags | CollisionFlags::Sides;
      const Vec3 slide = projectOnPlane(-Vec3::up(), r.normal).normalized();
      if (slide.y > -0.05f) break;   // Nothing left to slide down
      downDir = slide;
    }
  }

  SweepHit sweep(Vec3 from, Vec3 delta) const {
    SweepHit r;
    const float len = delta.length();
    if (len < 1e-7f) return r;
    CharacterSweep cb(world_, e_, toBt(delta / len));
    world_.bullet().convexSweepTest(e_.sweepShape.get(), toBt(from, Quat::identity()), toBt(from + delta, Quat::identity()),
                                    cb);
    if (!cb.entry) return r;
    r.hit = true;
    r.distance = cb.m_closestHitFraction * len;
    r.point = toOb(cb.point);
    r.normal = toOb(cb.normal).normalized();
    r.entry = cb.entry;
    return r;
  }

  bool walkableNormal(Vec3 n) const { return n.y >= cosLimit_ - 1e-4f; }

  // The surface just beyond a touch, found by a short ray down: a rounded touch on an edge tells
  // nothing about the surface the edge belongs to.
  bool surfaceUnder(const SweepHit& r, Vec3& normal) const {
    Vec3 into{-r.normal.x, 0.0f, -r.normal.z};
    if (into.sqrLength() < 1e-8f) {
      normal = r.normal;
      return true;
    }
    const Vec3 from = r.point + into.normalized() * 0.02f + Vec3::up() * 0.1f;
    QueryHit q;
    if (!world_.rayNearest(from, from - Vec3::up() * 0.25f, false, e_.object.get(), q)) return false;
    normal = q.normal.normalized();
    return true;
  }

  // Whether a sideways touch may be climbed: a walkable slope, or the edge of a step no taller
  // than stepOffset.
  bool climbable(const SweepHit& r) const {
    if (!walkableNormal(r.normal)) return false;
    if (r.point.y - ground_ <= stepOffset_ + kContactGap) return true;
    Vec3 surface;
    return surfaceUnder(r, surface) && dot(surface, r.normal) >= kSameSurfaceCos;
  }

  // Whether a touch from above is ground to stand on. Within a step's height of the ground the
  // move began on: a walkable surface or the edge of one. Higher up (reached by the step lift):
  // only a walkable surface itself, never the edge of something taller than a step.
  bool standable(const SweepHit& r) const {
    if (r.normal.y <= 1e-3f) return false;
    Vec3 surface;
    if (r.point.y - ground_ <= stepOffset_ + kContactGap)
      return walkableNormal(r.normal) || (surfaceUnder(r, surface) && walkableNormal(surface));
    return walkableNormal(r.normal) && surfaceUnder(r, surface) && dot(surface, r.normal) >= kSameSurfaceCos;
  }

  // Notes a touch once per collider, with how far the move had gone.
  void record(Attempt& a, const SweepHit& r, Vec3 dir) const {
    Collider* c = r.entry->collider;
    for (const ControllerColliderHit& h : a.hits)
      if (h.collider == c) return;
    ControllerColliderHit h;
    h.controller = &cc_;
    h.collider = c;
    h.object = &c->gameObject();
    h.rigidbody = r.entry->body ? r.entry->body->rb : nullptr;
    h.point = r.point;
    h.normal = r.normal;
    h.moveDirection = dir.normalized();
    h.moveLength = a.travelled;
    a.hits.push_back(h);
  }

  static void go(Attempt& a, Vec3 dir, float metres) {
    a.pos += dir * metres;
    a.travelled += metres;
  }

  PhysicsWorld& world_;
  ColliderEntry& e_;
  CharacterController& cc_;
  Vec3 motion_;
  Vec3 begin_;
  float skin_ = 0.0f;
  float ground_ = 0.0f;          // What it hovers over
  float stepOffset_ = 0.0f;
  float cosLimit_ = 1.0f;
  bool wasGrounded_ = false;
  Vec3 horizontal_;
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

  const Vec3 start = toOb(self.getWorldTransform().getOrigin());
  Vec3 begin = start;

  // Out of anything that moved into the capsule since the last move.
  for (int i = 0; i < 4; ++i) {
    Penetrations pen(*this, e);
    dynamics_->contactTest(&self, pen);
    if (pen.deepest > -kContactGap) break;
    begin += pen.push * (-pen.deepest + kContactGap);
    self.setWorldTransform(toBt(begin, Quat::identity()));
  }

  const CharacterMove::Attempt a = CharacterMove(*this, e, cc, motion, begin).run();

  // Place the object, then tell its components what was touched.
  const Vec3 delta = a.pos - start;
  Transform& t = cc.transform();
  t.setPosition(t.position() + delta);
  e.pose = composedPose(t);
  self.setWorldTransform(shapeTransform(e, e.pose));
  dynamics_->updateSingleAabb(&self);
  cc.velocity_ = dt > 0.0f ? delta / dt : Vec3{};
  cc.flags_ = a.flags;

  std::vector<Ref<Collider>> touched;
  for (const ControllerColliderHit& h : a.hits) touched.emplace_back(h.collider);
  const Ref<CharacterController> ccRef(&cc);
  GameObject& owner = cc.gameObject();
  for (std::size_t h = 0; h < a.hits.size(); ++h)
    for (std::size_t i = 0; i < owner.components().size(); ++i) {
      if (!ccRef || !touched[h] || !owner.activeInHierarchy()) break;
      Component* comp = owner.components()[i].get();
      if (comp->alive()) comp->onControllerColliderHit(a.hits[h]);
    }
  return a.flags;
}

}  // namespace ob::detail
