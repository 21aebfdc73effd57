// Surface decals: placement on a point and normal, fading and lifetime.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/decal.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

// Spawns decals into a stepped engine and checks their age, fade, pose and parenting. Each test
// calls spawnDecal() with a point, a normal, a size and a lifetime, moves the clock with
// advance(), and then reads the Decal component or the object's transform. As a decal can destroy
// its own object, tests hold a Ref to it and ask that whether the object still exists.
class DecalTest : public test::EngineTest {};

struct LifetimeCase {
  const char* name;
  float lifetime;
  float fadeSeconds;
  float atSeconds;
  bool alive;
  float alpha;      // Expected colour alpha while alive
};

// The fade takes up the last fadeSeconds of the lifetime. With 10 s of life and a 2 s fade it
// starts at 8 s, so at 9 s half of the alpha is left. A lifetime of zero means no end and no fade,
// and a fade of zero keeps the decal solid until it goes.
const LifetimeCase kLifetimeCases[] = {
    {"NoLifetimeKeepsIt", 0.0f, 1.0f, 30.0f, true, 1.0f},
    {"SolidBeforeTheFade", 10.0f, 1.0f, 8.0f, true, 1.0f},
    {"HalfwayThroughTheFade", 10.0f, 2.0f, 9.0f, true, 0.5f},
    {"GoneAtTheEnd", 10.0f, 1.0f, 10.05f, false, 0.0f},
    {"NoFadeStaysSolidToTheEnd", 2.0f, 0.0f, 1.95f, true, 1.0f},
};

class DecalLifetimeTest : public DecalTest, public ::testing::WithParamInterface<LifetimeCase> {};

TEST_P(DecalLifetimeTest, FadesThenDestroysItsObject) {
  const LifetimeCase& c = GetParam();
  GameObject* hole = spawnDecal({0, 1, 2}, {0, 0, -1}, 0.1f, c.lifetime);
  Decal* d = hole->getComponent<Decal>();
  // Set after spawning but before time moves, so the whole life runs with the case's fade.
  d->fadeSeconds = c.fadeSeconds;
  // A full base alpha makes currentColor().a equal to the fade factor itself.
  d->color = {1, 1, 1, 1};
  Ref<GameObject> ref = hole;
  advance(c.atSeconds);
  ASSERT_EQ(static_cast<bool>(ref), c.alive);
  if (c.alive) {
    // The stepped clock need not land exactly on the asked time; 0.02 of alpha in a 2 s fade
    // allows 0.04 s. The raw pointer d is read here just for living decals.
    EXPECT_NEAR(d->currentColor().a, c.alpha, 0.02f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecalLifetimeTest, ::testing::ValuesIn(kLifetimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
  const char* name;
  Vec3 point;
  Vec3 normal;
};

// Slanted and UnnormalisedNormal have lengths other than 1, so they fail if the lift is scaled by
// the raw normal.
const PlacementCase kPlacementCases[] = {
    {"Wall", {3, 1, 5}, {0, 0, -1}},
    {"Floor", {0, 0, 0}, {0, 1, 0}},
    {"Ceiling", {1, 3, 1}, {0, -1, 0}},
    {"Slanted", {-2, 0.5f, 4}, {1, 1, 0}},
    {"UnnormalisedNormal", {0, 0, 0}, {0, 0, 7}},
};

class DecalPlacementTest : public DecalTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(DecalPlacementTest, FacesAlongTheNormalJustOffTheSurface) {
  const PlacementCase& c = GetParam();
  GameObject* hole = spawnDecal(c.point, c.normal, 0.08f, 10.0f);
  const Vec3 n = c.normal.normalized();
  EXPECT_GT(dot(hole->transform().forward(), n), 0.9999f);
  // Splits the offset from the point into a part along the normal, which must be above zero and
  // under 0.01, and a sideways rest, which must vanish.
  const float lift = dot(hole->transform().position() - c.point, n);
  EXPECT_GT(lift, 0.0f);
  EXPECT_LT(lift, 0.01f);
  EXPECT_NEAR((hole->transform().position() - c.point - n * lift).length(), 0.0f, 1e-5f);
  EXPECT_EQ(hole->getComponent<Decal>()->size, 0.08f);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecalPlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecalTest, UnderAParentItMovesWithIt) {
  GameObject* crate = createObject("Crate");
  crate->transform().setPosition({0, 0, 5});
  // The point is in world space although a parent is given; the decal must stay there and not be
  // offset by the crate's z of 5.
  GameObject* hole = spawnDecal({0, 0, 4.5f}, {0, 0, -1}, 0.08f, 10.0f, crate);
  EXPECT_EQ(hole->transform().parent(), &crate->transform());
  const Vec3 before = hole->transform().position();
  crate->transform().translate({2, 0, 0});
  EXPECT_NEAR((hole->transform().position() - before - Vec3{2, 0, 0}).length(), 0.0f, 1e-5f);
  Ref<GameObject> ref = hole;
  destroy(crate);
  // The reference is checked after a further frame, so destruction may be put off until the frame
  // runs.
  frame();
  EXPECT_FALSE(ref) << "it goes with its parent";
}

TEST_F(DecalTest, PausedTimeHoldsTheFade) {
  GameObject* hole = spawnDecal({0, 0, 0}, {0, 1, 0}, 0.1f, 2.0f);
  advance(1.0f);
  Time::setTimeScale(0.0f);
  // Five seconds would outlast the 2 s lifetime if they counted. At time scale zero the age has to
  // stay at the 1 s reached before.
  advance(5.0f);
  Ref<GameObject> ref = hole;
  EXPECT_TRUE(ref);
  EXPECT_NEAR(hole->getComponent<Decal>()->age(), 1.0f, 0.02f);
}

}  // namespace
}  // namespace ob
