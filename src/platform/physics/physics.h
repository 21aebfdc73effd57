// 3D physics on Bullet: colliders, rigid bodies, queries, trigger volumes and the character capsule.
//
// The pieces:
//   PhysicsSystem        the service: one Bullet world per scene, stepped once per fixed step.
//   Collider             a shape on a scene object: BoxCollider, SphereCollider, CapsuleCollider,
//                        MeshCollider, and the CharacterController's capsule. It follows its
//                        object's world position, rotation and scale.
//   Rigidbody            makes its object simulated (or kinematic). The colliders on its object and
//                        on its descendants, down to the next Rigidbody, make up its shape.
//   ConstantForce        a force and torque added to its object's Rigidbody every step.
//   CharacterController  a kinematic upright capsule moved by move(): collide and slide.
//   Physics::...         the queries (ray, sphere cast, overlap sphere) and world settings.
//
// Lifecycle. A collider, body or constant force enters the world in onEnable (so once its object
// is active and the component enabled) and leaves it in onDisable: disabling the component,
// deactivating the object or destroying it takes it out at once. Components of templates never
// enter the world. Copies (instantiate) start outside the world and enter it on their own onEnable.
// When a scene unloads the whole world is dropped; components on objects kept across loads enter
// the new scene's world once it is built. The PhysicsSystem must be added before objects with
// physics components are created. A collider joins the body above it when it enters the world;
// after re-parenting it under another body, disable and enable it to move it over.
//
// Colliders without a Rigidbody may be moved by their transform (a gate, an enemy moved by
// navigation): queries and triggers see them where they are, but they carry no speed and do not
// wake sleeping bodies. Something that must shove bodies about wants a kinematic Rigidbody.
//
// One fixed step (PhysicsSystem::onFixedStep, after the fixedUpdate() hooks), in this order:
//   1. Colliders whose object moved since the last look are moved in the world (a cached world
//      pose is compared, so resting objects cost one comparison). Kinematic bodies follow their
//      objects the same way; a dynamic body whose object was moved by code is teleported there.
//   2. ConstantForce components add their force and torque.
//   3. Bullet steps exactly once by the fixed step.
//   4. Every dynamic body that moved writes its pose back to its object.
//   5. Trigger hooks: onTriggerExit for pairs that stopped touching, then onTriggerEnter for new
//      pairs, then onTriggerStay for every touching pair (so a pair's first step brings Enter
//      and Stay). Pairs are sent in a stable order (by the colliders' creation order).
// Colliders are also brought up to date at the start of every frame (before input), so queries
// in update() see where objects were when the frame began. After moving an object, call
// Physics::syncTransforms() if a query in the same frame must see the move.
//
// Triggers. A trigger collider is a volume: it stops nothing, and reports which colliders touch
// it. A pair reports only when at least one side moves: it belongs to a Rigidbody (kinematic or
// not) or is a CharacterController. Two resting colliders never report. The hooks go to every
// live component of the two colliders' objects (and of the object carrying each side's
// Rigidbody, when that is another object), whether the component is enabled or not, as long as
// that object is active. When a collider leaves the world while touching a volume (disabled, its
// object deactivated or destroyed), onTriggerExit is sent at once to the other side; its own
// side hears it too if its object is still active. Ignored pairs (ignoreCollision) do not report;
// ignoring a pair that touches ends it with one onTriggerExit at the next step.
//
// Queries ignore colliders they start inside: a ray or sphere cast that begins within a shape
// does not hit it (so the player's own capsule never blocks the player's gun or ground probe).
// Triangle meshes are hit from both sides.
//
// Units: metres, seconds, kilograms; angles in degrees unless marked radians. World frame as in
// platform/core/math.h (y up).
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace ob {

class Collider;
class Rigidbody;
class CharacterController;
class PhysicsSystem;

namespace detail {
struct ColliderEntry;
struct BodyEntry;
struct ForceEntry;
class PhysicsWorld;

}  // namespace detail

// World-space triangles: three indices per triangle into vertices. Triangles are wound so that
// cross(b - a, c - a) points out of the solid (up on a floor).
struct TriangleSoup {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
};

// What a query hit. Pointers are valid until the world changes (the end of the frame at least).
struct RaycastHit {
  Collider* collider = nullptr;     // The struck collider
  GameObject* object = nullptr;     // The object carrying the collider's Rigidbody, or the collider's own object
  Rigidbody* rigidbody = nullptr;   // The Rigidbody the collider belongs to, or null
  Vec3 point;                       // World point of contact
  Vec3 normal;                      // Surface normal at the point, unit length
  float distance = 0.0f;            // Metres from the origin along the direction (a sphere cast: how far the centre travelled)
};

// Whether a query sees trigger volumes. UseGlobal follows Physics::queriesHitTriggers().
enum class TriggerMode { UseGlobal, Ignore, Collide };

// How addForce() and friends read their argument.
enum class ForceMode {
  Force,           // Newtons, applied over the next step
  Acceleration,    // Metres per second squared over the next step, whatever the mass
  Impulse,         // Newton seconds, at once
  VelocityChange,  // Metres per second, at once, whatever the mass
};

// The sides a CharacterController::move() touched.
enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) { return CollisionFlags(unsigned(a) | unsigned(b)); }
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) { return CollisionFlags(unsigned(a) & unsigned(b)); }
constexpr bool any(CollisionFlags f) { return f != CollisionFlags::None; }

