// The chasing family on a real navigation mesh: distance bands, strikes by distance and angle in
// 3D, recovery per kind, death and removal, the dog's barks, targets found late.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "enemy_fixture.h"
#include "platform/ui/image.h"
#include "player/damage_indicator.h"

namespace ob::game::test {
namespace {

// Holds the one enemy under test and its player. setUpAt fills all four pointers; a test that
// builds its own scene must set the ones it uses, because the helpers below dereference them
// without a check.
class ChasingTest : public EnemyTest {
 protected:
  GameObject* enemy = nullptr;
  GameObject* player = nullptr;
  Chasing* chase = nullptr;
  NavMeshAgent* agent = nullptr;

  // An enemy of kind T that stands still (speed 0, no turning) facing +z; the player is created
  // once the enemy has settled on the mesh, at `offset` from it.
  template <class T = Chasing>
  void setUpAt(Vec3 offset, float speed = 0.0f) {
    // The scene starts without a player, so nothing can be struck or chased until the enemy's
    // place is known.
    buildScene([&] { enemy = makeChaser<T>("Zombie", {0, 0, -10}); }, 60.0f);
    agent = enemy->getComponent<NavMeshAgent>();
    // Set before the first frame, so this is the speed the enemy gives up during a strike and gets
    // back afterwards.
    agent->speed = speed;
    agent->updateRotation = false;
    chase = enemy->getComponent<T>();
    // Settling can shift the enemy from its requested place. The offset is taken from where it
    // ends up, which keeps cases as close as 2.0 and 2.02 units apart meaningful.
    frame();
    player = makePlayer(enemy->transform().position() + offset);
    // A target the enemy already has is kept. A plain Chasing does not search for one, so it is
    // given the player here.
    if (!chase->target) chase->target = player;
  }
  HealthManager& playerHealth() { return *player->getComponent<HealthManager>(); }
  bool destinationIs(Vec3 p) const { return distance(agent->destination(), p) < 1e-3f; }
};

// ---- Distance bands ----

struct BandCase {
  const char* name;
  float distance;
  float refreshSeconds;   // 0: every frame
};

class ChaseBandTest : public ChasingTest, public ::testing::WithParamInterface<BandCase> {};

// Checks both sides of the refresh deadline. The first frame sets the destination and starts the
// wait, and one more frame passes after the sidestep. For a 2 s band the old destination is
// checked at 2 s less two frames, and the new one at 2 s plus two frames.
TEST_P(ChaseBandTest, FarTargetsAreFollowedLessOften) {
  const BandCase& c = GetParam();
  setUpAt({0, 0, c.distance});
  frame();
  const Vec3 first = player->transform().position();
  EXPECT_TRUE(destinationIs(first));
  EXPECT_EQ(chase->isInLateUpdate, c.refreshSeconds > 0.0f);
  // The player steps aside (staying in the same band); the destination follows at once, or only
  // when the routine's wait is over.
  const Vec3 moved = first + Vec3{0.5f, 0, 0};
  player->transform().setPosition(moved);
  frame();
  if (c.refreshSeconds == 0.0f) {
    EXPECT_TRUE(destinationIs(moved));
    return;
  }
  EXPECT_TRUE(destinationIs(first));
  advance(c.refreshSeconds - 3 * kFrame);
  EXPECT_TRUE(destinationIs(first));
  advance(4 * kFrame);
  EXPECT_TRUE(destinationIs(moved));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChaseBandTest,
                         ::testing::Values(BandCase{"Near", 10.0f, 0.0f}, BandCase{"ExactlyTwenty", 20.0f, 0.0f},
                                           BandCase{"JustBeyondTwenty", 20.05f, 2.0f},
                                           BandCase{"ExactlyForty", 40.0f, 2.0f}, BandCase{"Fifty", 50.0f, 3.0f},
                                           BandCase{"ExactlySixty", 60.0f, 3.0f},
                                           BandCase{"ExactlyEighty", 80.0f, 4.0f}, BandCase{"Farther", 95.0f, 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// nextafter gives the smallest float above the bound, so 40 must give 2 s and the very next value
// 3 s. Positions in a scene could not place a distance that exactly.
TEST(ChaseRefreshTest, BandBoundsAreInclusive) {
  EXPECT_EQ(Chasing::RefreshSeconds(40.0f), 2.0f);
  EXPECT_EQ(Chasing::RefreshSeconds(std::nextafter(40.0f, 100.0f)), 3.0f);
  EXPECT_EQ(Chasing::RefreshSeconds(60.0f), 3.0f);
  EXPECT_EQ(Chasing::RefreshSeconds(std::nextafter(60.0f, 100.0f)), 4.0f);
  EXPECT_EQ(Chasing::RefreshSeconds(80.0f), 4.0f);
  EXPECT_EQ(Chasing::RefreshSeconds(std::nextafter(80.0f, 100.0f)), 5.0f);
}

// Starts at 30 units, where the refresh routine is waiting, then moves the player to 15. The near
// band must cancel the wait and follow in the same frame, leaving 0 as the routine's handle.
TEST_F(ChasingTest, ComingWithinTwentyStopsTheWaitingRoutine) {
  setUpAt({0, 0, 30});
  frame();
  ASSERT_TRUE(chase->isInLateUpdate);
  const Vec3 near = enemy->transform().position() + Vec3{0, 0, 15};
  player->transform().setPosition(near);
  frame();
  EXPECT_FALSE(chase->isInLateUpdate);
  EXPECT_EQ(chase->distUpdateCo, 0u);
  EXPECT_TRUE(destinationIs(near));
  // The stopped routine never comes back to clear anything.
  advance(2.5f);
  // The wait at 30 units is 2 s, so 2.5 s would have outlasted it had it still been running.
  EXPECT_FALSE(chase->isInLateUpdate);
}

// ---- Strikes ----

struct StrikeCase {
  const char* name;
  Vec3 offset;   // Player from the enemy, which faces +z
  bool strikes;
};

// Measures the angle from +z towards +x, with range on the ground plane. For example, 61 degrees
// at 2.0 gives about {1.75, 0, 0.97}. A height is added on top, so the 3D distance then exceeds
// range.
Vec3 atAngle(float degrees, float range, float height = 0.0f) {
  return {range * std::sin(degrees * kDeg2Rad), height, range * std::cos(degrees * kDeg2Rad)};
}

class StrikeTest : public ChasingTest, public ::testing::WithParamInterface<StrikeCase> {};

// One strike takes 15 health, so 85 proves exactly one landed. Damage, animation, sound and flash
// are checked together because a strike must produce all of them and a miss none.
TEST_P(StrikeTest, StrikesNeedRangeAndAngleIn3D) {
  const StrikeCase& c = GetParam();
  setUpAt(c.offset);
  frames(2);
  EXPECT_EQ(chase->isAttacking, c.strikes);
  EXPECT_FLOAT_EQ(playerHealth().health, c.strikes ? 85.0f : 100.0f);
  EXPECT_EQ(enemy->getComponent<Animator>()->currentStateName(), c.strikes ? "Attack" : "Walk");
  EXPECT_EQ(voicesOf("Attack"), c.strikes ? 1 : 0);
  EXPECT_EQ(flashed(), c.strikes);
}

// The limits are 2 units and 60 degrees, both in 3D. AboveAndAhead is about 1.92 away at roughly
// 39 degrees, so it strikes. TooHighAbove is only 1 unit off on the ground but about 2.15 in 3D.
// StraightAbove is within range but at 90 degrees. A zero offset has no direction, and must not
// strike.
INSTANTIATE_TEST_SUITE_P(Cases, StrikeTest,
                         ::testing::Values(StrikeCase{"StraightAheadAtRange", {0, 0, 2.0f}, true},
                                           StrikeCase{"JustOutOfRange", {0, 0, 2.02f}, false},
                                           StrikeCase{"WithinSixtyDegrees", atAngle(59.5f, 1.9f), true},
                                           StrikeCase{"SixtyOneDegrees", atAngle(61.0f, 2.0f), false},
                                           StrikeCase{"Behind", {0, 0, -1.0f}, false},
                                           StrikeCase{"AboveAndAhead", {0, 1.2f, 1.5f}, true},
                                           StrikeCase{"TooHighAboveCountsInTheDistance", {0, 1.9f, 1.0f}, false},
                                           StrikeCase{"StraightAboveIsOutOfTheAngle", {0, 1.5f, 0.0f}, false},
                                           StrikeCase{"OnTheEnemyItself", {0, 0, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChasingTest, AStrikeStopsTheAgentAndNoSecondStartsDuringIt) {
  setUpAt({0, 0, 1.5f}, 2.5f);
  frames(3);
  ASSERT_TRUE(chase->isAttacking);
  EXPECT_FALSE(chase->shouldChase);
  EXPECT_EQ(agent->speed, 0.0f);
  // The agent's own speed is now 0, so this field is what the recovery restores from.
  EXPECT_EQ(chase->origSpeed, 2.5f);
  EXPECT_EQ(enemy->getComponent<Animator>()->getFloat("SpeedMultiplier"), 0.0f);
  const Vec3 held = enemy->transform().position();
  // Stays inside the 1.4 s recovery, while the 0.2 s further down carries the test past its end.
  advance(1.3f);
  EXPECT_FLOAT_EQ(playerHealth().health, 85.0f);   // One strike so far, whatever the distance
  EXPECT_LT(distance(enemy->transform().position(), held), 0.05f);
  player->transform().translate({0, 0, 8});         // Out of reach before the recovery ends
  advance(0.2f);
  EXPECT_FALSE(chase->isAttacking);
  EXPECT_TRUE(chase->shouldChase);
  EXPECT_EQ(agent->speed, 2.5f);                    // Restored after the recovery
}

TEST_F(ChasingTest, AProtectedPlayerSeesTheStrikeButKeepsHisHealth) {
  setUpAt({0, 0, 1.5f});
  // There is still time to set this: setUpAt runs its only frame before the player exists, so no
  // strike has begun.
  player->getComponent<Player>()->noDamage = true;
  frames(2);
  EXPECT_TRUE(chase->isAttacking);
  EXPECT_EQ(voicesOf("Attack"), 1);
  EXPECT_FLOAT_EQ(playerHealth().health, 100.0f);
  EXPECT_FALSE(flashed());
}

// A strike that hurts shows where it came from; one the player is protected from shows nothing.
TEST_F(ChasingTest, AHurtingStrikeShowsItsDirection) {
  for (const bool protectedPlayer : {false, true}) {
    SCOPED_TRACE(protectedPlayer ? "protected" : "open");
    // Each pass builds a fresh scene, so neither the marker nor the recovery from the first pass
    // carries over into the second.
    setUpAt({0, 0, 1.5f});
    GameObject* marker = nullptr;
    {
      GameObject* indicator = createObject("DamageIndicator");
      marker = createObject("Strike0", indicator);
      indicator->addComponent<DamageIndicator>()->markers.push_back(marker->addComponent<Image>());
      // Starts hidden, so finding it active later means the strike switched it on.
      marker->setActive(false);
    }
    player->getComponent<Player>()->noDamage = protectedPlayer;
    frames(2);
    ASSERT_TRUE(chase->isAttacking);
    EXPECT_EQ(marker->activeSelf(), !protectedPlayer);
  }
}

TEST_F(ChasingTest, ATargetWithoutHealthIsStruckWithoutDamage) {
  setUpAt({0, 0, 1.5f});
  // playerHealth() dereferences this component, so it cannot be used for the rest of the test. The
  // strike is judged by its sound, flash and animation instead.
  destroy(player->getComponent<HealthManager>());
  frames(3);
  EXPECT_TRUE(chase->isAttacking);
  EXPECT_EQ(voicesOf("Attack"), 1);
  EXPECT_TRUE(flashed());
  EXPECT_EQ(enemy->getComponent<Animator>()->currentStateName(), "Attack");
}

struct RecoveryCase {
  const char* name;
  int kind;   // 0 Chasing, 1 Mutant, 2 Dog
  float recovery;
};

class RecoveryTest : public ChasingTest, public ::testing::WithParamInterface<RecoveryCase> {};

// Records the time of each frame in which the player's health fell and compares neighbouring
// times. The gap may not be shorter than the recovery, apart from 1 ms of rounding. It may be up
// to 2.5 frames longer, because recovery and the next strike are only noticed on whole frames.
TEST_P(RecoveryTest, EachKindStrikesAgainAfterItsRecovery) {
  const RecoveryCase& c = GetParam();
  // setUpAt takes the kind as a type, so the number in the case has to be turned into one here.
  if (c.kind == 0) setUpAt<Chasing>({0, 0, 1.5f});
  if (c.kind == 1) setUpAt<Mutant>({0, 0, 1.5f});
  if (c.kind == 2) setUpAt<Dog>({0, 0, 1.5f});
  std::vector<double> strikes;
  float last = playerHealth().health;
  for (int i = 0; i < 300; ++i) {
    frame();
    if (playerHealth().health < last) strikes.push_back(Time::time());
    last = playerHealth().health;
  }
  // Three strikes give at least two gaps; with fewer, the loop below could pass while checking
  // little or nothing.
  ASSERT_GE(strikes.size(), 3u);
  for (std::size_t i = 1; i < strikes.size(); ++i) {
    EXPECT_GE(strikes[i] - strikes[i - 1], c.recovery - 1e-3);
    EXPECT_LE(strikes[i] - strikes[i - 1], c.recovery + 2.5 * kFrame);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecoveryTest,
                         ::testing::Values(RecoveryCase{"Zombie", 0, 1.4f}, RecoveryCase{"Mutant", 1, 1.0f},
                                           RecoveryCase{"Dog", 2, 1.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Death ----

TEST_F(ChasingTest, TheDeadDropTheirAgentAndAreRemovedFiveSecondsLater) {
  setUpAt({0, 0, 1.5f}, 1.0f);
  frames(2);
  ASSERT_TRUE(chase->isAttacking);   // Killed during its strike
  const int agentsBefore = nav.agentCount();
  // This reference turns false once the object is destroyed, whereas the plain enemy pointer would
  // be left dangling.
  const Ref<GameObject> body = enemy;
  enemy->getComponent<HealthManager>()->ApplyDamage(1000.0f);
  frame();
  EXPECT_FALSE(chase->shouldUpdate);
  EXPECT_FALSE(chase->shouldChase);
  EXPECT_EQ(enemy->getComponent<NavMeshAgent>(), nullptr);
  EXPECT_EQ(nav.agentCount(), agentsBefore - 1);
  EXPECT_EQ(voicesOf("Death"), 1);
  EXPECT_EQ(enemy->getComponent<Animator>()->currentStateName(), "Death");
  // One frame has passed since the damage, so this stops two frames short of 5 s, and the next
  // advance ends one frame beyond it.
  advance(5.0f - 3 * kFrame);
  EXPECT_TRUE(body);
  advance(3 * kFrame);
  EXPECT_FALSE(body);
  EXPECT_FLOAT_EQ(playerHealth().health, 85.0f);   // The strike in progress was its last
}

struct SoundCase {
  const char* name;
  int sound;
  int voices;
};

class ChaseSoundTest : public ChasingTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(ChaseSoundTest, TheSoundSwitchSilencesStrikeDeathAndBark) {
  // Written before the scene is built, so the dog runs under this setting from its first frame.
  Settings::setInt(saved::kSound, GetParam().sound);
  setUpAt<Dog>({0, 0, 1.5f});
  // Long enough for the first strike but shorter than the dog's 1.1 s recovery, so the expected 2
  // is one strike and one death.
  advance(0.5f);
  enemy->getComponent<HealthManager>()->ApplyDamage(1000.0f);
  frames(2);
  EXPECT_EQ(voicesOf("Attack") + voicesOf("Death"), GetParam().voices);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChaseSoundTest,
                         ::testing::Values(SoundCase{"On", saved::kSwitchOn, 2}, SoundCase{"Off", saved::kSwitchOff, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DeathLineCase {
  const char* name;
  int kind;   // 0 Chasing, 1 Mutant
  int sound;
  int lines;
};

class DeathLineTest : public ChasingTest, public ::testing::WithParamInterface<DeathLineCase> {};

TEST_P(DeathLineTest, OnlyTheZombieKindWritesItsDeathSoundLine) {
  const DeathLineCase& c = GetParam();
  Settings::setInt(saved::kSound, c.sound);
  // Ten units is out of striking range, so the death sound is not mixed with an attack.
  if (c.kind == 0) setUpAt<Chasing>({0, 0, 10});
  if (c.kind == 1) setUpAt<Mutant>({0, 0, 10});
  const LogCapture lines;
  enemy->getComponent<HealthManager>()->ApplyDamage(1000.0f);
  frames(2);
  EXPECT_EQ(lines.count("Play Death Sound"), c.lines);
  EXPECT_EQ(voicesOf("Death"), c.sound == saved::kSwitchOn ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeathLineTest,
                         ::testing::Values(DeathLineCase{"Zombie", 0, saved::kSwitchOn, 1},
                                           DeathLineCase{"SilentZombie", 0, saved::kSwitchOff, 0},
                                           DeathLineCase{"Mutant", 1, saved::kSwitchOn, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The dog's bark ----

struct BarkCase {
  const char* name;
  bool inRange;
  int sound;
  int barks;   // In 12 s: at 0, 5 and 10 s unless striking or silent
};

class BarkTest : public ChasingTest, public ::testing::WithParamInterface<BarkCase> {};

TEST_P(BarkTest, TheDogBarksEveryFiveSecondsUnlessStriking) {
  const BarkCase& c = GetParam();
  Settings::setInt(saved::kSound, c.sound);
  setUpAt<Dog>(c.inRange ? Vec3{0, 0, 1.5f} : Vec3{0, 0, 15});
  // The first bark falls in the frame setUpAt runs and is wiped here. A roaming dog therefore
  // counts 2 in the next 12 s, at about 5 and 10 s, not 3.
  audio.clearRecord();
  const LogCapture lines;
  advance(12.0f);
  EXPECT_EQ(voicesOf("DogBark"), c.barks);
  EXPECT_EQ(lines.count("Dog Bark"), c.barks);
  EXPECT_TRUE(chase->isInvoking("Playbark"));   // The schedule runs on in every case
}

INSTANTIATE_TEST_SUITE_P(Cases, BarkTest,
                         ::testing::Values(BarkCase{"Roaming", false, saved::kSwitchOn, 2},
                                           BarkCase{"Silent", false, saved::kSwitchOff, 0},
                                           BarkCase{"AlwaysStriking", true, saved::kSwitchOn, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the scene directly instead of through setUpAt, so the first bark stays in the record. The
// second is still absent at about 4.9 s and present by 5.1 s.
TEST_F(ChasingTest, TheFirstBarkComesAsTheDogIsEnabled) {
  buildScene([&] {
    makePlayer({0, 0, 10});
    enemy = makeChaser<Dog>("Dog", {0, 0, -10});
  });
  frame();
  EXPECT_EQ(voicesOf("DogBark"), 1);
  advance(4.9f);
  EXPECT_EQ(voicesOf("DogBark"), 1);
  advance(0.2f);
  EXPECT_EQ(voicesOf("DogBark"), 2);
}

// ---- Targets ----

TEST_F(ChasingTest, AMutantPlacedBeforeThePlayerFindsHimOnceHeExists) {
  buildScene([&] { enemy = makeChaser<Mutant>("Mutant", {0, 0, -10}); });
  chase = enemy->getComponent<Mutant>();
  frames(5);
  EXPECT_FALSE(chase->target);
  // Gives it a known pace: the 15 units to the player take under 4 s at this speed, so the 8 s
  // below leave ample time to arrive.
  enemy->getComponent<NavMeshAgent>()->speed = 4.0f;
  player = makePlayer({0, 0, 5});
  frame();
  EXPECT_EQ(chase->target.get(), player);
  EXPECT_LT(distance(enemy->getComponent<NavMeshAgent>()->destination(), player->transform().position()), 1e-3f);
  advance(8.0f);
  EXPECT_LT(distance(enemy->transform().position(), player->transform().position()), 3.0f);
}

TEST_F(ChasingTest, AMutantSwitchedOnLaterHeadsForThePlayerAtOnce) {
  buildScene([&] {
    player = makePlayer({0, 0, 5});
    enemy = makeChaser<Mutant>("Mutant", {0, 0, -10});
    enemy->setActive(false);
  });
  frame();
  // No frame runs between this call and the checks, so the target and destination must both be set
  // during activation itself.
  enemy->setActive(true);
  chase = enemy->getComponent<Mutant>();
  EXPECT_EQ(chase->target.get(), player);
  EXPECT_LT(distance(enemy->getComponent<NavMeshAgent>()->destination(), player->transform().position()), 1e-3f);
}

// ---- At arm's length ----

// A crowd closes in on the player's spot while he is down (his object hidden, as the game over
// does), pressed together with nothing to stop them short (no strike range, no stopping distance). From the first frame of the revive, and
// while they press on, every body stays beyond arm's length of the eye, which stands over the feet.
TEST_F(ChasingTest, ACrowdAtTheReviveIsHeldAtArmsLength) {
  constexpr float kArmsLength = 0.6f;   // The player's obstacle, as the game's player carries it
  std::vector<GameObject*> crowd;
  buildScene([&] {
    player = makePlayer({0, 0, 0});
    player->addComponent<NavMeshObstacle>()->radius = kArmsLength;
    // Eight bodies stand on a ring of radius 6, about 45 degrees apart, so they close in from all
    // sides.
    for (int i = 0; i < 8; ++i) {
      const float a = static_cast<float>(i) * 0.785f;
      crowd.push_back(makeChaser("Zombie", {6.0f * std::cos(a), 0, 6.0f * std::sin(a)}));
    }
  });
  for (GameObject* e : crowd) {
    e->getComponent<NavMeshAgent>()->speed = 3.0f;
    // Assigned by hand, since this kind never looks for a target itself.
    e->getComponent<Chasing>()->target = player;
    // Keeps any strike from wearing down the player's health while the crowd presses in.
    e->getComponent<Chasing>()->damage = 0.0f;
    e->getComponent<Chasing>()->AttackDistance = 0.3f;   // No strike holds them back: they press right in
  }
  player->setActive(false);   // Down: the crowd gathers where he fell
  advance(5.0f);
  player->setActive(true);    // Revived where he fell
  float nearest = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 120; ++i) {
    frame();
    const Vec3 eye = player->transform().position();
    for (GameObject* e : crowd) {
      const Vec3 at = e->transform().position();
      // The gap runs along the ground from the eye to the body's edge, not its centre. With a
      // centre 1.0 away and an agent radius of 0.4 it is 0.6. Height is left out so that it cannot
      // hide a body standing too close.
      const float gap = Vec3{at.x - eye.x, 0.0f, at.z - eye.z}.length() - e->getComponent<NavMeshAgent>()->radius;
      // Keeps the smallest gap over all bodies and frames, so a single frame of crowding is enough
      // to fail the test.
      nearest = std::min(nearest, gap);
    }
  }
  EXPECT_GT(nearest, kArmsLength - 0.05f) << "a body came within arm's length of the eye";
}

// The player stands 2 units away, yet without a target the zombie must neither move nor strike.
// Death must not depend on having a target, so the damage at the end still has to stop its
// updates.
TEST_F(ChasingTest, AZombieWithoutATargetStandsStillYetDies) {
  buildScene([&] {
    makePlayer({0, 0, 1});
    enemy = makeChaser("Zombie", {0, 0, -1});
  });
  chase = enemy->getComponent<Chasing>();
  const Vec3 start = enemy->transform().position();
  advance(2.0f);
  EXPECT_FALSE(chase->target);   // A zombie's target comes from the spawner, never from a search
  EXPECT_FALSE(chase->isAttacking);
  EXPECT_LT(distance(enemy->transform().position(), start), 0.05f);
  enemy->getComponent<HealthManager>()->ApplyDamage(1000.0f);
  frame();
  EXPECT_FALSE(chase->shouldUpdate);
}

}  // namespace
}  // namespace ob::game::test
