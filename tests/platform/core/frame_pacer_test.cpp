// Frame pacing on the pacer's own clock: a fake clock that only the frame's work and the pacer's
// sleeps move forward.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "platform/core/frame_pacer.h"

namespace ob {
namespace {

// A loop on a fake clock: each frame does `work` seconds of work, then the pacer waits; a sleep
// wakes `oversleep` seconds after the time asked for.
class PacedLoop {
 public:
  double now = 100.0;          // Any origin
  double oversleep = 0.0;
  std::vector<double> sleeps;  // Every sleep asked for, seconds
  std::vector<double> starts;  // Clock time each frame began
  FramePacer pacer{[this] { return now; }, [this](double s) {
                     sleeps.push_back(s);
                     now += s + oversleep;
                   }};

  void run(int frames, double work) {
    for (int i = 0; i < frames; ++i) {
      starts.push_back(now);
      now += work;
      pacer.waitForNextFrame();
    }
  }
  double spacing(std::size_t i) const { return starts[i + 1] - starts[i]; }   // Frame i's length
  double averageOver(std::size_t from, std::size_t to) const {
    return (starts[to] - starts[from]) / static_cast<double>(to - from);
  }
};

struct CapCase {
  const char* name;
  int cap;                 // Frames a second; 0 uncapped
  double work;             // Seconds a frame takes before the wait
  double expectedFrame;    // Seconds from one frame start to the next
};
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

class FrameCapTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(FrameCapTest, FramesStartOneSlotApart) {
  const CapCase& c = GetParam();
  PacedLoop loop;
  loop.pacer.setFrameRateCap(c.cap);
  EXPECT_EQ(loop.pacer.frameRateCap(), c.cap < 0 ? 0 : c.cap);
  loop.run(30, c.work);
  for (std::size_t i = 1; i + 1 < loop.starts.size(); ++i)
    EXPECT_NEAR(loop.spacing(i), c.expectedFrame, 1e-9) << "frame " << i;
  if (c.expectedFrame == c.work) {
    EXPECT_TRUE(loop.sleeps.empty()) << "nothing to wait for";
  }
}

const CapCase kCapCases[] = {
    {"SixtyWithLightFrames", 60, 0.004, 1.0 / 60.0},
    {"ThirtyWithLightFrames", 30, 0.004, 1.0 / 30.0},
    {"ThirtyWithFramesJustUnderTheSlot", 30, 0.033, 1.0 / 30.0},
    {"UncappedNeverSleeps", 0, 0.004, 0.004},
    {"NegativeCapIsUncapped", -30, 0.004, 0.004},
    {"FramesSlowerThanTheCapRunAsTheyCome", 60, 0.040, 0.040},
};
INSTANTIATE_TEST_SUITE_P(Cases, FrameCapTest, ::testing::ValuesIn(kCapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sleep that wakes late is taken out of the next slot, so the rate holds on average.
TEST(FramePacerTest, LateWakingSleepsKeepTheAverageRate) {
  PacedLoop loop;
  loop.oversleep = 0.002;
  loop.pacer.setFrameRateCap(60);
  loop.run(61, 0.004);
  EXPECT_NEAR(loop.averageOver(2, 60), 1.0 / 60.0, 1e-9);   // Every start from frame 2 on is equally late
  for (std::size_t i = 1; i + 1 < loop.starts.size(); ++i) EXPECT_LE(loop.spacing(i), 1.0 / 60.0 + 0.002 + 1e-9);
}

// One long frame (a stall) is not followed by a burst of short frames to catch up.
TEST(FramePacerTest, AStallStartsTheScheduleOverWithoutABurst) {
  PacedLoop loop;
  loop.pacer.setFrameRateCap(30);
  loop.run(5, 0.004);
  loop.run(1, 0.5);   // Half a second of stall
  const std::size_t afterStall = loop.starts.size();
  loop.run(5, 0.004);
  for (std::size_t i = afterStall; i + 1 < loop.starts.size(); ++i)
    EXPECT_NEAR(loop.spacing(i), 1.0 / 30.0, 1e-9) << "frame " << i;
}

// A cap set between frames rules the very next wait; removing it stops the sleeping at once.
TEST(FramePacerTest, ACapChangeRulesTheNextFrame) {
  PacedLoop loop;
  loop.run(3, 0.004);
  EXPECT_TRUE(loop.sleeps.empty());
  loop.pacer.setFrameRateCap(30);
  loop.run(3, 0.004);
  EXPECT_NEAR(loop.spacing(3), 1.0 / 30.0, 1e-9);
  EXPECT_NEAR(loop.spacing(4), 1.0 / 30.0, 1e-9);
  loop.pacer.setFrameRateCap(60);
  loop.run(2, 0.004);
  EXPECT_NEAR(loop.spacing(6), 1.0 / 60.0, 1e-9);
  const std::size_t sleepsBefore = loop.sleeps.size();
  loop.pacer.setFrameRateCap(0);
  loop.run(3, 0.004);
  EXPECT_EQ(loop.sleeps.size(), sleepsBefore);
  EXPECT_NEAR(loop.spacing(9), 0.004, 1e-9);
}

// A loop the display calls once a refresh (a browser's) makes a frame only on the refreshes the
// pacer calls due: a cap below the refresh rate holds on average, a cap at or above it (or none)
// draws every refresh, and a refresh that comes a little early or late changes nothing.
struct RefreshCase {
  const char* name;
  double refreshRate;      // Display refreshes a second
  double jitter;           // Every other refresh comes this much late, the next as much early, seconds
  int cap;
  int expectedFrames;      // Frames made in two seconds of refreshes
};
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

class RefreshLoopTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshLoopTest, FramesAreMadeOnTheRefreshesTheCapAllows) {
  const RefreshCase& c = GetParam();
  double now = 100.0;
  FramePacer pacer{[&now] { return now; }, [](double) { ADD_FAILURE() << "a refresh loop never sleeps"; }};
  pacer.setFrameRateCap(c.cap);
  const int refreshes = static_cast<int>(2.0 * c.refreshRate);
  int frames = 0;
  double longestGap = 0.0, lastFrame = now;
  for (int i = 0; i < refreshes; ++i) {
    now = 100.0 + i / c.refreshRate + (i % 2 == 0 ? c.jitter : -c.jitter);
    if (!pacer.frameDue()) continue;
    ++frames;
    if (frames > 1) longestGap = std::max(longestGap, now - lastFrame);
    lastFrame = now;
  }
  EXPECT_NEAR(frames, c.expectedFrames, 1);
  const double slot = c.cap > 0 ? 1.0 / c.cap : 0.0;
  EXPECT_LE(longestGap, std::max(slot, 1.0 / c.refreshRate) + 1.0 / c.refreshRate) << "no refresh skipped beyond the cap's need";
}

const RefreshCase kRefreshCases[] = {
    {"ThirtyOnASixtyHertzScreen", 60.0, 0.0, 30, 60},
    {"ThirtyOnASixtyHertzScreenWithJitter", 60.0, 0.0015, 30, 60},
    {"SixtyOnASixtyHertzScreen", 60.0, 0.0, 60, 120},
    {"SixtyOnASixtyHertzScreenWithJitter", 60.0, 0.0015, 60, 120},
    {"SixtyOnAHundredTwentyHertzScreen", 120.0, 0.0, 60, 120},
    {"ThirtyOnAHundredTwentyHertzScreen", 120.0, 0.0, 30, 60},
    {"SixtyOnAHundredFortyFourHertzScreen", 144.0, 0.0, 60, 120},
    {"UncappedDrawsEveryRefresh", 60.0, 0.0, 0, 120},
};
INSTANTIATE_TEST_SUITE_P(Cases, RefreshLoopTest, ::testing::ValuesIn(kRefreshCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramePacerTest, TheFirstFrameIsNeverHeldBack) {
  PacedLoop loop;
  loop.pacer.setFrameRateCap(30);
  loop.run(1, 0.001);
  EXPECT_TRUE(loop.sleeps.empty());
}

}  // namespace
}  // namespace ob
