// The game's particle effects: each is a short burst that is over within its lifetime, and the
// falling ones fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "content/effects.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

// Plays each of the game's effect presets on a real ParticleSystem and checks how its particles
// behave over time. Both parameterized tests take their settings from a row of kPresets, switch
// off automatic play, create the effect with makeEffect and start it by hand after one frame. One
// test follows the burst until it has died out, the other compares vertical speed before and after
// two frames.
class ParticleTest : public test::EngineTest {
 protected:
  ParticleSystem* makeEffect(ParticleSettings s, Vec3 position = {}) {
    GameObject* o = createObject("Effect");
    o->transform().setPosition(position);
    return o->addComponent<ParticleSystem>(s);
  }
};

struct PresetCase {
  const char* name;
  ParticleSettings (*make)();
  bool falls;        // Gravity pulls it down
};

const PresetCase kPresets[] = {
    {"MuzzleFlash", &content::muzzleFlash, false}, {"Blood", &content::blood, true},
    {"Sparks", &content::sparks, true},           {"Smoke", &content::smoke, false},
    {"ShellCases", &content::shellCases, true},
};

class ParticlePresetTest : public ParticleTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(ParticlePresetTest, PlaysABurstAndIsOverWithinItsLifetime) {
  ParticleSettings s = GetParam().make();
  // Otherwise the burst could start with the object, before the play call whose particle count is
  // checked.
  s.playOnAwake = false;
  ParticleSystem* fx = makeEffect(s, {0, 1, 0});
  frame();
  fx->play();
  // The particle limit caps the burst: a burst of 20 with a limit of 15 would show 15.
  EXPECT_EQ(fx->particleCount(), std::min(s.burstCount, s.maxParticles));
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_FALSE(s.looping) << "a preset is a short burst";
  EXPECT_LT(s.duration + s.lifetimeMax, 3.0f) << "a burst is short";
  // A particle born at the very end of the duration can still live for lifetimeMax, so both are
  // waited out, plus a small margin.
  advance(s.duration + s.lifetimeMax + 0.05f);
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_FALSE(fx->isPlaying());
}

TEST_P(ParticlePresetTest, GravityPullsTheFallingOnesDown) {
  ParticleSettings s = GetParam().make();
  s.playOnAwake = false;
  ParticleSystem* fx = makeEffect(s);
  frame();
  fx->play();
  // Averages are compared because single particles may start with different speeds.
  float startVy = 0.0f;
  for (const Particle& p : fx->particles()) startVy += p.velocity.y;
  startVy /= static_cast<float>(fx->particleCount());
  frames(2);   // Shorter than the shortest preset's life
  ASSERT_GT(fx->particleCount(), 0);
  float vy = 0.0f;
  for (const Particle& p : fx->particles()) vy += p.velocity.y;
  vy /= static_cast<float>(fx->particleCount());
  if (GetParam().falls)
    EXPECT_LT(vy, startVy);
  else
    EXPECT_GE(vy, startVy - 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Presets, ParticlePresetTest, ::testing::ValuesIn(kPresets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob
