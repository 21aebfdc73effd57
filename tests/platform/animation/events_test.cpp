// Clip events: order, timing, playback speed, loops, large steps, frozen time, and handlers that
// switch or stop the animator while it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation_fixture.h"
#include "platform/core/log.h"

namespace ob::test {
namespace {

constexpr float kLargeFrame = 1.0f / 3.0f;   // The longest frame the engine allows

struct ReloadTimingCase {
  const char* name;
  float reloadSpeed;     // "ReloadSpeed" parameter
  float animatorSpeed;   // Animator::setSpeed
  float timeScale;
  float frameSeconds;    // Real seconds per frame
};

class ReloadTimingTest : public AnimationTest, public ::testing::WithParamInterface<ReloadTimingCase> {};

// A magazine reload fires its four events in clip order, each in the frame in which the clip
// reaches it: clip time / (reload speed x animator speed) game seconds after the reload began.
TEST_P(ReloadTimingTest, ReloadEventsFireInOrderAtTheirTimes) {
  const ReloadTimingCase& c = GetParam();
  Recorder* r = animated(magazineGun(), "Glock");
  Animator& a = r->animator();
  run(1.0f, kFrame);
  ASSERT_EQ(a.currentStateName(), "FPSHand|Stand") << "the draw clip hands over to the idle pose";
  ASSERT_EQ(r->names(), std::vector<std::string>{"OnDraw"});

  Time::setTimeScale(c.timeScale);
  a.setFloat("ReloadSpeed", c.reloadSpeed);
  a.setSpeed(c.animatorSpeed);
  r->heard.clear();
  const double start = Time::time();
  a.crossFade("FPSHand|Reload", 0.01f);
  const double rate = static_cast<double>(c.reloadSpeed) * c.animatorSpeed;   // Clip seconds per game second
  run(static_cast<float>(2.0 / rate) + 0.3f, c.frameSeconds);

  const struct {
    const char* message;
    double clipSeconds;
  } expected[] = {{"OnMagOut", 0.3}, {"OnMagIn", 1.1}, {"OnBoltPulled", 1.6}, {"OnReloadEnd", 1.9}};
  ASSERT_EQ(r->heard.size(), std::size(expected));
  const double frameGame = static_cast<double>(c.frameSeconds) * c.timeScale;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Heard& h = r->heard[i];
    const double due = expected[i].clipSeconds / rate;
    SCOPED_TRACE(expected[i].message);
    EXPECT_EQ(h.message, expected[i].message);
    EXPECT_EQ(h.state, "FPSHand|Reload");
    EXPECT_GE(h.atSeconds - start, due - 1e-5) << "fired before the clip reached it";
    EXPECT_LT(h.atSeconds - start, due + frameGame + 1e-5) << "fired a frame late";
    EXPECT_NEAR(h.normalizedTime, expected[i].clipSeconds / 2.0, 1e-5) << "fired off its clip time";
  }
  EXPECT_EQ(a.currentStateName(), "FPSHand|Stand") << "the reload clip leaves for the idle pose at its end";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadTimingTest,
    ::testing::Values(ReloadTimingCase{"BaseSpeed", 1.0f, 1.0f, 1.0f, kFrame},
                      ReloadTimingCase{"OneUpgradeDoublesTheSpeed", 2.0f, 1.0f, 1.0f, kFrame},
                      ReloadTimingCase{"TenUpgrades", 11.0f, 1.0f, 1.0f, kFrame},
                      ReloadTimingCase{"SlowerThanBase", 0.5f, 1.0f, 1.0f, kFrame},
                      ReloadTimingCase{"HalfAnimatorSpeed", 1.0f, 0.5f, 1.0f, kFrame},
                      ReloadTimingCase{"HalfTimeScale", 1.0f, 1.0f, 0.5f, kFrame},
                      ReloadTimingCase{"LargeSteps", 1.0f, 1.0f, 1.0f, kLargeFrame},
                      ReloadTimingCase{"TenUpgradesInLargeSteps", 11.0f, 1.0f, 1.0f, kLargeFrame}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoopCase {
  const char* name;
  int frames;   // Frames over 0.97 s
};

class LoopingEventsTest : public AnimationTest, public ::testing::WithParamInterface<LoopCase> {};

// A 0.1 s loop with events at its start, middle and end: every pass fires each once, in clip
// order, however the 0.97 s are cut into frames. The end of one pass and the start of the next
// are the same moment: "Step" (end) comes before "Tick" (start).
TEST_P(LoopingEventsTest, EachPassFiresEveryEventOnceInOrder) {
  const auto loop = AnimatorControllerBuilder("Loop")
                        .state("Spin", 0.1f).looping().event(0.0f, "Tick").event(0.05f, "Tock").event(0.1f, "Step")
                        .build();
  Recorder* r = animated(loop);
  const float frame = 0.97f / static_cast<float>(GetParam().frames);
  engine.runFrames(GetParam().frames, frame);

  std::vector<std::string> expected{"Tick", "Tock"};
  std::vector<float> expectedTimes{0.0f, 0.5f};
  for (int pass = 1; pass <= 9; ++pass) {
    expected.insert(expected.end(), {"Step", "Tick", "Tock"});
    expectedTimes.insert(expectedTimes.end(), {float(pass), float(pass), float(pass) + 0.5f});
  }
  ASSERT_EQ(r->names(), expected);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(r->heard[i].normalizedTime, expectedTimes[i], 1e-4) << "event " << i << " " << expected[i];
  EXPECT_NEAR(r->animator().normalizedTime(), 9.7f, 1e-3) << "normalised time counts the passes";
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopingEventsTest,
                         ::testing::Values(LoopCase{"HundredPerSecond", 97}, LoopCase{"SixtyPerSecond", 58},
                                           LoopCase{"OnePassPerFrame", 10}, LoopCase{"ThreePassesPerFrame", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Entering the loop of LoopingEventsTest part-way through a later pass: the passes before it are
// skipped with their events, and from there each event fires once at its own time.
struct LoopEntryCase {
  const char* name;
  float from;    // Normalised time entered at
  float fade;    // 0: play()
  std::vector<std::string> expected;   // Over the next 1.4 passes
  std::vector<float> expectedTimes;
};
void PrintTo(const LoopEntryCase& c, std::ostream* os) { *os << c.name; }

class LoopEntryTest : public AnimationTest, public ::testing::WithParamInterface<LoopEntryCase> {};

TEST_P(LoopEntryTest, EnteringALaterPassSkipsTheEarlierPassesEvents) {
  const LoopEntryCase& c = GetParam();
  const auto loop = AnimatorControllerBuilder("Loop")
                        .state("Idle", 1.0f).looping()
                        .state("Spin", 0.1f).looping().event(0.0f, "Tick").event(0.05f, "Tock").event(0.1f, "Step")
                        .defaultState("Idle")
                        .build();
  Recorder* r = animated(loop);
  frame();
  if (c.fade > 0.0f) r->animator().crossFade("Spin", c.fade, c.from);
  else r->animator().play("Spin", c.from);
  engine.runFrames(14, 0.01f);
  ASSERT_EQ(r->names(), c.expected);
  for (std::size_t i = 0; i < c.expected.size(); ++i)
    EXPECT_NEAR(r->heard[i].normalizedTime, c.expectedTimes[i], 1e-3) << "event " << i << " " << c.expected[i];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopEntryTest,
    ::testing::Values(LoopEntryCase{"PlayInTheThirdPass", 2.7f, 0.0f, {"Step", "Tick", "Tock", "Step", "Tick"}, {3, 3, 3.5f, 4, 4}},
                      LoopEntryCase{"CrossFadeInTheThirdPass", 2.7f, 0.05f, {"Step", "Tick", "Tock", "Step", "Tick"}, {3, 3, 3.5f, 4, 4}},
                      LoopEntryCase{"PlayAtTheTenthPassStart", 10.0f, 0.0f, {"Tick", "Tock", "Step", "Tick"}, {10, 10.5f, 11, 11}}),
    [](const auto& info) { return std::string(info.param.name); });

class LaterPassSwitchTest : public AnimationTest, public ::testing::WithParamInterface<LoopCase> {};

// The second pass's event switches to another state: the switch happens at that event's own
// moment (0.15 s), even when one frame covers several passes, so the new state gets the rest.
TEST_P(LaterPassSwitchTest, SwitchHappensAtTheEventsOwnTime) {
  const auto c = AnimatorControllerBuilder("Passes")
                     .state("Spin", 0.1f).looping().event(0.05f, "Tick")
                     .state("Target", 1.0f)
                     .build();
  Recorder* r = animated(c);
  r->react = [](Recorder& rec, const std::string&) {
    if (rec.count("Tick") == 2) rec.animator().play("Target");
  };
  const float frame = 0.3f / static_cast<float>(GetParam().frames);
  engine.runFrames(GetParam().frames, frame);
  EXPECT_EQ(r->count("Tick"), 2);
  EXPECT_EQ(r->animator().currentStateName(), "Target");
  EXPECT_NEAR(r->animator().normalizedTime(), 0.3f - 0.15f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, LaterPassSwitchTest,
                         ::testing::Values(LoopCase{"TwentyFrames", 20}, LoopCase{"OneFrame", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimationTest, EventsFireInClipOrderAndTiesInDeclarationOrder) {
  const auto c = AnimatorControllerBuilder("Order")
                     .state("Once", 1.0f).event(0.2f, "Tock").event(0.1f, "Tick").event(0.2f, "Step").event(0.0f, "Die")
                     .build();
  Recorder* r = animated(c);
  run(1.5f, kFrame);
  EXPECT_EQ(r->names(), (std::vector<std::string>{"Die", "Tick", "Tock", "Step"}));
  run(1.0f, kFrame);
  EXPECT_EQ(r->heard.size(), 4u) << "a clip that does not loop fires its events once";
}

struct FreezeCase {
  const char* name;
  void (*freeze)(Animator&);
  void (*thaw)(Animator&);
};

class FreezeTest : public AnimationTest, public ::testing::WithParamInterface<FreezeCase> {};

// Frozen mid-fade with a trigger waiting: nothing moves, fires or transitions until thawed.
TEST_P(FreezeTest, NothingMovesUntilThawed) {
  Recorder* r = animated(chasingEnemy(), "Zombie");
  Animator& a = r->animator();
  a.setFloat("SpeedMultiplier", 1.0f);
  run(0.1f, kFrame);
  ASSERT_EQ(a.currentStateName(), "Walk");
  ASSERT_TRUE(a.isInTransition());

  GetParam().freeze(a);
  a.setTrigger("Attack");
  const float weight = a.blendWeight();
  const float walk = a.normalizedTime();
  const float idle = a.previousNormalizedTime();
  frames(300);
  EXPECT_EQ(a.currentStateName(), "Walk");
  EXPECT_TRUE(a.isInTransition());
  EXPECT_EQ(a.blendWeight(), weight);
  EXPECT_EQ(a.normalizedTime(), walk);
  EXPECT_EQ(a.previousNormalizedTime(), idle);
  EXPECT_TRUE(a.getBool("Attack")) << "no transition took the trigger while frozen";
  EXPECT_TRUE(r->heard.empty());

  GetParam().thaw(a);
  frame();
  EXPECT_EQ(a.currentStateName(), "Attack");
  EXPECT_FALSE(a.getBool("Attack"));
  run(0.5f, kFrame);
  EXPECT_EQ(r->names(), std::vector<std::string>{"Strike"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreezeTest,
    ::testing::Values(FreezeCase{"TimeScaleZero", [](Animator&) { Time::setTimeScale(0.0f); },
                                 [](Animator&) { Time::setTimeScale(1.0f); }},
                      FreezeCase{"AnimatorSpeedZero", [](Animator& a) { a.setSpeed(0.0f); },
                                 [](Animator& a) { a.setSpeed(1.0f); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShellCase {
  const char* name;
  float frameSeconds;
  float reloadSpeed;
};

class ShellReloadTest : public AnimationTest, public ::testing::WithParamInterface<ShellCase> {};

// A shell-by-shell reload is a loop the gun drives from the events: on OnAfterInsert it
// cross-fades to another shell or to the closing clip. Each switch happens at the event's exact
// clip time and the rest of the step plays in the new clip, so large frames give the same events
// at the same clip times as small ones.
TEST_P(ShellReloadTest, EventDrivenLoopKeepsItsTimingAtAnyFrameSize) {
  const ShellCase& c = GetParam();
  Recorder* r = animated(insertionGun(), "M870");
  Animator& a = r->animator();
  a.setFloat("ReloadSpeed", c.reloadSpeed);
  struct Magazine {
    int capacity = 6;
    int loaded = 2;
    int reserve = 3;
  } mag;
  r->react = [&mag](Recorder& rec, const std::string& message) {
    if (message == "OnAmmoInsertion") {
      --mag.reserve;
      ++mag.loaded;
    } else if (message == "OnAfterInsert") {
      const bool more = mag.loaded < mag.capacity && mag.reserve > 0;
      rec.animator().crossFade(more ? "FPSHand|ReloadInsert" : "FPSHand|ReloadEnd", 0.01f);
    }
  };
  frames(3);
  const double start = Time::time();
  a.crossFade("FPSHand|ReloadStart", 0.01f);
  run(3.0f / c.reloadSpeed, c.frameSeconds);

  struct Expected {
    const char* message;
    const char* state;
    double atClipSeconds;   // Since the reload began, at speed 1
    float normalizedTime;
  };
  std::vector<Expected> expected;
  for (int shell = 0; shell < 3; ++shell) {
    const char* state = shell == 0 ? "FPSHand|ReloadStart" : "FPSHand|ReloadInsert";
    const double base = 0.45 * shell;
    expected.push_back({"OnBeforeInsert", state, base + 0.1, 0.2f});
    expected.push_back({"OnAmmoInsertion", state, base + 0.25, 0.5f});
    expected.push_back({"OnAfterInsert", state, base + 0.45, 0.9f});
  }
  expected.push_back({"OnPump", "FPSHand|ReloadEnd", 1.5, 0.5f});
  expected.push_back({"OnReloadEnd", "FPSHand|ReloadEnd", 1.6, 0.25f / 0.3f});

  ASSERT_EQ(r->heard.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Heard& h = r->heard[i];
    const double due = expected[i].atClipSeconds / c.reloadSpeed;
    SCOPED_TRACE(std::to_string(i) + " " + expected[i].message);
    EXPECT_EQ(h.message, expected[i].message);
    EXPECT_EQ(h.state, expected[i].state);
    EXPECT_NEAR(h.normalizedTime, expected[i].normalizedTime, 1e-5);
    EXPECT_GE(h.atSeconds - start, due - 1e-5);
    EXPECT_LT(h.atSeconds - start, due + c.frameSeconds + 1e-5);
  }
  EXPECT_EQ(mag.loaded, 5);
  EXPECT_EQ(mag.reserve, 0);
  EXPECT_EQ(a.currentStateName(), "FPSHand|Stand");
  EXPECT_NEAR(a.normalizedTime(), (Time::time() - start) - 1.65 / c.reloadSpeed, 1e-4)
      << "the idle clip (speed 1, 1 s) plays every moment after the closing clip ended";
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellReloadTest,
                         ::testing::Values(ShellCase{"SmallFrames", kFrame, 1.0f},
                                           ShellCase{"SeventhSecondFrames", 1.0f / 7.0f, 1.0f},
                                           ShellCase{"LargeFrames", kLargeFrame, 1.0f},
                                           ShellCase{"DoubleSpeedLargeFrames", kLargeFrame, 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  void (*stop)(Recorder&);
};

class HandlerStopsAnimatorTest : public AnimationTest, public ::testing::WithParamInterface<StopCase> {};

// Three events at the same moment; the first one's handler stops the animator. The others never
// fire and nothing runs on a stopped animator afterwards.
TEST_P(HandlerStopsAnimatorTest, LaterEventsDoNotFire) {
  const auto c = AnimatorControllerBuilder("Burst")
                     .state("Burst", 0.1f).looping().event(0.05f, "Tick").event(0.05f, "Tock").event(0.05f, "Step")
                     .build();
  Recorder* r = animated(c);
  std::vector<std::string> seen;   // Outlives the recorder, which some rows destroy
  r->react = [&seen, stop = GetParam().stop](Recorder& rec, const std::string& message) {
    seen.push_back(message);
    if (message == "Tick") stop(rec);
  };
  run(1.0f, kFrame);
  EXPECT_EQ(seen, std::vector<std::string>{"Tick"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandlerStopsAnimatorTest,
    ::testing::Values(StopCase{"DeactivatesTheObject", [](Recorder& r) { r.gameObject().setActive(false); }},
                      StopCase{"DisablesTheAnimator", [](Recorder& r) { r.animator().setEnabled(false); }},
                      StopCase{"DestroysTheObjectAtOnce", [](Recorder& r) { destroyImmediate(&r.gameObject()); }},
                      StopCase{"RemovesTheController", [](Recorder& r) { r.animator().setController(nullptr); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimationTest, EventWithoutReceiverWarnsOnce) {
  const auto c = AnimatorControllerBuilder("Deaf").state("Spin", 0.1f).looping().event(0.05f, "Nobody").build();
  createObject("Deaf")->addComponent<Animator>(c);
  const int before = log::warningCount();
  run(1.0f, kFrame);
  EXPECT_EQ(log::warningCount() - before, 1) << "ten passes, one warning";
}

}  // namespace
}  // namespace ob::test
