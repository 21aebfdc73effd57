// The physics components and the service that owns the world.
#include "platform/physics/physics.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace ob {

namespace {

// Colliders are numbered in creation order within an engine.
struct ColliderSerials {
  // Incremented before use, so the first collider of an engine gets 1.
  std::uint64_t last = 0;
};

// Without an engine the answer is 0, so colliders made then all share serial 0 and cannot be
// ordered among themselves.
std::uint64_t nextColliderSerial() {
  return Engine::currentOrNull() ? ++detail::engineState<ColliderSerials>().last : 0;
}

// The running physics; null (with one warning for the engine's whole run) when there is none.
detail::PhysicsWorld* runningWorld(const char* who) {
  // Fetch the world anew for each use: onSceneUnloading replaces it, so a pointer kept across a
  // scene change would dangle.
  if (PhysicsSystem* s = detail::runningSystem<PhysicsSystem>()) return &detail::worldOf(*s);
  // The key is the same for every caller, so only the first one to get here is named in the log.
  if (firstTime("no PhysicsSystem")) log::warning("%s: no PhysicsSystem is running; physics does nothing", who);
  return nullptr;
}

}  // namespace

// ---- Collider ----

Collider::Collider() : serial_(nextColliderSerial()) {}
// A copy takes a new serial instead of the source's, so the two never tie in creation order.
// entry_ is left out of the list and starts empty.
Collider::Collider(const Collider& o)
    : Component(o), serial_(nextColliderSerial()), center_(o.center_), isTrigger_(o.isTrigger_), navigationStatic_(o.navigationStatic_) {}

// Covers a collider destroyed while it still has an entry. The world is taken from the entry, so
// this works even when no running system can be found.
Collider::~Collider() {
  if (detail::ColliderEntry* e = entry_.get()) e->world->removeCollider(*this);
}

void Collider::onEnable() {
  // May already be in the world, since onSceneLoaded also adds colliders; a second add would give
  // one collider two entries.
  if (entry_) return;
  if (detail::PhysicsWorld* w = runningWorld("Collider")) w->addCollider(*this);
}

void Collider::onDisable() {
  if (detail::ColliderEntry* e = entry_.get()) e->world->removeCollider(*this);
}

void Collider::onDestroy() {
  // Goes through the running system, not entry_, because a collider disabled earlier has no entry
  // while the world may still remember it, for example in an ignored pair.
  if (PhysicsSystem* s = detail::runningSystem<PhysicsSystem>()) detail::worldOf(*s).forgetCollider(*this);
}

void Collider::setTrigger(bool on) {
  if (on == isTrigger_) return;
  if (on && shape() == ColliderShape::Character) {
    log::warning("CharacterController on %s cannot be a trigger", gameObject().name.c_str());
    return;
  }
  isTrigger_ = on;
  shapeChanged();
}

void Collider::setCenter(Vec3 local) {
  if (local == center_) return;
  center_ = local;
  shapeChanged();
}

// Reads the body recorded in the world's entry, not the current parent chain.
Rigidbody* Collider::attachedRigidbody() const {
  const detail::ColliderEntry* e = entry_.get();
  return e && e->body ? e->body->rb : nullptr;
}

// Outside the world there is no shape to rebuild; the new dimensions just stay in the fields.
void Collider::shapeChanged() {
  if (detail::ColliderEntry* e = entry_.get()) e->world->rebuildCollider(*this);
}

// center_ is private to Collider, hence setCenter. No entry exists during construction, so its
// shapeChanged() call does nothing.
BoxCollider::BoxCollider(Vec3 size, Vec3 center) : size_(size) { setCenter(center); }
void BoxCollider::setSize(Vec3 s) {
  // Clamped before the comparison, so setting (-1, 2, 2) twice stores (0, 2, 2) and rebuilds once.
  // With 0.0f as the first argument, std::max also turns a NaN into 0.
  s = {std::max(0.0f, s.x), std::max(0.0f, s.y), std::max(0.0f, s.z)};
  if (s == size_) return;
  size_ = s;
  shapeChanged();
}

