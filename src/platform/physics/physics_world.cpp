// The Bullet world: components, bodies and forces in and out of it, their shapes, ignored pairs.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace ob::detail {

namespace {

constexpr float kMinExtent = 0.0005f;   // Smallest half extent or radius given to Bullet, metres

float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// Removes in constant time by moving the last entry into the gap, so list order is not kept and
// the moved entry's index must be rewritten. Removing index 1 of five puts the old entry 4 at
// index 1.
template <class T>
void swapRemove(std::vector<std::unique_ptr<T>>& list, std::size_t index) {
  if (index + 1 != list.size()) {
    list[index] = std::move(list.back());
    list[index]->index = index;
  }
  list.pop_back();
}

}  // namespace

// Works from t upwards: each parent scales, turns and then shifts the position so far. Local (1,
// 0, 0) under an unturned parent at (0, 3, 0) with scale 2 gives (2, 3, 0). Scales multiply axis
// by axis, so shear is not represented. With stopAt the result is relative to that ancestor, whose
// own transform is left out.
Pose composedPose(const Transform& t, const Transform* stopAt) {
  if (&t == stopAt) return {};
  Pose p{t.localPosition(), t.localRotation(), t.localScale()};
  for (const Transform* a = t.parent(); a && a != stopAt; a = a->parent()) {
    p.position = a->localPosition() + a->localRotation() * scale(a->localScale(), p.position);
    p.rotation = a->localRotation() * p.rotation;
    p.scale = scale(a->localScale(), p.scale);
  }
  return p;
}

// Gives the pose in the body's turned frame but at world size, because the Bullet body carries no
// scale. At body scale 2, a collider 1.5 along x sits at 3.
Pose relativePose(const Collider& c, const Rigidbody& rb, Vec3 bodyScale) {
  Pose p = composedPose(c.transform(), &rb.transform());
  p.position = scale(bodyScale, p.position);
  p.scale = scale(bodyScale, p.scale);
  return p;
}

// ---- The dispatcher: ignored pairs and a body's own parts never meet ----

class PhysicsWorld::Dispatcher : public btCollisionDispatcher {
 public:
  // Runs inside the PhysicsWorld constructor, before the world is complete, so it only stores the
  // reference.
  Dispatcher(btCollisionConfiguration* config, const PhysicsWorld& world) : btCollisionDispatcher(config), world_(world) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    // Bullet's own test comes first; it already drops pairs in which both objects are asleep.
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    return !world_.objectsIgnored(a, b);
  }

 private:
  const PhysicsWorld& world_;
};

bool PhysicsWorld::objectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const {
  // A body's followers (its triggers and meshes) never meet the body itself.
  auto bodyOf = [](const btCollisionObject* o) -> const btCollisionObject* {
    if (o->getUserIndex() != kColliderObject) return nullptr;
    const auto* e = static_cast<const ColliderEntry*>(o->getUserPointer());
    return e->body ? e->body->body.get() : nullptr;
  };
  if (bodyOf(a) == b || bodyOf(b) == a) return true;
  // Two followers of the same body do not meet each other either.
  if (const btCollisionObject* ba = bodyOf(a); ba && ba == bodyOf(b)) return true;
  if (ignoredObjects_.empty()) return false;
  // Pairs are keyed with the lower address first, the same order refreshIgnoredObjects uses to
  // store them.
  return ignoredObjects_.count(a < b ? std::pair{a, b} : std::pair{b, a}) > 0;
}

// ---- World ----

PhysicsWorld::PhysicsWorld()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<Dispatcher>(config_.get(), *this)),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())) {
  dynamics_->setGravity(toBt(gravity_));
  // Resting colliders are left asleep; only what moves gets its bounds refreshed, and the pairs
  // that moves make are found once, in the step, rather than at every move.
  dynamics_->setForceUpdateAllAabbs(false);
  broadphase_->m_deferedcollide = true;
}

// The returned list is dropped; the call is there to clear each component's entry_ and take the
// objects out of Bullet before both are destroyed.
PhysicsWorld::~PhysicsWorld() { detachAll(); }

