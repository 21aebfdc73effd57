// The game's named input: the axes and buttons its components read by name, and the keys, mouse
// buttons and game controller parts behind them on the desktop.
//
// A game controller plays as the touch screen does: the left stick drives the on-screen
// joystick (through the movement axes, as W/A/S/D do), the right stick drags a finger on the
// look half, and its buttons press the on-screen controls that name them (Selectable's
// inputButton: the interface layout sets kShoot on the shoot control and kPause on the pause
// button) or hold the keys the guns and the shop already answer to.
//
//   left stick         move                 right stick       look
//   right trigger      shoot ("Shoot")      left trigger      aim ("Fire2")
//   south (A / Cross)  jump ("Jump")        start             pause ("Pause")
//   left shoulder      first gun (key 1)    right shoulder    second gun (key 2)
//   west (X / Square)  buy (key F)
#pragma once
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace ob::content {

namespace axes {
constexpr const char* kHorizontal = "Horizontal";   // A/D, Left/Right: -1, 0 or 1; the left stick
constexpr const char* kVertical = "Vertical";       // W/S, Up/Down: -1, 0 or 1; the left stick
constexpr const char* kMouseX = "Mouse X";          // This frame's mouse motion in pixels * 0.1, right positive
constexpr const char* kMouseY = "Mouse Y";          // The same, up positive
}  // namespace axes

namespace buttons {
constexpr const char* kFire1 = "Fire1";   // Left mouse button; right trigger
constexpr const char* kFire2 = "Fire2";   // Right mouse button; left trigger
constexpr const char* kJump = "Jump";     // Space; south button
constexpr const char* kShoot = "Shoot";   // Right trigger: presses the on-screen shoot control
constexpr const char* kPause = "Pause";   // Start: presses the pause button (or what a pop-up puts on top)
}  // namespace buttons

// The right stick's drag at full deflection, in screen heights a second: a drag of one screen
// height turns the view 120 degrees at the standard sensitivity, so this is a half turn a second.
constexpr float kLookStickScreensPerSecond = 1.5f;

InputBindings inputBindings();

// Binds the names above and lets the movement axes drive the on-screen joystick.
void bindInput(InputSystem& input, UiSystem& ui);

}  // namespace ob::content
