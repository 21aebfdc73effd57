/*
 * Builds the game's map as a scene in an engine with physics and navigation, then checks that it
 * can be played: its anchors, volumes and gates are present, its points are clear and reachable,
 * and its walls are closed. The fixture loads the scene before each of its tests and keeps the
 * returned layout, through which the tests find places by name. Solidity is checked with rays,
 * spheres and a moving capsule, and reachability with a navigation agent. The last test runs its
 * own engine to load the map twice and follow its mesh through the cache.
 */
#include "content/map.h"

#include "content/tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "support/engine_fixture.h"

namespace ob::content {
namespace {

class MapTest : public test::EngineTest {
 protected:
  PhysicsSystem physics;
  NavigationSystem nav;
  MapLayout map;

  // Order matters: the systems and the geometry source are in place before the load, because the
  // mesh is made during it and tests use it without running a frame first. The scene's builder
  // fills `map`, so the layout is valid only after loadSceneNow.
  void SetUp() override {
    engine.addSystem(&physics);
    engine.addSystem(&nav);
    nav.setGeometrySource(mapNavGeometry());
    engine.registerScene(1, [this] { map = buildMap(); });
    engine.loadSceneNow(1);
  }

  // A missing anchor fails the test but returns the origin, so the caller can go on without
  // dereferencing null.
  Vec3 at(std::string_view name) const {
    GameObject* a = map.anchor(name);
    EXPECT_NE(a, nullptr) << name;
    return a ? a->transform().position() : Vec3{};
  }

  // Whether an agent standing at `from` gets a complete path to `to`.
  bool reaches(Vec3 from, Vec3 to) {
    GameObject* o = createObject("Walker");
    o->transform().setPosition(from);
    NavMeshAgent* agent = o->addComponent<NavMeshAgent>();
    frame();
    agent->setDestination(to);
    // The wait is capped at 600 frames, so a path that never resolves counts as unreachable
    // instead of hanging the test. A path that stops short of `to` is not Complete and also gives
    // false.
    for (int i = 0; i < 600 && agent->pathPending(); ++i) frame();
    const bool complete = !agent->pathPending() && agent->pathStatus() == NavPathStatus::Complete;
    // The walker is removed before returning, so the many calls made in loops don't crowd the map
    // with agents.
    destroyImmediate(o);
    frame();
    return complete;
  }

