// Navigation: a navigation mesh baked from the scene's static colliders, and agents that walk it
// as one crowd (Recast bakes the mesh; Detour finds paths; DetourCrowd steers and separates).
//
// The mesh. When a scene has loaded, NavigationSystem bakes a mesh with its NavBakeSettings from
// the world-space triangles of exactly these colliders, where they stand at that moment: every
// active and enabled collider that is not a trigger, not a CharacterController and not part of a
// dynamic Rigidbody (kinematic bodies count; Physics::collectStaticGeometry), except those on an
// agent's own objects (its body) and those marked setNavigationStatic(false). A collider that
// moves later (a door, a gate) is baked shut or open for good unless it is so marked; nothing
// moved after the load changes the mesh. A baked mesh is kept on disk as
// "<cache folder>/<hash>.bin", the hash covering the triangles, the settings and the file format;
// a later load with the same hash reads the file instead of baking, and any change of geometry or
// settings gives a new hash and a fresh bake. A cache file that is damaged or of another version
// is ignored with a warning and replaced. Before the cache, the meshes installed with the game
// (NavigationOptions::shippedFolder, made by the build from the same scene) are looked in the same
// way: a file there of the same hash is read and nothing is baked; a damaged one is refused with a
// warning and the cache or a bake takes its place. With NavigationOptions::bakeOnWorker a bake at a
// scene's load runs on a worker thread while the load's frame waits for it (the wait in engine.h),
// so the game still goes as if the mesh had been there at once. Triangles of either winding are taken; a surface is
// walkable where it is no steeper than agentMaxSlope, has agentHeight of headroom, and lies at
// least agentRadius from any drop or wall. The tops of obstacles are walkable too, as islands
// that agents on the ground cannot reach.
//
// The agents. A NavMeshAgent is in the crowd while it is enabled on an active object and a mesh
// exists. Each frame, after the update() hooks, the system advances the crowd by the scaled frame
// time (nothing at time scale 0), moves every agent's object to its place on the mesh raised by
// baseOffset, and turns it toward its direction of travel. An agent whose object stands off the
// mesh is put on the nearest point of it when it joins; a destination off the mesh becomes the
// nearest point on it, and one that cannot be reached (on another island) becomes the reachable
// point nearest to it. Agents are slots of a pool that doubles when full; a frame allocates
// nothing.
//
// Agent lifecycle. onEnable joins the crowd, or waits for a mesh. onDisable (the component
// disabled, its object deactivated or destroyed) leaves it: the object stops where it stands and
// the path is dropped; the destination is kept, and planned again from where the agent stands
// when it rejoins. A scene unload drops the mesh and every path; agents on objects kept across
// the load join the next scene's mesh where they stand. A copy of an agent (a template clone)
// keeps the settings and starts with no crowd slot, no destination and no path. With no
// NavigationSystem running, agents log one warning and do nothing.
//
// Obstacles. A NavMeshObstacle (a moving disc, such as the player) pushes agents out of its
// radius after every crowd step, before the agents' objects are moved; the crowd itself never
// steers round it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace ob {

struct TriangleSoup;   // platform/physics: the static colliders' triangles
class NavMeshAgent;

// How the mesh is voxelised. Limits follow Recast's: finer cells cost bake time and memory.
struct NavBakeSettings {
  float agentRadius = 0.5f;      // Clearance kept from walls and drops [metres, > 0]
  float agentHeight = 2.0f;      // Headroom needed to pass [metres, > 0]
  float agentClimb = 0.4f;       // Highest step walked up or down [metres, >= 0]
  float agentMaxSlope = 45.0f;   // Steepest walkable surface [degrees, 0..89]
  float cellSize = 0.2f;         // Horizontal voxel size [metres, > 0; about agentRadius / 2..3]
  float cellHeight = 0.1f;       // Vertical voxel size [metres, > 0; about cellSize / 2]
  bool operator==(const NavBakeSettings&) const = default;
};

// Triangles to bake, in world space: three indices into vertices per triangle, either winding.
struct NavGeometry {
  std::span<const Vec3> vertices;
  std::span<const int> indices;   // Size a multiple of 3; each 0 <= index < vertices.size()
};

