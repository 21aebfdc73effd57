// pathPending: true exactly while a plan is being made or waits its turn, and a destination that
// moves a little each frame (a chased player) is followed without planning again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nav_fixture.h"

namespace ob {
namespace {

using test::Box;

class PathPendingTest : public test::NavTest {
 protected:
  // A 30 x 30 m floor crossed by nine walls 3 m apart, each leaving a 3 m gap at alternate ends,
  // so the way from z = -13.5 to z = +13.5 winds through every gap.
  void bakeSerpentine() {
    std::vector<Box> walls;
    for (int i = 0; i < 9; ++i) {
      const float z = -12.0f + 3.0f * static_cast<float>(i);
      const float x = (i % 2 == 0) ? -1.5f : 1.5f;   // Gap on the right, then on the left
      walls.push_back({{x, 1, z}, {13.5f, 1, 0.15f}});
    }
    bakeFloorWith(walls, 15.0f);
  }
};

TEST_F(PathPendingTest, ShortWalkIsPlannedByTheNextStep) {
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({-5, 0, -5});
  EXPECT_FALSE(agent->pathPending());   // Nothing asked yet
  ASSERT_TRUE(agent->setDestination({-2, 0, -4}));
  EXPECT_TRUE(agent->pathPending());
  EXPECT_FALSE(agent->hasPath());
  frame();
  EXPECT_FALSE(agent->pathPending());
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavPathStatus::Complete);
  advance(3.0f);   // Arrived: still nothing being planned
  EXPECT_FALSE(agent->pathPending());
}

struct QueueCase {
  const char* name;
  int planningNodesPerFrame;
  int longestWait;          // Frames the slowest agent may stay pending, inclusive
  int slowestAtLeast;       // Frames the slowest agent is pending at least
};

class PlanningQueueTest : public PathPendingTest, public ::testing::WithParamInterface<QueueCase> {};

// Twelve agents ask for the long way through the serpentine at once.
TEST_P(PlanningQueueTest, EachAgentIsPendingUntilItsOwnPathArrives) {
  const QueueCase& c = GetParam();
  engine.removeSystem(&nav);
  NavigationOptions options;
  options.planningNodesPerFrame = c.planningNodesPerFrame;
  NavigationSystem planner(options);
  engine.addSystem(&planner);
  std::vector<Box> walls;
  test::Soup soup;
  soup.floor(-15, -15, 15, 15);
  for (int i = 0; i < 9; ++i)
    soup.box({{(i % 2 == 0) ? -1.5f : 1.5f, 1, -12.0f + 3.0f * static_cast<float>(i)}, {13.5f, 1, 0.15f}});
  ASSERT_TRUE(planner.bake(soup.view(), NavBakeSettings{}));

  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 12; ++i) agents.push_back(spawnAgent({-11.0f + 2.0f * static_cast<float>(i), 0, -13.5f}));
  for (NavMeshAgent* a : agents) ASSERT_TRUE(a->setDestination({0, 0, 13.5f}));
  std::vector<int> pendingFrames(agents.size(), 0);
  std::vector<bool> settled(agents.size(), false);
  for (int f = 0; f < 120; ++f) {
    frame();
    for (std::size_t i = 0; i < agents.size(); ++i) {
      const bool pending = agents[i]->pathPending();
      if (settled[i]) {
        EXPECT_FALSE(pending) << "agent " << i << " planning again at frame " << f;
        continue;
      }
      if (pending) {
        ++pendingFrames[i];
        EXPECT_LE(agents[i]->pathStatus(), NavPathStatus::Partial);   // At most its first stretch
        continue;
      }
      settled[i] = true;
      EXPECT_TRUE(agents[i]->hasPath()) << "agent " << i;
      EXPECT_EQ(agents[i]->pathStatus(), NavPathStatus::Complete) << "agent " << i;
      EXPECT_GT(agents[i]->remainingDistance(), 60.0f) << "agent " << i << ": the long way round";
    }
  }
  for (std::size_t i = 0; i < agents.size(); ++i) EXPECT_TRUE(settled[i]) << "agent " << i << " never got its path";
  const int slowest = *std::max_element(pendingFrames.begin(), pendingFrames.end());
  EXPECT_LE(slowest, c.longestWait);
  EXPECT_GE(slowest, c.slowestAtLeast);
  // Every agent walks meanwhile, on the first stretch of its path.
  for (std::size_t i = 0; i < agents.size(); ++i)
    EXPECT_GT(distanceXZ(agents[i]->transform().position(), {-11.0f + 2.0f * static_cast<float>(i), 0, -13.5f}), 1.0f);
}

