// The camera field-of-view tweener on a stepped clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/render/tween_fov.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

// The tween runs from 60 to 30 degrees in one second, so a straight run changes 30 degrees a
// second. It is left disabled so that it does not move until a test starts it; the play calls have
// to get it going again.
class TweenFovTest : public test::EngineTest {
 protected:
  Camera* cam = nullptr;
  TweenFov* tween = nullptr;
  void SetUp() override {
    GameObject* o = createObject("Camera");
    cam = o->addComponent<Camera>();
    cam->fieldOfView = 60.0f;
    tween = o->addComponent<TweenFov>();
    tween->from = 60.0f;
    tween->to = 30.0f;
    tween->duration = 1.0f;
    tween->setEnabled(false);
  }
};

// The steps are functions because the table exists before the tween does; each is handed the
// fixture's tween when its test runs.
struct FovCase {
  const char* name;
  std::function<void(TweenFov&)> setup;   // Before starting
  std::function<void(TweenFov&)> start;
  float timeScale;
  float seconds;                          // Of real time after starting
  float fov;                              // Expected field of view, degrees
  bool playing;
};

// A quarter second of reverse from 30 gives 37.5, and a 0.5 s delay leaves 0.25 of 0.75 s, so
// 52.5. Ease in-out at 0.25 is 3 * 0.0625 - 2 * 0.015625 = 0.15625, about 55.3 degrees. A frozen
// tween still counts as playing.
const FovCase kFovCases[] = {
    {"ForwardHalfway", [](TweenFov&) {}, [](TweenFov& t) { t.playForward(); }, 1.0f, 0.5f, 45.0f, true},
    {"ForwardToTheEndThenStops", [](TweenFov&) {}, [](TweenFov& t) { t.playForward(); }, 1.0f, 1.5f, 30.0f, false},
    {"RealTimeWhileTheGameIsFrozen", [](TweenFov&) {}, [](TweenFov& t) { t.playForward(); }, 0.0f, 0.5f, 45.0f, true},
    {"ScaledTimeFreezesWithTheGame", [](TweenFov& t) { t.ignoreTimeScale = false; }, [](TweenFov& t) { t.playForward(); },
     0.0f, 0.5f, 60.0f, true},
    {"ReverseFromTheEnd", [](TweenFov& t) { t.sample(1.0f); }, [](TweenFov& t) { t.playReverse(); }, 1.0f, 0.25f, 37.5f, true},
    {"ReverseBackToTheStart", [](TweenFov& t) { t.sample(1.0f); }, [](TweenFov& t) { t.playReverse(); }, 1.0f, 1.2f, 60.0f, false},
    {"RestartBeginsAgainFromFrom", [](TweenFov& t) { t.sample(0.8f); }, [](TweenFov& t) { t.restart(); }, 1.0f, 0.25f, 52.5f, true},
    {"EaseInOutIsSlowAtFirst", [](TweenFov& t) { t.curve = TweenCurve::EaseInOut; }, [](TweenFov& t) { t.playForward(); }, 1.0f,
     0.25f, 60.0f - 30.0f * 0.15625f, true},
    {"DelayWaitsFirst", [](TweenFov& t) { t.delay = 0.5f; }, [](TweenFov& t) { t.playForward(); }, 1.0f, 0.75f, 52.5f, true},
    {"CustomCurveMayOvershootButStaysAnAngle",
     [](TweenFov& t) {
       // At 0.9 s the curve gives 1.8, which would be 60 + 110 * 1.8 = 258 degrees; the expected
       // 179 shows that the result is held below a half turn.
       t.to = 170.0f;
       t.curve = TweenCurve::Custom;
       t.customCurve = AnimationCurve::linear(0.0f, 0.0f, 1.0f, 2.0f);
     },
     [](TweenFov& t) { t.playForward(); }, 1.0f, 0.9f, 179.0f, true},
};

class TweenFovCaseTest : public TweenFovTest, public ::testing::WithParamInterface<FovCase> {};

// One frame runs before the setup, so the tween is changed on an engine already under way. The
// tolerance of 0.6 degrees equals 0.02 s of a straight run and leaves room for the clock's steps.
TEST_P(TweenFovCaseTest, FieldOfViewAfterPlaying) {
  const FovCase& c = GetParam();
  frame();
  c.setup(*tween);
  Time::setTimeScale(c.timeScale);
  c.start(*tween);
  advance(c.seconds);
  EXPECT_NEAR(cam->fieldOfView, c.fov, 0.6f);
  EXPECT_EQ(tween->isPlaying(), c.playing);
}

INSTANTIATE_TEST_SUITE_P(Cases, TweenFovCaseTest, ::testing::ValuesIn(kFovCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A given target takes the place of the camera on the tween's own object, which must stay at 60.
// Running past the end lands exactly on the final value, hence the tight tolerance.
TEST_F(TweenFovTest, DrivesAnotherCameraWhenGivenOne) {
  Camera* other = createObject("Other")->addComponent<Camera>();
  other->fieldOfView = 90.0f;
  tween->target = other;
  tween->playForward();
  advance(1.1f);
  EXPECT_NEAR(other->fieldOfView, 30.0f, 1e-4f);
  EXPECT_EQ(cam->fieldOfView, 60.0f);
}

// Neither a target nor a camera on the object is there to drive, yet the tween must still run out
// its time and stop.
TEST_F(TweenFovTest, WithoutACameraNothingBreaks) {
  GameObject* o = createObject("Lonely");
  TweenFov* t = o->addComponent<TweenFov>();
  t->playForward();
  advance(1.5f);
  EXPECT_FALSE(t->isPlaying());
}

}  // namespace
}  // namespace ob
