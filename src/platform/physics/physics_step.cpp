// The Bullet world over time: following the objects, the step, and trigger pairs.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace ob::detail {

// ---- Following the objects ----

void PhysicsWorld::syncStandalone(ColliderEntry& e) {
  // composedPose walks up the parents, so a move of an ancestor counts too. An unmoved collider
  // stops at the next line and costs Bullet nothing.
  const Pose p = composedPose(e.collider->transform());
  if (p == e.pose) return;
  ++lastSyncMoves_;
  e.pose = p;
  btCollisionObject& o = *e.object;
  // A Bullet transform holds no scale: it is built into the shape, so a new scale needs a new
  // shape.
  if (p.scale != e.shapeScale) {
    auto shape = makeShape(*e.collider, p.scale, e.mesh);
    if (shape) {
      // The object is pointed at the new shape before the assignment below frees the old one.
      o.setCollisionShape(shape.get());
      e.shape = std::move(shape);
      e.shapeScale = p.scale;
      // Bullet's cached pairs hold contact data made for the old shape, so they are emptied and
      // worked out afresh.
      if (o.getBroadphaseHandle()) broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(o.getBroadphaseHandle(), dispatcher_.get());
      if (e.character()) {
        const auto& cc = static_cast<const CharacterController&>(*e.collider);
        const auto* cap = static_cast<const btCapsuleShape*>(e.shape.get());
        // btCapsuleShape takes the distance between its cap centres as height, so only the radius
        // grows by the skin. Radius 0.5 with a skin of 0.08 sweeps at 0.58, the centres staying
        // where they were.
        e.sweepShape = std::make_unique<btCapsuleShape>(cap->getRadius() + cc.skinWidth(), cap->getHalfHeight() * 2.0f);
      }
    }
  }
  o.setWorldTransform(shapeTransform(e, p));
  // The world is set not to refresh the bounds of sleeping objects, so a moved one must be
  // refreshed by hand or the broadphase keeps it at its old place.
  dynamics_->updateSingleAabb(&o);
}

void PhysicsWorld::syncBody(BodyEntry& b) {
  const Rigidbody& rb = *b.rb;
  const Pose p = composedPose(rb.transform());
  btRigidBody& body = *b.body;
  bool rebuild = false;
  bool childMoved = false;
  if (p.position != b.pose.position || p.rotation != b.pose.rotation) {
    // Moved by code: a kinematic body follows (Bullet derives its velocity from the move at the
    // next step); a dynamic one is put there, keeping its velocity.
    const btTransform t = toBt(p.position, p.rotation);
    body.setWorldTransform(t);
    if (!rb.isKinematic()) {
      body.setInterpolationWorldTransform(t);
      // A sleeping body would otherwise hang where it was put.
      body.activate(true);
    }
    childMoved = true;
    ++lastSyncMoves_;
  }
  const bool rescaled = p.scale != b.pose.scale;
  b.pose = p;
  std::vector<std::unique_ptr<btCollisionShape>> replaced;   // Held until the compound lets go of them
  for (std::size_t i = 0; i < b.members.size(); ++i) {
    ColliderEntry& m = *b.members[i];
    // Member poses are relative to the body, so a body that moves with its children leaves them
    // equal and no shape is touched.
    const Pose rel = relativePose(*m.collider, rb, p.scale);
    if (rel == m.pose && !rescaled) continue;
    m.pose = rel;
    if (rel.scale != m.shapeScale) {
      replaced.push_back(std::move(m.shape));
      // attach puts no mesh among the members, so this makes a primitive shape, which does not
      // fail.
      m.shape = makeShape(*m.collider, rel.scale, m.mesh);
      m.shapeScale = rel.scale;
      rebuild = true;
    } else {
      // Index i is also the child index, because rebuildCompound adds children in member order.
      // The false puts off the compound's bounds, which are worked out once after the loop.
      b.compound->updateChildTransform(static_cast<int>(i), shapeTransform(m, rel), false);
      childMoved = true;
    }
  }
  if (rebuild) {
    rebuildCompound(b);
  } else if (childMoved) {
    b.compound->recalculateLocalAabb();
    dynamics_->updateSingleAabb(&body);
  }
}

void PhysicsWorld::syncTransforms() {
  lastSyncMoves_ = 0;
  for (auto& b : bodies_) syncBody(*b);
  // Only colliders with their own Bullet object are handled here; members have none and were done
  // with their body.
  for (auto& e : colliders_)
    if (e->object) syncStandalone(*e);
}

void PhysicsWorld::writeBack() {
  for (auto& bp : bodies_) {
    BodyEntry& b = *bp;
    // Kinematic bodies take their pose from the Transform, and sleeping ones have not moved.
    if (b.rb->isKinematic() || !b.body->isActive()) continue;
    const btTransform& t = b.body->getWorldTransform();
    Transform& tr = b.rb->transform();
    tr.setPosition(toOb(t.getOrigin()));
    tr.setRotation(toOb(t.getRotation()));
    b.pose = composedPose(tr);   // What the next sync will read, so it sees no move
    // Followers are separate Bullet objects, so they would trail the body until the next sync.
    for (ColliderEntry* f : b.followers) syncStandalone(*f);
  }
}

// ---- The step ----

