// Scaled time: what freezes at time scale 0, what stretches at 0.5, and what keeps running.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace ob {
namespace {

// Counts every kind of timed work so one fixture shows which of them follow scaled time.
class Clockwork : public Component {
 public:
  int frames = 0;
  int fixedSteps = 0;
  int scheduledCalls = 0;
  int waitsDone = 0;
  double scheduledAt = -1.0;   // Unscaled time at which the scheduled call ran
  double waitDoneAt = -1.0;    // Unscaled time at which the one-second wait ended

  void update() override { ++frames; }
  void fixedUpdate() override { ++fixedSteps; }
  MessageTable messages() const override {
    static constexpr MessageEntry table[] = {message<&Clockwork::Ring>("Ring")};
    return table;
  }
  void Ring() {
    ++scheduledCalls;
    scheduledAt = Time::unscaledTime();
  }
  Routine WaitNoTime() {
    co_await waitSeconds(0.0f);
    ++waitsDone;
  }
  Routine WaitForTheFrameEnd() {
    co_await waitEndOfFrame();
    ++waitsDone;
  }
  Routine WaitOneSecond() {
    co_await waitSeconds(1.0f);
    ++waitsDone;
    waitDoneAt = Time::unscaledTime();
  }
};

class TimeTest : public test::EngineTest {
 protected:
  Clockwork* clock = nullptr;
  void SetUp() override {
    clock = createObject("Clock")->addComponent<Clockwork>();
    frame();   // start() has run; the clock is live
  }
};

TEST_F(TimeTest, TimeScaleZeroFreezesTimedWorkWhileFramesGoOn) {
  Time::setTimeScale(0.0f);
  clock->invoke("Ring", 0.5f);
  clock->startRoutine(clock->WaitOneSecond());
  const int fixedBefore = clock->fixedSteps;
  const int framesBefore = clock->frames;
  advance(3.0f);
  EXPECT_EQ(clock->scheduledCalls, 0);
  EXPECT_EQ(clock->waitsDone, 0);
  EXPECT_EQ(clock->fixedSteps, fixedBefore);
  EXPECT_EQ(clock->frames - framesBefore, 180);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_GT(Time::unscaledDeltaTime(), 0.0f);

  Time::setTimeScale(1.0f);   // Everything resumes where it stood
  advance(1.1f);
  EXPECT_EQ(clock->scheduledCalls, 1);
  EXPECT_EQ(clock->waitsDone, 1);
  EXPECT_NEAR(clock->fixedSteps - fixedBefore, 55, 1);
}

// Work asked for "now" while time is frozen waits too: a frozen clock is not a clock that has
// reached the due time. It runs on the first frames after time moves again.
struct FrozenNowCase {
  const char* name;
  void (*ask)(Clockwork& clock);
  int Clockwork::*done;
};

void PrintTo(const FrozenNowCase& c, std::ostream* os) { *os << c.name; }

class FrozenNowTest : public TimeTest, public ::testing::WithParamInterface<FrozenNowCase> {};

TEST_P(FrozenNowTest, WorkDueAtOnceWaitsForTimeToMove) {
  Time::setTimeScale(0.0f);
  GetParam().ask(*clock);
  frames(10);
  EXPECT_EQ(clock->*GetParam().done, 0);
  Time::setTimeScale(1.0f);
  frames(2);
  EXPECT_EQ(clock->*GetParam().done, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrozenNowTest,
    ::testing::Values(FrozenNowCase{"ZeroDelayCall", [](Clockwork& c) { c.invoke("Ring", 0.0f); }, &Clockwork::scheduledCalls},
                      FrozenNowCase{"ZeroDelayRepeatingCall", [](Clockwork& c) { c.invokeRepeating("Ring", 0.0f, 5.0f); },
                                    &Clockwork::scheduledCalls},
                      FrozenNowCase{"NegativeDelayCall", [](Clockwork& c) { c.invoke("Ring", -1.0f); }, &Clockwork::scheduledCalls},
                      FrozenNowCase{"ZeroSecondWait", [](Clockwork& c) { c.startRoutine(c.WaitNoTime()); }, &Clockwork::waitsDone},
                      FrozenNowCase{"EndOfFrameWait", [](Clockwork& c) { c.startRoutine(c.WaitForTheFrameEnd()); },
                                    &Clockwork::waitsDone}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
  const char* name;
  float scale;
  double expectedRealSeconds;   // For one scaled second
};

class TimeScaleTest : public TimeTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TimeScaleTest, ScaledDurationsStretchInRealTime) {
  const ScaleCase& c = GetParam();
  Time::setTimeScale(c.scale);
  const double start = Time::unscaledTime();
  clock->invoke("Ring", 1.0f);
  clock->startRoutine(clock->WaitOneSecond());
  const int fixedBefore = clock->fixedSteps;
  advance(static_cast<float>(c.expectedRealSeconds) + 0.1f);
  ASSERT_EQ(clock->scheduledCalls, 1);
  ASSERT_EQ(clock->waitsDone, 1);
  EXPECT_NEAR(clock->scheduledAt - start, c.expectedRealSeconds, 1.5 * test::kFrame);
  EXPECT_NEAR(clock->waitDoneAt - start, c.expectedRealSeconds, 1.5 * test::kFrame);
  // Fixed steps follow scaled time: 50 per scaled second.
  const double scaledSeconds = (c.expectedRealSeconds + 0.1) * c.scale;
  EXPECT_NEAR(clock->fixedSteps - fixedBefore, scaledSeconds / Time::fixedDeltaTime(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Scales, TimeScaleTest,
                         ::testing::Values(ScaleCase{"Normal", 1.0f, 1.0}, ScaleCase{"Half", 0.5f, 2.0},
                                           ScaleCase{"Double", 2.0f, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeTest, LongStallIsCutSoPlayNeverLeaps) {
  const int fixedBefore = clock->fixedSteps;
  engine.step(5.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), Time::kMaxFrameSeconds);
  EXPECT_LE(clock->fixedSteps - fixedBefore, static_cast<int>(Time::kMaxFrameSeconds / Time::fixedDeltaTime()) + 1);
}

TEST_F(TimeTest, RepeatingCallsAndCancelling) {
  clock->invokeRepeating("Ring", 0.1f, 0.25f);
  EXPECT_TRUE(clock->isInvoking("Ring"));
  advance(1.0f);   // 0.1, 0.35, 0.6, 0.85
  EXPECT_EQ(clock->scheduledCalls, 4);
  clock->cancelInvoke("Ring");
  EXPECT_FALSE(clock->isInvoking("Ring"));
  advance(1.0f);
  EXPECT_EQ(clock->scheduledCalls, 4);
}

}  // namespace
}  // namespace ob