void PhysicsWorld::setGravity(Vec3 g) {
  gravity_ = g;
  dynamics_->setGravity(toBt(g));
  // Each Bullet body keeps its own gravity, and the world passes a new value only to those awake.
  // This loop reaches the sleeping ones as well, without waking them.
  for (auto& b : bodies_)
    if (b->rb->useGravity() && !b->rb->isKinematic()) b->body->setGravity(toBt(g));
}

// Empties the world and returns references to the components that were in it: forces, then bodies,
// then colliders.
std::vector<Ref<Component>> PhysicsWorld::detachAll() {
  std::vector<Ref<Component>> out;
  for (auto& f : forces_) {
    out.emplace_back(f->force);
    f->force->entry_.set(nullptr);
  }
  for (auto& b : bodies_) {
    out.emplace_back(b->rb);
    // Velocities are kept in the component, from which addBody restores them for a dynamic body.
    b->rb->velocity_ = toOb(b->body->getLinearVelocity());
    b->rb->angularVelocity_ = toOb(b->body->getAngularVelocity());
    b->rb->entry_.set(nullptr);
    dynamics_->removeRigidBody(b->body.get());
  }
  for (auto& e : colliders_) {
    out.emplace_back(e->collider);
    e->collider->entry_.set(nullptr);
    if (e->object) dynamics_->removeCollisionObject(e->object.get());
  }
  forces_.clear();
  bodies_.clear();      // Compounds go before the member shapes they point at
  colliders_.clear();
  bySerial_.clear();
  touching_.clear();
  ignoredObjects_.clear();
  return out;
}

ColliderEntry* PhysicsWorld::entry(const Collider& c) const { return c.entry_.get(); }

// Finds the collider behind a Bullet object. For a body the contact's child index picks the
// member: with three members, 2 gives the last and -1 gives null. A body with a single member
// needs no valid index.
ColliderEntry* PhysicsWorld::entryOf(const btCollisionObject* o, int childIndex) const {
  if (!o) return nullptr;
  if (o->getUserIndex() == kColliderObject) return static_cast<ColliderEntry*>(o->getUserPointer());
  if (o->getUserIndex() == kBodyObject) {
    const auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->members.size())) return b->members[std::size_t(childIndex)];
    if (b->members.size() == 1) return b->members.front();
  }
  return nullptr;
}

// Null for a collider whose shape could not be made: it has neither an object nor a child index.
btCollisionObject* PhysicsWorld::bulletObjectOf(const ColliderEntry& e) const {
  if (e.object) return e.object.get();
  if (e.child >= 0 && e.body) return e.body->body.get();
  return nullptr;
}

// ---- Shapes ----

std::shared_ptr<MeshShape> PhysicsWorld::meshShape(const std::shared_ptr<const TriangleSoup>& data) {
  // Colliders that use the same triangle data share one tree. The map holds it weakly, so it is
  // freed with its last user, and an expired entry is simply overwritten below.
  if (auto it = meshes_.find(data.get()); it != meshes_.end())
    if (auto live = it->second.lock()) return live;
  const int vertexCount = static_cast<int>(data->vertices.size());
  if (data->indices.empty() || data->indices.size() % 3 != 0) {
    contentError("MeshCollider: the triangle list is empty or not a multiple of three indices");
    return nullptr;
  }
  // Bullet does not check indices, so a bad one would read outside the vertices. Passing this loop
  // also proves there is at least one vertex, which front() below relies on.
  for (int i : data->indices)
    if (i < 0 || i >= vertexCount) {
      contentError("MeshCollider: a triangle index lies outside the vertex list");
      return nullptr;
    }
  auto m = std::make_shared<MeshShape>();
  // Bullet reads the vertices and indices in place, so the data must live as long as the shape.
  m->data = data;
  static_assert(sizeof(Vec3) == 3 * sizeof(btScalar), "mesh vertices are handed to Bullet as they are");
  m->array = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(data->indices.size() / 3), const_cast<int*>(data->indices.data()), int(3 * sizeof(int)), vertexCount,
      const_cast<btScalar*>(&data->vertices.front().x), int(sizeof(Vec3)));
  m->bvh = std::make_unique<btBvhTriangleMeshShape>(m->array.get(), true);
  meshes_[data.get()] = m;
  return m;
}