SphereCollider::SphereCollider(float radius, Vec3 center) : radius_(std::max(0.0f, radius)) { setCenter(center); }
void SphereCollider::setRadius(float r) {
  r = std::max(0.0f, r);
  if (r == radius_) return;
  radius_ = r;
  shapeChanged();
}

// Radius and height are clamped separately: a height below twice the radius is kept as given,
// unlike in CharacterController.
CapsuleCollider::CapsuleCollider(float radius, float height, Vec3 center) : radius_(std::max(0.0f, radius)), height_(std::max(0.0f, height)) {
  setCenter(center);
}
void CapsuleCollider::setRadius(float r) {
  r = std::max(0.0f, r);
  if (r == radius_) return;
  radius_ = r;
  shapeChanged();
}
void CapsuleCollider::setHeight(float h) {
  h = std::max(0.0f, h);
  if (h == height_) return;
  height_ = h;
  shapeChanged();
}

MeshCollider::MeshCollider(std::shared_ptr<const TriangleSoup> mesh) : mesh_(std::move(mesh)) {}
// There is no equality test: passing the same pointer again still rebuilds the shape.
void MeshCollider::setMesh(std::shared_ptr<const TriangleSoup> mesh) {
  mesh_ = std::move(mesh);
  shapeChanged();
}

// ---- Rigidbody ----

Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      velocity_(o.velocity()),
      angularVelocity_(o.angularVelocity()),
      isKinematic_(o.isKinematic_),
      useGravity_(o.useGravity_) {}

Rigidbody::~Rigidbody() {
  if (detail::BodyEntry* e = entry_.get()) e->world->removeBody(*this);
}

void Rigidbody::onEnable() {
  if (entry_) return;
  if (detail::PhysicsWorld* w = runningWorld("Rigidbody")) w->addBody(*this);
}

void Rigidbody::onDisable() {
  if (detail::BodyEntry* e = entry_.get()) e->world->removeBody(*this);
}

namespace {
// A body outside the world has no entry, so a setter then only changes its field.
void rebuild(Rigidbody& rb, detail::BodyEntry* e) {
  if (e) e->world->rebuildBody(rb);
}
}  // namespace

void Rigidbody::setMass(float kg) {
  assert(kg > 0.0f && "a rigid body's mass is above zero");
  // Where assertions are compiled out, a mass of zero or less becomes 0.0001 kg. Bullet reads mass
  // 0 as a static body, which would never move.
  mass_ = std::max(kg, 1e-4f);
  rebuild(*this, entry_.get());
}
void Rigidbody::setKinematic(bool on) {
  if (on == isKinematic_) return;
  isKinematic_ = on;
  rebuild(*this, entry_.get());
}
void Rigidbody::setUseGravity(bool on) {
  if (on == useGravity_) return;
  useGravity_ = on;
  rebuild(*this, entry_.get());
}
// Unlike setKinematic and setUseGravity, this rebuilds a body in the world on every call, even
// when the value is unchanged. setMass and setAngularDrag do the same.
void Rigidbody::setDrag(float d) {
  drag_ = std::max(0.0f, d);
  rebuild(*this, entry_.get());
}
void Rigidbody::setAngularDrag(float d) {
  angularDrag_ = std::max(0.0f, d);
  rebuild(*this, entry_.get());
}

// In the world Bullet holds the true value and velocity_ may be out of date. The copy constructor
// reads through here, so a copy of a moving body starts with its current speed.
Vec3 Rigidbody::velocity() const {
  const detail::BodyEntry* e = entry_.get();
  return e ? detail::toOb(e->body->getLinearVelocity()) : velocity_;
}

