// Tweeners: play forward and backward, restart, styles, delay, curves, and real time at time scale 0.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ob::test {
namespace {

// Runs tweeners over simulated frames and reads back the values they write to images, labels and
// transforms. A tweener turns elapsed time into a linear factor from 0 to 1, shapes it with its
// curve and blends from and to with the result. The play calls enable it and set its direction,
// and reaching an end in the Once style disables it again. The fixture's ring lasts one second, so
// its expected values can be read straight off the elapsed time. Curves are also tested alone,
// without the engine.
constexpr float kTol = 1e-3f;

// A countdown ring: an image whose fill runs 1 -> 0 over one second.
class TweenTest : public UiTest {
 protected:
  Image* ring = nullptr;
  TweenFill* fill = nullptr;

  void SetUp() override {
    ring = makeImage("Ring", makeCanvas(), {0, 0, 100, 100});
    ring->fillMethod = FillMethod::Radial360;
    fill = ring->gameObject().addComponent<TweenFill>();
    fill->from = 1.0f;
    fill->to = 0.0f;
    fill->duration = 1.0f;
    // An enabled tweener plays from the start, so without this the ring would already be moving
    // before a test makes its first call.
    fill->setEnabled(false);   // Waits to be played
  }
  // Converts to whole frames at 60 a second. Adding 0.5 before truncating rounds to the nearest
  // frame, so a product just under a whole number doesn't lose one: 0.25 s gives 15.
  void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
};

TEST_F(TweenTest, StaysStillUntilPlayed) {
  ring->fillAmount = 0.7f;
  seconds(0.5f);
  EXPECT_EQ(ring->fillAmount, 0.7f);
  EXPECT_FALSE(fill->isPlaying());
}

// A play call continues from the current factor, while restart() goes back to 0. Forward 0.25 s
// leaves the fill at 0.75, and another second clamps it at 0. Reverse for 0.5 s brings it to 0.5,
// and turning forward for 0.25 s takes it on to 0.25.
TEST_F(TweenTest, ForwardThenBackwardThenRestart) {
  fill->playForward();
  seconds(0.25f);
  EXPECT_NEAR(ring->fillAmount, 0.75f, kTol);
  seconds(1.0f);
  EXPECT_NEAR(ring->fillAmount, 0.0f, kTol);   // Stops at the end
  EXPECT_FALSE(fill->isPlaying());             // And disables itself

  fill->playReverse();
  seconds(0.5f);
  EXPECT_NEAR(ring->fillAmount, 0.5f, kTol);
  EXPECT_FALSE(fill->forward());
  fill->playForward();                           // Turn round midway
  seconds(0.25f);
  EXPECT_NEAR(ring->fillAmount, 0.25f, kTol);

  ring->fillAmount = 1.0f;
  fill->restart();                               // The whole run again, shown at once
  EXPECT_NEAR(ring->fillAmount, 1.0f, kTol);
  EXPECT_NEAR(fill->factor(), 0.0f, kTol);
  seconds(0.5f);
  EXPECT_NEAR(ring->fillAmount, 0.5f, kTol);
  EXPECT_TRUE(fill->isPlaying());
}

// The beginning depends on the direction set by the last play call: factor 0, so from, when going
// forward, and factor 1, so to, in reverse.
TEST_F(TweenTest, ResetToBeginningShowsTheStartOfTheDirection) {
  fill->playForward();
  seconds(0.5f);
  fill->resetToBeginning();
  EXPECT_NEAR(ring->fillAmount, 1.0f, kTol);
  fill->playReverse();
  seconds(0.25f);   // Reverse from the start does nothing more: it is already there
  fill->resetToBeginning();   // The beginning of a reverse run is the end value
  EXPECT_NEAR(ring->fillAmount, 0.0f, kTol);
}

struct ClockCase {
  const char* name;
  float timeScale;
  bool ignoreTimeScale;
  // The fill is 1 minus the time elapsed on the chosen clock. At half speed, 0.5 s of frames is
  // 0.25 s of game time, leaving 0.75; frozen game time leaves it at 1.
  float expectedAfterHalfSecond;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

const ClockCase kClockCases[] = {
    {"RealTimeAtNormalSpeed", 1.0f, true, 0.5f},
    {"RealTimeWhileFrozen", 0.0f, true, 0.5f},       // Pop-ups animate over a frozen game
    {"RealTimeInSlowMotion", 0.5f, true, 0.5f},
    {"GameTimeWhileFrozen", 0.0f, false, 1.0f},
    {"GameTimeInSlowMotion", 0.5f, false, 0.75f},
};

class TweenClockTest : public TweenTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(TweenClockTest, RunsOnTheChosenClock) {
  const ClockCase& c = GetParam();
  Time::setTimeScale(c.timeScale);
  fill->ignoreTimeScale = c.ignoreTimeScale;
  fill->restart();
  seconds(0.5f);
  EXPECT_NEAR(ring->fillAmount, c.expectedAfterHalfSecond, kTol);
}

INSTANTIATE_TEST_SUITE_P(Cases, TweenClockTest, ::testing::ValuesIn(kClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StyleCase {
  const char* name;
  TweenStyle style;
  float delay;
  float at;            // Seconds after restart()
  // Time past the delay, folded by the style. At 1.25 s a loop has wrapped to 0.25, while a
  // ping-pong is on its way back at 1 - 0.25 = 0.75. With a delay of 0.5, 0.75 s gives 0.25.
  float factor;        // Expected linear position
  // Stays true while a delay is being waited out; Loop and PingPong go on past the duration, and
  // only Once ends.
  bool playing;
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

const StyleCase kStyleCases[] = {
    {"OnceMidway", TweenStyle::Once, 0.0f, 0.25f, 0.25f, true},
    {"OnceHoldsTheEnd", TweenStyle::Once, 0.0f, 1.5f, 1.0f, false},
    {"LoopWraps", TweenStyle::Loop, 0.0f, 1.25f, 0.25f, true},
    {"LoopWrapsTwice", TweenStyle::Loop, 0.0f, 2.5f, 0.5f, true},
    {"PingPongComesBack", TweenStyle::PingPong, 0.0f, 1.25f, 0.75f, true},
    {"PingPongGoesOutAgain", TweenStyle::PingPong, 0.0f, 2.25f, 0.25f, true},
    {"DelayHolds", TweenStyle::Once, 0.5f, 0.4f, 0.0f, true},
    {"DelayThenRuns", TweenStyle::Once, 0.5f, 0.75f, 0.25f, true},
    {"DelayThenFinishes", TweenStyle::Once, 0.5f, 1.6f, 1.0f, false},
};

class TweenStyleTest : public TweenTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(TweenStyleTest, PositionFollowsStyleAndDelay) {
  const StyleCase& c = GetParam();
  fill->style = c.style;
  fill->delay = c.delay;
  // Style and delay are set first, so the run that starts here uses them from its first frame.
  fill->restart();
  seconds(c.at);
  EXPECT_NEAR(fill->factor(), c.factor, kTol);
  EXPECT_EQ(fill->isPlaying(), c.playing);
}

INSTANTIATE_TEST_SUITE_P(Cases, TweenStyleTest, ::testing::ValuesIn(kStyleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, FinishingRunsItsBindingOnceEachRun) {
  Counter* counter = createObject("Listener")->addComponent<Counter>();
  fill->onFinished.add(counter, "Hit");
  fill->restart();
  // Twice the duration, so a binding that fired again after the end would be counted.
  seconds(2.0f);
  EXPECT_EQ(counter->hits, 1);
  fill->playReverse();
  seconds(2.0f);
  EXPECT_EQ(counter->hits, 2);   // Reaching the start going back also finishes a run
}

// A warning that pops up and away again: scale 0 -> 1 -> 0 on a key-framed curve.
TEST_F(UiTest, ScalePopFollowsItsCurveAndEndsClosed) {
  GameObject* warning = makeElement("Warning", makeCanvas(), {0, 0, 100, 100});
  auto* pop = warning->addComponent<TweenScale>();
  pop->from = {0, 0, 0};
  pop->to = {1, 1, 1};
  pop->duration = 2.0f;
  pop->curve = TweenCurve::Custom;
  // Each key holds time, value, incoming tangent and outgoing tangent. Zero tangents flatten the
  // curve at all three keys, so it eases out of 0, into the peak and back down.
  pop->customCurve = AnimationCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}});
  pop->setEnabled(false);
  warning->transform().setLocalScale({0, 0, 0});
  pop->restart();
  // One of the two seconds: factor 0.5, exactly on the middle key, where the curve is 1.
  frames(60);
  EXPECT_NEAR(warning->transform().localScale().x, 1.0f, kTol);
  frames(30);
  EXPECT_NEAR(warning->transform().localScale().x, 0.5f, kTol);   // Symmetric keys: halfway down
  // That makes 130 frames, ten past the end at 120. The last key's value is then held, so the
  // scale can be compared with 0 exactly.
  frames(40);
  EXPECT_EQ(warning->transform().localScale().x, 0.0f);
}

TEST_F(UiTest, ColourAndPositionTweenersDriveTheirElements) {
  GameObject* canvas = makeCanvas();
  Image* flash = makeImage("Flash", canvas, {0, 0, 10, 10});
  auto* colour = flash->gameObject().addComponent<TweenColor>();
  colour->from = {1, 0, 0, 1};
  colour->to = {1, 0, 0, 0};
  // Half a second, so this fade has finished after the 30 frames below. The other three tweeners
  // keep the default duration and are expected to be halfway by then.
  colour->duration = 0.5f;
  auto* label = makeElement("Label", canvas, {0, 0, 10, 10})->addComponent<Text>();
  auto* fade = label->gameObject().addComponent<TweenColor>();
  fade->from = {1, 1, 1, 1};
  fade->to = {0, 0, 0, 1};
  fade->curve = TweenCurve::EaseIn;
  // A second tweener on the same object as the fade; each drives its own property and they run
  // side by side. On an element with a RectTransform it moves anchoredPosition, while the plain
  // Gate object moves by localPosition.
  auto* slide = label->gameObject().addComponent<TweenPosition>();
  slide->from = {0, 0, 0};
  slide->to = {100, 50, 0};
  GameObject* gate = createObject("Gate");   // Not an interface element: local position
  auto* open = gate->addComponent<TweenPosition>();
  open->from = {0, 0, 0};
  open->to = {0, 3, 0};
  frames(30);   // Enabled from the start: all of them play at once
  EXPECT_NEAR(flash->color.a, 0.0f, kTol);
  EXPECT_NEAR(label->color.r, 0.75f, kTol);   // Ease in: 1 - 0.5^2
  EXPECT_NEAR(label->gameObject().getComponent<RectTransform>()->anchoredPosition.x, 50.0f, kTol);
  EXPECT_NEAR(gate->transform().localPosition().y, 1.5f, kTol);
}

TEST_F(UiTest, TweenersAreClonedWithTheirTargetsRepointed) {
  GameObject* prefab = createTemplate("Popup");
  auto* rt = prefab->addComponent<RectTransform>();
  rt->sizeDelta = {10, 10};
  Image* image = prefab->addComponent<Image>();
  auto* t = prefab->addComponent<TweenFill>();
  // Points at the template's own image, so a clone that merely copied the reference would go on
  // animating the template.
  t->target = image;
  GameObject* canvas = makeCanvas();
  GameObject* copy = instantiate(*prefab, canvas);
  auto* copiedTween = copy->getComponent<TweenFill>();
  EXPECT_EQ(copiedTween->target.get(), copy->getComponent<Image>());
  frames(30);
  EXPECT_NEAR(copy->getComponent<Image>()->fillAmount, 0.5f, kTol);
  // Shows both that the copy's tweener does not write to the template's image and that the
  // template's own tweener has not run.
  EXPECT_EQ(image->fillAmount, 1.0f);   // The template is untouched
}

struct CurveCase {
  const char* name;
  AnimationCurve curve;
  float t;
  float expected;
};
void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

// Segments are cubic Hermite curves. linear() takes the start time and value, then the end time
// and value: from 60 at 0 to 40 at 2, time 1 reads 50. In the steep case, at 0.25 the outgoing
// tangent adds 4 * 0.140625 = 0.5625 and the end value 0.15625, together 0.71875. Outside the keys
// the nearest end value is held.
const CurveCase kCurveCases[] = {
    {"LinearMidway", AnimationCurve::linear(), 0.25f, 0.25f},
    {"LinearScaledRange", AnimationCurve::linear(0, 60, 2, 40), 1.0f, 50.0f},
    {"EaseInOutIsSymmetric", AnimationCurve::easeInOut(), 0.5f, 0.5f},
    {"EaseInOutStartsSlow", AnimationCurve::easeInOut(), 0.1f, 0.028f},
    {"HeldBeforeTheFirstKey", AnimationCurve::linear(1, 5, 2, 7), 0.0f, 5.0f},
    {"HeldAfterTheLastKey", AnimationCurve::linear(1, 5, 2, 7), 9.0f, 7.0f},
    {"ConstantEverywhere", AnimationCurve::constant(3), 0.7f, 3.0f},
    {"EmptyReadsZero", AnimationCurve{}, 0.5f, 0.0f},
    {"TangentsShapeTheSegment", AnimationCurve({{0, 0, 0, 2}, {1, 1, 2, 0}}), 0.5f, 0.5f},
    {"SteepTangentLeadsTheLine", AnimationCurve({{0, 0, 0, 4}, {1, 1, 0, 0}}), 0.25f, 0.71875f},
};

// Curves are plain values, so no engine fixture is needed.
class CurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTest, Evaluates) {
  const CurveCase& c = GetParam();
  EXPECT_NEAR(c.curve.evaluate(c.t), c.expected, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CurveTest, ::testing::ValuesIn(kCurveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys are added in the order 1, 0, 0.5 to show that addKey sorts them by time.
TEST(CurveKeysTest, AddedKeysStayInOrderAndPassThroughTheirValues) {
  AnimationCurve c;
  c.addKey(1.0f, 10.0f);
  c.addKey(0.0f, 0.0f);
  c.addKey(0.5f, 8.0f);
  ASSERT_EQ(c.keys.size(), 3u);
  EXPECT_EQ(c.keys[0].time, 0.0f);
  EXPECT_EQ(c.keys[2].time, 1.0f);
  // A Hermite segment meets its end values whatever the tangents are, so this holds without
  // knowing which tangents addKey picks.
  for (const CurveKey& k : c.keys) EXPECT_NEAR(c.evaluate(k.time), k.value, 1e-5f);
}

}  // namespace
}  // namespace ob::test