// Fills the scene's static triangles; the default asks the physics service.
using NavGeometrySource = std::function<void(std::vector<Vec3>& vertices, std::vector<int>& indices)>;

struct NavigationOptions {
  std::string cacheFolder;          // Where baked meshes are kept (made if missing); empty: no cache
  NavBakeSettings bake = {};        // Used when a scene loads
  int initialAgentCapacity = 64;    // Crowd slots before the first doubling [>= 1]
  // Search nodes spent per frame finishing plans longer than the crowd's first quick search (about
  // 0.13 us a node on a desktop core); the frame's last plan may run over by at most one plan's
  // worth, 4096 nodes. Spent only while plans wait [>= 1].
  int planningNodesPerFrame = 4096;
  // Meshes made when the game was built and installed with its data, named by hash as the cache's
  // are ("<shippedFolder>/<hash>.bin"); read first, never written. Empty: none.
  std::string shippedFolder = {};
  // When a scene's load finds no stored mesh that fits, bake it on a thread of its own while the
  // load's frame waits (System::stillLoading, the wait in engine.h), instead of in the frame.
  // Without threads (a browser page without them) the bake is done in the frame as before.
  bool bakeOnWorker = false;
};

enum class NavMeshSource { None, Baked, Cache, Shipped };

struct NavMeshInfo {
  NavMeshSource source = NavMeshSource::None;
  int polygons = 0;
  Vec3 boundsMin;                   // World-space box of the walkable surface
  Vec3 boundsMax;
  float bakeSeconds = 0.0f;         // Wall time of the bake or of the cache read
  std::uint64_t hash = 0;           // Key of the geometry and settings
  std::string cacheFile;            // The file read or written; empty without a cache
};

struct NavStats {
  int bakes = 0;                    // Meshes baked (a cache hit bakes none)
  int cacheLoads = 0;               // Meshes read from the cache
  int shippedLoads = 0;             // Meshes read from those installed with the game
  int cacheWrites = 0;              // Cache files written
  int cacheRejects = 0;             // Cache files found damaged and ignored
};

// Quality of the velocity sampling agents use to steer round each other; higher costs more.
enum class NavAvoidance { None, Low, Medium, Good, High };

enum class NavPathStatus { None, Complete, Partial };   // Partial: the destination is unreachable

class NavigationSystem : public System {
 public:
  explicit NavigationSystem(NavigationOptions options = {});
  ~NavigationSystem() override;
  NavigationSystem(const NavigationSystem&) = delete;
  NavigationSystem& operator=(const NavigationSystem&) = delete;

  // ---- The mesh ----
  bool bake(const NavGeometry& geometry, const NavBakeSettings& settings);   // Bake now, no cache; false: no mesh
  bool bake(const TriangleSoup& soup, const NavBakeSettings& settings);
  // From the cache when a file of the same hash is there, else bake and save; false: no mesh.
  bool build(const NavGeometry& geometry, const NavBakeSettings& settings);
  void clear();                                       // Drop the mesh and every path
  bool hasMesh() const;
  const NavMeshInfo& meshInfo() const;
  const NavStats& stats() const;
  const NavigationOptions& options() const;
  void setGeometrySource(NavGeometrySource source);

  // ---- Queries ----
  bool nearestPoint(Vec3 point, Vec3& onMesh) const;   // Nearest point of the mesh within 50 m; false if none
  float pathLength(Vec3 from, Vec3 to) const;          // Along the mesh to the reachable point nearest `to`; -1 if none
  // The straight path along the mesh toward `to`: its corners, the start first. Complete when it
  // ends at the mesh point nearest `to`; Partial when that point cannot be reached (the corners
  // then end as near as the mesh allows); None without a mesh or a mesh point near either end.
  NavPathStatus findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;
  int agentCount() const;                              // Agents in the crowd now
  int agentCapacity() const;

  // ---- Frame hooks ----
  void onUpdate(float dtSeconds) override;
  void onSceneUnloading() override;
  void onSceneLoaded(int index) override;
  bool stillLoading() override;                       // A bake on the worker (bakeOnWorker) is not done

