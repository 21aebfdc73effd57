// NavigationSystem: the mesh, the crowd, and the hand-over between agents' objects and the crowd.
#include "platform/navigation/navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>

#include "platform/core/log.h"
#include "platform/navigation/navigation_internal.h"

namespace ob {
namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThreads = false;      // A page without threads bakes in the frame
#else
constexpr bool kWorkerThreads = true;
#endif
constexpr int kQueryNodes = 4096;           // Search nodes of the system's own queries, the most one plan expands
constexpr float kMaxAgentRadius = 1.0f;     // Sizes the crowd's neighbour grid [metres]
constexpr float kFarthestSearch = 50.0f;    // Farthest a point is looked for on the mesh [metres]
// Boxes searched for the nearest mesh point, smallest first [half extents, metres].
constexpr float kSearchBoxes[][3] = {{1.0f, 2.0f, 1.0f}, {4.0f, 4.0f, 4.0f}, {16.0f, 16.0f, 16.0f},
                                     {kFarthestSearch, kFarthestSearch, kFarthestSearch}};
constexpr float kMoveEndTolerance = 0.05f;  // The end of a path moved over the mesh must land this close [metres]
constexpr float kSameFloor = 0.5f;          // Heights this close are the same floor [metres]
constexpr int kExtendNodes = 32;            // Search nodes spent finding the way from a path's end to a moved destination
constexpr float kReuseReach = 2.0f;         // A destination moved farther than this gets a new plan, the short way [metres]
constexpr float kRetargetWhilePlanning = 5.0f;   // Closer to the one being planned, a destination waits for that plan [metres]
constexpr float kTurnMinSpeed = 0.1f;       // Slower than this, an agent keeps its heading [metres per second]
constexpr float kHandMoveEpsilon = 1e-3f;   // Object moves larger than this by others teleport the agent [metres]
constexpr int kMaxPathPolys = 256;          // Polygons in a crowd path (DetourCrowd's own limit)
constexpr int kMaxStraightCorners = 64;
// Neighbours. The crowd steers each agent round its 6 nearest others within its search radius,
// 8 radii where the agent is alone. In a crowd a smaller circle holds as many, so the search
// shrinks to just beyond the kCrowded-th nearest (never below 4 radii) and grows back by a
// quarter a frame once fewer stand inside it; a crowded agent also samples one ring of
// velocities instead of two. Without this an agent's steering work rose with the crowd round it.
constexpr float kNeighbourRange = 8.0f;      // Search radius of an agent alone [agent radii]
constexpr float kCrowdedRange = 4.0f;        // Smallest search radius [agent radii]
constexpr int kCrowded = 4;                  // This many neighbours in the circle make a crowd
constexpr float kCrowdedMargin = 0.3f;       // Kept beyond the kCrowded-th nearest [metres]
constexpr float kRangeRegrow = 1.25f;        // Growth a frame once the circle holds fewer
constexpr int kCrowdedSlots = 4;             // Avoidance slots 4 .. 7: the qualities for a crowded agent

const dtQueryFilter& walkFilter() {
  static const dtQueryFilter filter;   // Every polygon with a flag set, all at the same cost
  return filter;
}

void toDt(Vec3 v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
Vec3 fromDt(const float* p) { return {p[0], p[1], p[2]}; }
float distance2D(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

bool planning(unsigned char targetState) {
  return targetState == DT_CROWDAGENT_TARGET_REQUESTING || targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Avoidance qualities Low .. High, as crowd obstacle-avoidance slots 0 .. 3; the same with one
// ring of samples, for agents in a crowd, as slots 4 .. 7.
void setAvoidanceQualities(dtCrowd& crowd) {
  struct Quality {
    unsigned char divs, rings, depth;
  };
  constexpr Quality kQualities[] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(0);
    p.velBias = 0.5f;
    p.adaptiveDivs = kQualities[i].divs;
    p.adaptiveRings = kQualities[i].rings;
    p.adaptiveDepth = kQualities[i].depth;
    crowd.setObstacleAvoidanceParams(i, &p);
    p.adaptiveRings = 1;
    crowd.setObstacleAvoidanceParams(kCrowdedSlots + i, &p);
  }
}

struct Neighbourhood {
  float range = 0.0f;     // Search radius for neighbours and nearby walls [metres]
  bool crowded = false;   // Samples the crowded pattern
};

// From last frame's neighbours; `range` is the agent's own, kept from frame to frame (0: not yet set).
Neighbourhood neighbourhood(const dtCrowdAgent& ag, float radius, float& range) {
  const float widest = radius * kNeighbourRange;
  const bool crowded = ag.nneis >= kCrowded;
  if (range <= 0.0f) {
    range = widest;
  } else if (crowded) {
    range = std::sqrt(ag.neis[kCrowded - 1].dist) + kCrowdedMargin;   // dist is squared
  } else {
    range *= kRangeRegrow;
  }
  range = clamp(range, radius * kCrowdedRange, widest);
  return {range, crowded};
}

// `avoid`: sample velocities round other agents and walls. Detour keeps an avoiding agent a whole
// radius from the mesh's edge, though the bake has already kept it that far from the walls, so an
// agent on its last stretch stops avoiding or it could never reach a goal by a wall.
void fillParams(const NavMeshAgent& a, bool avoid, Neighbourhood around, dtCrowdAgentParams& p) {
  p.radius = std::max(0.01f, a.radius);
  p.height = std::max(0.01f, a.height);
  p.maxAcceleration = std::max(0.0f, a.acceleration);
  p.collisionQueryRange = around.range > 0.0f ? around.range : p.radius * kNeighbourRange;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
  if (avoid && a.avoidance != NavAvoidance::None) {
    p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType =
        static_cast<unsigned char>(static_cast<int>(a.avoidance) - 1 + (around.crowded ? kCrowdedSlots : 0));
  } else {
    p.obstacleAvoidanceType = 0;
  }
  p.queryFilterType = 0;
}


// Where the scene's mesh came from and what it cost the frame that loaded it.
void logMesh(const NavMeshInfo& info) {
  const auto hash = static_cast<unsigned long long>(info.hash);
  const double ms = 1000.0 * info.bakeSeconds;
  if (info.source == NavMeshSource::Baked)
    log::info("navigation: the scene's mesh %016llx baked in %.1f ms, %d polygons%s%s", hash, ms, info.polygons,
              info.cacheFile.empty() ? "" : "; kept in ", info.cacheFile.c_str());
  else
    log::info("navigation: the scene's mesh %016llx read in %.1f ms from %s (%s), %d polygons", hash, ms, info.cacheFile.c_str(),
              info.source == NavMeshSource::Shipped ? "shipped with the game" : "the cache", info.polygons);
}
}  // namespace

void NavigationSystem::Impl::Deleters::operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
void NavigationSystem::Impl::Deleters::operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
void NavigationSystem::Impl::Deleters::operator()(dtCrowd* p) const { dtFreeCrowd(p); }

NavigationSystem::Impl::Impl(NavigationOptions options) : options_(std::move(options)) {
  assert(options_.initialAgentCapacity >= 1 && "the crowd needs room for one agent");
  assert(options_.planningNodesPerFrame >= 1 && "plans need a budget");
  planPolys_.resize(kMaxPathPolys);
  source_ = nav::physicsGeometrySource();
  agents_.reserve(static_cast<std::size_t>(options_.initialAgentCapacity));
}

NavigationSystem::Impl::~Impl() {
  clear();
  for (NavMeshAgent* a : agents_) {
    a->state_->system = nullptr;
    a->state_->listIndex = -1;
  }
  agents_.clear();
}

// ---- The mesh ----

bool NavigationSystem::Impl::bake(const NavGeometry& geometry, const NavBakeSettings& settings) {
  const auto start = std::chrono::steady_clock::now();
  return adoptBaked(nav::bakeMesh(geometry, settings), nav::bakeHash(geometry, settings), start, false);
}

bool NavigationSystem::Impl::adoptBaked(dtNavMesh* mesh, std::uint64_t hash, std::chrono::steady_clock::time_point start,
                                        bool keep) {
  if (!mesh) {
    clear();
    return false;
  }
  ++stats_.bakes;
  NavMeshInfo info;
  info.source = NavMeshSource::Baked;
  info.hash = hash;
  info.bakeSeconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
  adopt(mesh, info);
  if (!keep || options_.cacheFolder.empty()) return true;
  info_.cacheFile = nav::cacheFileName(options_.cacheFolder, hash);
  if (nav::saveMesh(*mesh_, hash, info_.cacheFile)) ++stats_.cacheWrites;
  return true;
}

bool NavigationSystem::Impl::adoptStored(const std::string& file, std::uint64_t hash, NavMeshSource source, int& loads,
                                         std::chrono::steady_clock::time_point start) {
  dtNavMesh* stored = nullptr;
  const nav::LoadResult loaded = nav::loadMesh(file, hash, stored);
  if (loaded == nav::LoadResult::Rejected) ++stats_.cacheRejects;
  if (loaded != nav::LoadResult::Loaded) return false;
  ++loads;
  NavMeshInfo info;
  info.source = source;
  info.hash = hash;
  info.cacheFile = file;
  info.bakeSeconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
  adopt(stored, info);
  return true;
}

bool NavigationSystem::Impl::adoptStoredFor(std::uint64_t hash, std::chrono::steady_clock::time_point start) {
  if (!options_.shippedFolder.empty() &&
      adoptStored(nav::cacheFileName(options_.shippedFolder, hash), hash, NavMeshSource::Shipped, stats_.shippedLoads, start))
    return true;
  return !options_.cacheFolder.empty() &&
         adoptStored(nav::cacheFileName(options_.cacheFolder, hash), hash, NavMeshSource::Cache, stats_.cacheLoads, start);
}

// The mesh installed with the game, else the data folder's cache, else a bake kept in the cache.
bool NavigationSystem::Impl::build(const NavGeometry& geometry, const NavBakeSettings& settings) {
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t hash = nav::bakeHash(geometry, settings);
  return adoptStoredFor(hash, start) || adoptBaked(nav::bakeMesh(geometry, settings), hash, start, true);
}

// The triangles and settings are the worker's own copies; nothing else is shared with it.
void NavigationSystem::Impl::bakeOnWorker(std::vector<Vec3> vertices, std::vector<int> indices, std::uint64_t hash) {
  clear();
  auto bake = [vertices = std::move(vertices), indices = std::move(indices), settings = options_.bake] {
    return nav::bakeMesh(NavGeometry{vertices, indices}, settings);
  };
  pending_ = std::make_unique<PendingBake>();
  pending_->hash = hash;
  pending_->start = std::chrono::steady_clock::now();
  pending_->mesh = std::async(std::launch::async, std::move(bake));
}

bool NavigationSystem::Impl::stillBaking() {
  if (!pending_) return false;
  if (pending_->mesh.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) return true;
  const std::unique_ptr<PendingBake> done = std::move(pending_);
  if (adoptBaked(done->mesh.get(), done->hash, done->start, true)) logMesh(info_);   // Baked on the worker while the load waited
  return false;
}

void NavigationSystem::Impl::dropPendingBake() {
  if (!pending_) return;
  const std::unique_ptr<PendingBake> dropped = std::move(pending_);
  dtFreeNavMesh(dropped->mesh.get());
}

void NavigationSystem::Impl::clear() {
  dropPendingBake();
  unseatAll();
  crowd_.reset();
  query_.reset();
  mesh_.reset();
  slots_.clear();
  capacity_ = 0;
  info_ = {};
}

void NavigationSystem::Impl::adopt(dtNavMesh* mesh, const NavMeshInfo& info) {
  clear();
  mesh_.reset(mesh);
  info_ = info;
  nav::describeMesh(*mesh_, info_);
  query_.reset(dtAllocNavMeshQuery());
  if (!query_ || dtStatusFailed(query_->init(mesh_.get(), kQueryNodes))) {
    log::warning("navigation: out of memory for mesh queries");
    clear();
    return;
  }
  makeCrowd(std::max(options_.initialAgentCapacity, static_cast<int>(agents_.size())));
  if (!crowd_) return;
  for (std::size_t i = 0; i < agents_.size(); ++i) seat(*agents_[i]);
}

void NavigationSystem::Impl::makeCrowd(int capacity) {
  crowd_.reset(dtAllocCrowd());
  if (!crowd_ || !crowd_->init(capacity, kMaxAgentRadius, mesh_.get())) {
    log::warning("navigation: out of memory for a crowd of %d", capacity);
    crowd_.reset();
    capacity_ = 0;
    slots_.clear();
    return;
  }
  setAvoidanceQualities(*crowd_);
  capacity_ = capacity;
  slots_.assign(static_cast<std::size_t>(capacity), nullptr);
}


void NavigationSystem::Impl::onSceneLoaded() {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  if (source_) source_(vertices, indices);
  if (indices.empty()) {
    clear();
    log::info("navigation: the scene has no static geometry; no mesh");
    return;
  }
  // As build() does, but a bake goes to the worker where there is one.
  const auto start = std::chrono::steady_clock::now();
  const NavGeometry geometry{vertices, indices};
  const std::uint64_t hash = nav::bakeHash(geometry, options_.bake);
  if (adoptStoredFor(hash, start)) return logMesh(info_);
  if (options_.bakeOnWorker && kWorkerThreads) return bakeOnWorker(std::move(vertices), std::move(indices), hash);
  if (adoptBaked(nav::bakeMesh(geometry, options_.bake), hash, start, true)) logMesh(info_);
}

// ---- Queries ----

bool NavigationSystem::Impl::findNearest(Vec3 p, unsigned int& ref, Vec3& onMesh) const {
  ref = 0;
  if (!query_) return false;
  float centre[3];
  toDt(p, centre);
  for (const auto& box : kSearchBoxes) {
    float nearest[3] = {0, 0, 0};
    dtPolyRef found = 0;
    if (dtStatusSucceed(query_->findNearestPoly(centre, box, &walkFilter(), &found, nearest)) && found) {
      ref = found;
      onMesh = fromDt(nearest);
      return true;
    }
  }
  return false;
}

bool NavigationSystem::Impl::nearestPoint(Vec3 point, Vec3& onMesh) const {
  unsigned int ref = 0;
  return findNearest(point, ref, onMesh);
}

NavPathStatus NavigationSystem::Impl::findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  corners.clear();
  unsigned int startRef = 0;
  unsigned int endRef = 0;
  Vec3 start;
  Vec3 end;
  if (!findNearest(from, startRef, start) || !findNearest(to, endRef, end)) return NavPathStatus::None;
  float s[3];
  float e[3];
  toDt(start, s);
  toDt(end, e);
  dtPolyRef polys[kMaxPathPolys];
  int npolys = 0;
  if (dtStatusFailed(query_->findPath(startRef, endRef, s, e, &walkFilter(), polys, &npolys, kMaxPathPolys)) || !npolys)
    return NavPathStatus::None;
  const bool complete = polys[npolys - 1] == endRef;
  if (!complete) query_->closestPointOnPoly(polys[npolys - 1], e, e, nullptr);
  float points[kMaxStraightCorners * 3];
  int npoints = 0;
  query_->findStraightPath(s, e, polys, npolys, points, nullptr, nullptr, &npoints, kMaxStraightCorners);
  for (int i = 0; i < npoints; ++i) corners.push_back(fromDt(&points[3 * i]));
  return complete ? NavPathStatus::Complete : NavPathStatus::Partial;
}

float NavigationSystem::Impl::pathLength(Vec3 from, Vec3 to) const {
  std::vector<Vec3> corners;
  if (findPath(from, to, corners) == NavPathStatus::None) return -1.0f;
  float length = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) length += distance(corners[i - 1], corners[i]);
  return length;
}