// For a kinematic body in the world the value is only stored; Bullet's body is left alone, and
// velocity() goes on reporting Bullet's value.
void Rigidbody::setVelocity(Vec3 v) {
  velocity_ = v;
  if (detail::BodyEntry* e = entry_.get(); e && !isKinematic_) {
    e->body->setLinearVelocity(detail::toBt(v));
    // A sleeping body is not integrated, so without waking it the new velocity would have no
    // effect until something else did.
    e->body->activate(true);
  }
}

Vec3 Rigidbody::angularVelocity() const {
  const detail::BodyEntry* e = entry_.get();
  return e ? detail::toOb(e->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(Vec3 w) {
  angularVelocity_ = w;
  if (detail::BodyEntry* e = entry_.get(); e && !isKinematic_) {
    e->body->setAngularVelocity(detail::toBt(w));
    e->body->activate(true);
  }
}

// A force given to a body that is kinematic or outside the world is dropped, not saved for later.
void Rigidbody::addForce(Vec3 f, ForceMode mode) {
  detail::BodyEntry* e = entry_.get();
  if (!e || isKinematic_) return;
  btRigidBody& b = *e->body;
  b.activate(true);
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(detail::toBt(f)); break;
    // Bullet divides the force by the mass, so multiplying first cancels it: 10 m/s² on a 2 kg
    // body is applied as 20 N.
    case ForceMode::Acceleration: b.applyCentralForce(detail::toBt(f * mass_)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(detail::toBt(f)); break;
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + detail::toBt(f)); break;
  }
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
  detail::BodyEntry* e = entry_.get();
  if (!e || isKinematic_) return;
  btRigidBody& b = *e->body;
  b.activate(true);
  switch (mode) {
    case ForceMode::Force: b.applyTorque(detail::toBt(t)); break;
    // The rotational form of force = mass x acceleration. Bullet keeps the inverse inertia tensor
    // in world axes, so it is inverted back to turn an angular acceleration into a torque.
    case ForceMode::Acceleration: b.applyTorque(b.getInvInertiaTensorWorld().inverse() * detail::toBt(t)); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(detail::toBt(t)); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + detail::toBt(t)); break;
  }
}

void Rigidbody::addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode) {
  detail::BodyEntry* e = entry_.get();
  if (!e || isKinematic_) return;
  btRigidBody& b = *e->body;
  b.activate(true);
  // Bullet wants the offset from the centre of mass in world axes, not a world point. The offset
  // produces the spin: 10 N at right angles to a 2 m offset adds 20 N m of torque.
  const btVector3 rel = detail::toBt(worldPoint) - b.getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: b.applyForce(detail::toBt(f), rel); break;
    case ForceMode::Acceleration: b.applyForce(detail::toBt(f * mass_), rel); break;
    case ForceMode::Impulse: b.applyImpulse(detail::toBt(f), rel); break;
    // Given as an impulse, not by setting the velocity, so that the offset also adds spin. The
    // centre still gains exactly f: 3 m/s on 4 kg is 12 N s, and 12 / 4 = 3.
    case ForceMode::VelocityChange: b.applyImpulse(detail::toBt(f * mass_), rel); break;
  }
}

// A body that Bullet has only marked as wanting to deactivate still counts as awake, and so does
// one outside the world.
bool Rigidbody::isSleeping() const {
  const detail::BodyEntry* e = entry_.get();
  return e && e->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
  if (detail::BodyEntry* e = entry_.get()) e->body->activate(true);
}

// ---- ConstantForce ----

ConstantForce::ConstantForce(const ConstantForce& o)
    : Component(o), force(o.force), relativeForce(o.relativeForce), torque(o.torque), relativeTorque(o.relativeTorque) {}

ConstantForce::~ConstantForce() {
  if (detail::ForceEntry* e = entry_.get()) e->world->removeForce(*this);
}

void ConstantForce::onEnable() {
  if (entry_) return;
  if (detail::PhysicsWorld* w = runningWorld("ConstantForce")) w->addForce(*this);
}

