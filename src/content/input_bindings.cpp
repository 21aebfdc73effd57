/*
 * Builds one table tying named axes and buttons to keys, mouse and controller, installs it in the
 * input system, and gives the interface's joystick the two movement axis names from that table.
 */
#include "content/input_bindings.h"

namespace ob::content {

InputBindings inputBindings() {
  InputBindings b;
  // Negative keys come before positive ones, so A gives -1 and D gives 1. The mouse axes take no
  // controller axis, since the right stick is bound separately through lookStick.
  b.axes = {
      {axes::kHorizontal, {Key::A, Key::Left}, {Key::D, Key::Right}, MouseAxis::None, 0.0f, PadAxis::LeftX},
      {axes::kVertical, {Key::S, Key::Down}, {Key::W, Key::Up}, MouseAxis::None, 0.0f, PadAxis::LeftY},
      {axes::kMouseX, {}, {}, MouseAxis::X, 0.1f, PadAxis::None},
      {axes::kMouseY, {}, {}, MouseAxis::Y, 0.1f, PadAxis::None},
  };
  // The right trigger answers to both kFire1 and kShoot, but kShoot lists no mouse button, so a
  // left click raises kFire1 alone.
  b.buttons = {
      {buttons::kFire1, {}, {0}, {PadButton::RightTrigger}},
      {buttons::kFire2, {}, {1}, {PadButton::LeftTrigger}},
      {buttons::kJump, {Key::Space}, {}, {PadButton::South}},
      {buttons::kShoot, {}, {}, {PadButton::RightTrigger}},
      {buttons::kPause, {}, {}, {PadButton::Start}},
  };
  b.padKeys = {
      {PadButton::LeftShoulder, Key::Num1},
      {PadButton::RightShoulder, Key::Num2},
      {PadButton::West, Key::F},
  };
  b.lookStick = PadStick::Right;
  b.lookScreensPerSecond = kLookStickScreensPerSecond;
  return b;
}

void bindInput(InputSystem& input, UiSystem& ui) {
  input.setBindings(inputBindings());
  ui.setJoystickAxes(axes::kHorizontal, axes::kVertical);
}

}  // namespace ob::content