  // Pairs each position with its object's name, so points from several lists can go through one
  // loop and a failure still says which point it was.
  std::vector<std::pair<std::string, Vec3>> namedPoints(const std::vector<Ref<GameObject>>& points) const {
    std::vector<std::pair<std::string, Vec3>> out;
    for (const Ref<GameObject>& p : points) out.emplace_back(p->name, p->transform().position());
    return out;
  }
};

TEST_F(MapTest, EveryAnchorAndVolumeIsThere) {
  for (const std::string_view name : {anchors::kPlayerSpawn, anchors::kPlayerSpawnLab, anchors::kLobbyCamera, anchors::kCamZoomBridge,
                                      anchors::kLabDoor, anchors::kBridge, anchors::kLabArrow})
    EXPECT_NE(map.anchor(name), nullptr) << name;
  for (const char* kind : {"AMMO", "AMMO_Lab", "WEAPON_MP5K", "WEAPON_M870", "WEAPON_AKM", "UPGRADE_DAMAGE", "UPGRADE_RECOIL", "UPGRADE_RELOAD"})
    EXPECT_NE(map.anchor(std::string(anchors::kShopPrefix) + kind), nullptr) << kind;
  EXPECT_EQ(map.spawnPoints.size(), 5u);
  EXPECT_EQ(map.labSpawnPoints.size(), 5u);
  EXPECT_EQ(map.bridgeEnemyPoints.size(), 6u);
  // Names count from 1 and the list from 0, so EnemySpawn3 must be element 2; this pins the order
  // of the list.
  EXPECT_EQ(map.anchor("EnemySpawn3"), map.spawnPoints[2].get());

  ASSERT_TRUE(map.volumes.count("Lab"));
  ASSERT_TRUE(map.volumes.count("BridgeTrigger"));
  EXPECT_EQ(map.volumes.at("Lab")->tag, "Lab");
  EXPECT_EQ(map.volumes.at("BridgeTrigger")->tag, "BridgeTrigger");
  EXPECT_TRUE(map.volumes.at("Lab")->getComponent<BoxCollider>()->isTrigger());
  // Whichever way a player steps onto the bridge's deck, across its whole width, he passes the
  // fight's trigger first.
  const Transform& deck = findObject("Map/Statics/BridgeDeck")->transform();
  const Transform& bridge = map.volumes.at("BridgeTrigger")->transform();
  const Vec3 half = map.volumes.at("BridgeTrigger")->getComponent<BoxCollider>()->size() * 0.5f;
  // The deck's edge on its low z side: its centre less half its length. The deck's extent is read
  // from its scale, the trigger's from its collider's size.
  const float deckFoot = deck.position().z - deck.localScale().z * 0.5f;
  // Samples the edge every half metre at 1 m up. Each sample must be inside the trigger on all
  // three axes, which treats the trigger as an unrotated box.
  for (float x = deck.position().x - deck.localScale().x * 0.5f; x <= deck.position().x + deck.localScale().x * 0.5f; x += 0.5f) {
    const Vec3 d = Vec3{x, 1.0f, deckFoot} - bridge.position();
    EXPECT_TRUE(std::fabs(d.x) <= half.x && std::fabs(d.y) <= half.y && std::fabs(d.z) <= half.z) << "onto the deck at x " << x << " past the trigger";
  }

  for (const char* name : {"Gate_Bridge", "LabDoor"}) {
    const GateLayout* g = map.gate(name);
    ASSERT_NE(g, nullptr) << name;
    EXPECT_EQ(g->door->transform().localPosition(), g->closedPosition);
    // The 0.1 m under the 6 m opening leaves room for rounding.
    EXPECT_GT(distance(g->openPosition, g->closedPosition), 5.9f) << "the door clears its 6 m opening";
    EXPECT_TRUE(g->trigger->getComponent<BoxCollider>()->isTrigger());
  }
  EXPECT_GE(map.crates.size(), 10u);
  // A kinematic crate would not be moved by forces or gravity, so it could be neither pushed nor
  // settled.
  for (const Ref<GameObject>& c : map.crates) EXPECT_FALSE(c->getComponent<Rigidbody>()->isKinematic());

  // The laboratory start lies inside the laboratory's volume; the normal start does not.
  const auto inside = [](const GameObject& volume, Vec3 p) {
    const Vec3 c = volume.transform().position();
    const Vec3 h = volume.getComponent<BoxCollider>()->size() * 0.5f;
    return std::abs(p.x - c.x) <= h.x && std::abs(p.z - c.z) <= h.z;
  };
  EXPECT_TRUE(inside(*map.volumes.at("Lab"), at(anchors::kPlayerSpawnLab)));
  EXPECT_FALSE(inside(*map.volumes.at("Lab"), at(anchors::kPlayerSpawn)));
  for (const Ref<GameObject>& p : map.labSpawnPoints) EXPECT_TRUE(inside(*map.volumes.at("Lab"), p->transform().position())) << p->name;
}

TEST_F(MapTest, EveryShopItemOfTheTuningHasAPlace) {
  Tuning tuning;
  std::string error;
  ASSERT_TRUE(loadTuning(tuningPath(), tuning, error)) << error;
  for (const ShopItemTuning& item : tuning.shop) {
    // The enum value indexes kShopTypes, so the order of that table and of the enum must agree,
    // and each of its strings must match an anchor's name after the prefix.
    const std::string name = std::string(anchors::kShopPrefix) + std::string(kShopTypes[static_cast<std::size_t>(item.shopType)]);
    GameObject* a = map.anchor(name);
    ASSERT_NE(a, nullptr) << name;
    RaycastHit hit;   // It stands on something: the counter
    // The ray starts 5 cm above the anchor, so one lying exactly on the counter still has a
    // surface below the start. It runs 20 cm, so the surface may be at most 15 cm under the
    // anchor; triggers don't count.
    EXPECT_TRUE(Physics::raycast(a->transform().position() + Vec3{0, 0.05f, 0}, Vec3::down(), hit, 0.2f, TriggerMode::Ignore)) << name;
  }
  EXPECT_EQ(map.bridgeEnemyPoints.size(), tuning.BridgeEnemies.size()) << "a place for every bridge enemy";
}

TEST_F(MapTest, StandingPointsAreClearOfSolids) {
  std::vector<std::pair<std::string, Vec3>> points = {{"PlayerSpawn", at(anchors::kPlayerSpawn)}, {"PlayerSpawnLab", at(anchors::kPlayerSpawnLab)}};
  for (const auto* list : {&map.spawnPoints, &map.labSpawnPoints, &map.bridgeEnemyPoints})
    for (const auto& p : namedPoints(*list)) points.push_back(p);
  for (const auto& [name, p] : points) {
    EXPECT_LT(std::abs(p.x), kMapHalfSize - 1.0f) << name;
    EXPECT_LT(std::abs(p.z), kMapHalfSize - 1.0f) << name;
    // Three spheres of radius 0.5 m cover the body from 0.1 m to 2.3 m above the point. The lowest
    // 10 cm is left out so that the floor itself isn't taken for an obstacle.
    for (const float up : {0.6f, 1.2f, 1.8f})   // A standing body's height
      EXPECT_TRUE(Physics::overlapSphere(p + Vec3{0, up, 0}, 0.5f, TriggerMode::Ignore).empty()) << name << " at " << up << " m";
  }
}

TEST_F(MapTest, SpawnPointsAreOnTheMeshAndReachTheStart) {
  ASSERT_TRUE(nav.hasMesh());
  // The two properties only go into the test report; nothing is checked against them.
  RecordProperty("navPolygons", nav.meshInfo().polygons);
  RecordProperty("navBakeMilliseconds", static_cast<int>(nav.meshInfo().bakeSeconds * 1000.0f));
  const Vec3 start = at(anchors::kPlayerSpawn);
  std::vector<std::pair<std::string, Vec3>> points = {{"PlayerSpawnLab", at(anchors::kPlayerSpawnLab)}};
  for (const auto* list : {&map.spawnPoints, &map.labSpawnPoints, &map.bridgeEnemyPoints})
    for (const auto& p : namedPoints(*list)) points.push_back(p);
  for (const auto& [name, p] : points) {
    Vec3 onMesh;
    ASSERT_TRUE(nav.nearestPoint(p, onMesh)) << name;
    // Sideways distance and height are checked apart, so a mesh point straight above, on a roof
    // for instance, can't pass as near.
    EXPECT_LT(distance(Vec3{onMesh.x, 0, onMesh.z}, Vec3{p.x, 0, p.z}), 0.3f) << name;
    EXPECT_NEAR(onMesh.y, p.y, 0.3f) << name;
    EXPECT_TRUE(reaches(start, p)) << name << " is cut off from the start";
  }
  // The streets' spawn points lie ahead of the start, which faces north: none level with the
  // player or behind him, so the first waves come from where a new player looks.
  for (const auto& [name, p] : namedPoints(map.spawnPoints)) {
    // North is +z. A z above 0.5 in the unit vector means within 60 degrees of north: a point 30 m
    // east and 40 m north gives 0.8 and passes, one 40 m east and 20 m north gives 0.45 and fails.
    const Vec3 way = Vec3{p.x - start.x, 0, p.z - start.z}.normalized();
    EXPECT_GT(way.z, 0.5f) << name << " is not ahead of the start";
  }
  // The streets' spawn points are a walk away, not on top of the player.
  for (const auto& [name, p] : namedPoints(map.spawnPoints)) {
    // Measured along the mesh, round the buildings, not as a straight line.
    const float along = nav.pathLength(start, p);
    EXPECT_GT(along, 40.0f) << name;
    EXPECT_LT(along, 90.0f) << name;
  }
}

TEST_F(MapTest, LaboratoryAndBridgeConnectOnlyThroughTheirDoors) {
  // Bake again with the door and gate in place as solids: their openings are the only ways in.
  TriangleSoup closed;
  collectStaticGeometry(closed, [](const Collider& c) { return c.gameObject().name != "Ceiling"; });
  // This replaces the mesh made at load, so every reaches() below is answered with the doors shut.
  ASSERT_TRUE(nav.bake(closed, NavBakeSettings{}));
  const Vec3 start = at(anchors::kPlayerSpawn);
  for (const auto& [name, p] : namedPoints(map.labSpawnPoints)) EXPECT_FALSE(reaches(start, p)) << name << " is reachable past the closed door";
  for (const auto& [name, p] : namedPoints(map.bridgeEnemyPoints)) EXPECT_FALSE(reaches(start, p)) << name << " is reachable past the closed gate";
  EXPECT_FALSE(reaches(start, at(anchors::kPlayerSpawnLab)));
  // Inside, the laboratory still hangs together.
  EXPECT_TRUE(reaches(at(anchors::kPlayerSpawnLab), map.labSpawnPoints[0]->transform().position()));
}

TEST_F(MapTest, CapsuleClimbsTheStepsRampsAndBridge) {
  struct Walk {
    const char* name;
    Vec3 from;
    Vec3 direction;
    float seconds;
    float endHeight;   // Height of the feet at the end
  };
  // At 4 m/s the first two walks cover up to 10 m and the last up to 14 m, so each has time to
  // climb and go on at the top. Starting 0.1 m up keeps the capsule out of the ground.
  const Walk walks[] = {
      {"UpTheSteps", {0, 0.1f, -24}, {0, 0, 1}, 2.5f, 1.0f},
      {"UpTheRamp", {14, 0.1f, -16}, {-1, 0, 0}, 2.5f, 1.0f},
      {"OntoTheBridge", {28, 0.1f, 26}, {0, 0, 1}, 3.5f, 0.6f},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.name);
    GameObject* o = createObject("Walker");
    o->transform().setPosition(w.from);
    // The centre is half the 1.8 m height above the object, so the object's position is at the
    // feet and can be compared with endHeight.
    CharacterController* cc = o->addComponent<CharacterController>(0.4f, 1.8f, Vec3{0, 0.9f, 0});
    frame();
    const float dt = 0.02f;
    // Each 0.02 s step moves 0.08 m forward and 0.06 m down. The downward part keeps the capsule
    // on the ground, as move() is given no other gravity here.
    for (float t = 0.0f; t < w.seconds; t += dt) cc->move(w.direction * (4.0f * dt) + Vec3{0, -3.0f * dt, 0});
    const Vec3 end = o->transform().position();
    EXPECT_NEAR(end.y, w.endHeight, 0.15f);
    // Only progress along the walk's direction counts, so sliding sideways along an obstacle
    // doesn't pass for getting through.
    EXPECT_GT(dot(end - w.from, w.direction), 6.0f) << "it was stopped on the way";
    destroyImmediate(o);
  }
}

TEST_F(MapTest, TheRiverIsClosedOffExceptOverTheBridge) {
  // Knee-high lines across each bank, every 10 cm from the laboratory's side wall to the outer
  // wall, beside the bridge: each meets the parapet, so no one walks into the river bed.
  struct Bank {
    const char* name;
    float fromZ, toZ;
  };
  // Both lines run from the bank toward the river, 2.5 m each: northward from z 32.5 to 35, and
  // southward from 45.5 to 43.
  const Bank banks[] = {{"SouthBank", 32.5f, 35.0f}, {"NorthBank", 45.5f, 43.0f}};
  for (const Bank& bank : banks) {
    SCOPED_TRACE(bank.name);
    for (float x = -3.45f; x < kMapHalfSize; x += 0.1f) {
      if (x > 24.0f && x < 32.0f) continue;   // The bridge, between its rails
      RaycastHit hit;
      const Vec3 from{x, 0.5f, bank.fromZ};
      const float length = std::fabs(bank.toZ - bank.fromZ);
      EXPECT_TRUE(Physics::raycast(from, Vec3{0, 0, bank.toZ > bank.fromZ ? 1.0f : -1.0f}, hit, length, TriggerMode::Ignore))
          << "open at x " << x;
    }
  }
}

TEST_F(MapTest, EveryRayFromInsideMeetsAWallOrTheCeiling) {
  // A fixed seed gives the same directions on every run, so a failure can be repeated.
  Random::seed(7);
  const Vec3 origins[] = {{0, 2, -48}, {-30, 5, 40}, {28, 3, 52}, {45, 12, -50}, {-55, 1, -55}};
  for (const Vec3 o : origins)
    for (int i = 0; i < 200; ++i) {
      const Vec3 d = Random::onUnitSphere();
      RaycastHit hit;
      EXPECT_TRUE(Physics::raycast(o, d, hit, 400.0f, TriggerMode::Ignore)) << "from " << o.x << "," << o.y << "," << o.z;
      // A hit alone isn't enough: a ray that slipped through a gap could still strike something
      // outside. The point must also be within the map's bounds, with 1 cm for rounding.
      EXPECT_LE(hit.point.y, kCeilingHeight + 0.01f);
      EXPECT_LE(std::abs(hit.point.x), kMapHalfSize + 0.01f);
      EXPECT_LE(std::abs(hit.point.z), kMapHalfSize + 0.01f);
    }
}

TEST_F(MapTest, LooseCratesSettleInsideTheMap) {
  // Three seconds for the crates to fall and come to rest before their height and speed are read.
  advance(3.0f);
  for (const Ref<GameObject>& c : map.crates) {
    const Vec3 p = c->transform().position();
    EXPECT_GT(p.y, -0.05f) << c->name;
    EXPECT_LT(p.y, 1.2f) << c->name;
    EXPECT_LT(c->getComponent<Rigidbody>()->velocity().length(), 0.2f) << c->name;
  }
  // The stacked crate is found by its index, so a crate added before it in the layout shifts this
  // check to another one.
  EXPECT_GT(map.crates[2]->transform().position().y, 0.9f) << "the stacked crate stays on top";
}

}  // namespace
}  // namespace ob::content

