// NavMeshAgent: the component side of a crowd agent. Everything that touches the crowd goes
// through the system that seated the agent.
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <cmath>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation_internal.h"

namespace ob {
namespace {

// REQUESTING counts as planning here but not in hasPath, so an agent whose request is fresh is
// pending and has no path yet.
bool planningState(unsigned char s) {
  return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

void NavMeshAgent::onEnable() {
  NavigationSystem* nav = detail::runningSystem<NavigationSystem>();
  if (!nav) {
    if (firstTime("NavMeshAgent without navigation"))
      log::warning("NavMeshAgent on \"%s\": no navigation service is running", gameObject().name.c_str());
    return;
  }
  // Seats the agent at once if a crowd exists; otherwise it stays on the system's list and is
  // seated when a mesh is adopted.
  nav->impl().registerAgent(*this);
}

void NavMeshAgent::onDisable() {
  if (state_->system) state_->system->unregisterAgent(*this);
  state_->system = nullptr;
}

// After an earlier onDisable the system pointer is already null, so the second call does nothing.
void NavMeshAgent::onDestroy() { onDisable(); }

bool NavMeshAgent::setDestination(Vec3 worldPoint) {
  // The same point again (a target standing still): the path or the plan under way serves.
  if (state_->hasDestination && worldPoint == state_->destination && (pathPending() || hasPath())) return true;
  // Stored before the slot test: an agent outside the crowd returns false but keeps the
  // destination, and seat() requests it on joining.
  state_->destination = worldPoint;
  state_->hasDestination = true;
  if (state_->slot < 0) return false;
  return state_->system->requestDestination(*this);
}

void NavMeshAgent::resetPath() {
  // Cleared even without a slot, or a later seat() would send the agent off to the old
  // destination.
  state_->hasDestination = false;
  state_->partial = false;
  state_->retargetWhenPlanned = false;
  if (state_->slot >= 0) state_->system->crowd_->resetMoveTarget(state_->slot);
}

bool NavMeshAgent::warp(Vec3 worldPoint) {
  if (!state_->system) return false;
  // The object stands baseOffset above its mesh point, so the offset comes off here and teleport
  // adds it back. With an offset of 1, a warp to height 3 searches the mesh around height 2.
  if (state_->slot >= 0) return state_->system->teleport(*this, worldPoint - Vec3::up() * baseOffset);
  transform().setPosition(worldPoint);   // Out of the crowd, too far from the mesh: try to join from there
  return state_->system->seat(*this);
}

Vec3 NavMeshAgent::velocity() const {
  if (state_->slot < 0) return {};
  const float* v = state_->system->crowd_->getAgent(state_->slot)->vel;
  return {v[0], v[1], v[2]};
}

Vec3 NavMeshAgent::desiredVelocity() const {
  if (state_->slot < 0) return {};
  // nvel is the velocity chosen after obstacle avoidance; vel follows it within the acceleration
  // limit.
  const float* v = state_->system->crowd_->getAgent(state_->slot)->nvel;
  return {v[0], v[1], v[2]};
}

Vec3 NavMeshAgent::nextPosition() const {
  if (state_->slot < 0) return transform().position();
  // Read from the crowd, so it is current even when updatePosition is off and the transform does
  // not follow.
  const float* p = state_->system->crowd_->getAgent(state_->slot)->npos;
  return Vec3{p[0], p[1], p[2]} + Vec3::up() * baseOffset;
}

bool NavMeshAgent::pathPending() const {
  return state_->slot >= 0 && planningState(state_->system->crowd_->getAgent(state_->slot)->targetState);
}

bool NavMeshAgent::hasPath() const {
  if (state_->slot < 0) return false;
  const unsigned char s = state_->system->crowd_->getAgent(state_->slot)->targetState;
  // The two waiting states overlap with pathPending: the crowd already walks a first stretch while
  // the rest is planned.
  return s == DT_CROWDAGENT_TARGET_VALID || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

NavPathStatus NavMeshAgent::pathStatus() const {
  if (!hasPath()) return NavPathStatus::None;
  const unsigned char s = state_->system->crowd_->getAgent(state_->slot)->targetState;
  if (s != DT_CROWDAGENT_TARGET_VALID) return NavPathStatus::Partial;   // Walking the first stretch of a plan
  return state_->partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

float NavMeshAgent::remainingDistance() const {
  // Zero can mean arrived or no path at all; hasPath tells them apart.
  if (!hasPath()) return 0.0f;
  const NavigationSystem::Impl& nav = *state_->system;
  const dtCrowdAgent* ag = nav.crowd_->getAgent(state_->slot);
  // Until the plan is done the corridor covers only its first stretch, so the straight line to the
  // requested point stands in for the length.
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID)
    return distance(Vec3{ag->npos[0], ag->npos[1], ag->npos[2]}, state_->requested);
  constexpr int kCorners = 64;
  float corners[kCorners * 3];
  unsigned char flags[kCorners];
  int n = 0;
  nav.query_->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(),
                               corners, flags, nullptr, &n, kCorners);
  float d = 0.0f;
  // Corner 0 is the agent's own position, so the sum starts at 1. Corners (0,0,0), (3,0,4),
  // (3,0,10) give 5 + 6 = 11.
  for (int i = 1; i < n; ++i)
    d += std::hypot(corners[3 * i] - corners[3 * i - 3], corners[3 * i + 1] - corners[3 * i - 2],
                    corners[3 * i + 2] - corners[3 * i - 1]);
  if (n > 0 && !(flags[n - 1] & DT_STRAIGHTPATH_END)) {   // More corners than the buffer: the rest as the crow flies
    const float* last = &corners[3 * (n - 1)];
    const float* end = ag->corridor.getTarget();
    d += std::hypot(end[0] - last[0], end[1] - last[1], end[2] - last[2]);
  }
  return d;
}

bool NavMeshAgent::isOnNavMesh() const {
  // A slot alone is not enough: an agent for which the crowd found no polygon holds one in the
  // INVALID state.
  return state_->slot >= 0 && state_->system->crowd_->getAgent(state_->slot)->state != DT_CROWDAGENT_STATE_INVALID;
}

}  // namespace ob