// Makes the shape at its final size. The mesh argument receives the shared tree for a mesh
// collider and is emptied for the rest. Null means no shape is possible, and the caller must cope
// with that.
std::unique_ptr<btCollisionShape> PhysicsWorld::makeShape(const Collider& c, Vec3 s, std::shared_ptr<MeshShape>& mesh) {
  mesh.reset();
  switch (c.shape()) {
    case ColliderShape::Box: {
      const Vec3 size = static_cast<const BoxCollider&>(c).size();
      // Absolute values let mirrored scales work: size 2 at scale -3 gives a half extent of 3. A
      // flat box still gets the minimum thickness.
      const btVector3 half(std::max(kMinExtent, std::fabs(size.x * s.x) * 0.5f), std::max(kMinExtent, std::fabs(size.y * s.y) * 0.5f),
                           std::max(kMinExtent, std::fabs(size.z * s.z) * 0.5f));
      return std::make_unique<btBoxShape>(half);
    }
    case ColliderShape::Sphere: {
      // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 2, -3)
      // becomes 1.5.
      const float r = static_cast<const SphereCollider&>(c).radius() * std::max(maxAbs(s.x, s.y), std::fabs(s.z));
      return std::make_unique<btSphereShape>(std::max(kMinExtent, r));
    }
    case ColliderShape::Capsule:
    case ColliderShape::Character: {
      float radius = 0.0f;
      float height = 0.0f;
      if (c.shape() == ColliderShape::Capsule) {
        radius = static_cast<const CapsuleCollider&>(c).radius();
        height = static_cast<const CapsuleCollider&>(c).height();
      } else {
        radius = static_cast<const CharacterController&>(c).radius();
        height = static_cast<const CharacterController&>(c).height();
      }
      const float r = std::max(kMinExtent, radius * maxAbs(s.x, s.z));
      const float h = height * std::fabs(s.y);
      // Our height includes the caps while Bullet's runs between their centres. Height 2 with
      // radius 0.5 gives 1; height 0.5 with the same radius gives 0, a plain sphere.
      return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2.0f * r));
    }
    case ColliderShape::Mesh: {
      const auto& data = static_cast<const MeshCollider&>(c).mesh();
      if (!data) return nullptr;
      mesh = meshShape(data);
      if (!mesh) return nullptr;
      // The scaled shape only points at the shared tree, so the entry has to hold on to mesh while
      // it uses this shape.
      return std::make_unique<btScaledBvhTriangleMeshShape>(mesh->bvh.get(), toBt(s));
    }
  }
  return nullptr;
}

// The centre is given in the collider's own units, so it is scaled before it is turned: (0, 1, 0)
// at scale 2 lifts the shape by 2. The entry's group must be set before this is called.
btTransform PhysicsWorld::shapeTransform(const ColliderEntry& e, const Pose& pose) const {
  const Vec3 offset = scale(pose.scale, e.collider->center());
  if (e.group == kCharacter) return toBt(pose.position + offset, Quat::identity());   // Always upright
  return toBt(pose.position + pose.rotation * offset, pose.rotation);
}

// ---- Colliders in and out ----

BodyEntry* PhysicsWorld::bodyFor(const Collider& c) const {
  // A character moves on its own and does not become part of a body.
  if (c.shape() == ColliderShape::Character) return nullptr;
  // The search begins at the collider's own object and goes up, so the nearest Rigidbody that is
  // in the world wins.
  for (const Transform* t = &c.transform(); t; t = t->parent())
    for (const auto& comp : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->alive() && rb->entry_) return rb->entry_.get();
  return nullptr;
}