namespace ob::content {
namespace {

// The map is built the same way every time, so its baked mesh is read back from the cache on the
// next load instead of being baked again (the game's quick start depends on it).
TEST(MapCacheTest, TheSecondLoadReadsTheBakedMesh) {
  Engine engine;
  PhysicsSystem physics;
  NavigationOptions options;
  // A folder of its own means the first load finds no cached mesh and has to bake.
  options.cacheFolder = test::makeTempDir() + "/navmesh";
  NavigationSystem nav(options);
  engine.addSystem(&physics);
  engine.addSystem(&nav);
  nav.setGeometrySource(mapNavGeometry());
  engine.registerScene(1, [] { buildMap(); });
  engine.loadSceneNow(1);
  ASSERT_TRUE(nav.hasMesh());
  const int polygons = nav.meshInfo().polygons;
  EXPECT_EQ(nav.meshInfo().source, NavMeshSource::Baked);
  engine.step(1.0f / 60.0f);
  engine.loadSceneNow(1);
  EXPECT_EQ(nav.meshInfo().source, NavMeshSource::Cache);
  EXPECT_EQ(nav.meshInfo().polygons, polygons);
  // The counts run over both loads, so one bake and one cache load together show that the second
  // load didn't bake.
  EXPECT_EQ(nav.stats().bakes, 1);
  EXPECT_EQ(nav.stats().cacheLoads, 1);
  RecordProperty("navCacheReadMilliseconds", static_cast<int>(nav.meshInfo().bakeSeconds * 1000.0f));
}

}  // namespace
}  // namespace ob::content