int NavigationSystem::Impl::agentCount() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const NavMeshAgent* a) { return a; }));
}

// ---- Agents joining and leaving ----

void NavigationSystem::Impl::registerAgent(NavMeshAgent& a) {
  if (a.state_->listIndex >= 0) return;
  a.state_->system = this;
  a.state_->listIndex = static_cast<int>(agents_.size());
  agents_.push_back(&a);
  if (crowd_) seat(a);
}

void NavigationSystem::Impl::unregisterAgent(NavMeshAgent& a) {
  unseat(a);
  const int i = a.state_->listIndex;
  if (i < 0) return;
  assert(agents_[static_cast<std::size_t>(i)] == &a && "agent list out of step");
  agents_[static_cast<std::size_t>(i)] = agents_.back();
  agents_[static_cast<std::size_t>(i)]->state_->listIndex = i;
  agents_.pop_back();
  a.state_->listIndex = -1;
}

bool NavigationSystem::Impl::seat(NavMeshAgent& a) {
  if (!crowd_ || a.state_->slot >= 0) return a.state_->slot >= 0;
  const Vec3 standing = a.transform().position() - Vec3::up() * a.baseOffset;
  unsigned int ref = 0;
  Vec3 onMesh;
  if (!findNearest(standing, ref, onMesh)) {
    a.state_->written = a.transform().position();   // Tried from here; onUpdate tries again once it moves
    if (!warnedOffMesh_) {
      log::warning("navigation: agent \"%s\" is farther than %.0f m from the mesh; it stays out of the crowd",
                   a.gameObject().name.c_str(), kFarthestSearch);
      warnedOffMesh_ = true;
    }
    return false;
  }
  dtCrowdAgentParams params{};
  fillParams(a, true, {}, params);
  params.maxSpeed = std::max(0.0f, a.speed);
  float pos[3];
  toDt(onMesh, pos);
  int slot = crowd_->addAgent(pos, &params);
  if (slot < 0 && grow()) slot = crowd_->addAgent(pos, &params);
  if (slot < 0) return false;
  a.state_->slot = slot;
  a.state_->neighbourRange = 0.0f;
  slots_[static_cast<std::size_t>(slot)] = &a;
  a.state_->partial = false;
  a.state_->retargetWhenPlanned = false;
  if (a.updatePosition) {
    a.transform().setPosition(onMesh + Vec3::up() * a.baseOffset);
    a.state_->written = a.transform().position();
  }
  if (a.state_->hasDestination) requestDestination(a);
  return true;
}

