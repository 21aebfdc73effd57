// Inside the physics service: the Bullet world and the records that tie components to Bullet
// objects. No promise of stability; only src/platform/physics and its tests include this.
#pragma once
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/engine_internal.h"
#include "platform/physics/physics.h"

namespace ob::detail {

// Broadphase groups. Masks below decide which pairs Bullet ever looks at: resting colliders
// never meet each other, the character capsule meets only what it must (triggers and bodies;
// walls are its sweeps' business).
enum Group : int {
  kSolid = 1 << 0,          // A collider without a body
  kTrigger = 1 << 1,        // A trigger volume without a body
  kBody = 1 << 2,           // A rigid body's compound, or a mesh following a body
  kMovingTrigger = 1 << 3,  // A trigger volume that belongs to a body
  kCharacter = 1 << 4,      // A character capsule
  kQuery = 1 << 5,          // Queries present themselves as this group
};
constexpr int kAllGroups = kSolid | kTrigger | kBody | kMovingTrigger | kCharacter | kQuery;
constexpr int maskFor(int group) {
  switch (group) {
    case kSolid: return kBody | kMovingTrigger | kQuery;
    case kTrigger: return kBody | kMovingTrigger | kCharacter | kQuery;
    case kCharacter: return kTrigger | kBody | kMovingTrigger | kQuery;
    default: return kAllGroups;
  }
}

// What a Bullet collision object's user index says its user pointer is.
enum UserKind : int { kColliderObject = 1, kBodyObject = 2 };

// Position, rotation and scale of an object, or of an object relative to its body.
struct Pose {
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
  bool operator==(const Pose&) const = default;
};

// Pose of t composed up to (not including) stopAt; with stopAt null, the world pose.
Pose composedPose(const Transform& t, const Transform* stopAt = nullptr);
// The pose of a member collider's object in its body's frame (the body object's position and
// rotation), with the body object's world scale folded in.
Pose relativePose(const Collider& c, const Rigidbody& rb, Vec3 bodyScale);

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 toOb(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat toOb(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

// A triangle mesh's Bullet tree, shared by every collider using the same triangle data.
struct MeshShape {
  std::shared_ptr<const TriangleSoup> data;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

struct ColliderEntry {
  Collider* collider = nullptr;
  Ref<Collider> ref;
  std::uint64_t serial = 0;
  std::unique_ptr<btCollisionShape> shape;       // Null when the collider has nothing to collide with
  std::shared_ptr<MeshShape> mesh;               // Keeps a mesh's tree alive
  std::unique_ptr<btCollisionObject> object;     // Its own Bullet object; null for a compound member
  std::unique_ptr<btCapsuleShape> sweepShape;    // Character capsule grown by the skin, for sweeps
  BodyEntry* body = nullptr;                     // The body it belongs to (member or follower)
  int child = -1;                                // Index in the body's compound, or -1
  int group = kSolid;
  Pose pose;                                     // Object pose (world, or relative to the body) last given to Bullet
  Vec3 shapeScale = Vec3::one();                 // Scale the shape was built for
  std::size_t index = 0;                         // Position in PhysicsWorld::colliders_
  PhysicsWorld* world = nullptr;
  bool character() const { return group == kCharacter; }
  bool trigger() const { return group == kTrigger || group == kMovingTrigger; }
  bool mover() const { return body != nullptr || group == kCharacter; }
};

struct BodyEntry {
  Rigidbody* rb = nullptr;
  Ref<Rigidbody> ref;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderEntry*> members;           // Compound children, in child order
  std::vector<ColliderEntry*> followers;         // Its triggers and meshes, with objects of their own
  Pose pose;                                     // Object world pose last given to (or read from) Bullet
  std::size_t index = 0;
  PhysicsWorld* world = nullptr;
};

struct ForceEntry {
  ConstantForce* force = nullptr;
  Ref<ConstantForce> ref;
  std::size_t index = 0;
  PhysicsWorld* world = nullptr;
};

// A collider found by a query, with what the hit record needs.
struct QueryHit {
  ColliderEntry* entry = nullptr;
  Vec3 point;
  Vec3 normal;
  float fraction = 1.0f;
};

using PairKey = std::pair<std::uint64_t, std::uint64_t>;   // Two collider serials, lower first

// An object whose bounds a query's ray crosses, and where the ray enters them.
struct Candidate {
  float entry = 0.0f;   // Metres along the ray (0 when it starts inside the bounds)
  const btCollisionObject* object = nullptr;
};

// A box of the broadphase trees that a query's ray crosses, waiting to be opened.
struct TreeStep {
  float entry = 0.0f;   // Metres along the ray where it enters the box
  const btDbvtNode* node = nullptr;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;

  // Registration (components call these from onEnable / onDisable).
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void rebuildCollider(Collider& c);             // Shape or trigger flag changed
  void forgetCollider(const Collider& c);        // Destroyed: drop its ignore pairs
  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);
  void rebuildBody(Rigidbody& rb);               // Mass, kinematic, gravity or drag changed
  void addForce(ConstantForce& f);
  void removeForce(ConstantForce& f);
  // Lets go of every component (their handles read empty) and empties the world. Returns them,
  // so that those that live on can come back.
  std::vector<Ref<Component>> detachAll();

  // Stepping.
  void syncTransforms();
  void step(float dtSeconds);

  // Queries.
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, TriggerMode triggers) const;
  bool sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                  TriggerMode triggers) const;
  std::vector<Collider*> overlapSphere(Vec3 center, float radius, TriggerMode triggers) const;
  void collectStaticGeometry(TriangleSoup& out, const std::function<bool(const Collider&)>& include);

  void ignoreCollision(Collider& a, Collider& b, bool ignore);
  bool isIgnoring(const Collider& a, const Collider& b) const;

  CollisionFlags moveCharacter(CharacterController& cc, Vec3 displacement);

  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);
  bool queriesHitTriggers = true;

