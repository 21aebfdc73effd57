// Touch questions by screen half: the middle column, phases from landing to lifting, cancelled
// touches, and what the two getters return and remember.
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "player/mobile_input.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

using ob::game::InputMobile::MobileInput;

// Asks MobileInput about touches by screen half and compares its answers with what was scripted. A
// test scripts touches, runs a frame so that the input service reports them, and then asks. The
// yes-or-no questions go by the current frame's touches, while the two getters return a whole
// Touch and share one remembered record, which is what they give back when there is no touch. The
// mobile object lives as long as the fixture, so that record carries over between calls in one
// test but not between tests.
class MobileInputTest : public EngineTest {
 protected:
  InputSystem input{{1080.0f, 1920.0f}};
  MobileInput mobile;

  MobileInputTest() { engine.addSystem(&input); }

  // The six answers as one string, "dL uL dR uR oR oL" with 1 or 0 each.
  std::string answers() const {
    std::string out;
    // The last two come right before left, unlike the two pairs before them. "001010" therefore
    // reads: landed on the right, and is on the right.
    for (bool b : {mobile.TouchDownOnLeftHalf(), mobile.TouchUpOnLeftHalf(), mobile.TouchDownOnRightHalf(),
                   mobile.TouchUpOnRightHalf(), mobile.TouchOnRightHalf(), mobile.TouchOnLeftHalf()})
      out += b ? '1' : '0';
    return out;
  }
};

// ---- The middle column ----

struct HalfCase {
  const char* name;
  float width;
  float x;
  const char* onLanding;   // answers() on the frame the finger lands
};
void PrintTo(const HalfCase& c, std::ostream* os) { *os << c.name; }

class ScreenHalvesTest : public MobileInputTest, public ::testing::WithParamInterface<HalfCase> {};

