// The game's named input: every name its components read is bound, to the keys, mouse
// buttons and game controller parts the desktop build plays with.
#include <gtest/gtest.h>

#include <string>

#include "content/input_bindings.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"
#include "support/test_bindings.h"

namespace ob {
namespace {

// Holds the input system, set for a 1280 by 720 screen, with the game's bindings on it. The tests
// script raw keys, mouse or controller parts on `input`, run a frame so they take effect, then
// read the result through the static Input calls.
class GameInputTest : public test::EngineTest {
 protected:
  InputSystem input{{1280.0f, 720.0f}};
  UiSystem ui;
  GameInputTest() {
    content::bindInput(input, ui);
    engine.addSystem(&input);
    engine.addSystem(&ui);
  }
};

// One key held alone, with what both axes and the jump button must read meanwhile. The zeros count
// too: W must leave the horizontal axis at 0 and jump unpressed.
struct HeldCase {
  const char* name;
  Key key;
  float horizontal;
  float vertical;
  bool jump;
};

const HeldCase kHeld[] = {
    {"W", Key::W, 0, 1, false},        {"S", Key::S, 0, -1, false},      {"A", Key::A, -1, 0, false},
    {"D", Key::D, 1, 0, false},        {"Up", Key::Up, 0, 1, false},     {"Left", Key::Left, -1, 0, false},
    {"Space", Key::Space, 0, 0, true},
};

class GameKeysTest : public GameInputTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(GameKeysTest, EachKeyMovesItsAxisOrButton) {
  const HeldCase& c = GetParam();
  // Compared as a difference, so warnings logged before the key is scripted don't matter; only
  // this frame and the three reads below must add none.
  const int warnings = log::warningCount();
  input.scriptKey(c.key, true);
  frame();
  EXPECT_FLOAT_EQ(Input::axis(content::axes::kHorizontal), c.horizontal);
  EXPECT_FLOAT_EQ(Input::axis(content::axes::kVertical), c.vertical);
  EXPECT_EQ(Input::button(content::buttons::kJump), c.jump);
  EXPECT_EQ(log::warningCount(), warnings) << "every name is bound";
}

INSTANTIATE_TEST_SUITE_P(Keys, GameKeysTest, ::testing::ValuesIn(kHeld),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameInputTest, TheMouseFiresAndLooks) {
  // Both presses also place the pointer at (600, 300), the start from which the later move is
  // measured.
  input.scriptMouseButton(0, true, {600, 300});
  input.scriptMouseButton(1, true, {600, 300});
  frame();
  EXPECT_TRUE(Input::buttonDown(content::buttons::kFire1));
  EXPECT_TRUE(Input::button(content::buttons::kFire2));
  input.scriptMouseMove({620, 290});
  frame();
  // The pointer went from (600, 300) to (620, 290), so 20 pixels across read as 2.0 and -10 as
  // -1.0: a tenth of a unit a pixel, with the sign kept.
  EXPECT_FLOAT_EQ(Input::axis(content::axes::kMouseX), 2.0f);
  EXPECT_FLOAT_EQ(Input::axis(content::axes::kMouseY), -1.0f);
}

// The controller's layout: each part reaches the name or key the game's components read.
struct PadCase {
  const char* name;
  PadButton button;
  const char* held;   // The named button it holds, or null
  Key key;            // The key it holds, or Key::Count
};

const PadCase kPad[] = {
    {"SouthJumps", PadButton::South, content::buttons::kJump, Key::Count},
    {"RightTriggerShoots", PadButton::RightTrigger, content::buttons::kShoot, Key::Count},
    {"LeftTriggerAims", PadButton::LeftTrigger, content::buttons::kFire2, Key::Count},
    {"StartPauses", PadButton::Start, content::buttons::kPause, Key::Count},
    {"LeftShoulderTakesTheFirstGun", PadButton::LeftShoulder, nullptr, Key::Num1},
    {"RightShoulderTakesTheSecondGun", PadButton::RightShoulder, nullptr, Key::Num2},
    {"WestBuys", PadButton::West, nullptr, Key::F},
};

class GamePadTest : public GameInputTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(GamePadTest, EachControllerButtonReachesItsNameOrKey) {
  const PadCase& c = GetParam();
  input.scriptPadButton(c.button, true);
  frame();
  // A row gives either a name or a key; null or Key::Count skips the check that doesn't apply.
  if (c.held) {
    EXPECT_TRUE(Input::buttonDown(c.held));
  }
  if (c.key != Key::Count) {
    EXPECT_TRUE(Input::keyDown(c.key));
  }
  // These run for every row, so a part bound to jump or pause by mistake is caught: with
  // LeftTrigger held both must read false.
  EXPECT_EQ(Input::button(content::buttons::kJump), c.button == PadButton::South);
  EXPECT_EQ(Input::button(content::buttons::kPause), c.button == PadButton::Start);
}

INSTANTIATE_TEST_SUITE_P(Pad, GamePadTest, ::testing::ValuesIn(kPad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameInputTest, TheLeftStickMovesAndTheRightStickLooks) {
  input.scriptPadAxis(PadAxis::LeftX, -1.0f);
  input.scriptPadAxis(PadAxis::LeftY, 0.0f);
  input.scriptPadAxis(PadAxis::RightY, 1.0f);
  frame();
  EXPECT_FLOAT_EQ(Input::axis(content::axes::kHorizontal), -1.0f);
  EXPECT_FLOAT_EQ(Input::axis(content::axes::kVertical), 0.0f);
  // The right stick reaches the game as a touch, not as an axis, and the left stick must not add a
  // second one.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_NEAR(Input::touch(0).deltaPosition.x, 0.0f, 1e-4f);
  // 720 is the fixture's screen height. At a rate of 0.5 and a frame of 1/60 s, for example, a
  // fully pushed stick would drag 0.5 * 720 / 60 = 6 pixels a frame.
  EXPECT_NEAR(Input::touch(0).deltaPosition.y, content::kLookStickScreensPerSecond * 720.0f * test::kFrame, 1e-3f)
      << "a rate: the share of the screen a second, times the frame";
  // 640 is the middle of the 1280 wide screen, so the look half is the right one.
  EXPECT_GT(Input::touch(0).position.x, 640.0f) << "on the look half";
}

// The engine's own tests play with a copy of these bindings; it must stay a true copy.
TEST(GameBindingsTest, TheEngineTestsBindTheSameAsTheGame) {
  const InputBindings game = content::inputBindings();
  const InputBindings copy = test::testBindings();
  // The loop indexes both lists by the game's count, so unequal sizes must end the test here.
  // Entries are matched by position: the same bindings in another order fail.
  ASSERT_EQ(game.axes.size(), copy.axes.size());
  for (std::size_t i = 0; i < game.axes.size(); ++i) {
    const AxisBinding& a = game.axes[i];
    const AxisBinding& b = copy.axes[i];
    // The fields are listed by hand, so a field added to AxisBinding is compared only once it is
    // added here. The scale is compared exactly, as a copy should hold the same number.
    EXPECT_TRUE(a.name == b.name && a.negative == b.negative && a.positive == b.positive && a.mouse == b.mouse &&
                a.mouseScale == b.mouseScale && a.pad == b.pad)
        << a.name;
  }
  ASSERT_EQ(game.buttons.size(), copy.buttons.size());
  for (std::size_t i = 0; i < game.buttons.size(); ++i) {
    const ButtonBinding& a = game.buttons[i];
    const ButtonBinding& b = copy.buttons[i];
    EXPECT_TRUE(a.name == b.name && a.keys == b.keys && a.mouseButtons == b.mouseButtons && a.padButtons == b.padButtons)
        << a.name;
  }
  ASSERT_EQ(game.padKeys.size(), copy.padKeys.size());
  for (std::size_t i = 0; i < game.padKeys.size(); ++i)
    EXPECT_TRUE(game.padKeys[i].button == copy.padKeys[i].button && game.padKeys[i].key == copy.padKeys[i].key) << i;
  EXPECT_EQ(game.lookStick, copy.lookStick);
  EXPECT_EQ(game.lookScreensPerSecond, copy.lookScreensPerSecond);
}

}  // namespace
}  // namespace ob