  // For tests and benchmarks.
  int colliderCount() const { return static_cast<int>(colliders_.size()); }
  int bodyCount() const { return static_cast<int>(bodies_.size()); }
  int lastSyncMoves() const { return lastSyncMoves_; }   // Colliders moved by the last sync
  btDiscreteDynamicsWorld& bullet() { return *dynamics_; }

  // Helpers shared by the files of the service.
  ColliderEntry* entryOf(const btCollisionObject* o, int childIndex) const;
  RaycastHit toHit(const QueryHit& q, float distance) const;
  bool hitsTriggers(TriggerMode m) const { return m == TriggerMode::Collide || (m == TriggerMode::UseGlobal && queriesHitTriggers); }
  bool ignored(std::uint64_t a, std::uint64_t b) const;
  // Nearest hit of a ray, leaving out one object; for the character's slope probe and raycast().
  bool rayNearest(Vec3 from, Vec3 to, bool triggers, const btCollisionObject* exclude, QueryHit& out) const;
  bool objectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const;   // The dispatcher asks

 private:
  struct TouchingPair {
    Collider* a = nullptr;   // The one with the lower serial
    Collider* b = nullptr;
    Ref<Collider> refA;
    Ref<Collider> refB;
  };
  class Dispatcher;
  enum class TriggerEvent { Enter, Stay, Exit };

  std::unique_ptr<btCollisionShape> makeShape(const Collider& c, Vec3 scale, std::shared_ptr<MeshShape>& mesh);
  std::shared_ptr<MeshShape> meshShape(const std::shared_ptr<const TriangleSoup>& data);
  BodyEntry* bodyFor(const Collider& c) const;
  void attach(ColliderEntry& e, bool rebuildNow);   // Into a body's compound or an object of its own
  void detach(ColliderEntry& e, bool rebuildNow);   // Out of Bullet; the record stays
  void makeStandalone(ColliderEntry& e);
  void rebuildCompound(BodyEntry& b);
  void adoptColliders(BodyEntry& b);
  btTransform shapeTransform(const ColliderEntry& e, const Pose& pose) const;
  btCollisionObject* bulletObjectOf(const ColliderEntry& e) const;
  bool involvedInIgnore(const ColliderEntry& e) const;
  void refreshIgnoredObjects();
  void syncBody(BodyEntry& b);
  void syncStandalone(ColliderEntry& e);
  void writeBack();
  void updateTriggers();
  void endPairsOf(Collider& c);
  void sendTrigger(TriggerEvent ev, Collider& self, Collider& other) const;
  ColliderEntry* entry(const Collider& c) const;

  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

  std::vector<std::unique_ptr<ColliderEntry>> colliders_;
  std::vector<std::unique_ptr<BodyEntry>> bodies_;
  std::vector<std::unique_ptr<ForceEntry>> forces_;
  std::map<const TriangleSoup*, std::weak_ptr<MeshShape>> meshes_;
  std::unordered_map<std::uint64_t, ColliderEntry*> bySerial_;
  std::set<PairKey> ignoredPairs_;                 // By collider serial
  std::set<std::pair<const btCollisionObject*, const btCollisionObject*>> ignoredObjects_;   // The same, as Bullet objects
  bool ignoreDirty_ = false;
  std::map<PairKey, TouchingPair> touching_;       // Trigger pairs touching at the last step
  mutable std::vector<TreeStep> walk_;             // Reused by the queries: the boxes still to open
  int lastSyncMoves_ = 0;
};

inline PairKey orderedKey(std::uint64_t a, std::uint64_t b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

// Triangulation of the primitive shapes, wound outward (physics_geometry.cpp).
void appendBox(TriangleSoup& out, const btTransform& t, Vec3 halfExtents);
void appendSphere(TriangleSoup& out, const btTransform& t, float radius);
void appendCapsule(TriangleSoup& out, const btTransform& t, float radius, float cylinderHalfHeight);

}  // namespace ob::detail

namespace ob {

struct PhysicsSystem::Impl {
  std::unique_ptr<detail::PhysicsWorld> world = std::make_unique<detail::PhysicsWorld>();
  std::vector<Ref<Component>> kept;              // Between a scene unload and the next load
  long long steps = 0;
};

namespace detail {
inline PhysicsWorld& worldOf(const PhysicsSystem& s) { return *s.impl().world; }
}  // namespace detail

}  // namespace ob
