// Transitions: cross-fades and what they cut, trigger consumption, any-state transitions, exit
// times and condition modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation_fixture.h"

namespace ob::test {
namespace {

struct CutCase {
  const char* name;
  float reloadFade;   // The cross-fade into the reload that is then cut
};

class CrossFadeCutTest : public AnimationTest, public ::testing::WithParamInterface<CutCase> {};

// A shot cross-fades in the middle of a reload: the reload's later events never fire, it fades
// out over 0.1 s while the shot's clip plays and fires its own event. Cutting a reload that is
// itself still fading in makes the reload (the state fading in) the one that fades out.
TEST_P(CrossFadeCutTest, CrossFadeCutsTheRunningReload) {
  Recorder* r = animated(magazineGun(), "Glock");
  Animator& a = r->animator();
  // Whatever is heard in the first second is thrown away below, so the lists compared later hold
  // only events from the reload onwards.
  run(1.0f, kFrame);
  r->heard.clear();
  a.crossFade("FPSHand|Reload", GetParam().reloadFade);
  run(0.5f, kFrame);
  // The cut has to fall between the reload's two events. If OnMagIn had already fired here, its
  // absence at the end could not be tested.
  ASSERT_EQ(r->names(), std::vector<std::string>{"OnMagOut"});
  ASSERT_EQ(a.isInTransition(), GetParam().reloadFade > 0.5f);
  // Read before the next crossFade(), because normalizedTime() follows the current state and that
  // is about to become the shot. The same value must then turn up as previousNormalizedTime().
  const float reloadAtCut = a.normalizedTime();

  a.crossFade("FPSHand|Fire", 0.1f);
  // No frame runs between the call and these checks: crossFade() switches the current state at
  // once, and only the weight needs time to move.
  EXPECT_EQ(a.currentStateName(), "FPSHand|Fire");
  EXPECT_EQ(a.previousStateName(), "FPSHand|Reload");
  EXPECT_TRUE(a.isInTransition());
  EXPECT_EQ(a.blendWeight(), 0.0f);
  EXPECT_EQ(a.previousNormalizedTime(), reloadAtCut);

  // 0.05 s of a 0.1 s fade gives a weight of 0.5. The tolerance of 0.1 stands for 0.01 s of fade,
  // which leaves room for where the last frame lands.
  run(0.05f, kFrame);
  EXPECT_NEAR(a.blendWeight(), 0.5f, 0.1f);
  EXPECT_GT(a.previousNormalizedTime(), reloadAtCut) << "the state fading out keeps playing for the pose";
  // This brings the total to 0.11 s, just past the 0.1 s fade. Outside a fade the previous name is
  // empty and the weight rests at 1.
  run(0.06f, kFrame);
  EXPECT_FALSE(a.isInTransition());
  EXPECT_EQ(a.previousStateName(), "");
  EXPECT_EQ(a.blendWeight(), 1.0f);

  // Three seconds give the cut reload time to fire its late event if it were still live, and let
  // the shot end and return to the stand state.
  run(3.0f, kFrame);
  EXPECT_EQ(r->names(), (std::vector<std::string>{"OnMagOut", "OnCaseOut"})) << "no OnMagIn after the cut";
  EXPECT_EQ(a.currentStateName(), "FPSHand|Stand");
}

// The lambda turns the row's name into the test's suffix. GoogleTest needs these to be unique
// within the suite and made of letters and digits, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Cases, CrossFadeCutTest,
                         ::testing::Values(CutCase{"RunningState", 0.01f}, CutCase{"RunningFade", 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two speeds are kept apart because they act differently: animatorSpeed scales both the fade
// and the clip, stateSpeed scales the clip alone.
struct WeightCase {
  const char* name;
  float animatorSpeed;
  float stateSpeed;
};

class BlendWeightTest : public AnimationTest, public ::testing::WithParamInterface<WeightCase> {};

// A 0.4 s fade runs in animator seconds: the state speeds do not change it, the animator speed does.
TEST_P(BlendWeightTest, WeightRisesLinearlyOverTheFade) {
  // Both states take their speed from "Rate", so a fade that wrongly followed either state's speed
  // would show in the FastClip row. Both loop, so neither clip ends during the 0.6 s of the test.
  const auto c = AnimatorControllerBuilder("Blend")
                     .floatParameter("Rate", 1.0f)
                     .state("From", 1.0f).looping().speedParameter("Rate")
                     .state("To", 1.0f).looping().speedParameter("Rate")
                     .build();
  Recorder* r = animated(c);
  Animator& a = r->animator();
  // Both speeds are set before the fade starts, so they hold for all of it and the expected weight
  // stays a straight line.
  a.setSpeed(GetParam().animatorSpeed);
  a.setFloat("Rate", GetParam().stateSpeed);
  a.crossFade("To", 0.4f);
  for (int step = 1; step <= 6; ++step) {
    engine.step(0.1f);
    // At animator speed 2 the first step gives 0.2 s of fade and a weight of 0.5, and the second
    // gives 0.4 s and a weight of 1. At speed 1 the weight reaches 1 at step 4.
    const float fadeSeconds = 0.1f * step * GetParam().animatorSpeed;
    EXPECT_NEAR(a.blendWeight(), std::min(1.0f, fadeSeconds / 0.4f), 1e-4) << "after " << step << " steps";
    // One step lands right on the end of the 0.4 s fade, where float rounding decides whether it
    // counts as over. The gap between 0.39 and 0.41 leaves isInTransition() unchecked for that
    // step.
    if (fadeSeconds < 0.39f) {
      EXPECT_TRUE(a.isInTransition()) << "after " << step << " steps";
    }
    if (fadeSeconds > 0.41f) {
      EXPECT_FALSE(a.isInTransition()) << "after " << step << " steps";
    }
  }
  // "To" began at 0 with the cross-fade and its clip lasts 1 s, so normalized time equals played
  // seconds: 0.6 for Plain, 1.2 for FastAnimator and 2.4 for FastClip. A looping state therefore
  // counts on past 1.
  EXPECT_NEAR(a.normalizedTime(), 0.6f * GetParam().animatorSpeed * GetParam().stateSpeed, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlendWeightTest,
                         ::testing::Values(WeightCase{"Plain", 1.0f, 1.0f}, WeightCase{"FastClip", 1.0f, 4.0f},
                                           WeightCase{"FastAnimator", 2.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fade picks the call and also the expected state after it, so a further row needs only a name
// and a fade length.
struct RestartCase {
  const char* name;
  float fade;   // 0: play()
};

class RestartTest : public AnimationTest, public ::testing::WithParamInterface<RestartCase> {};

// Every shot cross-fades to the fire state again, so asking for the current state restarts it,
// also while it is still fading in; play() drops the fade, a cross-fade fades out the old run.
TEST_P(RestartTest, AskingForTheCurrentStateRestartsIt) {
  Recorder* r = animated(magazineGun());
  Animator& a = r->animator();
  // Half of this 0.2 s fade is played before the restart, so the state is asked for again while it
  // is still fading in.
  a.crossFade("FPSHand|Fire", 0.2f);
  run(0.1f, kFrame);
  // The first shot's event is already out, so a second one later can only come from a new run of
  // the state and not from the first run firing late.
  ASSERT_EQ(r->count("OnCaseOut"), 1);
  ASSERT_TRUE(a.isInTransition());
  if (GetParam().fade > 0.0f)
    a.crossFade("FPSHand|Fire", GetParam().fade);
  else
    a.play("FPSHand|Fire");
  EXPECT_EQ(a.normalizedTime(), 0.0f);
  EXPECT_EQ(a.isInTransition(), GetParam().fade > 0.0f);
  // After a cross-fade onto itself the state is both current and previous: the old run fades out
  // under the same name as the new one.
  EXPECT_EQ(a.previousStateName(), GetParam().fade > 0.0f ? "FPSHand|Fire" : "");
  EXPECT_EQ(a.blendWeight(), GetParam().fade > 0.0f ? 0.0f : 1.0f);
  run(0.1f, kFrame);
  // Exactly 2 in both rows: the new run fires its event once, and the old run adds nothing while
  // it fades out.
  EXPECT_EQ(r->count("OnCaseOut"), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartTest, ::testing::Values(RestartCase{"Play", 0.0f}, RestartCase{"CrossFade", 0.01f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Needed because of a circle: TriggerCase holds a function pointer that takes a TriggerTest, while
// TriggerTest has TriggerCase as its parameter type.
class TriggerTest;

// act is a plain function pointer, so the lambdas in the rows must not capture anything. They get
// all they need through the two arguments.
struct TriggerCase {
  const char* name;
  void (*act)(TriggerTest&, Animator&);   // Starting in "Idle"
  int strikes;                              // "Attack" entries over the next 3 s
};

// The using-declarations make frame() and run() public here, because the lambdas in the rows are
// not members and could not call them otherwise.
class TriggerTest : public AnimationTest, public ::testing::WithParamInterface<TriggerCase> {
 public:
  using AnimationTest::frame;
  using AnimationTest::run;
};

// A trigger is taken by exactly one transition; one that no transition can take waits for one.
TEST_P(TriggerTest, ConsumedByTheTransitionItFires) {
  Recorder* r = animated(chasingEnemy(), "Zombie");
  Animator& a = r->animator();
  GetParam().act(*this, a);
  run(3.0f, kFrame);
  // The recording is not cleared after act, so strikes also counts those that fall in frames act
  // itself ran.
  EXPECT_EQ(r->count("Strike"), GetParam().strikes);
  // getBool() also reads a trigger, and false means that none is left waiting, be it taken or
  // reset.
  EXPECT_FALSE(a.getBool("Attack"));
  EXPECT_EQ(a.currentStateName(), "Idle");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerTest,
    ::testing::Values(
        TriggerCase{"SetOnce", [](TriggerTest&, Animator& a) { a.setTrigger("Attack"); }, 1},
        TriggerCase{"SetTwiceBeforeAFrame",
                    [](TriggerTest&, Animator& a) {
                      // A trigger is a flag and not a counter: the second call finds it already
                      // set, so one strike follows.
                      a.setTrigger("Attack");
                      a.setTrigger("Attack");
                    },
                    1},
        TriggerCase{"ReadsClearOnceTaken",
                    [](TriggerTest& t, Animator& a) {
                      a.setTrigger("Attack");
                      // setTrigger() only marks the trigger; the transition is taken when a frame
                      // runs. After that frame the state has changed and the trigger is clear
                      // again.
                      t.frame();
                      EXPECT_EQ(a.currentStateName(), "Attack");
                      EXPECT_FALSE(a.getBool("Attack"));
                    },
                    1},
        TriggerCase{"SetDuringTheStrikeWaitsForIt",
                    [](TriggerTest& t, Animator& a) {
                      a.setTrigger("Attack");
                      t.run(0.2f, kFrame);
                      a.setTrigger("Attack");   // "Attack" has no transition that takes it
                      // The trigger is still set 0.2 s later because the strike is still playing.
                      // It is taken once "Idle" is back, which makes the second of the two
                      // expected strikes.
                      t.run(0.2f, kFrame);
                      EXPECT_TRUE(a.getBool("Attack"));
                    },
                    2},
        TriggerCase{"ResetBeforeAFrame",
                    [](TriggerTest&, Animator& a) {
                      a.setTrigger("Attack");
                      // No frame has run yet, so the reset withdraws the trigger before any
                      // transition can see it.
                      a.resetTrigger("Attack");
                    },
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

class AnyStateTest;

// reach brings the animator into the state named by from. The test checks that first and later
// expects the same name as the state fading out.
struct AnyStateCase {
  const char* name;
  void (*reach)(AnyStateTest&, Animator&);
  const char* from;
};

class AnyStateTest : public AnimationTest, public ::testing::WithParamInterface<AnyStateCase> {
 public:
  using AnimationTest::run;
};

// "Dead" is taken from any state, mid-strike and mid-fade included; the strike's event is cut;
// a second "Dead" does not restart the death.
TEST_P(AnyStateTest, DeadIsTakenFromEveryState) {
  Recorder* r = animated(chasingEnemy(), "Zombie");
  Animator& a = r->animator();
  GetParam().reach(*this, a);
  // Stops a row that did not get where it meant to, since the checks after it would then say
  // nothing about that starting state.
  ASSERT_EQ(a.currentStateName(), GetParam().from);
  a.setTrigger("Dead");
  frame();
  EXPECT_EQ(a.currentStateName(), "Dead");
  // The previous name is empty outside a fade, so this also shows that "Dead" is being faded in.
  // In the MidFade row it is "Walk", the state that was fading in, that now fades out.
  EXPECT_EQ(a.previousStateName(), GetParam().from);
  EXPECT_FALSE(a.getBool("Dead"));
  EXPECT_EQ(r->count("Die"), 1);

  // Neither trigger may change anything now: "Dead" must not start again and "Attack" must not
  // lead out of it. Two seconds give a wrong transition time to show.
  a.setTrigger("Dead");
  a.setTrigger("Attack");
  run(2.0f, kFrame);
  EXPECT_EQ(a.currentStateName(), "Dead");
  EXPECT_EQ(r->count("Die"), 1) << "an any-state transition never re-enters the current state";
  // Covers two things at once: the strike cut short in the MidStrike row, and the "Attack" set
  // after death in every row.
  EXPECT_EQ(r->count("Strike"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnyStateTest,
    ::testing::Values(AnyStateCase{"Idle", [](AnyStateTest&, Animator&) {}, "Idle"},
                      AnyStateCase{"Walking",
                                   [](AnyStateTest& t, Animator& a) {
                                     a.setFloat("SpeedMultiplier", 1.0f);
                                     t.run(1.0f, kFrame);
                                   },
                                   "Walk"},
                      AnyStateCase{"MidStrike",
                                   [](AnyStateTest& t, Animator& a) {
                                     a.setTrigger("Attack");
                                     // Stops inside the strike before its event. The zero count of
                                     // "Strike" at the end depends on that.
                                     t.run(0.2f, kFrame);
                                   },
                                   "Attack"},
                      AnyStateCase{"MidFade",
                                   [](AnyStateTest& t, Animator& a) {
                                     a.setFloat("SpeedMultiplier", 1.0f);
                                     t.run(0.1f, kFrame);
                                     // "Walk" is the current state both during the fade and after
                                     // it, so the check of the state's name alone would not prove
                                     // that this row is mid-fade.
                                     EXPECT_TRUE(a.isInTransition());
                                   },
                                   "Walk"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both triggers are set before a single frame, so both transitions are open in the same look.
// "Dead" wins although "Attack" was set first, so the order of the calls plays no part.
TEST_F(AnimationTest, AnyStateTransitionsComeBeforeTheStatesOwn) {
  Recorder* r = animated(chasingEnemy(), "Zombie");
  Animator& a = r->animator();
  a.setTrigger("Attack");
  a.setTrigger("Dead");
  frame();
  EXPECT_EQ(a.currentStateName(), "Dead");
  EXPECT_TRUE(a.getBool("Attack")) << "the trigger of the transition not taken stays set";
}

// The clip is 1 s long, so an exit time, which is a share of the clip, can be read directly as
// seconds, and leaveAt follows from exitTime and goAt.
struct ExitCase {
  const char* name;
  bool loop;
  float exitTime;
  float goAt;          // Seconds at which "Go" is set; below 0: the transition has no condition
  float leaveAt;       // Seconds at which "Target" starts
  bool exactPoint;     // Leaves at an exit point (not at a frame edge), so the rest of the frame plays on
  float frameSeconds;
};

class ExitTimeTest : public AnimationTest, public ::testing::WithParamInterface<ExitCase> {};

// A 1 s "Source" clip with a transition to "Target" at an exit time, with or without a condition.
TEST_P(ExitTimeTest, LeavesAtItsExitPoint) {
  const ExitCase& c = GetParam();
  // The builder is used in separate statements because looping and the condition are optional.
  // Each call acts on the state or transition added last, so the order of these lines matters.
  AnimatorControllerBuilder b("Exit");
  b.boolParameter("Go").state("Source", 1.0f);
  if (c.loop) b.looping();
  b.transitionTo("Target").exitTime(c.exitTime);
  if (c.goAt >= 0.0f) b.when("Go");
  // An event at time 0 marks the start of "Target", so its recorded time tells when the transition
  // was taken.
  b.state("Target", 1.0f).event(0.0f, "Step");
  Recorder* r = animated(b.build());
  Animator& a = r->animator();
  while (Time::time() < 3.0) {
    // "Go" is set ahead of the step, and the 1e-6 absorbs rounding in the summed frame times. With
    // steps of 1/3 s, a goAt of 0.7 takes effect at 1.0 s, still before the exit at 1.5 s.
    if (c.goAt >= 0.0f && Time::time() >= c.goAt - 1e-6) a.setBool("Go", true);
    engine.step(c.frameSeconds);
  }
  ASSERT_EQ(r->names(), std::vector<std::string>{"Step"});
  // The window is one frame wide because an exit inside a frame may be recorded at that frame's
  // end: an exit at 1.5 s in steps of 1/3 s falls in the step that ends at 1.667 s.
  EXPECT_GE(r->heard[0].atSeconds, c.leaveAt - 1e-4);
  EXPECT_LT(r->heard[0].atSeconds, c.leaveAt + c.frameSeconds + 1e-4);
  EXPECT_EQ(a.currentStateName(), "Target");
  // "Target" does not loop, yet its normalized time runs on past 1: after leaving at 1.0 s it
  // reads 2.0 at 3.0 s. A transition that lost the rest of its frame would fall behind this.
  if (c.exactPoint) {
    EXPECT_NEAR(a.normalizedTime(), Time::time() - c.leaveAt, 1e-4) << "the rest of the frame plays in Target";
  }
}

// With the exit at 0.5 and "Go" at 0.7, a clip that does not loop leaves at once, as its exit
// point is already behind it. A looping one waits for the next pass and leaves at 1.5. An exit
// time above 1 counts whole passes, so 2.25 lies a quarter into the third.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitTimeTest,
    ::testing::Values(ExitCase{"ClipEnd", false, 1.0f, -1.0f, 1.0f, true, kFrame},
                      ExitCase{"ClipEndInLargeSteps", false, 1.0f, -1.0f, 1.0f, true, 1.0f / 3.0f},
                      ExitCase{"MidClip", false, 0.4f, -1.0f, 0.4f, true, kFrame},
                      ExitCase{"ConditionSetBeforeTheExit", false, 0.5f, 0.2f, 0.5f, true, kFrame},
                      ExitCase{"ConditionSetAfterTheExit", false, 0.5f, 0.7f, 0.7f, false, kFrame},
                      ExitCase{"LoopTakesItEachPass", true, 0.3f, -1.0f, 0.3f, true, kFrame},
                      ExitCase{"LoopWaitsForTheNextPass", true, 0.5f, 0.7f, 1.5f, true, kFrame},
                      ExitCase{"LoopWaitsInLargeSteps", true, 0.5f, 0.7f, 1.5f, true, 1.0f / 3.0f},
                      ExitCase{"LoopPastOne", true, 2.25f, -1.0f, 2.25f, true, kFrame}),
    [](const auto& info) { return std::string(info.param.name); });

// threshold matters only to the comparing modes. Rows with If or IfNot leave it at 0, and the test
// does not pass it on for them.
struct ConditionCase {
  const char* name;
  AnimatorParameterType type;
  AnimatorConditionMode mode;
  float threshold;
  float value;   // Set as the parameter's type: a float, an int, or a bool / trigger (non-zero = true)
  bool taken;
};

class ConditionTest : public AnimationTest, public ::testing::WithParamInterface<ConditionCase> {};

// The transition from "A" has no exit time, so the condition alone decides whether one frame is
// enough to reach "B".
TEST_P(ConditionTest, ModesCompareAsWritten) {
  const ConditionCase& c = GetParam();
  AnimatorControllerBuilder b("Condition");
  switch (c.type) {
    case AnimatorParameterType::Trigger: b.triggerParameter("P"); break;
    case AnimatorParameterType::Bool: b.boolParameter("P"); break;
    case AnimatorParameterType::Float: b.floatParameter("P"); break;
    case AnimatorParameterType::Int: b.intParameter("P"); break;
  }
  b.state("A", 1.0f).looping().transitionTo("B");
  // If and IfNot test the parameter by itself, so they go through the builder calls that take no
  // mode or threshold.
  if (c.mode == AnimatorConditionMode::If)
    b.when("P");
  else if (c.mode == AnimatorConditionMode::IfNot)
    b.whenNot("P");
  else
    b.when("P", c.mode, c.threshold);
  b.state("B", 1.0f);
  Recorder* r = animated(b.build());
  Animator& a = r->animator();
  switch (c.type) {
    case AnimatorParameterType::Trigger:
      // A trigger can be set but not given a false value, so a value of 0 simply leaves it alone.
      if (c.value != 0.0f) a.setTrigger("P");
      break;
    case AnimatorParameterType::Bool: a.setBool("P", c.value != 0.0f); break;
    case AnimatorParameterType::Float: a.setFloat("P", c.value); break;
    case AnimatorParameterType::Int: a.setInteger("P", static_cast<int>(c.value)); break;
  }
  frame();
  EXPECT_EQ(a.currentStateName(), c.taken ? "B" : "A");
}

using T = AnimatorParameterType;
using M = AnimatorConditionMode;
// Greater and Less are strict: a value equal to the threshold does not pass, as with 0.1 against
// 0.1 or 2 against 2. Both sides of such a float row come from the same literal, so the comparison
// is exact.
INSTANTIATE_TEST_SUITE_P(Cases, ConditionTest,
                         ::testing::Values(ConditionCase{"FloatGreaterAbove", T::Float, M::Greater, 0.1f, 0.2f, true},
                                           ConditionCase{"FloatGreaterAtThreshold", T::Float, M::Greater, 0.1f, 0.1f, false},
                                           ConditionCase{"FloatLessBelow", T::Float, M::Less, 0.1f, 0.05f, true},
                                           ConditionCase{"FloatLessAtThreshold", T::Float, M::Less, 0.1f, 0.1f, false},
                                           ConditionCase{"FloatNotEqual", T::Float, M::NotEqual, 1.0f, 1.5f, true},
                                           ConditionCase{"IntEquals", T::Int, M::Equals, 3.0f, 3.0f, true},
                                           ConditionCase{"IntEqualsOther", T::Int, M::Equals, 3.0f, 4.0f, false},
                                           ConditionCase{"IntNotEqualSame", T::Int, M::NotEqual, 3.0f, 3.0f, false},
                                           ConditionCase{"IntGreater", T::Int, M::Greater, 2.0f, 3.0f, true},
                                           ConditionCase{"IntLess", T::Int, M::Less, 2.0f, 2.0f, false},
                                           ConditionCase{"BoolIfTrue", T::Bool, M::If, 0.0f, 1.0f, true},
                                           ConditionCase{"BoolIfFalse", T::Bool, M::If, 0.0f, 0.0f, false},
                                           ConditionCase{"BoolIfNotFalse", T::Bool, M::IfNot, 0.0f, 0.0f, true},
                                           ConditionCase{"BoolIfNotTrue", T::Bool, M::IfNot, 0.0f, 1.0f, false},
                                           ConditionCase{"TriggerSet", T::Trigger, M::If, 0.0f, 1.0f, true},
                                           ConditionCase{"TriggerUnset", T::Trigger, M::If, 0.0f, 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Fire" names both a trigger and a state here; the two do not clash. The transition with more
// conditions is listed first, as the second would otherwise take every shot.
TEST_F(AnimationTest, EveryConditionMustHold) {
  const auto c = AnimatorControllerBuilder("Both")
                     .boolParameter("Empty")
                     .triggerParameter("Fire")
                     .state("Stand", 1.0f).looping()
                         .transitionTo("FireLast").when("Fire").when("Empty")
                         .transitionTo("Fire").when("Fire")
                     .state("FireLast", 0.2f)
                     .state("Fire", 0.2f)
                     .build();
  Recorder* r = animated(c);
  Animator& a = r->animator();
  // "Empty" is still false, so the first transition fails. It must leave the trigger in place, or
  // the second could not fire in the same frame.
  a.setTrigger("Fire");
  frame();
  EXPECT_EQ(a.currentStateName(), "Fire") << "the first transition needs both, so the second is taken";
  // play() goes back to "Stand" at once. The trigger was used up by the first shot, so it has to
  // be set again.
  a.play("Stand");
  a.setBool("Empty", true);
  a.setTrigger("Fire");
  frame();
  EXPECT_EQ(a.currentStateName(), "FireLast");
}

}  // namespace
}  // namespace ob::test
