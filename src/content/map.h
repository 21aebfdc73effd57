// The game map's static world: a walled 120 x 120 m town with streets, buildings, cover, loose
// crates, a raised square with steps and a ramp, a laboratory behind a door in the north-west, and
// the road through a gate to the bridge over the river in the north-east. Walls and an invisible
// ceiling enclose everything, so nothing that flies can leave.
//
// buildMap() creates it under one root object "Map" in the running engine's scene (physics must
// be running for the colliders). It places no gameplay components: it returns the named anchor
// points (empty objects under "Map/Anchors", placed and turned) and the trigger volumes (objects
// with a trigger box under "Map/Volumes", tagged where the game tests a tag), for the scene to
// hang its components on.
//
// Drawing: the streets, walls, buildings and props never move, so their meshes are merged into a
// few large ones as the map is built (mergeStaticMeshes; their own renderers are disabled). The
// gates, the laboratory door and the loose crates keep their own renderers.
//
// Navigation: the gates' and the laboratory door's moving parts and the ceiling carry NotWalkable,
// and mapNavGeometry() bakes without them, so enemies path through doorways whatever the doors'
// state. Install it on the navigation service before the scene loads.
//
// Frame: x east, z north, y up; the ground's top is y = 0; the player starts in the south.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace ob::content {

// Anchor names.
namespace anchors {
constexpr std::string_view kAnchorsPath = "Map/Anchors";          // Where the anchors hang
constexpr std::string_view kPlayerSpawn = "PlayerSpawn";          // Normal start, facing north
constexpr std::string_view kPlayerSpawnLab = "PlayerSpawnLab";    // Just inside the laboratory door
constexpr std::string_view kLobbyCamera = "LobbyCamera";          // Overlooks the town from the south-east
constexpr std::string_view kCamZoomBridge = "CamZoom_Bridge";     // What the player faces when the bridge fight starts
constexpr std::string_view kLabDoor = "LabDoor";                  // The doorway's middle, on the ground
constexpr std::string_view kBridge = "Bridge";                    // The middle of the bridge deck
constexpr std::string_view kLabArrow = "LabArrow";                // Where an arrow pointing at the door may stand
// Numbered groups: "EnemySpawn1".."EnemySpawn5", "LabSpawn1".."LabSpawn5", "BridgeEnemy1".."BridgeEnemy6".
constexpr std::string_view kEnemySpawn = "EnemySpawn";
constexpr std::string_view kLabSpawn = "LabSpawn";
constexpr std::string_view kBridgeEnemy = "BridgeEnemy";
// Shop items: "Shop_" + the kind's name ("Shop_AMMO", "Shop_WEAPON_MP5K", ...); "Shop_AMMO_Lab" in the laboratory,
// "Shop_AMMO_Bridge" on the near bank of the river.
constexpr std::string_view kShopPrefix = "Shop_";
}  // namespace anchors

// Trigger volume names; the first two carry the tags the game tests.
namespace volumes {
constexpr std::string_view kLab = "Lab";                        // Tag "Lab": the laboratory's inside
constexpr std::string_view kBridgeTrigger = "BridgeTrigger";    // Tag "BridgeTrigger": across the road to the bridge
}  // namespace volumes

// A sliding gate or door: the moving part, its closed and open local positions (under its parent,
// the map root), and its trigger volume (an object with a trigger box, named "<name>Trigger").
struct GateLayout {
  std::string name;                 // "Gate_Bridge", "LabDoor"
  Ref<GameObject> door;             // The moving part: mesh and solid box, NotWalkable
  Vec3 closedPosition;
  Vec3 openPosition;
  Ref<GameObject> trigger;          // Trigger box spanning both sides of the opening
};

struct MapLayout {
  Ref<GameObject> root;                                                // "Map"
  std::map<std::string, Ref<GameObject>, std::less<>> anchors;         // Every named anchor
  std::vector<Ref<GameObject>> spawnPoints;                            // EnemySpawn1..5, the streets
  std::vector<Ref<GameObject>> labSpawnPoints;                         // LabSpawn1..5, the laboratory
  std::vector<Ref<GameObject>> bridgeEnemyPoints;                      // BridgeEnemy1..6, beyond the bridge
  std::map<std::string, Ref<GameObject>, std::less<>> volumes;         // "Lab", "BridgeTrigger"
  std::vector<GateLayout> gates;                                       // Gate_Bridge, LabDoor
  std::vector<Ref<GameObject>> crates;                                 // Loose crates (dynamic rigid bodies)

  GameObject* anchor(std::string_view name) const;                     // Null if there is none
  const GateLayout* gate(std::string_view name) const;                 // Null if there is none
};

constexpr float kMapHalfSize = 60.0f;     // The walls' inner faces at x, z = +-60
constexpr float kCeilingHeight = 16.0f;   // The ceiling's underside

// Marks an object whose colliders (its own and below) stay out of the navigation bake.
class NotWalkable : public Component {};

MapLayout buildMap();
NavGeometrySource mapNavGeometry();        // Static colliders except those under NotWalkable

}  // namespace ob::content
