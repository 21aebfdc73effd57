#include "content/input_bindings.h"

namespace ob::content {

InputBindings inputBindings() {
  InputBindings b;
  b.axes = {
      {axes::kHorizontal, {Key::A, Key::Left}, {Key::D, Key::Right}, MouseAxis::None, 0.0f},
      {axes::kVertical, {Key::S, Key::Down}, {Key::W, Key::Up}, MouseAxis::None, 0.0f},
      {axes::kMouseX, {}, {}, MouseAxis::X, 0.1f},
      {axes::kMouseY, {}, {}, MouseAxis::Y, 0.1f},
  };
  b.buttons = {
      {buttons::kFire1, {}, {0}},
      {buttons::kFire2, {}, {1}},
      {buttons::kJump, {Key::Space}, {}},
  };
  return b;
}

void bindInput(InputSystem& input, UiSystem& ui) {
  input.setBindings(inputBindings());
  ui.setJoystickAxes(axes::kHorizontal, axes::kVertical);
}

}  // namespace ob::content