void PhysicsWorld::addCollider(Collider& c) {
  assert(!c.entry_ && "collider already in the world");
  auto e = std::make_unique<ColliderEntry>();
  e->collider = &c;
  e->ref = &c;
  e->world = this;
  e->serial = c.serial();
  e->index = colliders_.size();
  c.entry_.set(e.get());
  bySerial_[e->serial] = e.get();
  // Taken before the pointer is moved into the list; the entry itself stays at the same address.
  ColliderEntry& ref = *e;
  colliders_.push_back(std::move(e));
  attach(ref, true);
}

// Decides how a collider lives in Bullet: as a child of its body's compound, as an object of its
// own that follows a body, or as one with no body. Pass false for rebuildNow only when the caller
// rebuilds the compound afterwards, because child stays -1 until then.
void PhysicsWorld::attach(ColliderEntry& e, bool rebuildNow) {
  const Collider& c = *e.collider;
  BodyEntry* b = bodyFor(c);
  e.body = b;
  e.child = -1;
  // Contact response is a flag of the whole object, so a trigger cannot be one child of a solid
  // compound. Triangle meshes are kept out too and become followers.
  if (b && !c.isTrigger() && c.shape() != ColliderShape::Mesh) {
    const Vec3 bodyScale = composedPose(b->rb->transform()).scale;
    e.group = kBody;
    e.pose = relativePose(c, *b->rb, bodyScale);
    e.shapeScale = e.pose.scale;
    e.shape = makeShape(c, e.shapeScale, e.mesh);
    if (!e.shape) {
      // The entry stays in the world without a shape, and rebuildCollider can try again later.
      e.body = nullptr;
      return;
    }
    b->members.push_back(&e);
    if (rebuildNow) rebuildCompound(*b);
    return;
  }
  if (c.shape() == ColliderShape::Character) e.group = kCharacter;
  else if (c.isTrigger()) e.group = b ? kMovingTrigger : kTrigger;
  else e.group = b ? kBody : kSolid;
  if (b && c.shape() == ColliderShape::Mesh && !c.isTrigger() && !b->rb->isKinematic())
    contentError("MeshCollider under a dynamic Rigidbody: the mesh follows the body but does not collide for it");
  // A standalone object is placed by its world pose, where a member's pose is relative to its
  // body.
  e.pose = composedPose(c.transform());
  e.shapeScale = e.pose.scale;
  e.shape = makeShape(c, e.shapeScale, e.mesh);
  if (!e.shape) {
    e.body = nullptr;
    return;
  }
  if (b) b->followers.push_back(&e);
  makeStandalone(e);
}

// Expects the shape, group and pose to be set already by attach.
void PhysicsWorld::makeStandalone(ColliderEntry& e) {
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(e.shape.get());
  o->setUserPointer(&e);
  o->setUserIndex(kColliderObject);
  int flags = e.trigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  if (e.group == kCharacter) flags |= btCollisionObject::CF_CHARACTER_OBJECT;
  // Movers stay awake so that Bullet keeps testing them against sleeping colliders. The others
  // start asleep, and two sleeping objects are not tested against each other.
  if (e.mover()) {
    o->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    o->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    o->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    o->forceActivationState(ISLAND_SLEEPING);
  }
  // Set before the object is added, because Bullet takes its first bounds from this transform.
  o->setWorldTransform(shapeTransform(e, e.pose));
  e.object = std::move(o);
  dynamics_->addCollisionObject(e.object.get(), e.group, maskFor(e.group));
  if (e.character()) {
    const auto& cc = static_cast<const CharacterController&>(*e.collider);
    const auto* cap = static_cast<const btCapsuleShape*>(e.shape.get());
    e.sweepShape = std::make_unique<btCapsuleShape>(cap->getRadius() + cc.skinWidth(), cap->getHalfHeight() * 2.0f);
  }
  // The ignored set holds object addresses, and this collider has just been given a new one.
  if (involvedInIgnore(e)) ignoreDirty_ = true;
}