// With the usual budget every plan is finished by the next step; with a tight one the requests
// wait their turn, a few a frame, and none waits for ever.
INSTANTIATE_TEST_SUITE_P(Budgets, PlanningQueueTest,
                         ::testing::Values(QueueCase{"UsualBudget", 4096, 0, 0}, QueueCase{"TightBudget", 60, 30, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathPendingTest, LongPathsToATargetMovingEachFrameStillFinishPlanning) {
  bakeSerpentine();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 12; ++i) agents.push_back(spawnAgent({-11.0f + 2.0f * static_cast<float>(i), 0, -13.5f}));
  std::vector<int> plannedBy(agents.size(), -1);
  for (int f = 0; f < 90; ++f) {
    const Vec3 target{-6.0f + 0.1f * static_cast<float>(f), 0, 13.5f};   // Drifts right at 6 m/s, ending at x = 2.9
    for (NavMeshAgent* a : agents) a->setDestination(target);
    frame();
    for (std::size_t i = 0; i < agents.size(); ++i)
      if (plannedBy[i] < 0 && !agents[i]->pathPending()) plannedBy[i] = f;
  }
  for (std::size_t i = 0; i < agents.size(); ++i) {
    EXPECT_GE(plannedBy[i], 0) << "agent " << i << " is still planning";
    EXPECT_LE(plannedBy[i], 20) << "agent " << i << " took " << plannedBy[i] << " frames to plan";
    EXPECT_EQ(agents[i]->pathStatus(), NavPathStatus::Complete) << "agent " << i;
    // The path ends at the target's latest place, not where it was when planning began.
    const float along = nav.pathLength(agents[i]->transform().position(), {2.9f, 0, 13.5f});
    EXPECT_NEAR(agents[i]->remainingDistance(), along, 1.0f) << "agent " << i;
  }
}

// Sets its agent's destination to a moving target every frame and then asks pathPending, the way
// a chasing enemy decides whether it may strike.
class Chaser : public Component {
 public:
  Ref<GameObject> target;
  NavMeshAgent* agent = nullptr;
  int asked = 0;
  int pendingAnswers = 0;
  void start() override { agent = gameObject().getComponent<NavMeshAgent>(); }
  void update() override {
    agent->setDestination(target->transform().position());
    ++asked;
    if (agent->pathPending()) ++pendingAnswers;
  }
};

// Walks round a square path at a steady pace.
class Walker : public Component {
 public:
  float speed = 3.0f;
  float travelled = 0.0f;
  void update() override {
    travelled += speed * Time::deltaTime();
    const float side = 12.0f;
    const float s = std::fmod(travelled, 4.0f * side);
    const int leg = static_cast<int>(s / side);
    const float t = s - side * static_cast<float>(leg);
    const Vec3 corners[] = {{-6, 0, -6}, {6, 0, -6}, {6, 0, 6}, {-6, 0, 6}};
    transform().setPosition(lerp(corners[leg], corners[(leg + 1) % 4], t / side));
  }
};

TEST_F(PathPendingTest, ChasedTargetMovingEachFrameIsFollowedWithoutReplanning) {
  bakeFloorWith({{{0, 1, 0}, {2.5f, 1, 2.5f}}});   // A block inside the walker's square
  GameObject* player = createObject("Player");
  player->addComponent<Walker>();
  GameObject* enemy = createObject("Enemy");
  enemy->transform().setPosition({8, 0, 8});
  enemy->addComponent<NavMeshAgent>()->speed = 4.0f;
  Chaser* chaser = enemy->addComponent<Chaser>();
  chaser->target = player;
  advance(1.0f);   // The first plan
  const int pendingBefore = chaser->pendingAnswers;
  const int askedBefore = chaser->asked;
  advance(10.0f);
  EXPECT_GT(chaser->asked - askedBefore, 590);
  EXPECT_EQ(chaser->pendingAnswers - pendingBefore, 0);
  EXPECT_LT(distanceXZ(enemy->transform().position(), player->transform().position()), 1.0f);   // Caught up
}

// ---- A destination that moves after the path is planned ----

struct MoveCase {
  const char* name;
  Vec3 first;
  Vec3 moved;
  bool plansAgain;          // A new plan (pending) rather than re-using the path
};

class MovedDestinationTest : public PathPendingTest, public ::testing::WithParamInterface<MoveCase> {};

// A 20 x 20 m floor with a wall from x = -10 to x = 4 at z = 0: its end is open.
TEST_P(MovedDestinationTest, ReusesThePathWhenItCanAndArrivesEitherWay) {
  const MoveCase& c = GetParam();
  bakeFloorWith({{{-3, 1, 0}, {7, 1, 0.25f}}});
  NavMeshAgent* agent = spawnAgent({-6, 0, -6});
  agent->setDestination(c.first);
  frame();
  ASSERT_FALSE(agent->pathPending());
  ASSERT_EQ(agent->pathStatus(), NavPathStatus::Complete);
  agent->setDestination(c.moved);
  EXPECT_EQ(agent->pathPending(), c.plansAgain);
  EXPECT_EQ(agent->hasPath(), !c.plansAgain);
  advance(12.0f);
  EXPECT_LT(distanceXZ(agent->transform().position(), c.moved), 0.25f);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MovedDestinationTest,
    ::testing::Values(MoveCase{"ALittleInTheOpen", {6, 0, -6}, {6.3f, 0, -5.8f}, false},
                      MoveCase{"RoundTheEndOfTheWall", {3.6f, 0, -0.9f}, {3.6f, 0, 0.9f}, false},
                      MoveCase{"OverTheWall", {-6, 0, -1.5f}, {-6, 0, 1.5f}, true},
                      MoveCase{"FarAway", {6, 0, -6}, {-8, 0, 8}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathPendingTest, UnreachableDestinationAskedEveryFrameIsNotPlannedAgain) {
  bakeFloorWith({{{0, 1, 0}, {2, 1, 2}}});
  NavMeshAgent* agent = spawnAgent({-7, 0, -7});
  const Vec3 onTheBlock{0.5f, 2, 0.5f};
  agent->setDestination(onTheBlock);
  advance(0.5f);
  ASSERT_EQ(agent->pathStatus(), NavPathStatus::Partial);
  for (int f = 0; f < 60 * 6; ++f) {
    agent->setDestination(onTheBlock);
    EXPECT_FALSE(agent->pathPending()) << "frame " << f;
    frame();
    EXPECT_FALSE(agent->pathPending()) << "frame " << f;
  }
  EXPECT_EQ(agent->pathStatus(), NavPathStatus::Partial);
}

TEST_F(PathPendingTest, AgentOutsideTheCrowdPlansNothing) {
  bakeFloorWith({});
  NavMeshAgent* agent = spawnAgent({0, 0, 0});
  agent->setEnabled(false);
  EXPECT_FALSE(agent->setDestination({3, 0, 3}));
  EXPECT_FALSE(agent->pathPending());
  EXPECT_EQ(agent->destination(), Vec3(3, 0, 3));
  frame();
  EXPECT_FALSE(agent->pathPending());
  EXPECT_FALSE(agent->hasPath());
}

TEST_F(PathPendingTest, DestinationSetBeforeTheMeshIsPlannedWhenTheAgentJoins) {
  NavMeshAgent* agent = spawnAgent({-4, 0, 0});
  EXPECT_FALSE(agent->setDestination({4, 0, 0}));
  EXPECT_FALSE(agent->isOnNavMesh());
  bakeFloorWith({});
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->pathPending());
  advance(4.0f);
  EXPECT_LT(distanceXZ(agent->transform().position(), {4, 0, 0}), 0.25f);
}

}  // namespace
}  // namespace ob