// One collider touched during CharacterController::move(), sent to onControllerColliderHit().
struct ControllerColliderHit {
  CharacterController* controller = nullptr;
  Collider* collider = nullptr;     // The collider touched
  GameObject* object = nullptr;     // The touched collider's own object
  Rigidbody* rigidbody = nullptr;   // The Rigidbody the touched collider belongs to, or null
  Vec3 point;                       // World point of contact
  Vec3 normal;                      // Surface normal, pointing toward the capsule
  Vec3 moveDirection;               // Unit direction of the part of the move that touched it
  float moveLength = 0.0f;          // Metres moved in this move() before the touch
};

// ---- Colliders ----

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Character };

class Collider : public Component {
 public:
  Collider();
  Collider(const Collider& o);
  ~Collider() override;

  virtual ColliderShape shape() const = 0;
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);                      // A volume that reports touches and stops nothing
  Vec3 center() const { return center_; }
  void setCenter(Vec3 local);                    // Offset of the shape in the object's local frame (scaled with it)
  Rigidbody* attachedRigidbody() const;          // The body this collider belongs to, or null (only while in the world)
  bool inWorld() const { return entry_.get() != nullptr; }
  std::uint64_t serial() const { return serial_; }   // Creation order; copies are newer than all before them
  // Part of the level's walkable geometry (the default): navigation bakes it into its mesh where
  // it stands when the scene loads. Turn it off for what moves later (doors, gates, props).
  bool navigationStatic() const { return navigationStatic_; }
  void setNavigationStatic(bool on) { navigationStatic_ = on; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 protected:
  void shapeChanged();                           // A dimension changed: rebuild the shape in the world
  detail::PhysicsWorld* physicsWorld() const;    // The world it is in, or null

 private:
  friend class detail::PhysicsWorld;
  NotCopied<detail::ColliderEntry*> entry_;
  std::uint64_t serial_ = 0;
  Vec3 center_;
  bool isTrigger_ = false;
  bool navigationStatic_ = true;
};

class BoxCollider : public Collider {
 public:
  explicit BoxCollider(Vec3 size = Vec3::one(), Vec3 center = {});
  ColliderShape shape() const override { return ColliderShape::Box; }
  Vec3 size() const { return size_; }
  void setSize(Vec3 metres);                     // Full edge lengths in local units, each >= 0

 private:
  Vec3 size_;
};

class SphereCollider : public Collider {
 public:
  explicit SphereCollider(float radius = 0.5f, Vec3 center = {});
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  float radius() const { return radius_; }
  void setRadius(float metres);                  // >= 0; scaled by the largest axis of the object's scale