void ConstantForce::onDisable() {
  if (detail::ForceEntry* e = entry_.get()) e->world->removeForce(*this);
}

// ---- CharacterController ----

CharacterController::CharacterController(float radius, float height, Vec3 center)
    : radius_(std::max(0.001f, radius)), height_(std::max(height, 2.0f * radius_)) {
  // radius_ is declared before height_, so the height limit above uses the clamped radius: radius
  // 0.5 with height 0.6 gives height 1.0.
  setCenter(center);
}

// entry_ is private to Collider, so derived classes such as CharacterController reach their world
// through this.
detail::PhysicsWorld* Collider::physicsWorld() const {
  const detail::ColliderEntry* e = entry_.get();
  return e ? e->world : nullptr;
}

// Outside a world this returns None without touching flags_ or velocity_, which keep describing
// the last move that was carried out.
CollisionFlags CharacterController::move(Vec3 displacement) {
  detail::PhysicsWorld* w = physicsWorld();
  if (!w) {
    // The key does not name the object, so one warning stands for all controllers.
    if (firstTime("CharacterController.move outside a world"))
      log::warning("CharacterController.move on %s: the controller is not in a physics world (inactive?)", gameObject().name.c_str());
    return CollisionFlags::None;
  }
  return w->moveCharacter(*this, displacement);
}

void CharacterController::setRadius(float r) {
  radius_ = std::max(0.001f, r);
  // Keeps the height at two radii or more: radius 1.2 on a height of 2.0 raises it to 2.4. A
  // smaller radius later does not bring the old height back.
  height_ = std::max(height_, 2.0f * radius_);
  shapeChanged();
}
void CharacterController::setHeight(float h) {
  height_ = std::max(h, 2.0f * radius_);
  shapeChanged();
}
void CharacterController::setSkinWidth(float s) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow: at radius 0.001 the bound would otherwise be 0.00099.
  skinWidth_ = std::clamp(s, 0.001f, std::max(0.001f, radius_ * 0.99f));
  shapeChanged();
}
// This and the two setters below limit movement and are not dimensions of the capsule, so no
// rebuild is needed.
void CharacterController::setStepOffset(float s) { stepOffset_ = std::clamp(s, 0.0f, height_); }
void CharacterController::setSlopeLimit(float deg) { slopeLimit_ = std::clamp(deg, 0.0f, 89.0f); }
void CharacterController::setMinMoveDistance(float m) { minMoveDistance_ = std::max(0.0f, m); }

// ---- The service ----

PhysicsSystem::PhysicsSystem() : impl_(std::make_unique<Impl>()) {}

// Components can outlive the service, and their destructors call into the world their entry points
// to. Detaching them first keeps them from reaching a destroyed world.
PhysicsSystem::~PhysicsSystem() { impl_->world->detachAll(); }

void PhysicsSystem::onInput() { impl_->world->syncTransforms(); }

long long PhysicsSystem::stepCount() const { return impl_->steps; }

// The count goes up after the step, so code that runs inside the first step still reads 0. It is
// kept beside the world, not in it, and so carries on across scene changes.
void PhysicsSystem::onFixedStep(float dt) {
  impl_->world->step(dt);
  ++impl_->steps;
}

// Order matters: components are detached while the old world still exists, its gravity and trigger
// setting are copied to the new one, and only then does the assignment destroy it.
void PhysicsSystem::onSceneUnloading() {
  impl_->kept = impl_->world->detachAll();
  auto fresh = std::make_unique<detail::PhysicsWorld>();
  fresh->setGravity(impl_->world->gravity());
  fresh->queriesHitTriggers = impl_->world->queriesHitTriggers;
  impl_->world = std::move(fresh);
}