void NavigationSystem::Impl::unseat(NavMeshAgent& a) {
  const int slot = a.state_->slot;
  if (slot < 0) return;
  if (crowd_) crowd_->removeAgent(slot);
  if (slot < static_cast<int>(slots_.size())) slots_[static_cast<std::size_t>(slot)] = nullptr;
  a.state_->slot = -1;
  a.state_->partial = false;
  a.state_->retargetWhenPlanned = false;
}

void NavigationSystem::Impl::unseatAll() {
  for (NavMeshAgent* a : agents_) unseat(*a);
}

bool NavigationSystem::Impl::grow() {
  // Detour's crowd has a fixed size: make one twice as big and seat everyone again where they stand.
  const int bigger = capacity_ * 2;
  std::vector<std::pair<NavMeshAgent*, Vec3>> seated;
  seated.reserve(agents_.size());
  for (NavMeshAgent* a : agents_)
    if (a->state_->slot >= 0) seated.emplace_back(a, fromDt(crowd_->getAgent(a->state_->slot)->npos));
  for (auto& [a, p] : seated) unseat(*a);
  makeCrowd(bigger);
  if (!crowd_) return false;
  for (auto& [a, p] : seated) {
    dtCrowdAgentParams params{};
    fillParams(*a, true, {}, params);
    params.maxSpeed = std::max(0.0f, a->speed);
    float pos[3];
    toDt(p, pos);
    const int slot = crowd_->addAgent(pos, &params);
    if (slot < 0) continue;
    a->state_->slot = slot;
    a->state_->neighbourRange = 0.0f;
    slots_[static_cast<std::size_t>(slot)] = a;
    if (a->state_->hasDestination) requestDestination(*a);
  }
  return true;
}