// Undoes attach but leaves the entry itself in place, ready to be attached again.
void PhysicsWorld::detach(ColliderEntry& e, bool rebuildNow) {
  if (e.child >= 0 && e.body) {
    BodyEntry& b = *e.body;
    std::erase(b.members, &e);
    e.child = -1;
    if (rebuildNow) rebuildCompound(b);   // The compound lets go of the shape before it is freed
  } else if (e.object) {
    dynamics_->removeCollisionObject(e.object.get());
    e.object.reset();
  }
  if (e.body) std::erase(e.body->followers, &e);
  if (involvedInIgnore(e)) ignoreDirty_ = true;
  e.body = nullptr;
  e.sweepShape.reset();
  // The shape goes before the mesh it may point at.
  e.shape.reset();
  e.mesh.reset();
}

void PhysicsWorld::removeCollider(Collider& c) {
  ColliderEntry* e = entry(c);
  if (!e) return;
  detach(*e, true);
  c.entry_.set(nullptr);
  bySerial_.erase(e->serial);
  swapRemove(colliders_, e->index);
  // Comes last because it runs hooks, which may change the world again. The entry is already freed
  // here, so only the collider itself is passed on.
  endPairsOf(c);
}

// The entry and its touching pairs survive, so a trigger pair that still overlaps after the next
// step gets neither an Exit nor a second Enter.
void PhysicsWorld::rebuildCollider(Collider& c) {
  ColliderEntry* e = entry(c);
  if (!e) return;
  detach(*e, true);
  attach(*e, true);
}

// Drops the ignored pairs that name this collider. removeCollider leaves them alone, so a collider
// taken out and put back is still ignored as before.
void PhysicsWorld::forgetCollider(const Collider& c) {
  const std::uint64_t s = c.serial();
  const std::size_t before = ignoredPairs_.size();
  std::erase_if(ignoredPairs_, [s](const PairKey& k) { return k.first == s || k.second == s; });
  if (ignoredPairs_.size() != before) ignoreDirty_ = true;
}

// ---- Bodies ----

void PhysicsWorld::addBody(Rigidbody& rb) {
  assert(!rb.entry_ && "body already in the world");
  auto b = std::make_unique<BodyEntry>();
  b->rb = &rb;
  b->ref = &rb;
  b->world = this;
  b->index = bodies_.size();
  b->pose = composedPose(rb.transform());
  // Bullet wants a shape at construction; this empty one is replaced by rebuildCompound below.
  b->compound = std::make_unique<btCompoundShape>(true);
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, b->compound.get());
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserPointer(b.get());
  b->body->setUserIndex(kBodyObject);
  const btTransform t = toBt(b->pose.position, b->pose.rotation);
  b->body->setWorldTransform(t);
  b->body->setInterpolationWorldTransform(t);
  // Has to be set before adoptColliders, since bodyFor accepts only a Rigidbody that has an entry.
  rb.entry_.set(b.get());
  BodyEntry& ref = *b;
  bodies_.push_back(std::move(b));
  rebuildCompound(ref);
  if (!rb.isKinematic()) {
    ref.body->setLinearVelocity(toBt(rb.velocity_));
    ref.body->setAngularVelocity(toBt(rb.angularVelocity_));
  }
  // This may rebuild the compound once more, which carries over the velocities just set.
  adoptColliders(ref);
}

// Takes over the colliders below the body that now have it as their nearest Rigidbody. They are
// gathered first and moved afterwards, and those under a nearer body are left where they are.
void PhysicsWorld::adoptColliders(BodyEntry& b) {
  std::vector<ColliderEntry*> moving;
  std::vector<GameObject*> stack{&b.rb->gameObject()};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (const auto& comp : o->components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->alive() && c->entry_ && bodyFor(*c) == &b)
        moving.push_back(c->entry_.get());
    for (int i = 0; i < o->transform().childCount(); ++i) stack.push_back(&o->transform().child(i).gameObject());
  }
  if (moving.empty()) return;
  for (ColliderEntry* e : moving) {
    detach(*e, true);   // Rebuilds the compound of the body it leaves, if any
    // With false, ten colliders cost one rebuild of this body at the end instead of ten.
    attach(*e, false);
  }
  rebuildCompound(b);
}

