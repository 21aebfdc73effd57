// A game controller for tests: one of SDL's virtual joysticks, attached as a game controller
// with SDL's standard layout, so everything from SDL's controller events onwards runs as it
// does with a real pad. No window and no device are needed: the video driver is the dummy one
// and only SDL's game controller interface is started (by the InputSystem under test).
//
//   input.startControllers();
//   VirtualPad pad;                    // Plugged in
//   pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
//   pad.button(SDL_CONTROLLER_BUTTON_START, true);
//   pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
//   pumpInto(input);                   // SDL's events to the service, as the window loop does
//   pad.unplug();
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace ob::test {

// Sets the dummy video driver before SDL starts anything.
inline void useHeadlessSdl() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }

// Every SDL event waiting, to the input service.
inline void pumpInto(InputSystem& input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) input.handleEvent(e);
}

class VirtualPad {
 public:
  VirtualPad() { plug(); }
  ~VirtualPad() { unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  void plug() {
    if (joystick_) return;
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Test pad";
    d.userdata = this;
    d.Rumble = [](void* self, Uint16 low, Uint16 high) {
      auto* pad = static_cast<VirtualPad*>(self);
      pad->lowRumble = low;
      pad->highRumble = high;
      ++pad->rumbles;
      return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));
    joystick_ = SDL_JoystickOpen(index);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0f);   // Let go (SDL starts them half way)
    trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
  }

  void unplug() {
    if (!joystick_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
  }

  bool plugged() const { return joystick_ != nullptr; }
  void axis(SDL_GameControllerAxis a, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, a, value); }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
  // A trigger pulled 0..1: it spans SDL's whole joystick range, -32768 being let go.
  void trigger(SDL_GameControllerAxis a, float pull) {
    SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(-32768.0f + pull * 65535.0f));
  }

  int rumbles = 0;          // Rumble requests that reached the pad
  Uint16 lowRumble = 0;     // The latest one's motors
  Uint16 highRumble = 0;

 private:
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace ob::test
