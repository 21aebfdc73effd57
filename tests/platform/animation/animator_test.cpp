// The Animator component and its controller: parameters by name, enable and disable, copies,
// the service's presence, the pose queries, and mistakes in a controller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "platform/core/log.h"

namespace ob::test {
namespace {

// Drives Animators through their public calls and compares state names, normalised times,
// parameters and heard events with worked-out values. A controller comes from
// AnimatorControllerBuilder or the fixture, animated() puts it on an object beside a Recorder, and
// run() or frames() moves game time. The system's animator count shows when an animator joins or
// leaves. Warnings and content errors are running counters, so tests either read them beforehand
// or rely on a fresh world. Tests based on EngineTest start without an animation system.
TEST_F(AnimationTest, ParametersStartAtTheirDefaults) {
  const auto c = AnimatorControllerBuilder("Defaults")
                     .floatParameter("ReloadSpeed", 1.0f)
                     .boolParameter("IsEmpty", true)
                     .intParameter("Clip", 7)
                     .triggerParameter("Dead")
                     .state("Stand", 1.0f)
                     .build();
  Recorder* r = animated(c);
  Animator& a = r->animator();
  EXPECT_EQ(a.getFloat("ReloadSpeed"), 1.0f);
  EXPECT_TRUE(a.getBool("IsEmpty"));
  EXPECT_EQ(a.getInteger("Clip"), 7);
  EXPECT_FALSE(a.getBool("Dead"));
  a.setFloat("ReloadSpeed", 3.0f);
  a.setBool("IsEmpty", false);
  a.setInteger("Clip", -2);
  a.setTrigger("Dead");
  EXPECT_EQ(a.getFloat("ReloadSpeed"), 3.0f);
  EXPECT_FALSE(a.getBool("IsEmpty"));
  EXPECT_EQ(a.getInteger("Clip"), -2);
  EXPECT_TRUE(a.getBool("Dead"));
}

struct MisuseCase {
  const char* name;
  // A plain function pointer, so the rows must use lambdas without captures.
  void (*misuse)(Animator&);
};

class MisuseTest : public AnimationTest, public ::testing::WithParamInterface<MisuseCase> {};

// A wrong name or type warns once however often it is used, and changes nothing.
TEST_P(MisuseTest, WarnsOnceAndChangesNothing) {
  Recorder* r = animated(magazineGun(), "Glock");
  Animator& a = r->animator();
  // Neither the default state nor time zero, so a misuse that restarts or switches the animator
  // shows up. No frame runs afterwards, which is why the time can be compared exactly with 0.25.
  a.play("FPSHand|Reload", 0.25f);
  const int before = log::warningCount();
  for (int i = 0; i < 3; ++i) GetParam().misuse(a);
  // Three identical misuses add one warning between them, so a mistake repeated each frame does
  // not flood the log.
  EXPECT_EQ(log::warningCount() - before, 1);
  EXPECT_EQ(a.currentStateName(), "FPSHand|Reload");
  EXPECT_EQ(a.normalizedTime(), 0.25f);
  EXPECT_FALSE(a.isInTransition());
  // The wrong-type rows aim at these two parameters; a converted value, such as true stored as a
  // float, would show here in "IsEmpty" or, for a float row, in a changed speed.
  EXPECT_EQ(a.getFloat("ReloadSpeed"), 1.0f);
  EXPECT_FALSE(a.getBool("IsEmpty"));
}

// Parameter names belong to one controller: "Dead" exists on the chasing enemy but not on this
// gun, so setting it here is a mistake. Reading an unknown float must also return 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MisuseTest,
    ::testing::Values(MisuseCase{"UnknownFloat", [](Animator& a) { a.setFloat("ReloadSped", 2.0f); }},
                      MisuseCase{"UnknownBool", [](Animator& a) { a.setBool("Empty", true); }},
                      MisuseCase{"UnknownTrigger", [](Animator& a) { a.setTrigger("Dead"); }},
                      MisuseCase{"UnknownInteger", [](Animator& a) { a.setInteger("Shells", 2); }},
                      MisuseCase{"ReadUnknown", [](Animator& a) { EXPECT_EQ(a.getFloat("Nope"), 0.0f); }},
                      MisuseCase{"FloatSetAsBool", [](Animator& a) { a.setBool("ReloadSpeed", true); }},
                      MisuseCase{"BoolSetAsFloat", [](Animator& a) { a.setFloat("IsEmpty", 1.0f); }},
                      MisuseCase{"BoolSetAsTrigger", [](Animator& a) { a.setTrigger("IsEmpty"); }},
                      MisuseCase{"PlayUnknownState", [](Animator& a) { a.play("FPSHand|Inspect"); }},
                      MisuseCase{"FadeToUnknownState", [](Animator& a) { a.crossFade("FPSHand|Inspect", 0.1f); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct PauseCase {
  const char* name;
  void (*off)(Animator&);
  void (*on)(Animator&);
  // Passed to keepStateOnDisable; it also selects which set of expectations applies after
  // switching on.
  bool keepState;
};

class PauseTest : public AnimationTest, public ::testing::WithParamInterface<PauseCase> {};

// Switched off mid-reload, the animator stands still and leaves the system; switched on again it
// starts fresh from the default state and parameter defaults, unless it keeps its state.
TEST_P(PauseTest, SwitchedOffStandsStillAndComesBackFresh) {
  const PauseCase& c = GetParam();
  Recorder* r = animated(magazineGun(), "Glock");
  Animator& a = r->animator();
  // Set before switching off, since the choice between keeping and resetting concerns what happens
  // to the state from then on.
  a.keepStateOnDisable = c.keepState;
  a.play("FPSHand|Reload");
  a.setBool("IsEmpty", true);
  a.setFloat("ReloadSpeed", 1.5f);
  // 0.5 s at speed 1.5 brings the clip to about 0.75 s: past OnMagOut at 0.3 and short of OnMagIn
  // at 1.1. Clearing the record then leaves room for later events alone.
  run(0.5f, kFrame);
  r->heard.clear();
  const float time = a.normalizedTime();

  c.off(a);
  EXPECT_EQ(animation.animatorCount(), 0);
  // Two seconds at speed 1.5 would cover 3 s of clip, enough to finish the reload and fire its
  // other events if the animator were still advancing.
  run(2.0f, kFrame);
  EXPECT_TRUE(r->heard.empty());
  EXPECT_EQ(a.normalizedTime(), time);

  c.on(a);
  // Checked before a frame runs: switching on joins the system at once, and the reset or kept
  // state is already readable.
  EXPECT_EQ(animation.animatorCount(), 1);
  if (c.keepState) {
    EXPECT_EQ(a.currentStateName(), "FPSHand|Reload");
    EXPECT_EQ(a.normalizedTime(), time);
    EXPECT_TRUE(a.getBool("IsEmpty"));
    EXPECT_EQ(a.getFloat("ReloadSpeed"), 1.5f);
  } else {
    EXPECT_EQ(a.currentStateName(), "FPSHand|Draw");
    EXPECT_EQ(a.normalizedTime(), 0.0f);
    EXPECT_FALSE(a.getBool("IsEmpty"));
    EXPECT_EQ(a.getFloat("ReloadSpeed"), 1.0f);
  }
  // A kept reload moves from about 0.75 to 1.2 s of clip and passes OnMagIn at 1.1, not
  // OnBoltPulled at 1.6. A fresh one plays 0.3 s of the draw clip and passes OnDraw at 0.15.
  run(0.3f, kFrame);
  EXPECT_EQ(r->names(), c.keepState ? std::vector<std::string>{"OnMagIn"} : std::vector<std::string>{"OnDraw"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PauseTest,
    ::testing::Values(PauseCase{"ObjectDeactivated", [](Animator& a) { a.gameObject().setActive(false); },
                                [](Animator& a) { a.gameObject().setActive(true); }, false},
                      PauseCase{"AnimatorDisabled", [](Animator& a) { a.setEnabled(false); },
                                [](Animator& a) { a.setEnabled(true); }, false},
                      PauseCase{"ParentDeactivatedKeepingState",
                                [](Animator& a) {
                                  // The animator's own object stays switched on; it becomes
                                  // inactive through its parent. The matching function finds the
                                  // holder again as that parent, since these lambdas can't capture
                                  // it.
                                  GameObject* holder = createObject("WeaponHolder");
                                  a.transform().setParent(&holder->transform());
                                  holder->setActive(false);
                                },
                                [](Animator& a) { a.transform().parent()->gameObject().setActive(true); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimationTest, ClonesShareTheControllerAndRunApart) {
  GameObject* gun = createTemplate("Gun");
  gun->addComponent<Animator>(magazineGun());
  gun->addComponent<Recorder>();
  frames(30);
  EXPECT_EQ(gun->getComponent<Animator>()->normalizedTime(), 0.0f) << "a template's animator does not run";
  EXPECT_EQ(animation.animatorCount(), 0);

  Recorder* first = instantiate(*gun)->getComponent<Recorder>();
  Recorder* second = instantiate(*gun)->getComponent<Recorder>();
  // Both clones join the system on creation, while the template they came from stays out of it.
  EXPECT_EQ(animation.animatorCount(), 2);
  // Pointer equality: copying an animator shares the one const controller instead of duplicating
  // it.
  EXPECT_EQ(first->animator().controller(), gun->getComponent<Animator>()->controller());
  EXPECT_EQ(second->animator().controller(), gun->getComponent<Animator>()->controller());
  // Long enough for both to finish the 0.5 s draw clip, whose OnDraw is then cleared from the
  // records.
  run(1.0f, kFrame);
  first->heard.clear();
  second->heard.clear();
  first->animator().setFloat("ReloadSpeed", 2.0f);
  first->animator().crossFade("FPSHand|Reload", 0.01f);
  // At speed 2 the 2 s reload takes about 1 s, so 1.5 s covers its four events.
  run(1.5f, kFrame);
  EXPECT_EQ(first->names(), (std::vector<std::string>{"OnMagOut", "OnMagIn", "OnBoltPulled", "OnReloadEnd"}));
  EXPECT_TRUE(second->heard.empty());
  // Parameter values live in each animator, so the first clone's 2.0 reaches neither its sibling
  // nor the template.
  EXPECT_EQ(second->animator().getFloat("ReloadSpeed"), 1.0f);
  EXPECT_EQ(gun->getComponent<Animator>()->getFloat("ReloadSpeed"), 1.0f);
}

TEST_F(AnimationTest, AnimatorsStartedByAnEventAdvanceFromTheNextFrame) {
  const auto spawner = AnimatorControllerBuilder("Spawner").state("Spawn", 1.0f).event(0.1f, "Tick").build();
  const auto spawned = AnimatorControllerBuilder("Spawned").state("Idle", 1.0f).looping().build();
  Recorder* r = animated(spawner);
  std::vector<Animator*> made;
  // Adds 50 animators from inside the system's own update, so its collection grows while it is
  // being worked through.
  r->react = [&](Recorder&, const std::string&) {
    for (int i = 0; i < 50; ++i) made.push_back(createObject("Spawned")->addComponent<Animator>(spawned));
  };
  // Stops in the very frame that fired the event, before the new animators can advance. The limit
  // of 20 keeps a lost event from looping forever.
  for (int i = 0; i < 20 && made.empty(); ++i) frame();
  ASSERT_EQ(made.size(), 50u);
  // The 50 new ones plus the spawner.
  EXPECT_EQ(animation.animatorCount(), 51);
  for (const Animator* a : made) EXPECT_EQ(a->normalizedTime(), 0.0f);
  frame();
  // The clip lasts 1 s, so one frame's normalised time equals the frame's length in seconds.
  for (const Animator* a : made) EXPECT_NEAR(a->normalizedTime(), kFrame, 1e-6);
}

// The first animator's event switches it off during the update; the others still advance once.
TEST_F(AnimationTest, AnimatorLeavingDuringTheUpdateSkipsNoOther) {
  const auto leaver = AnimatorControllerBuilder("Leaver").state("Go", 1.0f).event(0.05f, "Tick").build();
  const auto idle = AnimatorControllerBuilder("Idle").state("Idle", 10.0f).looping().build();
  Recorder* first = animated(leaver, "First");
  // Takes this animator out of the system while the update is still going through its animators.
  first->react = [](Recorder& rec, const std::string&) { rec.gameObject().setActive(false); };
  Animator* second = animated(idle, "Second")->gameObject().getComponent<Animator>();
  Animator* third = animated(idle, "Third")->gameObject().getComponent<Animator>();
  frames(6);
  ASSERT_FALSE(first->gameObject().activeSelf());
  EXPECT_EQ(animation.animatorCount(), 2);
  // Multiplying by the 10 s clip length gives seconds. An animator skipped in the frame of the
  // departure would show five frames here instead of six.
  EXPECT_NEAR(second->normalizedTime() * 10.0f, 6 * kFrame, 1e-6);
  EXPECT_NEAR(third->normalizedTime() * 10.0f, 6 * kFrame, 1e-6);
}

TEST_F(EngineTest, AnimatorWithoutTheSystemWarnsOnceAndStandsStill) {
  // Read before the animator is added, because adding it may already raise the warning.
  const int before = log::warningCount();
  GameObject* o = createObject("Glock");
  Animator* a = o->addComponent<Animator>(magazineGun());
  Recorder* r = o->addComponent<Recorder>();
  // Gives the animator a second chance to look for the system; this must not warn again.
  o->setActive(false);
  o->setActive(true);
  frames(60);
  EXPECT_EQ(log::warningCount() - before, 1);
  EXPECT_EQ(a->normalizedTime(), 0.0f);
  EXPECT_TRUE(r->heard.empty());
}

TEST_F(EngineTest, SystemRemovedBeforeItsAnimators) {
  // Held by a unique_ptr so the test can destroy the system while the engine and the animator live
  // on; addSystem receives just a raw pointer.
  auto system = std::make_unique<AnimationSystem>();
  engine.addSystem(system.get());
  GameObject* o = createObject("Glock");
  Animator* a = o->addComponent<Animator>(magazineGun());
  frames(5);
  const float time = a->normalizedTime();
  // Shows that the animator really ran, otherwise the equality after the removal would prove
  // nothing.
  EXPECT_GT(time, 0.0f);
  system.reset();
  frames(5);
  EXPECT_EQ(a->normalizedTime(), time);
  // Switching off, switching on and destroying may each reach for the system the animator had
  // joined. No expectation follows; getting through the last frame is the check.
  o->setActive(false);   // Leaves a system that is gone
  o->setActive(true);
  destroy(o);
  frame();
}

struct PoseCase {
  const char* name;
  bool loop;
  float clipSeconds;   // Expected pose time after 2.5 s of a 1 s clip
};

class PoseTest : public AnimationTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(PoseTest, NormalisedTimeGrowsAndThePoseWrapsOrHolds) {
  AnimatorControllerBuilder b("Pose");
  b.state("Clip", 1.0f);
  // Applies to the state declared last, so it must follow state().
  if (GetParam().loop) b.looping();
  Recorder* r = animated(b.build());
  // Ten frames of 0.25 s give 2.5 passes of the 1 s clip. Normalised time reaches 2.5 in both
  // rows, while the pose time wraps to 0.5 when looping and holds at 1.0 when not.
  engine.runFrames(10, 0.25f);
  EXPECT_NEAR(r->animator().normalizedTime(), 2.5f, 1e-5);
  EXPECT_NEAR(r->animator().clipSeconds(), GetParam().clipSeconds, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, PoseTest,
                         ::testing::Values(PoseCase{"LoopingWraps", true, 0.5f}, PoseCase{"OnceHoldsTheEnd", false, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimationTest, GameControllersBuildWithoutMistakes) {
  const int before = engine.world().contentErrorCount();
  const auto gun = magazineGun();
  const auto shotgun = insertionGun();
  const auto enemy = chasingEnemy();
  EXPECT_EQ(engine.world().contentErrorCount(), before);
  // Draw, Fire, FireLast and Reload each have one transition, to Stand. Any-state transitions are
  // kept in a list of their own.
  EXPECT_EQ(gun->transitions().size(), 4u);
  EXPECT_EQ(enemy->anyStateTransitions().size(), 1u);
  // The state stores the parameter's index, resolved from the name given to the builder.
  EXPECT_EQ(shotgun->states()[static_cast<std::size_t>(shotgun->stateIndex("FPSHand|ReloadInsert"))].speedParameter,
            shotgun->parameterIndex("ReloadSpeed"));
}

struct MistakeCase {
  const char* name;
  void (*mistake)(AnimatorControllerBuilder&);   // Added to a sound two-state controller
  void (*check)(const AnimatorController&);      // What is left of it
};

class ControllerMistakeTest : public EngineTest, public ::testing::WithParamInterface<MistakeCase> {};

// Each mistake is one content error; the faulty piece is dropped or clamped, the rest works.
TEST_P(ControllerMistakeTest, ReportedOnceAndTheRestWorks) {
  AnimatorControllerBuilder b("Faulty");
  b.floatParameter("Speed").boolParameter("Go").triggerParameter("Hit");
  // Transitions and events attach to the state declared last. B is declared after A, so a row that
  // adds one without naming a new state puts it on B.
  b.state("A", 1.0f).looping().transitionTo("B").when("Go");
  b.state("B", 0.5f);
  GetParam().mistake(b);
  const auto c = b.build();
  // An absolute count: it relies on the world starting without content errors. Reading it after
  // build() covers mistakes noticed either when declared or when built.
  EXPECT_EQ(engine.world().contentErrorCount(), 1);
  GetParam().check(*c);
  EXPECT_GE(c->stateIndex("A"), 0);
  EXPECT_GE(c->stateIndex("B"), 0);
}

// Checks that the faulty transition was dropped entirely and that A's transition to B is what
// remains. It returns void because ASSERT_EQ leaves the function with a plain return, here before
// index 0 of a list of the wrong size is read.
void onlyTheSoundTransitionLeft(const AnimatorController& c) {
  ASSERT_EQ(c.transitions().size(), 1u);
  EXPECT_EQ(c.transitions()[0].to, c.stateIndex("B"));
  EXPECT_TRUE(c.anyStateTransitions().empty());
}

// Faulty transitions are dropped, whereas bad numbers are replaced and their state, event or
// transition is kept. An unknown default state falls back to index 0, the first state declared.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerMistakeTest,
    ::testing::Values(
        MistakeCase{"UnknownDestination", [](AnimatorControllerBuilder& b) { b.transitionTo("C").when("Go"); },
                    onlyTheSoundTransitionLeft},
        MistakeCase{"UnknownConditionParameter", [](AnimatorControllerBuilder& b) { b.transitionTo("A").when("Gone"); },
                    onlyTheSoundTransitionLeft},
        MistakeCase{"IfOnAFloat", [](AnimatorControllerBuilder& b) { b.transitionTo("A").when("Speed"); },
                    onlyTheSoundTransitionLeft},
        MistakeCase{"IfNotOnATrigger", [](AnimatorControllerBuilder& b) { b.anyStateTo("A").whenNot("Hit"); },
                    onlyTheSoundTransitionLeft},
        MistakeCase{"GreaterOnABool",
                    [](AnimatorControllerBuilder& b) { b.transitionTo("A").when("Go", AnimatorConditionMode::Greater, 0.0f); },
                    onlyTheSoundTransitionLeft},
        MistakeCase{"NeitherConditionNorExitTime", [](AnimatorControllerBuilder& b) { b.transitionTo("A").fade(0.1f); },
                    onlyTheSoundTransitionLeft},
        MistakeCase{"ZeroClipLength", [](AnimatorControllerBuilder& b) { b.state("C", 0.0f); },
                    [](const AnimatorController& c) {
                      // A zero length becomes 1 s.
                      EXPECT_EQ(c.states()[static_cast<std::size_t>(c.stateIndex("C"))].lengthSeconds, 1.0f);
                    }},
        MistakeCase{"EventPastTheClip", [](AnimatorControllerBuilder& b) { b.event(0.75f, "OnMagIn"); },
                    [](const AnimatorController& c) {
                      const AnimatorState& s = c.states()[static_cast<std::size_t>(c.stateIndex("B"))];
                      ASSERT_EQ(s.events.size(), 1u);
                      // The event asked for 0.75 s on B's 0.5 s clip; it is moved to the clip's
                      // end, not removed.
                      EXPECT_EQ(s.events[0].timeSeconds, 0.5f);
                    }},
        MistakeCase{"UnknownDefaultState", [](AnimatorControllerBuilder& b) { b.defaultState("Z"); },
                    [](const AnimatorController& c) { EXPECT_EQ(c.defaultState(), 0); }},
        MistakeCase{"UnknownSpeedParameter", [](AnimatorControllerBuilder& b) { b.speedParameter("ReloadSpeed"); },
                    [](const AnimatorController& c) {
                      // -1 means the state has no speed parameter; B itself stays usable.
                      EXPECT_EQ(c.states()[static_cast<std::size_t>(c.stateIndex("B"))].speedParameter, -1);
                    }},
        MistakeCase{"SpeedParameterNotAFloat", [](AnimatorControllerBuilder& b) { b.speedParameter("Go"); },
                    [](const AnimatorController& c) {
                      EXPECT_EQ(c.states()[static_cast<std::size_t>(c.stateIndex("B"))].speedParameter, -1);
                    }},
        MistakeCase{"StateDeclaredTwice",
                    [](AnimatorControllerBuilder& b) { b.state("A", 3.0f).transitionTo("B").exitTime(1.0f); },
                    [](const AnimatorController& c) {
                      // Declaring A again adds no third state but makes A the current one, so the
                      // transition that follows is attached to it, beside the one it had.
                      ASSERT_EQ(c.states().size(), 2u);
                      EXPECT_EQ(c.states()[0].lengthSeconds, 1.0f) << "the first declaration is kept";
                      EXPECT_EQ(c.states()[0].transitions.size(), 2u) << "the second one's transition joins it";
                    }},
        MistakeCase{"ParameterDeclaredTwice", [](AnimatorControllerBuilder& b) { b.intParameter("Go"); },
                    [](const AnimatorController& c) {
                      // Speed, Go and Hit: the second "Go" is not added, and the first one's type
                      // wins over the later integer.
                      ASSERT_EQ(c.parameters().size(), 3u);
                      EXPECT_EQ(c.parameters()[static_cast<std::size_t>(c.parameterIndex("Go"))].type,
                                AnimatorParameterType::Bool);
                    }},
        MistakeCase{"NegativeFade", [](AnimatorControllerBuilder& b) { b.transitionTo("A").exitTime(1.0f).fade(-1.0f); },
                    [](const AnimatorController& c) {
                      ASSERT_EQ(c.transitions().size(), 2u);
                      // Index 1 is the added transition. Its fade of -1 is raised to 0, giving an
                      // immediate switch rather than a lost transition.
                      EXPECT_EQ(c.transitions()[1].fadeSeconds, 0.0f);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimationTest, ControllerWithoutStatesIsReportedAndStandsStill) {
  const int before = engine.world().contentErrorCount();
  Recorder* r = animated(AnimatorControllerBuilder("Empty").floatParameter("Speed").build());
  EXPECT_EQ(engine.world().contentErrorCount() - before, 1);
  Animator& a = r->animator();
  frames(10);
  // With no state to name, the query gives an empty name, and ten frames leave the time at zero.
  EXPECT_EQ(a.currentStateName(), "");
  EXPECT_EQ(a.normalizedTime(), 0.0f);
  a.setFloat("Speed", 2.0f);
  EXPECT_EQ(a.getFloat("Speed"), 2.0f) << "its parameters still work";
}

}  // namespace
}  // namespace ob::test