void PhysicsSystem::onSceneLoaded(int) {
  // Components on objects kept across the load come back, bodies first so colliders join them.
  std::vector<Ref<Component>> kept;
  // Empties the stored list, so each detached component is handled by one load only.
  kept.swap(impl_->kept);
  // inWorld() skips a body that has already entered through its own onEnable since the old world
  // was dropped.
  for (const Ref<Component>& r : kept)
    if (auto* rb = dynamic_cast<Rigidbody*>(r.get()); rb && rb->isActiveAndEnabled() && !rb->inWorld()) impl_->world->addBody(*rb);
  for (const Ref<Component>& r : kept) {
    Component* c = r.get();
    // The Ref is null if the component was destroyed with the old scene. A disabled one is passed
    // over here and enters through onEnable when it is next enabled.
    if (!c || !c->isActiveAndEnabled()) continue;
    // Catches CharacterController too, since it derives from Collider.
    if (auto* col = dynamic_cast<Collider*>(c); col && !col->inWorld()) impl_->world->addCollider(*col);
    if (auto* f = dynamic_cast<ConstantForce*>(c); f && !f->inWorld()) impl_->world->addForce(*f);
  }
}

// ---- Physics ----

namespace Physics {

// Asks for the system directly instead of using runningWorld, so reading the setting without a
// service gives the default and logs nothing. queriesHitTriggers and isIgnoringCollision work the
// same way.
Vec3 gravity() {
  const PhysicsSystem* s = detail::runningSystem<PhysicsSystem>();
  return s ? detail::worldOf(*s).gravity() : Vec3{0.0f, -9.81f, 0.0f};
}

// Without a running service the value is lost, not remembered for a PhysicsSystem added later.
void setGravity(Vec3 g) {
  if (detail::PhysicsWorld* w = runningWorld("Physics.setGravity")) w->setGravity(g);
}

bool queriesHitTriggers() {
  const PhysicsSystem* s = detail::runningSystem<PhysicsSystem>();
  return s ? detail::worldOf(*s).queriesHitTriggers : true;
}

void setQueriesHitTriggers(bool on) {
  if (detail::PhysicsWorld* w = runningWorld("Physics.setQueriesHitTriggers")) w->queriesHitTriggers = on;
}

// With no world this returns false and leaves hit as the caller passed it, so test the result
// before reading hit. sphereCast does the same.
bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, TriggerMode triggers) {
  const detail::PhysicsWorld* w = runningWorld("Physics.raycast");
  return w && w->raycast(origin, direction, hit, maxDistance, triggers);
}

bool sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance, TriggerMode triggers) {
  const detail::PhysicsWorld* w = runningWorld("Physics.sphereCast");
  return w && w->sphereCast(origin, radius, direction, hit, maxDistance, triggers);
}

std::vector<Collider*> overlapSphere(Vec3 center, float radius, TriggerMode triggers) {
  const detail::PhysicsWorld* w = runningWorld("Physics.overlapSphere");
  return w ? w->overlapSphere(center, radius, triggers) : std::vector<Collider*>{};
}

void ignoreCollision(Collider& a, Collider& b, bool ignore) {
  if (detail::PhysicsWorld* w = runningWorld("Physics.ignoreCollision")) w->ignoreCollision(a, b, ignore);
}

bool isIgnoringCollision(const Collider& a, const Collider& b) {
  const PhysicsSystem* s = detail::runningSystem<PhysicsSystem>();
  return s && detail::worldOf(*s).isIgnoring(a, b);
}

void syncTransforms() {
  if (detail::PhysicsWorld* w = runningWorld("Physics.syncTransforms")) w->syncTransforms();
}

}  // namespace Physics

// With no world, out is left as it was and not cleared.
void collectStaticGeometry(TriangleSoup& out, const std::function<bool(const Collider&)>& include) {
  if (detail::PhysicsWorld* w = runningWorld("collectStaticGeometry")) w->collectStaticGeometry(out, include);
}

}  // namespace ob