bool NavigationSystem::Impl::teleport(NavMeshAgent& a, Vec3 meshPoint) {
  unsigned int ref = 0;
  Vec3 onMesh;
  if (!findNearest(meshPoint, ref, onMesh)) return false;
  // The crowd has no teleport: leave and rejoin at the new place.
  dtCrowdAgentParams params = crowd_->getAgent(a.state_->slot)->params;
  crowd_->removeAgent(a.state_->slot);
  slots_[static_cast<std::size_t>(a.state_->slot)] = nullptr;
  float pos[3];
  toDt(onMesh, pos);
  const int slot = crowd_->addAgent(pos, &params);
  a.state_->slot = slot;
  a.state_->neighbourRange = 0.0f;
  a.state_->partial = false;
  a.state_->retargetWhenPlanned = false;
  if (slot < 0) return false;
  slots_[static_cast<std::size_t>(slot)] = &a;
  if (a.updatePosition) {
    a.transform().setPosition(onMesh + Vec3::up() * a.baseOffset);
    a.state_->written = a.transform().position();
  }
  if (a.state_->hasDestination) requestDestination(a);
  return true;
}

// ---- Paths ----

bool NavigationSystem::Impl::requestDestination(NavMeshAgent& a) {
  NavMeshAgent::Link& link = a.state_.get();
  dtCrowdAgent* ag = crowd_->getEditableAgent(link.slot);
  unsigned int ref = 0;
  Vec3 target;
  if (!findNearest(link.destination, ref, target)) return false;
  float q[3];
  toDt(target, q);

  if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0) {
    // Still inside the same unreachable polygon: the partial path already ends at the nearest reachable point.
    if (link.partial && ref == link.unreachableRef) return true;
    // A destination that moved a little: slide the end of the path over the mesh, or failing that
    // (it went round a corner) find the short way from the old end to it; no new plan.
    if (!link.partial && distance(fromDt(ag->corridor.getTarget()), target) <= kReuseReach &&
        (slideEnd(*ag, target) || extendEnd(*ag, ref, target))) {
      link.requested = target;
      return true;
    }
  }
  if (planning(ag->targetState) && distance(target, link.requested) <= kRetargetWhilePlanning) {
    link.retargetWhenPlanned = true;   // Let the plan finish, then move its end
    return true;
  }
  crowd_->requestMoveTarget(link.slot, ref, q);
  link.requested = target;
  link.partial = false;
  link.retargetWhenPlanned = false;
  return true;
}