 private:
  float radius_ = 0.5f;
};

// A capsule standing along the object's local y axis.
class CapsuleCollider : public Collider {
 public:
  explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, Vec3 center = {});
  ColliderShape shape() const override { return ColliderShape::Capsule; }
  float radius() const { return radius_; }
  float height() const { return height_; }
  void setRadius(float metres);                  // >= 0; scaled by the larger of the x and z scales
  void setHeight(float metres);                  // Total height, ends included; below 2 x radius it is a sphere

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
};

// A static triangle mesh in the object's local frame. Copies share the triangle data. It may sit
// under a kinematic Rigidbody; under a dynamic one it is a content error and it does not collide
// with that body.
class MeshCollider : public Collider {
 public:
  explicit MeshCollider(std::shared_ptr<const TriangleSoup> mesh = nullptr);
  ColliderShape shape() const override { return ColliderShape::Mesh; }
  const std::shared_ptr<const TriangleSoup>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<const TriangleSoup> mesh);

 private:
  std::shared_ptr<const TriangleSoup> mesh_;
};

// ---- Rigid bodies ----

// Simulated by the physics step; its object follows the simulation after each step. The centre
// of mass is the object's origin; inertia comes from the bounding box of its shape. A kinematic
// body is moved by its object's transform and pushes dynamic bodies; forces do not move it.
class Rigidbody : public Component {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& o);
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void setMass(float kilograms);                 // > 0
  bool isKinematic() const { return isKinematic_; }
  void setKinematic(bool on);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  float drag() const { return drag_; }
  void setDrag(float perSecond);                 // >= 0; 1 loses about 63% of the speed per second
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float perSecond);          // >= 0

  Vec3 velocity() const;                         // Metres per second
  void setVelocity(Vec3 metresPerSecond);
  Vec3 angularVelocity() const;                  // Radians per second about world axes
  void setAngularVelocity(Vec3 radiansPerSecond);
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);   // About world axes
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  bool isSleeping() const;                       // At rest and left out of the simulation until touched
  void wakeUp();
  bool inWorld() const { return entry_.get() != nullptr; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class detail::PhysicsWorld;
  NotCopied<detail::BodyEntry*> entry_;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  Vec3 velocity_;          // Held while the body is outside the world
  Vec3 angularVelocity_;
  bool isKinematic_ = false;
  bool useGravity_ = true;
};

// A force and torque added to the Rigidbody on the same object before every step.
class ConstantForce : public Component {
 public:
  explicit ConstantForce(Vec3 force = {}, Vec3 torque = {}) : force(force), torque(torque) {}
  ConstantForce(const ConstantForce& o);
  ~ConstantForce() override;

  Vec3 force;              // Newtons, world axes
  Vec3 relativeForce;      // Newtons, the object's local axes
  Vec3 torque;             // Newton metres, world axes
  Vec3 relativeTorque;     // Newton metres, the object's local axes

  bool inWorld() const { return entry_.get() != nullptr; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class detail::PhysicsWorld;
  NotCopied<detail::ForceEntry*> entry_;
};

// ---- The character capsule ----

// An upright capsule moved only by move(). It stops at colliders and slides along them, climbs
// steps up to stepOffset, walks slopes up to slopeLimit (steeper ones are walls), and follows the
// ground down steps while grounded. It pushes nothing by itself; it counts as a moving side for
// triggers, and dynamic bodies collide with it. It does not rotate with its object. Its capsule
// keeps skinWidth of clearance from what it touches (it rests skinWidth above the ground).
class CharacterController : public Collider {
 public:
  explicit CharacterController(float radius = 0.5f, float height = 2.0f, Vec3 center = {});
  ColliderShape shape() const override { return ColliderShape::Character; }

