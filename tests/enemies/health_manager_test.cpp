// Health and damage: the referer chain and its factors, death once at 0, colliders switched off,
// kills counted toward the mission, endless play and the bridge fight, the special zombie, the
// player's health label.
#include <gtest/gtest.h>

#include "enemy_fixture.h"
#include "platform/core/log.h"
#include "platform/core/world_internal.h"

namespace ob::game::test {
namespace {

// Hits HealthManager objects in small scenes and reads back health, the Dead trigger, colliders
// and kill counters. buildEnemy sets up the layout most tests share: a chaser body and a head zone
// whose referer points at it. It must run before body, health or zone is used, and it ends with a
// frame so that the scene has run once. Kills are read from the inherited gm and gp. The
// parameterized suites put one rule each into a table of cases, and the last suite checks
// FormatNumber without a scene.
class HealthManagerTest : public EnemyTest {
 protected:
  GameObject* body = nullptr;
  HealthManager* health = nullptr;
  HealthManager* zone = nullptr;

  // An enemy body with a head zone under it that forwards to the body.
  void buildEnemy(float bodyHealth = 100.0f, float zoneFactor = 2.0f, float bodyFactor = 1.0f) {
    buildScene([&] {
      body = makeChaser("Zombie", {0, 0, 5});
      health = body->getComponent<HealthManager>();
      // Health and factors are written inside the build step, so they are in place before the
      // first frame below.
      health->health = bodyHealth;
      health->damageFactor = bodyFactor;
      GameObject* head = createObject("Head", body);
      head->tag = std::string(tags::kHead);
      head->transform().setLocalPosition({0, 1.7f, 0});
      // The sphere spans heights 1.45 to 1.95 above the body's origin, so a ray at height 1.7 aims
      // at the head and one at 0.9 passes below it.
      head->addComponent<SphereCollider>(0.25f);
      zone = head->addComponent<HealthManager>();
      // The referer is what makes this a zone: damage given to it travels along the link and comes
      // off the body's health.
      zone->referer = health;
      zone->damageFactor = zoneFactor;
    });
    frame();
  }
  Animator& animatorOf(GameObject* o) { return *o->getComponent<Animator>(); }
};

struct ChainCase {
  const char* name;
  float zoneFactor;
  float bodyFactor;
  // True hits the head zone, so both factors apply. False hits the body, where zoneFactor is set
  // but must have no effect.
  bool throughZone;
  float damage;
  // The body starts at 100 and loses the damage times each factor met: 10 through factors 2 and
  // 1.5 costs 30 and leaves 70, while 10 straight to the body costs 15 and leaves 85.
  float bodyAfter;
};

class HealthChainTest : public HealthManagerTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(HealthChainTest, DamageTakesEveryFactorOnTheWayToTheBody) {
  const ChainCase& c = GetParam();
  buildEnemy(100.0f, c.zoneFactor, c.bodyFactor);
  (c.throughZone ? zone : health)->ApplyDamage(c.damage);
  EXPECT_FLOAT_EQ(health->health, c.bodyAfter);
  EXPECT_FLOAT_EQ(zone->health, 100.0f);   // A zone's own health never changes
  EXPECT_FALSE(zone->IsDead());
}

INSTANTIATE_TEST_SUITE_P(Cases, HealthChainTest,
                         ::testing::Values(ChainCase{"ZoneFactorTwo", 2, 1, true, 10, 80},
                                           ChainCase{"BothFactors", 2, 1.5f, true, 10, 70},
                                           ChainCase{"BodyHitDirectly", 2, 1.5f, false, 10, 85},
                                           ChainCase{"HalvingZone", 0.5f, 1, true, 30, 85}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every walk along the links stops after HealthManager::kMaxChainLength of them: a chain that
// long still reaches its body; links that loop end the walk and are reported once a run, however
// often the loop is hit.
struct ChainLengthCase {
  const char* name;
  int zones;        // Zones in a row in front of the body's head zone
  bool loop;        // The body's own referer points back to the last zone
  int reported;     // Content errors
};

// GoogleTest finds this overload and prints the case name instead of the bytes of the struct.
void PrintTo(const ChainLengthCase& c, std::ostream* os) { *os << c.name; }

class ChainLengthTest : public HealthManagerTest, public ::testing::WithParamInterface<ChainLengthCase> {};

TEST_P(ChainLengthTest, AWalkAlongTheLinksAlwaysEnds) {
  const ChainLengthCase& c = GetParam();
  buildEnemy(100.0f, 1.0f);
  // Moves outward with each turn and ends as the zone farthest from the body. The path from there
  // has zones + 1 links, the last being head to body, so kMaxChainLength - 1 zones give a chain of
  // exactly the permitted length.
  HealthManager* hit = zone;
  for (int i = 0; i < c.zones; ++i) {
    HealthManager* next = createObject("Zone")->addComponent<HealthManager>();
    next->referer = hit;
    hit = next;
  }
  // Closes the ring. With 0 zones the head and the body point at each other; with 10 the ring has
  // 12 members.
  if (c.loop) health->referer = hit;
  // The counter is a running total, so only its growth during the hits is compared.
  const int before = engine.world().contentErrorCount();
  // Three hits serve both kinds of case: a loop must be reported once and not three times, and a
  // straight chain with every factor at 1 must take 30 from the body.
  for (int shot = 0; shot < 3; ++shot) hit->ApplyDamage(10.0f);
  // IsDead follows the links as well, so on a loop this also shows that it returns, and the count
  // below shows that it adds no further report.
  EXPECT_FALSE(hit->IsDead());
  EXPECT_EQ(engine.world().contentErrorCount() - before, c.reported);
  // A ring has no body at its end, so the root and the final health are checked for straight
  // chains only.
  if (!c.loop) {
    EXPECT_FLOAT_EQ(health->health, 70.0f) << "the damage reached the body";
    EXPECT_EQ(&hit->Root(), health);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChainLengthTest,
                         ::testing::Values(ChainLengthCase{"LongestChain", HealthManager::kMaxChainLength - 1, false, 0},
                                           ChainLengthCase{"HeadAndBodyLoop", 0, true, 1},
                                           ChainLengthCase{"LongLoop", 10, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HealthManagerTest, DeathComesOnceAtZeroAndIsFinal) {
  buildEnemy(30.0f);
  health->ApplyDamage(29.0f);
  EXPECT_FALSE(health->IsDead());
  health->ApplyDamage(1.0f);   // Exactly to 0
  EXPECT_TRUE(health->IsDead());
  EXPECT_TRUE(zone->IsDead());   // Every member reads the root's state
  EXPECT_EQ(health->health, 0.0f);
  // No frame has run since the killing hit, so the trigger is still set and can be read with
  // getBool.
  EXPECT_TRUE(animatorOf(body).getBool("Dead"));
  EXPECT_EQ(gm->Kills, 1);

  // Cleared by hand so that a second trigger would show; otherwise the first one could be mistaken
  // for it.
  animatorOf(body).resetTrigger("Dead");
  // Tries both ways in, through the zone and straight to the body, since neither may kill a dead
  // enemy again.
  zone->ApplyDamage(500.0f);
  health->ApplyDamage(500.0f);
  EXPECT_EQ(health->health, 0.0f);
  EXPECT_FALSE(animatorOf(body).getBool("Dead"));   // No second trigger
  EXPECT_EQ(gm->Kills, 1);                         // No second kill

  health->SetHealth(100.0f);   // Only SetHealth brings it back
  EXPECT_FALSE(health->IsDead());
}

TEST_F(HealthManagerTest, AKillingHitLeavesHealthAtZeroNeverBelow) {
  buildEnemy(30.0f);
  // The zone doubles this to 400 against 30 health, which would give -370 without the lower limit.
  zone->ApplyDamage(200.0f);
  EXPECT_EQ(health->health, 0.0f);
}

TEST_F(HealthManagerTest, CollidersOfTheBodyAndItsActiveChildrenGoOffAtDeath) {
  buildEnemy(10.0f);
  GameObject* hidden = createObject("Hidden", body);
  hidden->addComponent<SphereCollider>(0.2f);
  // Made inactive before the hit, because the state at the moment of death decides which colliders
  // are switched off.
  hidden->setActive(false);
  RaycastHit hit;
  // Shows that the ray meets the living body, so the misses after death come from the colliders
  // and not from a badly aimed ray.
  ASSERT_TRUE(Physics::raycast({0, 0.9f, 0}, {0, 0, 1}, hit, 10.0f));
  health->ApplyDamage(10.0f);
  EXPECT_FALSE(body->getComponent<CapsuleCollider>()->enabled());
  EXPECT_FALSE(body->transform().find("Head")->gameObject().getComponent<SphereCollider>()->enabled());
  EXPECT_TRUE(hidden->getComponent<SphereCollider>()->enabled());   // Inactive descendants are left
  // No frame runs between the hit and these rays, so the colliders must drop out of physics
  // queries at once.
  EXPECT_FALSE(Physics::raycast({0, 0.9f, 0}, {0, 0, 1}, hit, 10.0f));
  EXPECT_FALSE(Physics::raycast({0, 1.7f, 0}, {0, 0, 1}, hit, 10.0f));
}

TEST_F(HealthManagerTest, CollidersStayWhenTheBodyDoesNotAskForTheirRemoval) {
  buildEnemy(10.0f);
  // Changed after the first frame and still expected to count, so the flag must be read at death
  // and not copied at start.
  health->removeColliderOnDeath = false;
  health->ApplyDamage(10.0f);
  EXPECT_TRUE(health->IsDead());
  EXPECT_TRUE(body->getComponent<CapsuleCollider>()->enabled());
  RaycastHit hit;
  EXPECT_TRUE(Physics::raycast({0, 0.9f, 0}, {0, 0, 1}, hit, 10.0f));
}

TEST_F(HealthManagerTest, ADeathWithoutAnAnimatorIsSilentAndCountsNothing) {
  buildEnemy(10.0f);
  // The kill count depends on the animator: without one the body still dies and loses its
  // colliders, but Kills does not rise.
  destroy(body->getComponent<Animator>());
  frame();
  health->ApplyDamage(10.0f);
  EXPECT_TRUE(health->IsDead());
  EXPECT_EQ(gm->Kills, 0);
  EXPECT_FALSE(body->getComponent<CapsuleCollider>()->enabled());
}

TEST_F(HealthManagerTest, OnlyObjectsTaggedEnemyCountKills) {
  GameObject* player = nullptr;
  buildScene([&] {
    player = makePlayer({0, 0, 0});
    // The player gets an animator because a death without one counts nothing anyway. With it, the
    // missing kill can only be down to the tag.
    player->addComponent<Animator>(enemyController());
  });
  frame();
  player->getComponent<HealthManager>()->ApplyDamage(100.0f);
  EXPECT_TRUE(player->getComponent<HealthManager>()->IsDead());
  EXPECT_EQ(gm->Kills, 0);
  EXPECT_EQ(gm->tempKills, 0);
}

// ---- Kill accounting ----

struct KillCase {
  const char* name;
  // False stands for the bridge fight, where a kill goes to BridgeKills and leaves Kills and
  // tempKills as they were.
  bool canMove;
  bool unlimited;
  // Levels 0 and 11 lie outside the ten-mission table and have no target, so tempKills just grows,
  // for example from 9 to 10.
  int level;
  int tempKillsBefore;
  // Kills starts at 7 in every case, so 8 means the kill was counted and 7 that it was not.
  int killsAfter;
  // Reaching the target sets the count back to 0: with 4 before, mission 1 reaches its 5 and shows
  // 0, while mission 2 needs 10 and shows 5.
  int tempKillsAfter;
  int bridgeKillsAfter;
};

class KillCountTest : public HealthManagerTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillCountTest, AKillCountsWhereThePlayIs) {
  const KillCase& c = GetParam();
  buildEnemy(10.0f);
  // Written after the frame in buildEnemy and with no further frame before the hit, so the kill
  // meets exactly the state of the case.
  gm->CanMove = c.canMove;
  gp->UnlimitedEnemies = c.unlimited;
  gp->Level = c.level;
  gm->tempKills = c.tempKillsBefore;
  gm->Kills = 7;
  gp->BridgeEnemies = {body, createObject("B2"), createObject("B3")};   // In the bridge fight it is one of them
  health->ApplyDamage(10.0f);
  EXPECT_EQ(gm->Kills, c.killsAfter);
  EXPECT_EQ(gm->tempKills, c.tempKillsAfter);
  EXPECT_EQ(gp->BridgeKills, c.bridgeKillsAfter);
}

// Mission 1 needs 5 kills, mission 2 needs 10 (the fixture's table of ten missions).
INSTANTIATE_TEST_SUITE_P(
    Cases, KillCountTest,
    ::testing::Values(KillCase{"MissionKill", true, false, 1, 1, 8, 2, 0},
                      KillCase{"TargetKillCompletesTheMission", true, false, 1, 4, 8, 0, 0},
                      KillCase{"SecondMissionNeedsTen", true, false, 2, 4, 8, 5, 0},
                      KillCase{"EndlessGrowsPastTheTarget", true, true, 11, 30, 8, 31, 0},
                      KillCase{"BridgeFightCountsOnlyBridgeKills", false, false, 5, 3, 7, 3, 1},
                      KillCase{"LevelPastTheTableOnlyCounts", true, false, 11, 9, 8, 10, 0},
                      KillCase{"LevelZeroOnlyCounts", true, false, 0, 2, 8, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HealthManagerTest, FiveKillsOfAFiveKillMission) {
  std::vector<HealthManager*> bodies;
  buildScene([&] {
    for (int i = 0; i < 5; ++i) bodies.push_back(makeChaser("Zombie", {2.0f * i, 0, 5})->getComponent<HealthManager>());
  });
  frame();
  std::vector<int> temp;
  for (HealthManager* h : bodies) {
    h->ApplyDamage(1000.0f);
    // Read after each kill, because the fifth one resets the counter and the end value alone would
    // not show the climb from 1 to 4. Kills keeps the total of 5.
    temp.push_back(gm->tempKills);
  }
  EXPECT_EQ(temp, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(gm->Kills, 5);
}

TEST_F(HealthManagerTest, TheLastBridgeEnemyEndsTheCountAtTheirNumber) {
  std::vector<HealthManager*> bodies;
  buildScene([&] {
    for (int i = 0; i < 3; ++i) {
      GameObject* e = makeChaser("Bridge", {2.0f * i, 0, 5});
      bodies.push_back(e->getComponent<HealthManager>());
      gp->BridgeEnemies.emplace_back(e);
    }
  });
  // Marks the bridge fight, so all three kills must go to BridgeKills and none to the mission
  // counters.
  gm->CanMove = false;
  frame();
  for (HealthManager* h : bodies) h->ApplyDamage(1000.0f);
  EXPECT_EQ(gp->BridgeKills, 3);
  EXPECT_EQ(gm->Kills, 0);
  EXPECT_EQ(gm->tempKills, 0);
}

// ---- The special zombie ----

TEST_F(HealthManagerTest, TheSpecialZombieLeavesItsEffectAndIsGoneWithinTheKillingHit) {
  GameObject* zombie = nullptr;
  buildScene([&] {
    GameObject* effect = createTemplate("Blast");
    GameObject* prefab = chaserTemplate("ZombieNew");
    // Set on the template before instantiate, so that the copy starts with the effect and 50
    // health.
    prefab->getComponent<HealthManager>()->DeathEffect = effect;
    prefab->getComponent<HealthManager>()->health = 50.0f;
    zombie = instantiate(*prefab, Vec3{3, 0, 4}, Quat::euler(0, 90, 0));
  });
  frame();
  // The final countNamed looks for this name; if it were wrong, that check would find 0 objects
  // and pass for no reason.
  ASSERT_EQ(zombie->name, "ZombieNew(Clone)");
  // A Ref turns false when its object is destroyed, where a raw pointer would dangle. The name
  // hides the fixture's member, which buildEnemy would have set.
  const Ref<HealthManager> health = zombie->getComponent<HealthManager>();
  const Ref<GameObject> ref = zombie;
  // Copied now, because the zombie cannot be asked for its position after the hit.
  const Vec3 at = zombie->transform().position();
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(at + Vec3{0, 0.9f, -3}, {0, 0, 1}, hit, 5.0f));

  health->ApplyDamage(60.0f);
  EXPECT_FALSE(ref);      // Gone at once: the rest of the shot finds nothing
  EXPECT_FALSE(health);
  EXPECT_FALSE(Physics::raycast(at + Vec3{0, 0.9f, -3}, {0, 0, 1}, hit, 5.0f));
  EXPECT_EQ(gm->Kills, 1);
  GameObject* blast = findObject("Blast(Clone)");
  ASSERT_NE(blast, nullptr);
  // The effect appears one unit above the zombie's position and, as checked next, with the
  // zombie's own turn of 90 degrees.
  EXPECT_LT(distance(blast->transform().position(), at + Vec3::up()), 1e-4f);
  EXPECT_TRUE(approximately(blast->transform().rotation(), Quat::euler(0, 90, 0), 0.1f));
  frames(3);   // Nothing of it runs afterwards
  EXPECT_EQ(countNamed("ZombieNew(Clone)"), 0);
}

struct SpecialSoundCase {
  const char* name;
  int sound;
  int lines;
};

class SpecialZombieSoundTest : public HealthManagerTest, public ::testing::WithParamInterface<SpecialSoundCase> {};

TEST_P(SpecialZombieSoundTest, TheSoundSwitchDecidesTheDeathSound) {
  Settings::setInt(saved::kSound, GetParam().sound);
  GameObject* zombie = nullptr;
  buildScene([&] { zombie = instantiate(*chaserTemplate("ZombieNew"), Vec3{0, 0, 4}, Quat::identity()); });
  frame();
  // Capturing starts after the scene is built, so only lines logged by the killing hit are
  // counted.
  const LogCapture lines;
  zombie->getComponent<HealthManager>()->ApplyDamage(1000.0f);
  EXPECT_EQ(lines.count("Play Death Sound"), GetParam().lines);
  EXPECT_EQ(gm->Kills, 1);   // Without a death effect set, the kill still counts
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialZombieSoundTest,
                         ::testing::Values(SpecialSoundCase{"On", saved::kSwitchOn, 1},
                                           SpecialSoundCase{"Off", saved::kSwitchOff, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The player's label ----

TEST_F(HealthManagerTest, ThePlayersLabelShowsTheHealthAfterEveryHit) {
  Text* label = nullptr;
  HealthManager* player = nullptr;
  buildScene([&] {
    // The label is never handed to the player, so it has to be found through this tree; keep the
    // names and the nesting.
    GameObject* ui = createObject("UI");
    GameObject* inGame = createObject("InGameUI", ui);
    GameObject* status = createObject("CharacterStatus", inGame);
    label = createObject("HealthText", status)->addComponent<Text>();
    player = makePlayer({0, 0, 0})->getComponent<HealthManager>();
    player->isPlayer = true;
  });
  frame();
  EXPECT_EQ(label->text, "HP: 100");
  player->ApplyDamage(27.5f);
  frame();
  EXPECT_EQ(label->text, "HP: 72.5");
  // 72.5 - 71.5 leaves 1, which is shown without decimals.
  player->ApplyDamage(71.5f);
  frame();
  EXPECT_EQ(label->text, "HP: 1");
  // The killing blow switches the player off at once (game over); the label still shows it.
  player->gameObject().setActive(false);
  // 1 - 15 would be -14; the label must show the limited value.
  player->ApplyDamage(15.0f);
  frame();
  EXPECT_EQ(label->text, "HP: 0");
}

struct NumberCase {
  const char* name;
  float value;
  const char* text;
};

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

// 1.4f is really about 1.39999998, and rounding to seven digits gives 1.4 again. 1234567 uses all
// seven digits and must not switch to an exponent.
TEST_P(NumberTextTest, GeneralFormatWithSevenDigits) { EXPECT_EQ(FormatNumber(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Cases, NumberTextTest,
                         ::testing::Values(NumberCase{"Whole", 100.0f, "100"}, NumberCase{"Half", 72.5f, "72.5"},
                                           NumberCase{"FloatNoise", 1.4f, "1.4"}, NumberCase{"Zero", 0.0f, "0"},
                                           NumberCase{"SevenDigits", 1234567.0f, "1234567"},
                                           NumberCase{"Negative", -2.5f, "-2.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::game::test
