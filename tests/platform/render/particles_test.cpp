// Particle effects on a stepped clock: bursts, rates, loops, lifetimes, forces and play state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/render/particles.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

// Runs particle effects on a clock that moves when a test says so, then checks how many particles
// live, whether the effect counts as playing, and how particles move and look. makeEffect()
// creates an object with a ParticleSystem, usually from fixedLife() settings that leave starting
// to the test; play() sets time zero and advance() steps on from there. Tables cover counts over
// time, cone directions and the two coordinate spaces. The last tests check that effects keep
// apart from the game's random numbers yet follow the engine's seed.
class ParticleTest : public test::EngineTest {
 protected:
  // The position is set before the component is added, because an effect with playOnAwake emits
  // during addComponent() and would otherwise start at the origin.
  ParticleSystem* makeEffect(ParticleSettings s, Vec3 position = {}) {
    GameObject* o = createObject("Effect");
    o->transform().setPosition(position);
    return o->addComponent<ParticleSystem>(s);
  }
};

// Equal limits take chance out of the lifetime, so a whole burst dies at one known time. With
// playOnAwake off, nothing is emitted until the test calls play().
ParticleSettings fixedLife(float lifetime) {
  ParticleSettings s;
  s.playOnAwake = false;
  s.lifetimeMin = s.lifetimeMax = lifetime;
  return s;
}

// ---- Counts over time ----

struct CountCase {
  const char* name;
  // A function rather than a value, so each case can start from fixedLife() and change the fields
  // it needs.
  std::function<ParticleSettings()> settings;
  struct Check {
    float atSeconds;    // Since play()
    // A range, because emission at a rate is counted in clock steps and may be one particle behind
    // the exact product.
    int minCount;
    int maxCount;
    bool playing;
  };
  std::vector<Check> checks;   // In increasing time
};

const CountCase kCountCases[] = {
    {"BurstLivesItsLifetimeThenEnds",
     [] {
       // The effect emits for 0.1 s but its particles live 0.5 s. It still counts as playing at
       // 0.45 s, since playing ends when emission is over and no particle is left.
       ParticleSettings s = fixedLife(0.5f);
       s.burstCount = 5;
       s.duration = 0.1f;
       return s;
     },
     {{0.0f, 5, 5, true}, {0.45f, 5, 5, true}, {0.55f, 0, 0, false}}},
    {"RateEmitsOverTheDurationOnly",
     [] {
       ParticleSettings s = fixedLife(5.0f);
       s.burstCount = 0;
       // 30 per second for 1 s: about 15 at half time and 30 at the end, then no more. The last
       // ones are born near 1 s and live 5 s, so at 6.1 s all are gone.
       s.ratePerSecond = 30.0f;
       s.duration = 1.0f;
       return s;
     },
     {{0.0f, 0, 0, true}, {0.5f, 14, 15, true}, {1.0f, 29, 30, true}, {2.0f, 29, 30, true}, {6.1f, 0, 0, false}}},
    {"LoopingBurstsAgainEachDuration",
     [] {
       // A life of 10 s outlasts the checks, so bursts at 0, 0.5 and 1 s add up to 3, 6 and 9.
       ParticleSettings s = fixedLife(10.0f);
       s.burstCount = 3;
       s.duration = 0.5f;
       s.looping = true;
       return s;
     },
     {{0.0f, 3, 3, true}, {0.45f, 3, 3, true}, {0.55f, 6, 6, true}, {1.05f, 9, 9, true}}},
    {"LoopingKeepsPlayingAfterParticlesDie",
     [] {
       // Particles last a tenth of the loop. At 0.5 s none is alive, yet a looping effect still
       // counts as playing, and the burst at 1 s brings two new ones.
       ParticleSettings s = fixedLife(0.1f);
       s.burstCount = 2;
       s.duration = 1.0f;
       s.looping = true;
       return s;
     },
     {{0.5f, 0, 0, true}, {1.05f, 2, 2, true}}},
    {"MaxParticlesCapsTheBurst",
     [] {
       ParticleSettings s = fixedLife(1.0f);
       s.burstCount = 50;
       // The burst asks for 50, and the 30 above the limit are not emitted.
       s.maxParticles = 20;
       return s;
     },
     {{0.0f, 20, 20, true}}},
    {"ZeroBurstZeroRatePlaysUntilTheDurationEnds",
     [] {
       ParticleSettings s = fixedLife(1.0f);
       // With nothing to emit there are no particles to wait for, so the duration alone decides
       // when playing ends.
       s.burstCount = 0;
       s.duration = 0.3f;
       return s;
     },
     {{0.2f, 0, 0, true}, {0.35f, 0, 0, false}}},
};

