// The drone on a real mesh and real physics: hold distance, the line-of-fire ray, yaw-only
// turning, bursts of three, pool exhaustion, death; its bullets damaging, sparking and going back
// to the pool.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy_fixture.h"

namespace ob::game::test {
namespace {

constexpr Vec3 kDroneStart{0, 0, -10};

class DroneTest : public EnemyTest {
 protected:
  GameObject* droneObject = nullptr;
  Drone* drone = nullptr;
  GameObject* player = nullptr;

  // A drone facing +z; with playerOffset given, the player stands there from the start.
  void build(std::optional<Vec3> playerOffset, float bulletSpeed = 0.0f, const std::function<void()>& more = {}) {
    buildScene([&] {
      droneObject = makeDrone("Drone", kDroneStart, bulletSpeed);
      drone = droneObject->getComponent<Drone>();
      if (playerOffset) player = makePlayer(kDroneStart + *playerOffset);
      gm->DroneDeadEffect = createTemplate("DroneBlast");
      gm->BulletHitSpark = createTemplate("Spark");
      if (more) more();
    });
  }
  int activeBullets() const {
    int n = 0;
    for (const Ref<GameObject>& b : drone->bulletPool) n += b && b->activeSelf();
    return n;
  }
  static int bulletObjects() { return static_cast<int>(findComponents<Bullet>().size()) + countInactiveBullets(); }
  static int countInactiveBullets() {
    int n = 0;
    for (const auto& o : World::current().objects()) n += o && o->alive() && !o->activeSelf() && o->getComponent<Bullet>();
    return n;
  }
  float yawOfDrone() const {
    const Vec3 f = droneObject->transform().forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
  }
};

// ---- Movement ----

struct HoldCase {
  const char* name;
  float distance;
  bool playerActive;
  bool agentOn;
};

class DroneHoldTest : public DroneTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(DroneHoldTest, TheDroneHoldsFiveUnitsFromAnActivePlayer) {
  const HoldCase& c = GetParam();
  build(std::nullopt);
  frame();
  EXPECT_FALSE(drone->target);   // No player yet: the drone waits for one
  player = makePlayer(droneObject->transform().position() + Vec3{0, 0, c.distance});
  player->setActive(c.playerActive);
  if (!c.playerActive) drone->target = player;   // Known before it was switched off
  frames(2);
  EXPECT_EQ(drone->target.get(), player);
  EXPECT_EQ(drone->agent->enabled(), c.agentOn);
  if (c.agentOn) {
    EXPECT_EQ(drone->agent->speed, 2.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DroneHoldTest,
                         ::testing::Values(HoldCase{"ExactlyFive", 5.0f, true, false},
                                           HoldCase{"JustBeyond", 5.01f, true, true},
                                           HoldCase{"Close", 2.0f, true, false},
                                           HoldCase{"InactivePlayerCloseBy", 3.0f, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DroneTest, APlayerFoundLateIsFollowed) {
  build(std::nullopt);
  frames(10);
  player = makePlayer({0, 0, 12});
  advance(13.0f);   // 22 units at 2 units a second, less the 5 it holds off
  EXPECT_NEAR(distance(droneObject->transform().position(), player->transform().position()), 5.0f, 0.6f);
}

// ---- Line of fire ----

struct SightCase {
  const char* name;
  const char* ahead;   // "player", "wall", "trigger", "sky"
  bool before;
  bool after;
};

class DroneSightTest : public DroneTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(DroneSightTest, TheForwardRaySeesThePlayerOrWhatBlocksHim) {
  const SightCase& c = GetParam();
  const std::string ahead = c.ahead;
  build(Vec3{0, 0, 10}, 0.0f, [&] {
    if (ahead == "wall") box("Crate", kDroneStart + Vec3{0, 1.5f, 3}, {2, 3, 0.5f});
    if (ahead == "trigger") box("Volume", kDroneStart + Vec3{0, 1.5f, 3}, {2, 3, 0.5f})->getComponent<BoxCollider>()->setTrigger(true);
  });
  if (ahead == "sky") droneObject->transform().setRotation(Quat::euler(-60, 0, 0));   // Looking up, over the walls
  drone->shoot = c.before;
  frame();
  EXPECT_EQ(drone->shoot, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, DroneSightTest,
                         ::testing::Values(SightCase{"Player", "player", false, true},
                                           SightCase{"Wall", "wall", true, false},
                                           SightCase{"ThroughATriggerVolume", "trigger", false, true},
                                           SightCase{"OpenSkyKeepsTrue", "sky", true, true},
                                           SightCase{"OpenSkyKeepsFalse", "sky", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Turning ----

TEST_F(DroneTest, TheDroneOnlyYawsTowardThePlayerAtItsTurnSpeed) {
  build(Vec3{20, 4, 0});   // To the right and above
  drone->TurnSpeed = kPi / 2.0f;   // 90 degrees a second
  advance(0.5f);
  EXPECT_NEAR(yawOfDrone(), 45.0f, 4.0f);
  advance(2.0f);
  const Vec3 f = droneObject->transform().forward();
  EXPECT_NEAR(f.y, 0.0f, 1e-5f);   // Never pitches toward the player above
  const Vec3 flat = player->transform().position() - droneObject->transform().position();
  EXPECT_NEAR(yawOfDrone(), std::atan2(flat.x, flat.z) * kRad2Deg, 1.0f);
  // Its line of fire stays level: the player above it is missed.
  EXPECT_FALSE(drone->shoot);
}

// A player straight above or below gives no heading: the drone keeps the one it has, here a
// quarter turn away from world +z (the heading a turn toward no direction would end on).
struct StraightCase {
  const char* name;
  Vec3 playerOffset;
};

void PrintTo(const StraightCase& c, std::ostream* os) { *os << c.name; }

class DroneStraightTest : public DroneTest, public ::testing::WithParamInterface<StraightCase> {};

TEST_P(DroneStraightTest, APlayerStraightAboveOrBelowTurnsNothing) {
  build(GetParam().playerOffset, 0.0f, [&] { droneObject->transform().setRotation(Quat::angleAxis(90.0f, Vec3::up())); });
  drone->TurnSpeed = 10.0f;
  const Quat before = droneObject->transform().rotation();
  frames(5);
  const Quat after = droneObject->transform().rotation();
  EXPECT_FALSE(std::isnan(after.x) || std::isnan(after.y) || std::isnan(after.z) || std::isnan(after.w));
  EXPECT_TRUE(approximately(after, before));
  EXPECT_NEAR(yawOfDrone(), 90.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, DroneStraightTest,
                         ::testing::Values(StraightCase{"Above", {0, 3, 0}}, StraightCase{"Below", {0, -3, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Firing ----

TEST_F(DroneTest, ThreeBulletsHalfASecondApartEveryThreeSeconds) {
  build(Vec3{0, 0, 8});
  const struct {
    float at;
    int fired;
  } samples[] = {{0.45f, 0}, {0.55f, 1}, {1.05f, 2}, {1.55f, 3}, {2.95f, 3}, {3.55f, 4},
                 {4.05f, 5}, {4.55f, 6}, {5.95f, 6}, {6.55f, 7}};
  for (const auto& s : samples) {
    advance(s.at - static_cast<float>(Time::time()));
    EXPECT_EQ(activeBullets(), s.fired) << "at " << s.at;
  }
  EXPECT_EQ(bulletObjects(), Drone::kPoolSize);   // None made while firing
}

TEST_F(DroneTest, AnExhaustedPoolEndsTheBurstAndFiresNoMore) {
  build(Vec3{0, 0, 8});
  advance(7 * 3.0f + 0.2f);
  EXPECT_EQ(activeBullets(), Drone::kPoolSize);
  EXPECT_EQ(drone->shootCount, 2);   // The third of the seventh burst found no bullet
  advance(6.0f);
  EXPECT_EQ(drone->shootCount, 2);
  EXPECT_EQ(bulletObjects(), Drone::kPoolSize);
}

TEST_F(DroneTest, ABurstCutShortKeepsItsCount) {
  GameObject* crate = nullptr;
  build(Vec3{0, 0, 8}, 0.0f, [&] {
    crate = box("Crate", {0, -50, 0}, {2, 3, 0.5f});   // Out of the way for now
  });
  advance(0.75f);
  ASSERT_EQ(activeBullets(), 1);
  crate->transform().setPosition(kDroneStart + Vec3{0, 1.5f, 3});   // Blocks the line of fire
  advance(2.0f);
  EXPECT_EQ(activeBullets(), 1);
  EXPECT_EQ(drone->shootCount, 1);
  crate->transform().setPosition({0, -50, 0});
  advance(3.0f);   // Through the next cycle: only the two left of its three
  EXPECT_EQ(activeBullets(), 3);
  EXPECT_EQ(drone->shootCount, 0);
}

TEST_F(DroneTest, ADeadDroneLeavesItsEffectAndFiresNoMore) {
  build(Vec3{0, 0, 8}, 4.0f);
  advance(0.55f);
  // The first bullet flies toward the player; turn the player aside so it flies on to the wall.
  player->transform().translate({6, 0, 0});
  const Vec3 ship = droneObject->transform().find("Ship")->position();
  droneObject->getComponent<HealthManager>()->ApplyDamage(1000.0f);
  frame();
  EXPECT_FALSE(droneObject->activeSelf());
  GameObject* blast = findObject("DroneBlast(Clone)");
  ASSERT_NE(blast, nullptr);
  EXPECT_LT(distance(blast->transform().position(), ship), 0.05f);
  EXPECT_EQ(findComponents<Bullet>().size(), 1u);   // The one in flight; the free ones are gone
  EXPECT_EQ(countInactiveBullets(), 0);
  GameObject* flying = &findComponents<Bullet>().front()->gameObject();
  const Vec3 was = flying->transform().position();
  advance(0.5f);
  EXPECT_GT(distance(flying->transform().position(), was), 1.5f);   // It goes on
  advance(15.0f);
  EXPECT_EQ(findComponents<Bullet>().size(), 0u);   // It struck the wall and was freed
  EXPECT_EQ(countInactiveBullets(), 0);
  EXPECT_GE(countNamed("Spark(Clone)"), 1);
}

// ---- Bullets ----

struct ContactCase {
  const char* name;
  const char* target;   // "player", "protected", "enemy", "wall"
  float playerHealth;
  int sparks;
  bool flash;
};

class BulletContactTest : public DroneTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(BulletContactTest, ABulletHurtsThePlayerSparksOnWallsAndReturnsToThePool) {
  const ContactCase& c = GetParam();
  const std::string what = c.target;
  constexpr Vec3 kTargetAt{10, 0, 10};
  build(std::nullopt, 6.0f, [&] {
    if (what == "player" || what == "protected") {
      player = makePlayer(kTargetAt);
      player->getComponent<Player>()->noDamage = what == "protected";
    } else {
      GameObject* b = box("Thing", kTargetAt + Vec3{0, 1, 0}, {1, 2, 1});
      if (what == "enemy") b->tag = std::string(tags::kEnemy);
    }
  });
  droneObject->transform().setRotation(Quat::euler(0, 180, 0));   // Facing away: it never fires itself
  frame();
  GameObject* b = drone->GetBullet();
  ASSERT_NE(b, nullptr);
  b->transform().setPositionAndRotation(kTargetAt + Vec3{-4, 1, 0}, Quat::euler(0, 90, 0));
  advance(1.5f);
  EXPECT_FALSE(b->activeSelf());           // Back in the pool, not destroyed
  EXPECT_EQ(drone->bulletPool[0].get(), b);
  if (player) {
    EXPECT_FLOAT_EQ(player->getComponent<HealthManager>()->health, c.playerHealth);
  }
  EXPECT_EQ(countNamed("Spark(Clone)"), c.sparks);
  EXPECT_EQ(flashed(), c.flash);
}

INSTANTIATE_TEST_SUITE_P(Cases, BulletContactTest,
                         ::testing::Values(ContactCase{"Player", "player", 95.0f, 0, true},
                                           ContactCase{"ProtectedPlayer", "protected", 100.0f, 0, false},
                                           ContactCase{"Enemy", "enemy", 100.0f, 0, false},
                                           ContactCase{"Wall", "wall", 100.0f, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::game::test