bool NavigationSystem::Impl::slideEnd(dtCrowdAgent& ag, Vec3 target) {
  float q[3];
  toDt(target, q);
  if (!ag.corridor.moveTargetPosition(q, query_.get(), &walkFilter()) ||
      distance2D(ag.corridor.getTarget(), q) > kMoveEndTolerance || !onPolygon(ag.corridor.getLastPoly(), target))
    return false;
  ag.targetRef = ag.corridor.getLastPoly();
  std::copy(q, q + 3, ag.targetPos);
  return true;
}

bool NavigationSystem::Impl::extendEnd(dtCrowdAgent& ag, unsigned int ref, Vec3 target) {
  float q[3];
  toDt(target, q);
  dtPolyRef extra[kExtendNodes];
  int count = 0;
  int done = 0;
  query_->initSlicedFindPath(ag.corridor.getLastPoly(), ref, ag.corridor.getTarget(), q, &walkFilter());
  query_->updateSlicedFindPath(kExtendNodes, &done);
  if (dtStatusFailed(query_->finalizeSlicedFindPath(extra, &count, kExtendNodes)) || count == 0 || extra[count - 1] != ref)
    return false;
  // The old path, then the new stretch; a step out and straight back (a b a) is cut to a.
  int n = 0;
  const auto push = [&](dtPolyRef p) {
    if (n >= 2 && planPolys_[static_cast<std::size_t>(n - 2)] == p) {
      --n;
    } else if (n < kMaxPathPolys) {
      planPolys_[static_cast<std::size_t>(n++)] = p;
    }
  };
  const dtPolyRef* path = ag.corridor.getPath();
  for (int i = 0; i < ag.corridor.getPathCount(); ++i) push(path[i]);
  for (int i = 1; i < count; ++i) push(extra[i]);
  if (n == 0 || planPolys_[static_cast<std::size_t>(n - 1)] != ref) return false;   // Too long for one corridor
  ag.corridor.setCorridor(q, planPolys_.data(), n);
  ag.targetRef = ref;
  std::copy(q, q + 3, ag.targetPos);
  return true;
}

