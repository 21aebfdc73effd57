// The game's named input: the axes and buttons its components read by name, and the keys and
// mouse buttons behind them on the desktop.
#pragma once
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace ob::content {

namespace axes {
constexpr const char* kHorizontal = "Horizontal";   // A/D, Left/Right: -1, 0 or 1
constexpr const char* kVertical = "Vertical";       // W/S, Up/Down: -1, 0 or 1
constexpr const char* kMouseX = "Mouse X";          // This frame's mouse motion in pixels * 0.1, right positive
constexpr const char* kMouseY = "Mouse Y";          // The same, up positive
}  // namespace axes

namespace buttons {
constexpr const char* kFire1 = "Fire1";   // Left mouse button
constexpr const char* kFire2 = "Fire2";   // Right mouse button
constexpr const char* kJump = "Jump";     // Space
}  // namespace buttons

InputBindings inputBindings();

// Binds the names above and lets the movement axes drive the on-screen joystick.
void bindInput(InputSystem& input, UiSystem& ui);

}  // namespace ob::content