// The middle is half the width without its fraction: 1081 gives 540, so x 540.5 is on the right. A
// touch exactly on the middle column belongs to neither half and yields "000000".
TEST_P(ScreenHalvesTest, ATouchIsOnTheHalfItsColumnSays) {
  const HalfCase& c = GetParam();
  // Replaces the fixture's width of 1080 before the touch lands, so the odd-width rows are judged
  // by their own middle.
  input.setScreenSize({c.width, 1920.0f});
  input.scriptTouchDown(0, {c.x, 500.0f});
  frame();
  EXPECT_EQ(answers(), c.onLanding);
  const Touch right = mobile.GetTouchOnRightHalf();
  const Touch left = mobile.GetTouchOnLeftHalf();
  EXPECT_EQ(right.position.x, c.x) << "with one touch the getters return it, matching or not";
  EXPECT_EQ(left.position.x, c.x);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ScreenHalvesTest,
    ::testing::Values(HalfCase{"EvenWidthLeftOfMiddle", 1080, 539.9f, "100001"},
                      HalfCase{"EvenWidthOnTheMiddleColumn", 1080, 540.0f, "000000"},
                      HalfCase{"EvenWidthRightOfMiddle", 1080, 540.1f, "001010"},
                      HalfCase{"OddWidthDropsTheHalfPixel", 1081, 540.5f, "001010"},
                      HalfCase{"OddWidthOnTheMiddleColumn", 1081, 540.0f, "000000"},
                      HalfCase{"LeftEdge", 1080, 0.0f, "100001"},
                      HalfCase{"RightEdge", 1080, 1079.0f, "001010"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Phases ----

struct PhaseCase {
  const char* name;
  float x;
  const char* landing;
  const char* holding;
  // The finger still counts as on its half while lifting, so on the right "up" joins "on":
  // "000110".
  const char* lifting;
};
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class TouchPhasesTest : public MobileInputTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(TouchPhasesTest, DownOnLandingUpOnLiftingOnInBetweenAndBoth) {
  const PhaseCase& c = GetParam();
  input.scriptTouchDown(3, {c.x, 800.0f});
  frame();
  EXPECT_EQ(answers(), c.landing) << "landing frame";
  frame();
  EXPECT_EQ(answers(), c.holding) << "held still";
  // Only y changes, so the finger keeps its half and the answers must match those of holding
  // still.
  input.scriptTouchMove(3, {c.x, 900.0f});
  frame();
  EXPECT_EQ(answers(), c.holding) << "dragged";
  input.scriptTouchUp(3);
  frame();
  EXPECT_EQ(answers(), c.lifting) << "lifting frame";
  frame();
  EXPECT_EQ(answers(), "000000") << "gone after lifting";
}

INSTANTIATE_TEST_SUITE_P(Halves, TouchPhasesTest,
                         ::testing::Values(PhaseCase{"RightHalf", 900, "001010", "000010", "000110"},
                                           PhaseCase{"LeftHalf", 100, "100001", "000001", "010001"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MobileInputTest, ACancelledTouchIsNeitherDownNorUp) {
  input.scriptTouchDown(0, {900.0f, 800.0f});
  frame();
  frame();
  // Losing focus ends the touch without a lift; it is still listed for one frame, with the phase
  // Canceled.
  input.scriptFocusLost();
  frame();
  ASSERT_EQ(Input::touchCount(), 1);
  ASSERT_EQ(Input::touch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(answers(), "000010") << "still on the right half in its last frame, neither down nor up";
}

// ---- The getters ----

struct GetterCase {
  const char* name;
  std::vector<Vec2> touches;     // Landed in this order, so index order
  float rightX;                  // x of GetTouchOnRightHalf's answer
  float leftX;                   // x of GetTouchOnLeftHalf's answer
};
void PrintTo(const GetterCase& c, std::ostream* os) { *os << c.name; }

class GetterTest : public MobileInputTest, public ::testing::WithParamInterface<GetterCase> {};

// A getter goes through the touches by index and stops at the first match; failing that, it hands
// back the last one it looked at. With touches at 100 and 200, both on the left, the right getter
// gives 200 and the left one 100.
TEST_P(GetterTest, TheFirstMatchElseTheLastExamined) {
  const GetterCase& c = GetParam();
  // The fingers land in the same frame, with ids equal to their place in the list.
  for (std::size_t i = 0; i < c.touches.size(); ++i) input.scriptTouchDown(static_cast<int>(i), c.touches[i]);
  frame();
  ASSERT_EQ(Input::touchCount(), static_cast<int>(c.touches.size()));
  EXPECT_EQ(mobile.GetTouchOnRightHalf().position.x, c.rightX);
  EXPECT_EQ(mobile.GetTouchOnLeftHalf().position.x, c.leftX);
}

INSTANTIATE_TEST_SUITE_P(
    Touches, GetterTest,
    ::testing::Values(GetterCase{"LeftThenRight", {{100, 10}, {900, 20}}, 900, 100},
                      GetterCase{"RightThenLeft", {{900, 10}, {100, 20}}, 900, 100},
                      GetterCase{"BothLeftGivesTheLast", {{100, 10}, {200, 20}}, 200, 100},
                      GetterCase{"BothRightGivesTheFirst", {{900, 10}, {1000, 20}}, 900, 1000},
                      GetterCase{"ThreeWithTheMatchInTheMiddle", {{100, 10}, {700, 20}, {300, 30}}, 700, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MobileInputTest, WithNoTouchTheGettersReturnWhatTheyLastExamined) {
  const Touch first = mobile.GetTouchOnRightHalf();
  EXPECT_EQ(first.fingerId, 0);
  EXPECT_EQ(first.position, Vec2{});
  EXPECT_EQ(first.deltaPosition, Vec2{});
  EXPECT_EQ(static_cast<int>(first.phase), 0) << "a record with every field zero before any touch";

  input.scriptTouchDown(5, {100.0f, 10.0f});
  input.scriptTouchDown(6, {900.0f, 20.0f});
  frame();
  // Finger 5 is examined first and passed over; finger 6 matches and becomes the remembered
  // record.
  EXPECT_EQ(mobile.GetTouchOnRightHalf().fingerId, 6);
  input.scriptTouchUp(5);
  input.scriptTouchUp(6);
  frame();
  // The first frame reports the lifts and this second one has no touches left, so the getters
  // below have nothing new to examine.
  frame();
  ASSERT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(mobile.GetTouchOnLeftHalf().fingerId, 6) << "the record from the previous call, whichever half asked";
  EXPECT_EQ(mobile.GetTouchOnRightHalf().position.x, 900.0f);
  EXPECT_FALSE(mobile.TouchOnRightHalf()) << "the tests never answer from the record";
}

}  // namespace
}  // namespace ob::test