// True when the point lies on the polygon, or on its rim, at its height (not on another floor).
bool NavigationSystem::Impl::onPolygon(unsigned int ref, Vec3 point) const {
  float p[3];
  toDt(point, p);
  float closest[3];
  return dtStatusSucceed(query_->closestPointOnPoly(ref, p, closest, nullptr)) &&
         distance2D(closest, p) <= kMoveEndTolerance && std::fabs(closest[1] - p[1]) <= kSameFloor;
}

void NavigationSystem::Impl::settleFinishedPath(NavMeshAgent& a) {
  NavMeshAgent::Link& link = a.state_.get();
  dtCrowdAgent* ag = crowd_->getEditableAgent(link.slot);
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return;
  // A finished plan that stops short of its target (a full corridor is only cut short, not blocked):
  // the target is out of reach. Make the reachable end the target, so the crowd does not keep
  // re-planning toward a place it cannot get to.
  // Detour ends such a plan at the point, of the reachable polygon nearest the target, closest to it.
  if (!link.partial && ag->corridor.getLastPoly() != ag->targetRef && ag->corridor.getPathCount() < kMaxPathPolys) {
    link.partial = true;
    link.unreachableRef = ag->targetRef;
    ag->targetRef = ag->corridor.getLastPoly();
    std::copy(ag->corridor.getTarget(), ag->corridor.getTarget() + 3, ag->targetPos);
  }
  if (link.retargetWhenPlanned) {
    link.retargetWhenPlanned = false;
    requestDestination(a);
  }
}

// DetourCrowd plans in two goes: a quick search of a few polygons, then the rest through a queue
// that works 100 search nodes a step for the whole crowd, far too few for many long paths on a big
// map. Plans waiting there are finished here instead, from where the agent stands, within the
// frame's budget; the queue's own copy is then simply left to expire.
void NavigationSystem::Impl::finishPlans() {
  int nodes = options_.planningNodesPerFrame;
  const std::size_t n = agents_.size();
  const std::size_t start = n ? planCursor_ % n : 0;
  for (std::size_t k = 0; k < n && nodes > 0; ++k) {
    const std::size_t i = (start + k) % n;
    NavMeshAgent& a = *agents_[i];
    if (a.state_->slot < 0) continue;
    const unsigned char s = crowd_->getAgent(a.state_->slot)->targetState;
    if (s != DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE && s != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) continue;
    finishPlan(a, nodes);
    planCursor_ = i + 1;
  }
}

