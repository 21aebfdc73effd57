// Named axes and buttons for the engine's own tests: the names, keys and controller parts the
// game binds, so the tests of input and of the joystick read like play.
#pragma once
#include "platform/input/input.h"

namespace ob::test {

inline InputBindings testBindings() {
  InputBindings b;
  b.axes = {
      {"Horizontal", {Key::A, Key::Left}, {Key::D, Key::Right}, MouseAxis::None, 0.0f, PadAxis::LeftX},
      {"Vertical", {Key::S, Key::Down}, {Key::W, Key::Up}, MouseAxis::None, 0.0f, PadAxis::LeftY},
      {"Mouse X", {}, {}, MouseAxis::X, 0.1f, PadAxis::None},
      {"Mouse Y", {}, {}, MouseAxis::Y, 0.1f, PadAxis::None},
  };
  b.buttons = {{"Fire1", {}, {0}, {PadButton::RightTrigger}},
               {"Fire2", {}, {1}, {PadButton::LeftTrigger}},
               {"Jump", {Key::Space}, {}, {PadButton::South}},
               {"Shoot", {}, {}, {PadButton::RightTrigger}},
               {"Pause", {}, {}, {PadButton::Start}}};
  b.padKeys = {{PadButton::LeftShoulder, Key::Num1}, {PadButton::RightShoulder, Key::Num2}, {PadButton::West, Key::F}};
  b.lookStick = PadStick::Right;
  b.lookScreensPerSecond = 1.5f;
  return b;
}

}  // namespace ob::test