  // Moves by displacement (metres, world axes) at once, touching colliders on the way; then sends
  // onControllerColliderHit() to the components of its object, once per collider touched. A
  // displacement shorter than minMoveDistance does nothing. Outside the world it does nothing.
  CollisionFlags move(Vec3 displacement);
  bool isGrounded() const { return any(flags_ & CollisionFlags::Below); }   // The last move touched below
  CollisionFlags collisionFlags() const { return flags_; }                   // Sides touched by the last move
  Vec3 velocity() const { return velocity_; }   // Movement of the last move / the frame time (fixed step in fixed hooks)

  float radius() const { return radius_; }
  void setRadius(float metres);                  // > 0
  float height() const { return height_; }
  void setHeight(float metres);                  // Total height, ends included, >= 2 x radius
  float skinWidth() const { return skinWidth_; }
  void setSkinWidth(float metres);               // >= 0.001, below radius
  float stepOffset() const { return stepOffset_; }
  void setStepOffset(float metres);              // >= 0, at most height
  float slopeLimit() const { return slopeLimit_; }
  void setSlopeLimit(float degrees);             // 0..89
  float minMoveDistance() const { return minMoveDistance_; }
  void setMinMoveDistance(float metres);         // >= 0

 private:
  friend class detail::PhysicsWorld;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  float skinWidth_ = 0.08f;
  float stepOffset_ = 0.3f;
  float slopeLimit_ = 45.0f;
  float minMoveDistance_ = 0.001f;
  Vec3 velocity_;
  CollisionFlags flags_ = CollisionFlags::None;
};

// ---- The service ----

class PhysicsSystem : public System {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;

  void onInput() override;                       // Brings moved colliders up to date for the frame's queries
  void onFixedStep(float dtSeconds) override;    // The step described at the top of this file
  void onSceneUnloading() override;              // Drops the world
  void onSceneLoaded(int index) override;        // Kept objects' components enter the new world

  long long stepCount() const;                   // Fixed steps taken since creation

  struct Impl;                                   // Internals (physics_internal.h)
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// World-space triangles of every collider in the world that is not a trigger, not a character
// capsule and not part of a dynamic Rigidbody (kinematic ones count): boxes, spheres and
// capsules coarsely triangulated (8 segments around), meshes as they are, in the colliders'
// creation order. include, when given, picks colliders. Navigation bakes its mesh from it.
void collectStaticGeometry(TriangleSoup& out, const std::function<bool(const Collider&)>& include = {});

// Queries and settings of the running engine's physics. Without a PhysicsSystem they log one
// warning and answer "nothing hit" / empty.
namespace Physics {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kMaxQueryDistance = 10000.0f;    // Longer queries (infinity included) stop here

Vec3 gravity();                                  // Metres per second squared; default (0, -9.81, 0)
void setGravity(Vec3 metresPerSecondSquared);
// Whether queries see trigger volumes unless they say otherwise. Default true: shop items are
// found by rays that meet their trigger volumes; the movement controller's ground probe passes
// TriggerMode::Ignore.
bool queriesHitTriggers();
void setQueriesHitTriggers(bool on);

// The nearest collider along the ray. direction need not be unit length (zero hits nothing);
// maxDistance in metres.
bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
             TriggerMode triggers = TriggerMode::UseGlobal);
// The first collider a sphere of radius metres meets when moved from origin along direction.
bool sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                TriggerMode triggers = TriggerMode::UseGlobal);
// Every collider touching or inside the sphere, each once, in the colliders' creation order.
std::vector<Collider*> overlapSphere(Vec3 center, float radius, TriggerMode triggers = TriggerMode::UseGlobal);

// Collisions between a and b stop (or start again): they pass through each other, the character
// capsule is not stopped by the other, and their trigger pair stays silent. Queries still see
// both. Lasts until either collider is destroyed. For a collider that is part of a Rigidbody's
// shape the simulation ignores the other for that whole body.
void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
bool isIgnoringCollision(const Collider& a, const Collider& b);

void syncTransforms();                           // Moves colliders whose objects moved, now

using ob::collectStaticGeometry;

}  // namespace Physics

}  // namespace ob