bool NavigationSystem::Impl::finishPlan(NavMeshAgent& a, int& nodes) {
  dtCrowdAgent* ag = crowd_->getEditableAgent(a.state_->slot);
  const dtQueryFilter& filter = walkFilter();
  int done = 0;
  int count = 0;
  query_->initSlicedFindPath(ag->corridor.getFirstPoly(), ag->targetRef, ag->npos, ag->targetPos, &filter);
  query_->updateSlicedFindPath(kQueryNodes, &done);
  nodes -= std::max(1, done);
  if (dtStatusFailed(query_->finalizeSlicedFindPath(planPolys_.data(), &count, kMaxPathPolys)) || count == 0)
    return false;   // The crowd's queue keeps trying
  float target[3];
  std::copy(ag->targetPos, ag->targetPos + 3, target);
  // Out of reach: the plan ends at the point of its last polygon nearest the target.
  const dtPolyRef last = planPolys_[static_cast<std::size_t>(count - 1)];
  if (last != ag->targetRef && dtStatusFailed(query_->closestPointOnPoly(last, ag->targetPos, target, nullptr)))
    return false;
  ag->corridor.setCorridor(target, planPolys_.data(), count);
  ag->boundary.reset();
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  ag->targetPathqRef = DT_PATHQ_INVALID;
  ag->targetReplan = false;
  ag->targetReplanTime = 0.0f;
  return true;
}

float NavigationSystem::Impl::cornerDistance(int slot) const {
  const dtCrowdAgent* ag = crowd_->getAgent(slot);
  if (ag->ncorners == 0) return 0.0f;
  if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) return std::numeric_limits<float>::infinity();
  float d = distance2D(ag->npos, &ag->cornerVerts[0]);
  for (int i = 1; i < ag->ncorners; ++i) d += distance2D(&ag->cornerVerts[3 * (i - 1)], &ag->cornerVerts[3 * i]);
  return d;
}

// ---- The frame ----

void NavigationSystem::Impl::prepare(NavMeshAgent& a) {
  NavMeshAgent::Link& link = a.state_.get();
  if (a.updatePosition) {
    const Vec3 now = a.transform().position();
    if ((now - link.written).sqrLength() > kHandMoveEpsilon * kHandMoveEpsilon &&
        !teleport(a, now - Vec3::up() * a.baseOffset))
      return;
  }
  dtCrowdAgent* ag = crowd_->getEditableAgent(link.slot);
  const bool valid = ag->targetState == DT_CROWDAGENT_TARGET_VALID;
  const float remaining = valid ? cornerDistance(link.slot) : std::numeric_limits<float>::infinity();
  const float stopAt = std::max(0.0f, a.stoppingDistance);
  fillParams(a, remaining > stopAt + 2.0f * a.radius, neighbourhood(*ag, std::max(0.01f, a.radius), link.neighbourRange),
             ag->params);
  float top = std::max(0.0f, a.speed);
  if (a.isStopped) {
    top = 0.0f;
  } else if (valid) {
    if (remaining <= stopAt && stopAt > 0.0f) {
      top = 0.0f;
    } else if (a.autoBraking && std::isfinite(remaining)) {
      top = std::min(top, std::sqrt(2.0f * ag->params.maxAcceleration * (remaining - stopAt)));
    }
  }
  ag->params.maxSpeed = top;
}

void NavigationSystem::Impl::present(NavMeshAgent& a, float dt) {
  settleFinishedPath(a);
  const dtCrowdAgent* ag = crowd_->getAgent(a.state_->slot);
  if (a.updatePosition) {
    a.transform().setPosition(fromDt(ag->npos) + Vec3::up() * a.baseOffset);
    a.state_->written = a.transform().position();
  }
  if (!a.updateRotation) return;
  const Vec3 travel{ag->vel[0], 0.0f, ag->vel[2]};
  if (travel.sqrLength() < kTurnMinSpeed * kTurnMinSpeed) return;
  Transform& t = a.transform();
  const Quat rotation = t.rotation();
  const Vec3 facing = rotation * Vec3::forward();
  const float yaw = std::atan2(facing.x, facing.z) * kRad2Deg;
  const float wanted = std::atan2(travel.x, travel.z) * kRad2Deg;
  const float maxTurn = std::max(0.0f, a.angularSpeed) * dt;
  const float turn = clamp(deltaAngle(yaw, wanted), -maxTurn, maxTurn);
  if (turn != 0.0f) t.setRotation(Quat::angleAxis(turn, Vec3::up()) * rotation);
}

