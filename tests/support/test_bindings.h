// Named axes and buttons for the engine's own tests: the names and keys the game binds, so the
// tests of input and of the joystick read like play.
#pragma once
#include "platform/input/input.h"

namespace ob::test {

inline InputBindings testBindings() {
  InputBindings b;
  b.axes = {
      {"Horizontal", {Key::A, Key::Left}, {Key::D, Key::Right}, MouseAxis::None, 0.0f},
      {"Vertical", {Key::S, Key::Down}, {Key::W, Key::Up}, MouseAxis::None, 0.0f},
      {"Mouse X", {}, {}, MouseAxis::X, 0.1f},
      {"Mouse Y", {}, {}, MouseAxis::Y, 0.1f},
  };
  b.buttons = {{"Fire1", {}, {0}}, {"Fire2", {}, {1}}, {"Jump", {Key::Space}, {}}};
  return b;
}

}  // namespace ob::test
