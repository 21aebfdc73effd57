// The movement controller on real physics: speeds and the normalised diagonal, a resting joystick
// and a missing ground, the airborne input freeze, jumping, walking off an edge, footsteps and
// their sounds, pushing loose bodies, head bob, jump bob and the field-of-view kick.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "player_fixture.h"

namespace ob::test {
namespace {

// Runs the movement motor on simulated physics and measures the result from outside: positions
// over time, the sound record, the camera's local position and its field of view. Tests build a
// scene without the joystick manager, let the character settle, write the stick fields or press
// keys, then step a known number of frames. As a frame is 0.02 s, distances and speeds convert
// directly, for example 0.1 units a step at speed 5. Scene variations go in through the builder's
// extra hook, which runs before the first step. The head bob is also tested without a scene.
constexpr float kGravityStep = -9.81f * 2.0f * kStep;   // Vertical speed gained per airborne step (multiplier 2)

// A single NaN or infinite axis is enough to fail.
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Shared helpers for the motor tests. Those that step the engine use up game time, so their order
// within a test matters.
class PlayerMotorTest : public PlayerWorld {
 protected:
  // The motor's scene without MobileManager, so the tests write the inputs themselves.
  void buildMotorScene(SceneOptions o = {}) {
    o.withMobileManager = false;
    build(o);
    step(10);   // Land and settle
    // Drops whatever sounded while the character settled, so later counts start from zero.
    audio.clearRecord();
  }
  void hold(float h, float v) {
    s.motor->horizontal = h;
    s.motor->vertical = v;
  }
  Vec3 position() const { return s.player->transform().position(); }
  // Average horizontal velocity over n steps, from the object's movement.
  Vec3 measureVelocity(int n) {
    const Vec3 from = position();
    step(n);
    // Twenty steps are 0.4 s, so a move of 2 units gives 5 units per second.
    Vec3 v = (position() - from) / (n * kStep);
    v.y = 0.0f;
    return v;
  }
  // The key is down for exactly one step. The release is scripted without a step of its own and
  // takes effect with the next one, so a second call counts as a fresh press.
  void pressJump() {
    input.scriptKey(Key::Space, true);
    step();
    input.scriptKey(Key::Space, false);
  }
  // Steps until the character is airborne (at most n steps); false if it never left the ground.
  bool stepUntilAirborne(int n = 10) {
    for (int i = 0; i < n; ++i) {
      step();
      if (!s.motor->IsGrounded()) return true;
    }
    return false;
  }
  // Waits for ground contact and for the jump flag to drop. The limit of 100 steps is 2 s, while a
  // jump at speed 6 against a gravity of 19.62 lasts about 0.6 s.
  bool stepUntilLanded(int n = 100) {
    for (int i = 0; i < n; ++i) {
      step();
      if (s.motor->IsGrounded() && !s.motor->Jumping()) return true;
    }
    return false;
  }
  // rfind with position 0 is a starts-with test. The jump and land clips match neither prefix, so
  // what remains is footsteps, oldest first.
  std::vector<std::string> footsteps() const {
    std::vector<std::string> out;
    for (const VoiceRecord& r : audio.record())
      if (r.clip.rfind("step", 0) == 0 || r.clip.rfind("lab", 0) == 0) out.push_back(r.clip);
    return out;
  }
};

// ---- Speeds ----

struct SpeedCase {
  const char* name;
  Vec2 stick;
  bool shift;
  bool aiming;
  float speed;          // Expected horizontal speed, units per second
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class MotorSpeedTest : public PlayerMotorTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(MotorSpeedTest, TheCharacterMovesAlongTheStickAtTheChosenSpeed) {
  const SpeedCase& c = GetParam();
  buildMotorScene();
  s.motor->IsAiming(c.aiming);
  input.scriptKey(Key::LeftShift, c.shift);
  hold(c.stick.x, c.stick.y);
  // Lets the speed settle before the measurement starts.
  step(5);
  const Vec3 v = measureVelocity(20);
  EXPECT_NEAR(v.length(), c.speed, 0.05f);
  // A zero stick has no direction to compare with.
  if (c.speed > 0.0f) {
    // The player is not turned, so stick x maps to world x and stick y to world z.
    const Vec3 wanted = Vec3{c.stick.x, 0, c.stick.y}.normalized();
    EXPECT_NEAR(dot(v.normalized(), wanted), 1.0f, 1e-3f) << "along the stick";
  }
  // A stick of (1, 1) has length 1.414 and must come out no longer than 1.
  EXPECT_LE(s.motor->MoveInput().length(), 1.0f + 1e-6f);
  // Running follows the key even while aiming: in that row the flag is true although the speed is
  // the aiming one.
  EXPECT_EQ(s.motor->IsRunning(), c.shift);
}

// 5 and 10 are the walk and run speeds set in the fixture, so changing them there changes these
// rows. Aiming gives 4 with or without shift. Without normalising, the full diagonal would move at
// about 7.07.
INSTANTIATE_TEST_SUITE_P(
    Sticks, MotorSpeedTest,
    ::testing::Values(SpeedCase{"WalkForward", {0, 1}, false, false, 5.0f},
                      SpeedCase{"WalkBackLeft", {-1, -1}, false, false, 5.0f},
                      SpeedCase{"FullDiagonalIsNotFaster", {1, 1}, false, false, 5.0f},
                      SpeedCase{"Running", {0, 1}, true, false, 10.0f},
                      SpeedCase{"AimingWhileRunningWalksSlowly", {0, 1}, true, true, 4.0f},
                      SpeedCase{"AimingWhileWalking", {1, 0}, false, true, 4.0f},
                      SpeedCase{"StickAtRest", {0, 0}, false, false, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A resting joystick and a missing ground never make NaN ----

struct FiniteCase {
  const char* name;
  bool floor;
  Vec2 stick;
};
void PrintTo(const FiniteCase& c, std::ostream* os) { *os << c.name; }

class MotorFiniteTest : public PlayerMotorTest, public ::testing::WithParamInterface<FiniteCase> {};

TEST_P(MotorFiniteTest, ThePositionStaysANumber) {
  const FiniteCase& c = GetParam();
  buildMotorScene({.withFloor = c.floor});
  hold(c.stick.x, c.stick.y);
  // Read after the ten settling steps, so without a floor the character is already falling here.
  const float y = position().y;
  for (int i = 0; i < 30; ++i) {
    step();
    ASSERT_TRUE(finite(position())) << "step " << i;
    ASSERT_TRUE(finite(s.motor->MoveDir())) << "step " << i;
  }
  if (!c.floor) {
    EXPECT_LT(position().y, y - 1.0f) << "falls with nothing below";
  }
  if (c.floor && c.stick == Vec2{}) {
    EXPECT_NEAR(position().z, 0.0f, 1e-4f) << "stands still";
  }
}

INSTANTIATE_TEST_SUITE_P(Grounds, MotorFiniteTest,
                         ::testing::Values(FiniteCase{"RestingStickOnTheFloor", true, {0, 0}},
                                           FiniteCase{"RestingStickWithNoGround", false, {0, 0}},
                                           FiniteCase{"PushedStickWithNoGround", false, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- In the air ----

TEST_F(PlayerMotorTest, TheStickHeldAtTakeOffHoldsUntilLanding) {
  buildMotorScene();
  hold(0, 1);
  step(5);
  pressJump();
  ASSERT_TRUE(stepUntilAirborne());
  step(2);
  // Eight checked steps and five measured ones fit inside the flight, which lasts about 30 steps.
  hold(1, 0);   // The stick swings sideways in the air
  for (int i = 0; i < 8; ++i) {
    step();
    ASSERT_FALSE(s.motor->IsGrounded());
    // The motor overwrites its public input fields while airborne, so the sideways push written
    // above reads back as the forward one.
    EXPECT_EQ(s.motor->vertical, 1.0f) << "the take-off input is written back";
    EXPECT_EQ(s.motor->horizontal, 0.0f);
  }
  const Vec3 v = measureVelocity(5);
  EXPECT_NEAR(v.z, 5.0f, 0.05f);
  EXPECT_NEAR(v.x, 0.0f, 0.05f);
  ASSERT_TRUE(stepUntilLanded());
  // Has to be written again, because the motor replaced the earlier sideways push with the
  // take-off input.
  hold(1, 0);
  step(3);
  const Vec3 after = measureVelocity(5);
  EXPECT_NEAR(after.x, 5.0f, 0.05f) << "the stick counts again once landed";
}

TEST_F(PlayerMotorTest, JumpPressedInTheAirIsNotRemembered) {
  buildMotorScene();
  pressJump();
  ASSERT_TRUE(stepUntilAirborne());
  EXPECT_TRUE(s.motor->Jumping());
  // Moves well clear of the ground so the second press is plainly an airborne one.
  step(3);
  pressJump();
  EXPECT_FALSE(s.motor->JumpRequested());
  ASSERT_TRUE(stepUntilLanded());
  // A remembered request would fire during these steps and show as a second jump sound.
  step(20);
  EXPECT_TRUE(s.motor->IsGrounded()) << "no second jump after landing";
  EXPECT_EQ(voicesOf("jump").size(), 1u);
}

TEST_F(PlayerMotorTest, WalkingOffAnEdgeResetsTheFallOnceThenGravityGathers) {
  buildMotorScene({.withFloor = false, .extra = [](PlayerScene&) {
                     GameObject* ledge = createObject("Ledge");
                     ledge->transform().setPosition({0, -0.5f, -4});
                     ledge->addComponent<BoxCollider>(Vec3{10, 1, 10});   // Its edge at z = 1
                     // Its top is at y = -20, far enough down not to be reached during the few
                     // airborne steps checked here.
                     GameObject* below = createObject("Below");
                     below->transform().setPosition({0, -20.5f, 0});
                     below->addComponent<BoxCollider>(Vec3{100, 1, 100});
                   }});
  ASSERT_TRUE(s.motor->IsGrounded());
  hold(0, 1);
  // The edge is one unit away, about ten steps at walk speed, and the capsule's radius can carry
  // it somewhat further; 40 steps leave room for both.
  ASSERT_TRUE(stepUntilAirborne(40));
  EXPECT_FALSE(s.motor->Jumping());
  // The stick-to-ground force is 10 in this scene. Had it stayed in the vertical speed, the fall
  // would start at -10 instead of 0.
  EXPECT_EQ(s.motor->MoveDir().y, 0.0f) << "the ground-stick speed is dropped on leaving the edge";
  step();
  // The step after the reset adds one share of gravity, -9.81 * 2 * 0.02 = -0.3924, and the next
  // one doubles it to -0.7848.
  EXPECT_NEAR(s.motor->MoveDir().y, kGravityStep, 1e-4f);
  step();
  EXPECT_NEAR(s.motor->MoveDir().y, 2.0f * kGravityStep, 1e-4f);
  EXPECT_NEAR(s.motor->MoveDir().z, 5.0f, 1e-3f) << "still carried forward";
}

// ---- Sounds and the step cycle ----

TEST_F(PlayerMotorTest, LandingPlaysItsSoundAndDelaysTheNextFootstep) {
  buildMotorScene();
  pressJump();
  ASSERT_TRUE(stepUntilAirborne());
  EXPECT_EQ(voicesOf("jump").size(), 1u);
  ASSERT_TRUE(stepUntilLanded());
  EXPECT_EQ(voicesOf("land").size(), 1u);
  // Compared straight after the landing step, because the delay is counted from the cycle's value
  // at that moment.
  EXPECT_FLOAT_EQ(s.motor->NextStep(), s.motor->StepCycle() + 0.5f);
}

struct SoundCase {
  const char* name;
  int soundSetting;
  bool sounds;
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class MotorSoundTest : public PlayerMotorTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(MotorSoundTest, TheSoundSwitchSilencesStepsJumpsAndLandingsButNotTheCycle) {
  const SoundCase& c = GetParam();
  // Stored before the scene is built, so the motor finds the setting in place from its first
  // frame.
  Settings::setInt(saved::kSound, c.soundSetting);
  buildMotorScene();
  hold(0, 1);
  // Two seconds of walking, about 10 units, enough for several footsteps.
  step(100);
  pressJump();
  ASSERT_TRUE(stepUntilAirborne());
  ASSERT_TRUE(stepUntilLanded());
  EXPECT_GT(s.motor->StepCycle(), 10.0f) << "the cycle advances either way";
  EXPECT_EQ(footsteps().size() > 3, c.sounds);
  EXPECT_EQ(voicesOf("jump").size(), c.sounds ? 1u : 0u);
  EXPECT_EQ(voicesOf("land").size(), c.sounds ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Switch, MotorSoundTest,
                         ::testing::Values(SoundCase{"SoundOn", saved::kSwitchOn, true},
                                           SoundCase{"SoundOff", saved::kSwitchOff, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RotationCase {
  const char* name;
  // Length of the clip list. Two is the tightest list that can avoid a repeat, leaving strict
  // alternation.
  int clips;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class FootstepRotationTest : public PlayerMotorTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(FootstepRotationTest, NoClipPlaysTwiceInARow) {
  const RotationCase& c = GetParam();
  // The hook runs after the fixture has filled the motor with its three default clips, so the list
  // is cleared first.
  buildMotorScene({.extra = [&c](PlayerScene& sc) {
    sc.motor->m_FootstepSounds.clear();
    for (int i = 0; i < c.clips; ++i) sc.motor->m_FootstepSounds.push_back(clip("step" + std::to_string(i)));
  }});
  hold(0, 1);
  step(400);
  const std::vector<std::string> played = footsteps();
  // A short sample could satisfy the checks below by chance or by being empty.
  ASSERT_GE(played.size(), 10u);
  std::set<std::string> distinct(played.begin(), played.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(c.clips)) << "every clip gets its turn";
  for (std::size_t i = 1; i < played.size(); ++i) EXPECT_NE(played[i], played[i - 1]) << "step " << i;
  EXPECT_EQ(s.motor->m_FootstepSounds[0]->name(), played.back()) << "the last played waits in slot 0";
}

INSTANTIATE_TEST_SUITE_P(Lists, FootstepRotationTest,
                         ::testing::Values(RotationCase{"TwoClipsAlternate", 2}, RotationCase{"ThreeClips", 3},
                                           RotationCase{"FiveClips", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerMotorTest, ShortFootstepListsAreContentErrorsAndNeverPlay) {
  // Taken before the build, since the error is reported while the scene is built and settled.
  const int before = contentErrors();
  buildMotorScene({.extra = [](PlayerScene& sc) { sc.motor->m_FootstepSounds = {clip("step0")}; }});
  EXPECT_EQ(contentErrors(), before + 1);
  hold(0, 1);
  step(200);
  EXPECT_TRUE(footsteps().empty());
  // Four seconds at speed 5 is about 20 units, so 10 is a loose lower bound: the bad list costs
  // the sounds, not the movement.
  EXPECT_GT(position().z, 10.0f) << "it still walks";
}

// ---- Pushing ----

struct PushCase {
  const char* name;
  bool kinematic;
  bool onTop;
  bool moves;
};
void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class CratePushTest : public PlayerMotorTest, public ::testing::WithParamInterface<PushCase> {};

// For the bump, the crate's near face is at z = 1.5 and the capsule's radius is 0.5, so contact
// comes after about 1 unit, early in the 60 steps. For the other case the feet start at 1.1 and
// drop onto a crate whose top is at 1.0.
TEST_P(CratePushTest, ALooseCrateIsPushedSidewaysOnly) {
  const PushCase& c = GetParam();
  // Filled in by the hook during the build, so it is valid once buildMotorScene returns.
  Rigidbody* crate = nullptr;
  buildMotorScene({.playerFeet = c.onTop ? Vec3{0, 1.1f, 0} : Vec3{0, 0, 0}, .extra = [&](PlayerScene&) {
                     GameObject* o = createObject("Crate");
                     o->transform().setPosition(c.onTop ? Vec3{0, 0.5f, 0} : Vec3{0, 0.5f, 2.0f});
                     o->addComponent<BoxCollider>(c.onTop ? Vec3{3, 1, 3} : Vec3{1, 1, 1});
                     crate = o->addComponent<Rigidbody>();
                     crate->setMass(5.0f);
                     crate->setKinematic(c.kinematic);
                   }});
  const Vec3 start = crate->transform().position();
  // On top of the crate the stick stays at rest, so any sideways shift would come from standing on
  // it.
  if (!c.onTop) hold(0, 1);
  step(60);
  const Vec3 moved = crate->transform().position() - start;
  if (c.moves) {
    EXPECT_GT(moved.z, 0.2f);
  } else {
    EXPECT_NEAR(moved.x, 0.0f, 0.01f);
    EXPECT_NEAR(moved.z, 0.0f, 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Crates, CratePushTest,
                         ::testing::Values(PushCase{"LooseCrateBumped", false, false, true},
                                           PushCase{"KinematicCrateBumped", true, false, false},
                                           PushCase{"StandingOnALooseCrate", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Head bob ----

struct CurveCase {
  const char* name;
  float time;
  float value;
};
void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

class HeadBobCurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(HeadBobCurveTest, TheCurvePassesItsPointsFlatAndClampsOutside) {
  const CurveCase& c = GetParam();
  EXPECT_NEAR(HeadBob::DefaultCurve().evaluate(c.time), c.value, 1e-5f);
}

// The 0.49 row tells a curve with flat ends from straight lines. It is 0.98 of the way up, where a
// line would give 0.98 but 3t² - 2t³ gives 0.998816. The last two rows lie outside the curve and
// take its end values.
INSTANTIATE_TEST_SUITE_P(Points, HeadBobCurveTest,
                         ::testing::Values(CurveCase{"Start", 0.0f, 0.0f}, CurveCase{"Top", 0.5f, 1.0f},
                                           CurveCase{"Middle", 1.0f, 0.0f}, CurveCase{"Bottom", 1.5f, -1.0f},
                                           CurveCase{"End", 2.0f, 0.0f}, CurveCase{"HalfwayUp", 0.25f, 0.5f},
                                           CurveCase{"HalfwayDown", 1.25f, -0.5f},
                                           CurveCase{"NearTheTopIsFlat", 0.49f, 0.998816f},
                                           CurveCase{"BeforeStart", -1.0f, 0.0f}, CurveCase{"PastEnd", 3.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadBobTest, TheOutputWalksTheCurveByDistanceAndDropsTheDepth) {
  ob::Engine engine;
  Time::setFixedDeltaTime(kStep);
  HeadBob bob;
  const Vec3 rest{0.1f, 0.8f, 0.3f};
  bob.Setup(rest, 2.0f);
  // Speed 25 over a 0.02 s step and interval 2 advances the cycle by 0.25 a call.
  const float expected[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f, 0.0f, 0.5f};
  // The first value is 0 because the curve is read before the cycle advances. The tenth call tests
  // the wrap: at time 2.25 a clamped curve would stay at 0, while a restarted one gives 0.5.
  for (float value : expected) {
    const Vec3 p = bob.DoHeadBob(25.0f);
    EXPECT_NEAR(p.x, rest.x + value * 0.33f, 1e-5f);
    EXPECT_NEAR(p.y, rest.y + value * 0.33f, 1e-5f);
    // The rest depth of 0.3 is not kept; the result has zero depth.
    EXPECT_EQ(p.z, 0.0f);
  }
  HeadBob twice;
  twice.VerticaltoHorizontalRatio = 2.0f;
  twice.Setup(rest, 2.0f);
  twice.DoHeadBob(25.0f);
  // The second call reads the horizontal curve at 0.25, giving 0.5, and the vertical one at 0.5,
  // giving the full 1.0.
  const Vec3 second = twice.DoHeadBob(25.0f);
  EXPECT_NEAR(second.x, rest.x + 0.5f * 0.33f, 1e-5f);
  EXPECT_NEAR(second.y, rest.y + 1.0f * 0.33f, 1e-5f) << "the vertical cycle runs twice as fast";
}

TEST_F(PlayerMotorTest, WalkingBobsTheCameraAndStandingPutsItBack) {
  buildMotorScene();
  Transform& camera = s.camera->transform();
  hold(0, 1);
  // Both start outside the camera's reach, so the first frame replaces them.
  float lowest = 10.0f;
  float highest = -10.0f;
  for (int i = 0; i < 100; ++i) {
    step();
    lowest = std::min(lowest, camera.localPosition().y);
    highest = std::max(highest, camera.localPosition().y);
    ASSERT_EQ(camera.localPosition().z, 0.0f);
    ASSERT_LE(std::fabs(camera.localPosition().x), 0.33f + 1e-4f);
  }
  // The bob swings 0.33 either side of the rest height 0.8, so about 1.13 and 0.47. The tolerance
  // allows for frames that miss the exact peak.
  EXPECT_NEAR(highest, 0.8f + 0.33f, 0.05f);
  EXPECT_NEAR(lowest, 0.8f - 0.33f, 0.05f);
  hold(0, 0);
  step(5);
  EXPECT_FLOAT_EQ(camera.localPosition().y, 0.8f) << "at rest height once standing";
}

// ---- Jump bob and the field-of-view kick ----

TEST_F(PlayerMotorTest, LandingDipsTheCameraAndBringsItBack) {
  buildMotorScene();
  pressJump();
  ASSERT_TRUE(stepUntilAirborne());
  ASSERT_TRUE(stepUntilLanded());
  // The character stands still in this test, so the drop below 0.8 comes from the landing dip and
  // not from the walking bob.
  float deepest = 0.0f;
  for (int i = 0; i < 30; ++i) {
    step();
    deepest = std::max(deepest, 0.8f - s.camera->transform().localPosition().y);
  }
  // If the dip were linear, 0.1 over 0.2 s would change by 0.01 a frame, so 0.011 admits a sample
  // one frame off the bottom.
  EXPECT_NEAR(deepest, 0.1f, 0.011f) << "down by the bob amount";
  EXPECT_EQ(s.motor->m_JumpBob.Offset(), 0.0f);
  EXPECT_FLOAT_EQ(s.camera->transform().localPosition().y, 0.8f);
}

TEST_F(PlayerMotorTest, StartingToRunDuringTheLandingDipDoesNotCutTheDipShort) {
  buildMotorScene();
  hold(0, 1);
  step(5);
  pressJump();
  ASSERT_TRUE(stepUntilAirborne());
  ASSERT_TRUE(stepUntilLanded());
  // Three steps are 0.06 s, still inside the 0.2 s set as the bob duration. The kick must start
  // while the dip is running, or the test would show nothing about the two overlapping.
  step(3);
  ASSERT_GT(s.motor->m_JumpBob.Offset(), 0.0f) << "in the dip";
  input.scriptKey(Key::LeftShift, true);   // Starts the field-of-view kick
  step(40);
  EXPECT_EQ(s.motor->m_JumpBob.Offset(), 0.0f) << "the dip ran to its end";
  EXPECT_GT(s.camera->fieldOfView, 60.0f) << "and the kick runs";
}

TEST_F(PlayerMotorTest, TheFieldOfViewKickReversesFromWhereItIs) {
  buildMotorScene();
  hold(0, 1);
  step(5);
  input.scriptKey(Key::LeftShift, true);
  std::vector<float> fov;
  // Half a second of running stops the rise part-way; the bounds on the peak below confirm it.
  for (int i = 0; i < 25; ++i) {
    step();
    fov.push_back(s.camera->fieldOfView);
  }
  const float peak = fov.back();
  EXPECT_GT(peak, 60.5f);
  EXPECT_LT(peak, 63.0f) << "half-way up";
  input.scriptKey(Key::LeftShift, false);
  for (int i = 0; i < 150; ++i) {
    step();
    fov.push_back(s.camera->fieldOfView);
  }
  // The whole kick is 3 degrees, so snapping to the top or back to 60 on reversal would far exceed
  // 0.15 in one frame.
  for (std::size_t i = 1; i < fov.size(); ++i)
    ASSERT_LT(std::fabs(fov[i] - fov[i - 1]), 0.15f) << "no jump at frame " << i;
  // Frames 0 to 24 were recorded with shift held and 25 is the first after release. Starting at 26
  // compares frames that both follow the release.
  for (std::size_t i = 26; i < fov.size(); ++i) ASSERT_LE(fov[i], fov[i - 1] + 1e-6f) << "falling at frame " << i;
  // Exact equality matters: a small remainder could add up over repeated kicks.
  EXPECT_EQ(fov.back(), 60.0f) << "back to the original exactly";
}

TEST_F(PlayerMotorTest, AFullKickReachesTheIncrease) {
  buildMotorScene();
  hold(0, 1);
  step(5);
  input.scriptKey(Key::LeftShift, true);
  // 1.6 s of running, long enough for the kick to climb its full 3 degrees above 60.
  step(80);
  EXPECT_NEAR(s.camera->fieldOfView, 63.0f, 0.01f);
}

// ---- Set-up failures ----

struct SetupCase {
  const char* name;
  // Passed as the builder's extra hook, so it damages a complete scene before its first step. It
  // receives the fixture's own record, and changes to its pointers are seen by the test.
  std::function<void(PlayerScene&)> spoil;
  bool moves;             // The motor still walks
};
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class MotorSetupTest : public PlayerMotorTest, public ::testing::WithParamInterface<SetupCase> {};

// Expects exactly one new error, even though the scene then runs for 60 steps in all, so a message
// repeated per frame would fail.
TEST_P(MotorSetupTest, BadSceneValuesAreReportedOnceAndNeverMakeNaN) {
  const SetupCase& c = GetParam();
  const int before = contentErrors();
  buildMotorScene({.extra = c.spoil});
  EXPECT_EQ(contentErrors(), before + 1);
  const Vec3 at = position();
  hold(0, 1);
  step(50);
  EXPECT_TRUE(finite(position()));
  // The case that destroys the camera also clears this pointer, so there is nothing to read there.
  if (s.camera) {
    EXPECT_TRUE(finite(s.camera->transform().localPosition()));
  }
  // One second of walking covers about 5 units; more than 1 counts as moving.
  EXPECT_EQ(position().z > at.z + 1.0f, c.moves);
  if (!c.moves) {
    // Compared exactly, so even a slight drift or settling movement would fail.
    EXPECT_EQ(position(), at) << "the motor stays idle";
  }
}

// Losing the camera or the kick curve stops the motor altogether. A zero step interval does not:
// the character still walks, and since the bob cycle is divided by that interval, the finite
// checks on the camera matter most in this row.
INSTANTIATE_TEST_SUITE_P(
    Spoiled, MotorSetupTest,
    ::testing::Values(SetupCase{"NoCamera", [](PlayerScene& sc) { destroyImmediate(&sc.camera->gameObject()); sc.camera = nullptr; }, false},
                      SetupCase{"NoKickCurve", [](PlayerScene& sc) { sc.motor->m_FovKick.IncreaseCurve = AnimationCurve(); }, false},
                      SetupCase{"ZeroStepInterval", [](PlayerScene& sc) { sc.motor->m_StepInterval = 0.0f; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