void PhysicsWorld::step(float dt) {
  // Moves made by code must reach Bullet before it steps, and the results must be in the
  // Transforms before trigger hooks run.
  syncTransforms();
  for (auto& fp : forces_) {
    const ConstantForce& f = *fp->force;
    Rigidbody* rb = f.gameObject().getComponent<Rigidbody>();
    if (!rb || !rb->entry_ || rb->isKinematic()) continue;
    btRigidBody& body = *rb->entry_.get()->body;
    const Quat q = f.transform().rotation();
    // The relative part turns with the object: (0, 0, 10) after a half turn about y pushes along
    // (0, 0, -10). Bullet clears forces after a step, so they are added again each time.
    body.applyCentralForce(toBt(f.force + q * f.relativeForce));
    body.applyTorque(toBt(f.torque + q * f.relativeTorque));
    body.activate(true);
  }
  // The dispatcher reads the ignored set during the step, so it has to be current by now.
  refreshIgnoredObjects();
  // Zero substeps makes Bullet advance once by exactly dt, with no time carried over.
  dynamics_->stepSimulation(dt, 0, dt);
  writeBack();
  updateTriggers();
}

// ---- Trigger pairs ----

void PhysicsWorld::updateTriggers() {
  std::map<PairKey, TouchingPair> now;
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (o0->hasContactResponse() && o1->hasContactResponse()) continue;   // No trigger in it
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // Bullet also keeps points for shapes that are merely close; a positive distance is a gap.
      if (pt.getDistance() > 0.0f) continue;
      ColliderEntry* a = entryOf(o0, pt.m_index0);
      ColliderEntry* b = entryOf(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      if ((!a->trigger() && !b->trigger()) || (!a->mover() && !b->mover())) continue;
      // The lower serial goes first, so serials 9 and 4 give the key {4, 9} whichever way Bullet
      // reports them.
      if (a->serial > b->serial) std::swap(a, b);
      // A pair with several contact points is entered once, as emplace keeps the first.
      now.emplace(PairKey{a->serial, b->serial}, TouchingPair{a->collider, b->collider, a->ref, b->ref});
    }
  }
  std::vector<TouchingPair> exits;
  std::vector<PairKey> enters;
  std::vector<PairKey> stays;
  for (const auto& [k, p] : touching_)
    if (!now.count(k)) exits.push_back(p);
  for (const auto& [k, p] : now) {
    if (!touching_.count(k)) enters.push_back(k);
    // A new pair is in both lists, so it gets Enter and then Stay in the same update.
    stays.push_back(k);
  }
  // Replaced before any hook runs, so that a collider removed by a hook takes its pairs out of the
  // current set.
  touching_ = std::move(now);

  // Hooks may switch colliders off or destroy them; each event checks its pair still stands.
  for (const TouchingPair& p : exits) {
    if (!p.refA || !p.refB) continue;
    sendTrigger(TriggerEvent::Exit, *p.a, *p.b);
    if (p.refA && p.refB) sendTrigger(TriggerEvent::Exit, *p.b, *p.a);
  }
  auto sendBoth = [this](TriggerEvent ev, const PairKey& k) {
    auto it = touching_.find(k);
    if (it == touching_.end()) return;
    // Copied, because the first hook may erase the pair from the map.
    const TouchingPair p = it->second;
    sendTrigger(ev, *p.a, *p.b);
    if (touching_.count(k) && p.refA && p.refB) sendTrigger(ev, *p.b, *p.a);
  };
  for (const PairKey& k : enters) sendBoth(TriggerEvent::Enter, k);
  for (const PairKey& k : stays) sendBoth(TriggerEvent::Stay, k);
}

// Pairs are taken out first and told afterwards, since a hook may change touching_ during the
// walk.
void PhysicsWorld::endPairsOf(Collider& c) {
  const std::uint64_t s = c.serial();
  std::vector<TouchingPair> ended;
  for (auto it = touching_.begin(); it != touching_.end();) {
    if (it->first.first == s || it->first.second == s) {
      ended.push_back(it->second);
      it = touching_.erase(it);
    } else {
      ++it;
    }
  }
  for (const TouchingPair& p : ended) {
    Collider& other = p.a == &c ? *p.b : *p.a;
    const Ref<Collider>& otherRef = p.a == &c ? p.refB : p.refA;
    if (!otherRef || !c.alive()) continue;
    sendTrigger(TriggerEvent::Exit, other, c);
    if (otherRef && c.alive() && c.gameObject().activeInHierarchy()) sendTrigger(TriggerEvent::Exit, c, other);
  }
}

void PhysicsWorld::sendTrigger(TriggerEvent ev, Collider& self, Collider& other) const {
  const Ref<Collider> selfRef(&self);
  const Ref<Collider> otherRef(&other);
  GameObject* receivers[2] = {&self.gameObject(), nullptr};
  if (const ColliderEntry* e = self.entry_.get(); e && e->body && &e->body->rb->gameObject() != receivers[0])
    receivers[1] = &e->body->rb->gameObject();
  for (GameObject* o : receivers) {
    if (!o) continue;
    const Ref<GameObject> objRef(o);
    // The size is read anew on each turn, as a hook may add or remove components.
    for (std::size_t i = 0; i < o->components().size(); ++i) {
      // Ends the whole delivery, the body's object included, once either collider or the receiver
      // is gone or inactive.
      if (!selfRef || !otherRef || !objRef || !o->activeInHierarchy()) return;
      Component* comp = o->components()[i].get();
      if (!comp->alive()) continue;
      switch (ev) {
        case TriggerEvent::Enter: comp->onTriggerEnter(other); break;
        case TriggerEvent::Stay: comp->onTriggerStay(other); break;
        case TriggerEvent::Exit: comp->onTriggerExit(other); break;
      }
    }
  }
}

}  // namespace ob::detail
