// The game's named input: every name its components read is bound, to the keys and mouse
// buttons the desktop build plays with.
#include <gtest/gtest.h>

#include <string>

#include "content/input_bindings.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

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
  input.scriptMouseButton(0, true, {600, 300});
  input.scriptMouseButton(1, true, {600, 300});
  frame();
  EXPECT_TRUE(Input::buttonDown(content::buttons::kFire1));
  EXPECT_TRUE(Input::button(content::buttons::kFire2));
  input.scriptMouseMove({620, 290});
  frame();
  EXPECT_FLOAT_EQ(Input::axis(content::axes::kMouseX), 2.0f);
  EXPECT_FLOAT_EQ(Input::axis(content::axes::kMouseY), -1.0f);
}

}  // namespace
}  // namespace ob