// Builds the body's shape from its members and applies the Rigidbody's settings again. The body is
// out of the Bullet world meanwhile, because its bounds, group and gravity are taken up when it is
// added. From addBody it is not in the world yet, and this call puts it there.
void PhysicsWorld::rebuildCompound(BodyEntry& b) {
  btRigidBody& body = *b.body;
  const Rigidbody& rb = *b.rb;
  const btVector3 lin = body.getLinearVelocity();
  const btVector3 ang = body.getAngularVelocity();
  if (body.isInWorld()) dynamics_->removeRigidBody(&body);

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.members.size()));
  for (std::size_t i = 0; i < b.members.size(); ++i) {
    ColliderEntry& m = *b.members[i];
    // Child index and member index must match: entryOf and syncBody both rely on it.
    m.child = static_cast<int>(i);
    compound->addChildShape(shapeTransform(m, m.pose), m.shape.get());
  }
  // The body must point at the new compound before the next line frees the old one.
  body.setCollisionShape(compound.get());
  b.compound = std::move(compound);

  // Bullet takes mass 0 as immovable, which suits a kinematic body; a dynamic one is held just
  // above zero.
  const float mass = rb.isKinematic() ? 0.0f : std::max(rb.mass(), 1e-4f);
  btVector3 inertia(0, 0, 0);
  if (!rb.isKinematic()) {
    // With no members there is no extent to compute from, so each axis gets a tenth of the mass:
    // 0.5 for mass 5.
    if (b.members.empty()) inertia = btVector3(1, 1, 1) * mass * 0.1f;
    else b.compound->calculateLocalInertia(mass, inertia);
  }
  body.setMassProps(mass, inertia);
  body.updateInertiaTensor();
  // Cleared after setMassProps, which marks a body of mass 0 as static; a kinematic one must not
  // keep that mark.
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (rb.isKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  body.forceActivationState(rb.isKinematic() ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  body.setDeactivationTime(0.0f);
  // Bullet multiplies velocity by (1 - damping) to the power dt, so this form gives a decay of
  // exp(-drag * dt). Drag 1 becomes damping 0.632 and leaves about 37% of the speed after one
  // second; drag 0 leaves all of it.
  body.setDamping(1.0f - std::exp(-std::max(0.0f, rb.drag())), 1.0f - std::exp(-std::max(0.0f, rb.angularDrag())));
  body.setFlags(rb.useGravity() ? (body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (body.getFlags() | BT_DISABLE_WORLD_GRAVITY));
  // Small fast bodies (spent cases) would pass through floors between steps without this.
  if (!b.members.empty()) {
    btVector3 lo, hi;
    b.compound->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 ext = hi - lo;
    const float smallest = std::max(kMinExtent, std::min(ext.x(), std::min(ext.y(), ext.z())));
    // A move longer than half the thinnest side in one step is swept with a sphere slightly
    // smaller than the body. For a side of 0.02 the threshold is 0.01 and the radius 0.008.
    body.setCcdMotionThreshold(smallest * 0.5f);
    body.setCcdSweptSphereRadius(smallest * 0.4f);
  }
  dynamics_->addRigidBody(&body, kBody, maskFor(kBody));
  // Must follow addRigidBody, which may hand the body the world's gravity.
  body.setGravity(rb.useGravity() && !rb.isKinematic() ? toBt(gravity_) : btVector3(0, 0, 0));
  if (!rb.isKinematic()) {
    body.setLinearVelocity(lin);
    body.setAngularVelocity(ang);
  }
  // Members may have joined or left, so an ignored collider may now belong to a different Bullet
  // object.
  ignoreDirty_ = true;
}

void PhysicsWorld::rebuildBody(Rigidbody& rb) {
  if (BodyEntry* b = rb.entry_.get()) rebuildCompound(*b);   // Its followers keep their objects
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
  BodyEntry* b = rb.entry_.get();
  if (!b) return;
  rb.velocity_ = toOb(b->body->getLinearVelocity());
  rb.angularVelocity_ = toOb(b->body->getAngularVelocity());
  // Copied because the body's entry, with both lists, is destroyed before the colliders are
  // attached again.
  std::vector<ColliderEntry*> parts = b->members;
  parts.insert(parts.end(), b->followers.begin(), b->followers.end());
  for (ColliderEntry* f : b->followers) {
    dynamics_->removeCollisionObject(f->object.get());
    f->object.reset();
  }
  dynamics_->removeRigidBody(b->body.get());
  // The body and its compound go before the member shapes they point at.
  b->body.reset();
  b->compound.reset();
  for (ColliderEntry* e : parts) {
    e->body = nullptr;
    e->child = -1;
    e->sweepShape.reset();
    e->shape.reset();
    e->mesh.reset();
  }
  // Cleared before the colliders are attached again, or bodyFor would find this body once more.
  rb.entry_.set(nullptr);
  swapRemove(bodies_, b->index);
  // Each part joins the next Rigidbody further up if there is one, and otherwise stands alone.
  for (ColliderEntry* e : parts) attach(*e, true);
  ignoreDirty_ = true;
}

// ---- Constant forces ----

void PhysicsWorld::addForce(ConstantForce& f) {
  // No Rigidbody is looked up here; the step does that each time, so one may come or go later.
  auto e = std::make_unique<ForceEntry>();
  e->force = &f;
  e->ref = &f;
  e->world = this;
  e->index = forces_.size();
  f.entry_.set(e.get());
  forces_.push_back(std::move(e));
}

void PhysicsWorld::removeForce(ConstantForce& f) {
  ForceEntry* e = f.entry_.get();
  if (!e) return;
  f.entry_.set(nullptr);
  swapRemove(forces_, e->index);
}

// ---- Ignored pairs ----

bool PhysicsWorld::involvedInIgnore(const ColliderEntry& e) const {
  for (const PairKey& k : ignoredPairs_)
    if (k.first == e.serial || k.second == e.serial) return true;
  return false;
}

bool PhysicsWorld::ignored(std::uint64_t a, std::uint64_t b) const {
  return !ignoredPairs_.empty() && ignoredPairs_.count(orderedKey(a, b)) > 0;
}

bool PhysicsWorld::isIgnoring(const Collider& a, const Collider& b) const { return ignored(a.serial(), b.serial()); }

// Pairs are kept by serial, so the order of the arguments does not matter and neither collider has
// to be in the world. The change reaches Bullet at the next step.
void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  const PairKey k = orderedKey(a.serial(), b.serial());
  const bool changed = ignore ? ignoredPairs_.insert(k).second : ignoredPairs_.erase(k) > 0;
  if (changed) ignoreDirty_ = true;
}

// Translates the serial pairs into pairs of Bullet objects, where a body's member is represented
// by its body.
void PhysicsWorld::refreshIgnoredObjects() {
  if (!ignoreDirty_) return;
  ignoreDirty_ = false;
  std::set<std::pair<const btCollisionObject*, const btCollisionObject*>> fresh;
  for (const PairKey& k : ignoredPairs_) {
    const auto ia = bySerial_.find(k.first);
    const auto ib = bySerial_.find(k.second);
    // The pair itself is kept and takes effect once both colliders are in the world.
    if (ia == bySerial_.end() || ib == bySerial_.end()) continue;
    const btCollisionObject* a = bulletObjectOf(*ia->second);
    const btCollisionObject* b = bulletObjectOf(*ib->second);
    // Two members of one body share an object, so there is nothing to separate.
    if (!a || !b || a == b) continue;
    const auto key = a < b ? std::pair{a, b} : std::pair{b, a};
    fresh.insert(key);
    // A pair ignored from now on drops the contacts it had.
    if (!ignoredObjects_.count(key) && a->getBroadphaseHandle())
      broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(const_cast<btCollisionObject*>(a)->getBroadphaseHandle(), dispatcher_.get());
  }
  ignoredObjects_ = std::move(fresh);
}

}  // namespace ob::detail
