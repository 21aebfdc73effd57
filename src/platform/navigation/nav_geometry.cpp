// Where the bake's triangles come from: the physics service's static colliders.
#include "platform/core/engine_internal.h"
#include "platform/navigation/navigation_internal.h"
#include "platform/physics/physics.h"

namespace ob {

namespace nav {

// Colliders on an agent's own object tree are the agent's body, not an obstacle in its way, and
// colliders marked as not navigation-static (doors, gates, moving props) are no part of the level.
NavGeometrySource physicsGeometrySource() {
  return [](std::vector<Vec3>& vertices, std::vector<int>& indices) {
    if (!detail::runningSystem<PhysicsSystem>()) return;   // No physics: nothing to walk on
    TriangleSoup soup;
    Physics::collectStaticGeometry(
        soup, [](const Collider& c) {
          return c.navigationStatic() && c.gameObject().getComponentInParent<NavMeshAgent>() == nullptr;
        });
    vertices = std::move(soup.vertices);
    indices = std::move(soup.indices);
  };
}

}  // namespace nav

bool NavigationSystem::bake(const TriangleSoup& soup, const NavBakeSettings& settings) {
  return bake(NavGeometry{soup.vertices, soup.indices}, settings);
}

}  // namespace ob