  struct Impl;                                        // Internals (navigation_internal.h)
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// An agent that walks the navigation mesh toward a destination. The fields are read every frame,
// so a change takes effect on the next crowd step. radius and height are the agent's own size in
// the crowd; the clearance from walls is the mesh's (NavBakeSettings).
class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;               // Top speed [metres per second, >= 0]
  float angularSpeed = 120.0f;      // Fastest turn toward the direction of travel [degrees per second, >= 0]
  float acceleration = 8.0f;        // Speeding up and braking [metres per second squared, > 0]
  float stoppingDistance = 0.0f;    // Stops this far short of the end of its path [metres, >= 0]
  bool autoBraking = true;          // Slow down in time to stop there; off: full speed until inside it, then brake
  bool updatePosition = true;       // Move the object; off: the agent moves alone (nextPosition())
  bool updateRotation = true;       // Turn the object (about the world's up only)
  float baseOffset = 0.0f;          // The object sits this far above the mesh (flying agents) [metres]
  float radius = 0.5f;              // For separation from other agents [metres, > 0]
  float height = 2.0f;              // For separation from other agents [metres, > 0]
  NavAvoidance avoidance = NavAvoidance::Low;
  bool isStopped = false;           // Brakes to a stop and keeps its path; clearing it walks on

  // Head for a point in the world: the nearest point of the mesh, or the nearest reachable one.
  // A point within 2 m of the current path's end re-uses the path (its end is moved over the mesh,
  // round a corner if need be), so a target that moves a little each frame costs little and the
  // agent never waits for a plan; a farther point gets a new plan. False when the agent is not in
  // the crowd or nothing of the mesh is within 50 m of the point; a destination set before the
  // agent joins the crowd is kept and planned when it joins.
  bool setDestination(Vec3 worldPoint);
  Vec3 destination() const { return state_->destination; }   // As last set (zero before any)
  void resetPath();                   // Forget the destination and the path; the agent brakes to a stop
  // Jump to the mesh point nearest worldPoint and keep heading for the destination. False when the
  // agent is not enabled or no mesh is within 50 m.
  bool warp(Vec3 worldPoint);

  Vec3 velocity() const;              // World metres per second; zero outside the crowd
  Vec3 desiredVelocity() const;       // What the steering asks for, after avoiding other agents
  Vec3 nextPosition() const;          // The agent's own place, raised by baseOffset (the object's, with updatePosition)
  bool pathPending() const;           // A path is being planned or waits in the planning queue
  bool hasPath() const;               // There is a path to follow (complete, partial, or the first stretch of one being planned)
  NavPathStatus pathStatus() const;
  float remainingDistance() const;    // Along the path to its end; the straight distance while planning; 0 without a path
  bool isOnNavMesh() const;           // In the crowd, on a mesh polygon

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend struct NavigationSystem::Impl;
  // Crowd membership; a copy starts with none of it, so a clone is a fresh agent.
  struct Link {
    NavigationSystem::Impl* system = nullptr;
    int slot = -1;                     // Crowd slot, -1 when not seated
    int listIndex = -1;                // Place in the system's agent list, -1 when not registered
    Vec3 destination;
    bool hasDestination = false;
    bool retargetWhenPlanned = false;  // Destination moved a little while its path was being planned
    bool partial = false;              // The planned destination lies out of reach
    unsigned int unreachableRef = 0;   // Its polygon, while partial
    float neighbourRange = 0.0f;       // Crowd search radius for neighbours, shrunk in a crowd; 0 until set
    Vec3 requested;                    // Mesh point of the last destination planned for
    Vec3 written;                      // Object position written last frame, or where joining was last
                                       // tried: a change means someone else moved the object
  };
  NotCopied<Link> state_;
};

// A disc on the ground that the crowd's agents keep out of, centred on its object and moving with
// it: after each crowd step an agent whose centre is nearer than radius + its own radius (on the
// ground plane) is moved straight out along the mesh, as far as the mesh lets it, and loses its
// speed toward the disc. Only while the component is enabled on an active object.
class NavMeshObstacle : public Component {
 public:
  float radius = 0.5f;              // Kept clear beyond each agent's own radius [metres, >= 0]
};

}  // namespace ob