void NavigationSystem::Impl::onUpdate(float dt) {
  if (!crowd_ || dt <= 0.0f) return;
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    NavMeshAgent& a = *agents_[i];
    if (a.state_->slot >= 0) {
      prepare(a);
    } else if ((a.transform().position() - a.state_->written).sqrLength() > kHandMoveEpsilon * kHandMoveEpsilon) {
      seat(a);   // Was too far from the mesh to join; it has moved since
    }
  }
  crowd_->update(dt, nullptr);
  keepOutOfObstacles();
  finishPlans();
  for (std::size_t i = 0; i < agents_.size(); ++i)
    if (agents_[i]->state_->slot >= 0) present(*agents_[i], dt);
}

// An agent inside a disc goes straight out from its centre (along the obstacle's back when it
// stands on the centre itself), over the mesh, and keeps no speed toward it.
void NavigationSystem::Impl::keepOutOfObstacles() {
  const std::vector<void*>& obstacles = detail::foundComponents<NavMeshObstacle>();
  for (void* found : obstacles) {
    const NavMeshObstacle& obstacle = *static_cast<const NavMeshObstacle*>(found);
    const Vec3 centre = obstacle.transform().position();
    const Vec3 back = -obstacle.transform().forward();
    for (NavMeshAgent* a : agents_) {
      if (a->state_->slot < 0) continue;
      dtCrowdAgent* ag = crowd_->getEditableAgent(a->state_->slot);
      if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
      const float reach = std::max(0.0f, obstacle.radius) + ag->params.radius;
      Vec3 away{ag->npos[0] - centre.x, 0.0f, ag->npos[2] - centre.z};
      const float d = away.length();
      if (d >= reach) continue;
      away = d > 1e-4f ? away / d : Vec3{back.x, 0.0f, back.z}.normalized();
      if (away.sqrLength() < 0.5f) away = Vec3{0.0f, 0.0f, -1.0f};
      float target[3];
      toDt({centre.x + away.x * reach, ag->npos[1], centre.z + away.z * reach}, target);
      ag->corridor.movePosition(target, query_.get(), crowd_->getFilter(ag->params.queryFilterType));
      dtVcopy(ag->npos, ag->corridor.getPos());
      const float inward = -(ag->vel[0] * away.x + ag->vel[2] * away.z);
      if (inward > 0.0f) {
        ag->vel[0] += away.x * inward;
        ag->vel[2] += away.z * inward;
      }
    }
  }
}

// ---- The service's face ----

NavigationSystem::NavigationSystem(NavigationOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
NavigationSystem::~NavigationSystem() = default;
bool NavigationSystem::bake(const NavGeometry& geometry, const NavBakeSettings& settings) { return impl_->bake(geometry, settings); }
bool NavigationSystem::build(const NavGeometry& geometry, const NavBakeSettings& settings) { return impl_->build(geometry, settings); }
void NavigationSystem::clear() { impl_->clear(); }
bool NavigationSystem::hasMesh() const { return impl_->hasMesh(); }
const NavMeshInfo& NavigationSystem::meshInfo() const { return impl_->info_; }
const NavStats& NavigationSystem::stats() const { return impl_->stats_; }
const NavigationOptions& NavigationSystem::options() const { return impl_->options_; }
void NavigationSystem::setGeometrySource(NavGeometrySource source) { impl_->source_ = std::move(source); }
bool NavigationSystem::nearestPoint(Vec3 point, Vec3& onMesh) const { return impl_->nearestPoint(point, onMesh); }
float NavigationSystem::pathLength(Vec3 from, Vec3 to) const { return impl_->pathLength(from, to); }
NavPathStatus NavigationSystem::findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  return impl_->findPath(from, to, corners);
}
int NavigationSystem::agentCount() const { return impl_->agentCount(); }
int NavigationSystem::agentCapacity() const { return impl_->capacity_; }
void NavigationSystem::onUpdate(float dt) { impl_->onUpdate(dt); }
void NavigationSystem::onSceneUnloading() { impl_->clear(); }
void NavigationSystem::onSceneLoaded(int /*index*/) { impl_->onSceneLoaded(); }
bool NavigationSystem::stillLoading() { return impl_->stillBaking(); }

}  // namespace ob
