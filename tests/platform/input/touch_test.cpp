// Touch phases frame by frame: fingers, the mouse as finger 0 and the captured mouse's look drag.
// Every case runs twice, once fed through the scripted backend and once as SDL events, and
// both must give the same touches on every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_script.h"

namespace ob::test {
namespace {

// One frame of a case. The feed may hold several events separated by semicolons, all of which
// arrive before the single frame that the touches string describes.
struct FrameStep {
  const char* feed;      // What happens before the frame (input_script.h)
  // A touch shows one phase per frame, so later changes queue. Landing, sliding from (10,90) to
  // (20,135) and lifting in one feed reads Began (20,135) d(10,45), then Ended on the next frame.
  // Two taps of one finger in one feed take four frames: Began, Ended, Began, Ended.
  const char* touches;   // What the frame reads (describeTouches)
};

// Touches are listed in landing order, not by id: when finger 0 lifts and lands again while finger
// 1 stays down, finger 1 comes first. Expected strings depend on this order.
struct TouchCase {
  const char* name;
  // The captured look drag stays within x 640 to 1280 of the screen. From (980,350) a motion stays
  // in place, but from (960,360) a motion of -400 would reach 560, so the finger returns to
  // (960,360) and still reports d(-400,0). At 1260 a further 20 reaches the edge at 1280 and also
  // jumps back. Look code must therefore use the delta, not the difference of positions.
  std::vector<FrameStep> frames;
};

// Positions are multiples of 5 across and 45 up, so the SDL feed's normalised coordinates
// convert back to the same pixels exactly. The capture finger lands at (960, 360), the middle
// of the right half of the 1280x720 screen.
const TouchCase kTouchCases[] = {
    {"LandHoldMoveLift",
     {{"down 0 100 90", "0 Began (100,90) d(0,0)"},
      {"", "0 Stationary (100,90) d(0,0)"},
      {"move 0 130 45", "0 Moved (130,45) d(30,-45)"},
      {"up 0", "0 Ended (130,45) d(0,0)"},
      {"", ""}}},
    {"TapShorterThanAFrame",
     {{"down 0 50 90; up 0", "0 Began (50,90) d(0,0)"}, {"", "0 Ended (50,90) d(0,0)"}, {"", ""}}},
    {"SlideAndLiftWithinOneFrame",
     {{"down 0 10 90; move 0 20 135; up 0", "0 Began (20,135) d(10,45)"},
      {"", "0 Ended (20,135) d(0,0)"},
      {"", ""}}},
    {"TwoTapsOfOneFingerInOneFrame",
     {{"down 0 10 45; up 0; down 0 50 90; up 0", "0 Began (10,45) d(0,0)"},
      {"", "0 Ended (10,45) d(0,0)"},
      {"", "0 Began (50,90) d(0,0)"},
      {"", "0 Ended (50,90) d(0,0)"},
      {"", ""}}},
    {"LiftAndLandAgainInOneFrame",
     {{"down 0 10 45", "0 Began (10,45) d(0,0)"},
      {"up 0; down 0 400 90", "0 Ended (10,45) d(0,0)"},
      {"", "0 Began (400,90) d(0,0)"},
      {"", "0 Stationary (400,90) d(0,0)"}}},
    {"MovesWithinAFrameAddUp",
     {{"down 0 0 0", "0 Began (0,0) d(0,0)"},
      {"move 0 5 0; move 0 5 45; move 0 10 90", "0 Moved (10,90) d(10,90)"},
      {"", "0 Stationary (10,90) d(0,0)"}}},
    {"SecondFingerLeavesTheFirstAlone",
     {{"down 0 900 90", "0 Began (900,90) d(0,0)"},
      {"down 1 100 180", "0 Stationary (900,90) d(0,0); 1 Began (100,180) d(0,0)"},
      {"up 0; move 1 150 180", "0 Ended (900,90) d(0,0); 1 Moved (150,180) d(50,0)"},
      {"down 0 600 270", "1 Stationary (150,180) d(0,0); 0 Began (600,270) d(0,0)"}}},
    {"FocusLostCancelsEveryTouch",
     {{"down 0 100 90; down 1 900 90", "0 Began (100,90) d(0,0); 1 Began (900,90) d(0,0)"},
      {"move 0 110 90; focus", "0 Canceled (110,90) d(10,0); 1 Canceled (900,90) d(0,0)"},
      {"", ""},
      {"up 0; up 1", ""}}},
    {"FocusLostDropsAPendingLift",
     {{"down 0 100 90; up 0; focus", "0 Canceled (100,90) d(0,0)"}, {"", ""}, {"", ""}}},
    {"LandingRightAfterFocusLossWaitsAFrame",
     {{"down 0 100 90", "0 Began (100,90) d(0,0)"},
      {"focus; down 0 500 90", "0 Canceled (100,90) d(0,0)"},
      {"", "0 Began (500,90) d(0,0)"}}},
    {"StrayMovesAndLiftsAreIgnored", {{"move 3 100 90; up 4", ""}, {"", ""}}},
    {"LeftButtonIsFingerZero",
     {{"mdown 0 200 90", "0 Began (200,90) d(0,0)"},
      {"mmove 260 135", "0 Moved (260,135) d(60,45)"},
      {"mup 0 260 135", "0 Ended (260,135) d(0,0)"},
      {"mmove 300 300", ""}}},
    {"MouseClickShorterThanAFrame",
     {{"mdown 0 200 90; mup 0 200 90", "0 Began (200,90) d(0,0)"}, {"", "0 Ended (200,90) d(0,0)"}, {"", ""}}},
    {"RightAndMiddleButtonsAreNoFinger", {{"mdown 1 200 90; mdown 2 200 90", ""}, {"mup 1 200 90; mup 2 200 90", ""}}},
    {"MotionWithoutAButtonIsNoFinger", {{"mmove 100 100", ""}, {"mmove 200 100", ""}}},
    {"CapturedMouseDragsOnTheRightHalf",
     {{"capture", "0 Began (960,360) d(0,0)"},
      {"mdelta 20 -10", "0 Moved (980,350) d(20,-10)"},
      {"", "0 Stationary (980,350) d(0,0)"},
      {"mdelta 5 0; mdelta 5 0", "0 Moved (990,350) d(10,0)"},
      {"release", "0 Ended (990,350) d(0,0)"},
      {"", ""}}},
    {"CapturedDragJumpsBackInsideTheRightHalf",
     {{"capture", "0 Began (960,360) d(0,0)"},
      {"mdelta -400 0", "0 Moved (960,360) d(-400,0)"},
      {"mdelta 0 500", "0 Moved (960,360) d(0,500)"},
      {"mdelta 300 0", "0 Moved (1260,360) d(300,0)"},
      {"mdelta 20 0", "0 Moved (960,360) d(20,0)"}}},
    {"CaptureEndsTheMouseFinger",
     {{"mdown 0 200 90", "0 Began (200,90) d(0,0)"},
      {"capture", "0 Ended (200,90) d(0,0)"},
      {"", "0 Began (960,360) d(0,0)"},
      {"mup 0 200 90", "0 Stationary (960,360) d(0,0)"}}},
    {"LeftButtonWhileCapturedIsNoFinger",
     {{"capture", "0 Began (960,360) d(0,0)"},
      {"mdown 0 500 90", "0 Stationary (960,360) d(0,0)"},
      {"mup 0 500 90; release", "0 Ended (960,360) d(0,0)"},
      {"", ""}}},
    {"CapturedMotionAfterFocusLossLandsAgain",
     {{"capture", "0 Began (960,360) d(0,0)"},
      {"focus", "0 Canceled (960,360) d(0,0)"},
      {"", ""},
      {"mdelta 5 0", "0 Began (965,360) d(5,0)"}}},
};

// Each parameter joins a case with the feed to use, so a failure names both the case and the
// backend.
class TouchPhaseTest : public InputTest, public ::testing::WithParamInterface<Fed<TouchCase>> {};

TEST_P(TouchPhaseTest, FramesReadTheExpectedTouches) {
  runFrames(GetParam(), [](const FrameStep& f, int n) {
    // Comparing the whole list as one string also catches an extra touch, a missing one or a wrong
    // order, not just wrong values.
    EXPECT_EQ(describeTouches(), f.touches) << "frame " << n << " after \"" << f.feed << "\"";
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchPhaseTest, ::testing::ValuesIn(bothFeeds(kTouchCases)), fedName<TouchCase>);

TEST_F(InputTest, TouchQueriesAgreeWithTheList) {
  step("down 0 100 90; down 1 700 90");
  // The test stops here if the count is wrong, since touch(1) below needs a second entry.
  ASSERT_EQ(Input::touchCount(), 2);
  // The argument of touch() is a place in the list, not a finger id. The two agree here because
  // finger 0 landed before finger 1.
  EXPECT_EQ(Input::touch(1).fingerId, 1);
  EXPECT_EQ(Input::touch(1).position, (Vec2{700, 90}));
  step("up 0; up 1");
  EXPECT_EQ(Input::touchCount(), 2);   // Ended touches are listed on their last frame
  // One more frame with no events drops the ended touches from the list.
  step("");
  EXPECT_EQ(Input::touchCount(), 0);
}

// The event goes through the engine instead of the input feed, and must have the same effect: the
// touch is canceled where it was and the key reads as released.
TEST_F(InputTest, EngineFocusEventsCancelLikeTheWindowsOwn) {
  for (const AppEvent e : {AppEvent::FocusLost, AppEvent::EnteringBackground}) {
    // Nothing in the loop lifts the finger or the key. The second pass can press both again only
    // because the first event already let go of them.
    step("down 0 100 90; key W down");
    engine.sendAppEvent(e);
    // The cancel shows only once a frame has run after the event.
    frame();
    EXPECT_EQ(describeTouches(), "0 Canceled (100,90) d(0,0)");
    EXPECT_TRUE(Input::keyUp(Key::W));
    EXPECT_FALSE(Input::key(Key::W));
    // An empty frame clears the Canceled touch and the key's up edge, so the next event starts
    // from idle input.
    step("");
  }
}

TEST_F(InputTest, WithoutAnInputSystemEverythingReadsIdle) {
  // Only the registration goes away; the fixture's input object still exists. The static queries
  // must cope with finding no system and answer with zeros, false and empty lists.
  engine.removeSystem(&input);
  EXPECT_EQ(engine.findSystem<InputSystem>(), nullptr);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::touches().empty());
  EXPECT_FALSE(Input::key(Key::W));
  EXPECT_FLOAT_EQ(Input::axis("Horizontal"), 0.0f);
  EXPECT_EQ(Input::screenSize(), (Vec2{}));
}

}  // namespace
}  // namespace ob::test
