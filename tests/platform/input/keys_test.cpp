// Keys, the named axes and buttons, and the mouse axes, frame by frame, through both backends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_script.h"
#include "platform/core/log.h"

namespace ob::test {
namespace {

// "held[W] down[W] up[] H0 V1 buttons[Jump Jump+]": held keys, keys that went down and up this
// frame, the two movement axes, then the named buttons held (+ went down, - went up).
std::string describeKeys() {
  // The three lists fill in the order of kKeyNames, not in the order of the presses: "key Left
  // down; key A down; key Down down" still reads "A Down Left". An expected string must follow
  // that table.
  std::string held;
  std::string down;
  std::string up;
  for (const KeyName& k : kKeyNames) {
    if (Input::key(k.key)) held += (held.empty() ? "" : " ") + std::string(k.name);
    if (Input::keyDown(k.key)) down += (down.empty() ? "" : " ") + std::string(k.name);
    if (Input::keyUp(k.key)) up += (up.empty() ? "" : " ") + std::string(k.name);
  }
  std::string buttons;
  for (const char* b : {"Fire1", "Fire2", "Jump"}) {
    // The separator goes in front of an entry only when something is already there, so an empty
    // list prints as "buttons[]" and no entry has a stray space.
    const auto add = [&buttons](const std::string& s) { buttons += (buttons.empty() ? "" : " ") + s; };
    if (Input::button(b)) add(b);
    // The edges are asked apart from the held state, so a fresh press lists twice, "Jump Jump+",
    // while the frame of the release shows "Jump-" alone.
    if (Input::buttonDown(b)) add(std::string(b) + "+");
    if (Input::buttonUp(b)) add(std::string(b) + "-");
  }
  char axes[64];
  // %g drops trailing zeros, so whole axis values print as "H0", "H1" or "H-1", just as the tables
  // spell them. Two such numbers fit well inside the 64 bytes.
  std::snprintf(axes, sizeof axes, " H%g V%g", Input::axis("Horizontal"), Input::axis("Vertical"));
  return "held[" + held + "] down[" + down + "] up[" + up + "]" + axes + " buttons[" + buttons + "]";
}

// One frame of a case: the feed is applied first, then the frame runs, then the state is compared
// as a whole string. An empty feed is a frame in which nothing new arrives.
struct KeyStep {
  const char* feed;
  const char* state;   // describeKeys()
};

// The frames of a case share one input service, so each step starts from the keys the step before
// left held. Reordering or dropping a step changes what the later ones should read.
struct KeyCase {
  const char* name;
  std::vector<KeyStep> frames;
};

// A key shows one change per frame, and a second change waits. F pressed and released together
// reads held and down first, then up on the next frame; 1 released and pressed again reads up
// first, then down. Axes add opposite keys (A and D give -1 + 1 = 0) but count a direction once,
// so Left with A is -1, not -2. After a focus loss the real release finds nothing held and reports
// no second up.
const KeyCase kKeyCases[] = {
    {"HeldAcrossFrames",
     {{"key W down", "held[W] down[W] up[] H0 V1 buttons[]"},
      {"", "held[W] down[] up[] H0 V1 buttons[]"},
      {"key W up", "held[] down[] up[W] H0 V0 buttons[]"},
      {"", "held[] down[] up[] H0 V0 buttons[]"}}},
    {"TapShorterThanAFrame",
     {{"key F down; key F up", "held[F] down[F] up[] H0 V0 buttons[]"},
      {"", "held[] down[] up[F] H0 V0 buttons[]"},
      {"", "held[] down[] up[] H0 V0 buttons[]"}}},
    {"ReleaseAndPressAgainInOneFrame",
     {{"key 1 down", "held[1] down[1] up[] H0 V0 buttons[]"},
      {"key 1 up; key 1 down", "held[] down[] up[1] H0 V0 buttons[]"},
      {"", "held[1] down[1] up[] H0 V0 buttons[]"}}},
    {"OppositeKeysCancel",
     {{"key A down; key D down", "held[A D] down[A D] up[] H0 V0 buttons[]"},
      {"key A up", "held[D] down[] up[A] H1 V0 buttons[]"}}},
    {"ArrowsAndLettersShareTheAxes",
     {{"key Left down; key A down; key Down down", "held[A Down Left] down[A Down Left] up[] H-1 V-1 buttons[]"},
      {"key Left up", "held[A Down] down[] up[Left] H-1 V-1 buttons[]"},
      {"key Up down; key Down up", "held[A Up] down[Up] up[Down] H-1 V1 buttons[]"}}},
    {"DiagonalIsNotShortened",
     {{"key W down; key D down", "held[D W] down[D W] up[] H1 V1 buttons[]"}}},
    {"TheOtherKeys",
     {{"key 2 down; key LeftShift down; key Escape down; key Enter down; key P down; key R down; key F11 down",
       "held[P R 2 LeftShift Escape Enter F11] down[P R 2 LeftShift Escape Enter F11] up[] H0 V0 buttons[]"}}},
    {"FocusLostReleasesKeysAndButtons",
     {{"key W down; key LeftShift down; mdown 1 10 10", "held[W LeftShift] down[W LeftShift] up[] H0 V1 buttons[Fire2 Fire2+]"},
      {"focus", "held[] down[] up[W LeftShift] H0 V0 buttons[Fire2-]"},
      {"key W up; mup 1 10 10", "held[] down[] up[] H0 V0 buttons[]"}}},
    {"SpaceIsJump",
     {{"key Space down", "held[Space] down[Space] up[] H0 V0 buttons[Jump Jump+]"},
      {"", "held[Space] down[] up[] H0 V0 buttons[Jump]"},
      {"key Space up", "held[] down[] up[Space] H0 V0 buttons[Jump-]"}}},
    {"MouseButtonsAreFire1AndFire2",
     {{"mdown 1 10 10", "held[] down[] up[] H0 V0 buttons[Fire2 Fire2+]"},
      {"mdown 0 10 10; mup 1 10 10", "held[] down[] up[] H0 V0 buttons[Fire1 Fire1+ Fire2-]"},
      {"mup 0 10 10", "held[] down[] up[] H0 V0 buttons[Fire1-]"}}},
};

class KeyFrameTest : public InputTest, public ::testing::WithParamInterface<Fed<KeyCase>> {};

TEST_P(KeyFrameTest, FramesReadTheExpectedKeys) {
  // The check runs once per step; the frame number and feed in the message tell which row of the
  // table failed.
  runFrames(GetParam(), [](const KeyStep& f, int n) {
    EXPECT_EQ(describeKeys(), f.state) << "frame " << n << " after \"" << f.feed << "\"";
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyFrameTest, ::testing::ValuesIn(bothFeeds(kKeyCases)), fedName<KeyCase>);

// "Mouse X" and "Mouse Y" are this frame's motion in pixels * 0.1, up positive; the pointer's
// position follows the last motion.
struct MouseStep {
  const char* feed;
  // Motion adds up before scaling: from (0,0), moves to (100,50) and (130,10) sum to (130,10),
  // which reads as (13,1).
  Vec2 axes;       // "Mouse X", "Mouse Y"
  Vec2 position;   // Input::mousePosition()
};

struct MouseCase {
  const char* name;
  std::vector<MouseStep> frames;
};

// Axes and position can part ways. A relative move of (-20,5) gives (-2,0.5) and leaves the
// pointer at (400,300), while a button press at (200,100) moves the pointer there and leaves both
// axes at 0.
const MouseCase kMouseCases[] = {
    {"MotionSumsOverTheFrame",
     {{"mmove 100 50; mmove 130 10", {13.0f, 1.0f}, {130, 10}}, {"", {0, 0}, {130, 10}}}},
    {"RelativeMotionKeepsThePointer", {{"mmove 400 300", {40, 30}, {400, 300}}, {"mdelta -20 5", {-2.0f, 0.5f}, {400, 300}}}},
    {"CapturedMotionStillTurnsTheAxes",
     {{"mmove 600 300; capture", {60, 30}, {600, 300}}, {"mdelta 30 -40", {3, -4}, {600, 300}}}},
    {"ButtonPressMovesThePointerButNotTheAxes", {{"mdown 1 200 100", {0, 0}, {200, 100}}}},
};

class MouseAxisTest : public InputTest, public ::testing::WithParamInterface<Fed<MouseCase>> {};

TEST_P(MouseAxisTest, AxesAreThisFramesMotion) {
  runFrames(GetParam(), [](const MouseStep& f, int n) {
    // Float comparison with tolerance, because scaling by 0.1 is not exact in binary.
    EXPECT_FLOAT_EQ(Input::axis("Mouse X"), f.axes.x) << "frame " << n;
    EXPECT_FLOAT_EQ(Input::axis("Mouse Y"), f.axes.y) << "frame " << n;
    EXPECT_EQ(Input::mousePosition(), f.position) << "frame " << n;
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, MouseAxisTest, ::testing::ValuesIn(bothFeeds(kMouseCases)), fedName<MouseCase>);

// Three rounds of two unknown names make six queries but may add only two warnings, so a misspelt
// name polled on every frame can't flood the log.
TEST_F(InputTest, UnknownNamesReadZeroAndWarnOncePerName) {
  const int before = log::warningCount();
  // W and Space are held so that the zeros below come from the unknown names and not from idle
  // input.
  step("key W down; key Space down");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(Input::axis("Sideways"), 0.0f);
    EXPECT_FALSE(Input::button("Crouch"));
  }
  EXPECT_EQ(log::warningCount() - before, 2);
  EXPECT_TRUE(Input::button("Jump"));   // Known names still read
}

}  // namespace
}  // namespace ob::test
