// Internals of the navigation service: the Recast bake and the mesh cache file. No promise of
// stability; only navigation's own .cpp files and its tests include this.
#pragma once
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/navigation/navigation.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
struct dtCrowdAgent;

namespace ob::nav {

constexpr std::uint32_t kCacheFormat = 1;   // Raise when the file layout or the bake recipe changes

// Key of a bake: the triangles, the settings, the cache format and Detour's data version.
std::uint64_t bakeHash(const NavGeometry& geometry, const NavBakeSettings& settings);

// Bakes a mesh; null (with a warning) when the input is malformed or nothing is walkable.
// The caller owns the result (dtFreeNavMesh).
dtNavMesh* bakeMesh(const NavGeometry& geometry, const NavBakeSettings& settings);

// "<folder>/<hash as 16 hex digits>.bin".
std::string cacheFileName(const std::string& folder, std::uint64_t hash);

// Writes the mesh's tiles under the hash, through a temporary file renamed into place, so a
// crash never leaves half a file under the real name. False (with a warning) on any failure.
bool saveMesh(const dtNavMesh& mesh, std::uint64_t hash, const std::string& path);

enum class LoadResult { Loaded, Missing, Rejected };
// Reads a mesh written by saveMesh under the same hash. A file that is short, damaged, of another
// format or of another hash, or anything but a regular file under its name (never waited on), is
// Rejected (with a warning); the caller bakes instead, and saveMesh puts a file in its place.
LoadResult loadMesh(const std::string& path, std::uint64_t hash, dtNavMesh*& mesh);

// Polygon count and the box of the mesh's vertices.
void describeMesh(const dtNavMesh& mesh, NavMeshInfo& info);

// The triangles of the scene's static colliders, from the physics service.
NavGeometrySource physicsGeometrySource();

}  // namespace ob::nav

namespace ob {

// The service's state and its workings; NavigationSystem's operations forward here.
struct NavigationSystem::Impl {
  explicit Impl(NavigationOptions options);
  ~Impl();

  bool bake(const NavGeometry& geometry, const NavBakeSettings& settings);
  bool build(const NavGeometry& geometry, const NavBakeSettings& settings);
  void clear();
  bool stillBaking();   // A bake on the worker is not done; takes the mesh when it is
  bool hasMesh() const { return mesh_ != nullptr; }
  bool nearestPoint(Vec3 point, Vec3& onMesh) const;
  float pathLength(Vec3 from, Vec3 to) const;
  NavPathStatus findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;
  int agentCount() const;
  void onUpdate(float dt);
  void onSceneLoaded();

  struct Deleters {
    void operator()(dtNavMesh* p) const;
    void operator()(dtNavMeshQuery* p) const;
    void operator()(dtCrowd* p) const;
  };

  void adopt(dtNavMesh* mesh, const NavMeshInfo& info);   // Takes the mesh, makes the crowd, seats the agents
  // Adopts the mesh stored for this hash in the folder; false when there is none fit to use (a
  // damaged or foreign file counts in cacheRejects).
  bool adoptStored(const std::string& file, std::uint64_t hash, NavMeshSource source, int& loads,
                   std::chrono::steady_clock::time_point start);
  // The shipped mesh for this hash, else the cache's; false when neither is there and fit to use.
  bool adoptStoredFor(std::uint64_t hash, std::chrono::steady_clock::time_point start);
  // A mesh just baked (null: the bake failed, and there is no mesh), then kept in the cache.
  bool adoptBaked(dtNavMesh* mesh, std::uint64_t hash, std::chrono::steady_clock::time_point start, bool keep);
  void bakeOnWorker(std::vector<Vec3> vertices, std::vector<int> indices, std::uint64_t hash);
  void dropPendingBake();   // Waits for the worker, and throws its mesh away
  void makeCrowd(int capacity);
  void registerAgent(NavMeshAgent& a);
  void unregisterAgent(NavMeshAgent& a);
  bool seat(NavMeshAgent& a);                 // Into the crowd at its object's place; false if off every mesh
  void unseat(NavMeshAgent& a);
  void unseatAll();
  bool grow();
  void prepare(NavMeshAgent& a);              // Before the crowd step: hand moves, effective speed, settings
  void present(NavMeshAgent& a, float dt);    // After it: settle requests, move and turn the object
  void keepOutOfObstacles();                  // After the crowd step: agents out of every obstacle's disc
  bool requestDestination(NavMeshAgent& a);   // Path the agent to its destination, re-using its path when it can
  bool findNearest(Vec3 p, unsigned int& ref, Vec3& onMesh) const;
  void settleFinishedPath(NavMeshAgent& a);
  bool onPolygon(unsigned int ref, Vec3 point) const;
  bool slideEnd(dtCrowdAgent& ag, Vec3 target);                       // Move the path's end over the mesh
  bool extendEnd(dtCrowdAgent& ag, unsigned int ref, Vec3 target);    // Join a short search from the end to the path
  void finishPlans();                         // Plans waiting in the crowd's queue, within the frame's budget
  bool finishPlan(NavMeshAgent& a, int& nodes);
  bool teleport(NavMeshAgent& a, Vec3 meshPoint);
  float cornerDistance(int slot) const;       // Along the next corners to the path's end; infinity if beyond them

  NavigationOptions options_;
  NavGeometrySource source_;
  std::unique_ptr<dtNavMesh, Deleters> mesh_;
  std::unique_ptr<dtNavMeshQuery, Deleters> query_;
  std::unique_ptr<dtCrowd, Deleters> crowd_;
  int capacity_ = 0;
  NavMeshInfo info_;
  NavStats stats_;
  std::vector<NavMeshAgent*> agents_;         // Every enabled agent, seated or waiting for a mesh
  std::vector<NavMeshAgent*> slots_;          // Crowd slot -> its agent, null when free
  std::vector<unsigned int> planPolys_;       // Scratch path of finishPlan()
  std::size_t planCursor_ = 0;                // Where finishPlans() starts, so every agent gets its turn
  bool warnedOffMesh_ = false;
  // A bake on the worker thread (NavigationOptions::bakeOnWorker): the mesh it gives, the key it
  // is kept under, and when the load asked for it.
  struct PendingBake {
    std::future<dtNavMesh*> mesh;
    std::uint64_t hash = 0;
    std::chrono::steady_clock::time_point start;
  };
  std::unique_ptr<PendingBake> pending_;
};

}  // namespace ob