class ParticleCountTest : public ParticleTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ParticleCountTest, CountsAndPlayStateOverTime) {
  ParticleSystem* fx = makeEffect(GetParam().settings());
  frame();
  fx->play();
  float elapsed = 0.0f;
  for (const CountCase::Check& c : GetParam().checks) {
    // A check at 0 s runs without advancing, so it sees the state straight after play(): the first
    // burst has to be emitted inside that call.
    if (c.atSeconds > elapsed) advance(c.atSeconds - elapsed);
    // Check times count from play() and the clock moves by the difference, which is why they must
    // be listed in increasing order.
    elapsed = c.atSeconds;
    EXPECT_GE(fx->particleCount(), c.minCount) << "at " << c.atSeconds << " s";
    EXPECT_LE(fx->particleCount(), c.maxCount) << "at " << c.atSeconds << " s";
    EXPECT_EQ(fx->isPlaying(), c.playing) << "at " << c.atSeconds << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticleCountTest, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Play state ----

TEST_F(ParticleTest, StopEndsPlayingAtOnceButLetsParticlesLive) {
  ParticleSettings s = fixedLife(1.0f);
  s.burstCount = 4;
  ParticleSystem* fx = makeEffect(s);
  fx->play();
  // play() has already emitted the burst, so there are particles for stop() to leave alive. Unlike
  // an effect that runs out by itself, a stopped one no longer counts as playing while they
  // finish.
  fx->stop();
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_FALSE(fx->isEmitting());
  advance(0.5f);
  EXPECT_EQ(fx->particleCount(), 4);
  // 0.5 + 0.6 = 1.1 s, past the 1 s lifetime.
  advance(0.6f);
  EXPECT_EQ(fx->particleCount(), 0);
}

TEST_F(ParticleTest, StopWithClearRemovesEveryParticle) {
  ParticleSettings s = fixedLife(1.0f);
  ParticleSystem* fx = makeEffect(s);
  fx->play();
  fx->stop(true);
  EXPECT_EQ(fx->particleCount(), 0);
}

TEST_F(ParticleTest, PlayingAgainAddsAnotherBurst) {
  ParticleSettings s = fixedLife(1.0f);
  s.burstCount = 3;
  ParticleSystem* fx = makeEffect(s);
  fx->play();
  advance(0.2f);
  // A second play() keeps the particles already there and adds its own burst, so 3 become 6.
  fx->play();
  EXPECT_EQ(fx->particleCount(), 6);
  // The first burst is now 1.05 s old and past its 1 s life; the second is 0.85 s old.
  advance(0.85f);
  EXPECT_EQ(fx->particleCount(), 3) << "the first burst died, the second lives on";
  EXPECT_TRUE(fx->isPlaying());
}

TEST_F(ParticleTest, PlayOnAwakeStartsAnInstanceButNotItsTemplate) {
  GameObject* tpl = createTemplate("Blood");
  ParticleSettings s;
  s.burstCount = 18;
  s.radius = 0.05f;
  s.playOnAwake = true;
  ParticleSystem* original = tpl->addComponent<ParticleSystem>(s);
  GameObject* copy = instantiate(*tpl, Vec3{1, 2, 3}, Quat::identity());
  ParticleSystem* fx = copy->getComponent<ParticleSystem>();
  // Checked without a frame in between, so the copy must have awoken and emitted inside
  // instantiate().
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(fx->particleCount(), s.burstCount);
  EXPECT_EQ(original->particleCount(), 0);
  EXPECT_FALSE(original->isPlaying());
  // Particles start within the radius of the place given to instantiate(). The copy therefore has
  // to be moved there before it plays, or they would gather around the template's position.
  for (const Particle& p : fx->particles()) EXPECT_LE((p.position - Vec3{1, 2, 3}).length(), s.radius + 1e-4f);
}

TEST_F(ParticleTest, WithoutPlayOnAwakeNothingUntilPlay) {
  ParticleSettings s;
  s.playOnAwake = false;
  ParticleSystem* fx = makeEffect(s);
  frames(5);
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_EQ(fx->particleCount(), 0);
}

TEST_F(ParticleTest, DisablingClearsAndReenablingPlaysAgain) {
  ParticleSettings s = fixedLife(2.0f);
  s.playOnAwake = true;
  s.burstCount = 5;
  ParticleSystem* fx = makeEffect(s);
  EXPECT_EQ(fx->particleCount(), 5);
  // Switching the object off takes effect at once: the particles go without a frame being run.
  // Switching it on again acts like a new awakening, so playOnAwake emits a fresh burst.
  fx->gameObject().setActive(false);
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_FALSE(fx->isPlaying());
  fx->gameObject().setActive(true);
  EXPECT_EQ(fx->particleCount(), 5);
  EXPECT_TRUE(fx->isPlaying());
}

TEST_F(ParticleTest, FrozenAtTimeScaleZero) {
  ParticleSettings s = fixedLife(0.5f);
  ParticleSystem* fx = makeEffect(s);
  fx->play();
  Time::setTimeScale(0.0f);
  advance(2.0f);
  EXPECT_EQ(fx->particleCount(), s.burstCount);
  // Exactly zero, not nearly: at time scale zero no age may creep in from real time.
  for (const Particle& p : fx->particles()) EXPECT_EQ(p.age, 0.0f);
  Time::setTimeScale(1.0f);
  // Once time runs again the full 0.5 s life is still ahead, so 0.55 s is needed to end it.
  advance(0.55f);
  EXPECT_EQ(fx->particleCount(), 0);
}

// ---- Motion ----

TEST_F(ParticleTest, GravityFallsAtNinePointEightOne) {
  ParticleSettings s = fixedLife(5.0f);
  s.burstCount = 1;
  // Without a starting speed, gravity is the single cause of motion. Gravity is a multiplier, 1
  // standing for 9.81 m/s².
  s.speedMin = s.speedMax = 0.0f;
  s.gravity = 1.0f;
  ParticleSystem* fx = makeEffect(s, {0, 10, 0});
  fx->play();
  advance(0.5f);
  const Particle& p = fx->particles()[0];
  EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 0.1f);
  // The fall is 0.5 * 9.81 * 0.25 = 1.23 m, so y ends near 8.77. The margins on speed and height
  // leave room for integrating in steps instead of solving exactly.
  EXPECT_NEAR(p.position.y, 10.0f - 0.5f * 9.81f * 0.25f, 0.06f);
  EXPECT_NEAR(p.position.x, 0.0f, 1e-6f);
}

TEST_F(ParticleTest, DragSlowsParticles) {
  ParticleSettings s = fixedLife(5.0f);
  s.speedMin = s.speedMax = 4.0f;
  s.drag = 2.0f;
  ParticleSystem* fx = makeEffect(s);
  fx->play();
  advance(0.5f);
  for (const Particle& p : fx->particles()) {
    // Steady exponential drag would leave 4 * e^(-2 * 0.5) = 1.47 after half a second. The bounds
    // of 1.2 and 2.0 lie on both sides of that, so the stepping method may differ a little.
    EXPECT_LT(p.velocity.length(), 4.0f * 0.5f);
    EXPECT_GT(p.velocity.length(), 4.0f * 0.3f);
  }
}

struct SpreadCase {
  const char* name;
  Vec3 axis;
  Vec3 euler;            // The object's rotation
  float spreadDegrees;
  Vec3 centre;           // World direction the cone points at
};

// The axis is local to the object. A yaw of 90 degrees carries +z to +x, and a pitch of 90 degrees
// carries +y to +z, which is where the expected centres come from.
const SpreadCase kSpreadCases[] = {
    {"NoSpreadForward", {0, 0, 1}, {0, 0, 0}, 0.0f, {0, 0, 1}},
    {"NoSpreadTurnedRight", {0, 0, 1}, {0, 90, 0}, 0.0f, {1, 0, 0}},
    {"UpAxisPitchedForward", {0, 1, 0}, {90, 0, 0}, 0.0f, {0, 0, 1}},
    {"NarrowCone", {0, 0, 1}, {0, 0, 0}, 10.0f, {0, 0, 1}},
    {"WideConeAlongX", {1, 0, 0}, {0, 0, 0}, 60.0f, {1, 0, 0}},
};

class ParticleSpreadTest : public ParticleTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(ParticleSpreadTest, DirectionsStayInsideTheTurnedCone) {
  const SpreadCase& c = GetParam();
  ParticleSettings s = fixedLife(1.0f);
  s.burstCount = 200;
  s.axis = c.axis;
  s.spreadDegrees = c.spreadDegrees;
  ParticleSystem* fx = makeEffect(s);
  // Turned before play(), because particles get their velocity when they are emitted and a later
  // turn would come too late for this burst.
  fx->transform().setEulerAngles(c.euler);
  fx->play();
  float widest = 0.0f;
  for (const Particle& p : fx->particles()) widest = std::max(widest, angle(p.velocity, c.centre));
  // The extra 0.05 degrees absorbs rounding, which matters most where the spread is zero.
  EXPECT_LE(widest, c.spreadDegrees + 0.05f);
  if (c.spreadDegrees > 0.0f) {
    // Staying inside the cone is not enough, as particles all flying along the axis would pass
    // that too. For a spread of 60 degrees at least one of the 200 has to stray beyond 42.
    EXPECT_GT(widest, c.spreadDegrees * 0.7f) << "the cone is filled, not a line";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticleSpreadTest, ::testing::ValuesIn(kSpreadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticleTest, FullSpreadReachesEveryDirection) {
  ParticleSettings s = fixedLife(1.0f);
  s.burstCount = 200;
  s.spreadDegrees = 180.0f;
  ParticleSystem* fx = makeEffect(s);
  fx->play();
  int behind = 0;
  for (const Particle& p : fx->particles()) behind += p.velocity.z < 0.0f ? 1 : 0;
  // Directions spread evenly over a sphere send about 100 of 200 backwards. The limits are wide
  // enough for chance but exclude a half-sphere.
  EXPECT_GT(behind, 60);
  EXPECT_LT(behind, 140);
}

struct SpaceCase {
  const char* name;
  bool worldSpace;
  Vec3 expectedShift;    // How far the particles move when the object moves by (5, 0, 0)
};

const SpaceCase kSpaceCases[] = {{"WorldSpaceStaysBehind", true, {0, 0, 0}}, {"LocalSpaceFollows", false, {5, 0, 0}}};

class ParticleSpaceTest : public ParticleTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(ParticleSpaceTest, MovingTheObject) {
  ParticleSettings s = fixedLife(1.0f);
  // Standing particles, so any shift measured below comes from moving the object.
  s.speedMin = s.speedMax = 0.0f;
  s.worldSpace = GetParam().worldSpace;
  ParticleSystem* fx = makeEffect(s, {1, 0, 0});
  fx->play();
  // worldPosition() hides which space the particle is stored in, so the same check serves both
  // cases. The object goes from x = 1 to x = 6, the shift of 5 in the table.
  const Vec3 before = fx->worldPosition(fx->particles()[0]);
  fx->transform().setPosition({6, 0, 0});
  const Vec3 after = fx->worldPosition(fx->particles()[0]);
  EXPECT_NEAR((after - before - GetParam().expectedShift).length(), 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticleSpaceTest, ::testing::ValuesIn(kSpaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticleTest, SizeAndColourFollowTheParticlesLife) {
  ParticleSettings s = fixedLife(1.0f);
  s.burstCount = 1;
  s.sizeStart = 0.2f;
  s.sizeEnd = 1.0f;
  s.colorStart = {1, 0, 0, 1};
  s.colorEnd = {0, 0, 1, 0};
  ParticleSystem* fx = makeEffect(s);
  fx->play();
  EXPECT_NEAR(fx->size(fx->particles()[0]), 0.2f, 1e-5f);
  advance(0.5f);
  // Fetched again after advancing, since stepping the effect may change the storage behind an
  // earlier reference.
  const Particle& p = fx->particles()[0];
  // The fraction comes from the particle's own age, so clock steps do not disturb the comparison.
  // At t = 0.5 the size would be 0.6 and the colour (0.5, 0, 0.5, 0.5).
  const float t = p.age / p.lifetime;
  EXPECT_NEAR(fx->size(p), 0.2f + 0.8f * t, 1e-5f);
  EXPECT_NEAR(fx->color(p).r, 1.0f - t, 1e-5f);
  EXPECT_NEAR(fx->color(p).b, t, 1e-5f);
  EXPECT_NEAR(fx->color(p).a, 1.0f - t, 1e-5f);
}

TEST_F(ParticleTest, EffectsLeaveTheGamesRandomNumbersAlone) {
  Random::seed(77);
  const float first = Random::value();
  const float second = Random::value();
  // Reseeding replays the sequence. One number is drawn, then an effect runs, and the next draw
  // must still be the second number; had the effect used the game's generator, the sequence would
  // have moved on.
  Random::seed(77);
  EXPECT_EQ(Random::value(), first);
  ParticleSettings s;
  // Spread and size jitter make the effect need random numbers, or the test would prove nothing.
  s.spreadDegrees = 180.0f;
  s.sizeJitter = 0.5f;
  ParticleSystem* fx = makeEffect(s);
  fx->play();
  advance(0.3f);
  EXPECT_EQ(Random::value(), second);
}

// The engine's seed decides every effect: the same seed scatters the same particles, another
// seed others.
std::vector<float> burstWithSeed(std::uint64_t seed) {
  // A new engine for each call, so a burst depends on the seed passed in and not on effects run
  // earlier.
  Engine engine(EngineConfig{Time::kDefaultFixedStep, seed});
  ParticleSettings s;
  s.spreadDegrees = 180.0f;
  s.playOnAwake = false;
  ParticleSystem* fx = createObject("Effect")->addComponent<ParticleSystem>(s);
  fx->play();
  engine.runFrames(3);
  // The numbers are copied out because the engine ends with this function, and the test compares
  // bursts from different engines.
  std::vector<float> out;
  for (const Particle& p : fx->particles()) out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.lifetime});
  return out;
}

TEST(ParticleSeedTest, TheEnginesSeedDecidesEveryEffect) {
  const std::vector<float> first = burstWithSeed(5);
  // Two empty lists would compare equal, so there must be something to compare first.
  ASSERT_FALSE(first.empty());
  // Exact equality of floats: the same seed has to repeat the same arithmetic, not merely come
  // close.
  EXPECT_EQ(burstWithSeed(5), first);
  EXPECT_NE(burstWithSeed(6), first);
}

}  // namespace
}  // namespace ob
