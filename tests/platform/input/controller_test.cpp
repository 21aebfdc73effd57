// Game controllers: SDL virtual controllers (headless) through SDL's controller events into the
// frame's axes, buttons, keys and the look finger; plugging in and pulling out; rumble.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "input_script.h"
#include "platform/input/input_record.h"
#include "support/virtual_pad.h"

namespace ob::test {
namespace {

// Plays a pad against the input service and checks what the next frame reads. A test moves a
// VirtualPad, padFrame() hands SDL's waiting events to the shared service and runs one frame, and
// the static Input calls then read that frame's state. Edges such as buttonDown last a single
// frame, so the number of padFrame() calls between two checks matters. A plugged pad gets one
// frame of its own before the test moves it. The last two tests skip SDL and set the pad's values
// on the service directly.
constexpr Sint16 kFull = 32767;
constexpr Sint16 kFullUp = -32768;   // SDL's sticks read negative upwards
constexpr Vec2 kLookAnchor{960.0f, 360.0f};
constexpr float kLook = 18.0f;       // testBindings().lookPixels
constexpr float kTol = 1e-3f;

class ControllerTest : public InputTest {
 protected:
  // SDL is made headless before the service starts its controllers. The check is an EXPECT because
  // gtest's ASSERT macros return from the function, which a constructor does not allow.
  ControllerTest() {
    useHeadlessSdl();
    EXPECT_TRUE(input.startControllers());
  }
  // SDL's events since the last frame to the service, then the frame.
  void padFrame() {
    // The events go in before the frame runs, so a change made to a pad shows in the very next
    // frame and not one later.
    pumpInto(input);
    frame();
  }
};

TEST_F(ControllerTest, LeftStickDrivesTheMovementAxesPastTheDeadZone) {
  struct Row {
    const char* name;
    Sint16 x, y;
    const char* keys;   // Held as well
    float horizontal, vertical;
  };
  // The expected values fit a round dead zone of 0.2. Half left and half back is 0.7071 out,
  // (0.7071 - 0.2) / 0.8 = 0.6339, and 0.6339 * 0.7071 gives 0.4482 on both axes. A stick at 4000
  // and -4000 is only about 0.17 out and reads zero. Key and stick add up: 1 + 1 is held to 1, and
  // 1 - 1 cancels.
  const Row rows[] = {
      {"Right", kFull, 0, "", 1.0f, 0.0f},
      {"Forward", 0, kFullUp, "", 0.0f, 1.0f},
      {"HalfBackLeft", -16384, 16384, "", -0.4482f, -0.4482f},   // 0.707 out, rescaled past the dead zone
      {"InsideTheDeadZone", 4000, -4000, "", 0.0f, 0.0f},
      {"KeyAndStickHoldAtOne", kFull, 0, "D", 1.0f, 0.0f},
      {"KeyAgainstTheStick", kFull, 0, "A", 0.0f, 0.0f},
  };
  VirtualPad pad;
  padFrame();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, r.x);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, r.y);
    if (*r.keys) input.scriptKey(keyNamed(r.keys).key, true);
    padFrame();
    EXPECT_NEAR(Input::axis("Horizontal"), r.horizontal, kTol);
    EXPECT_NEAR(Input::axis("Vertical"), r.vertical, kTol);
    EXPECT_EQ(Input::touchCount(), 0) << "the left stick lands no finger";
    // Let go after the checks, so the release is read in the next row's frame and the key does not
    // leak into that row.
    if (*r.keys) input.scriptKey(keyNamed(r.keys).key, false);
  }
}

TEST_F(ControllerTest, RightStickDragsALookFingerOnTheRightHalf) {
  VirtualPad pad;
  padFrame();
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, kFull);
  padFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  const int finger = Input::touch(0).fingerId;
  EXPECT_NE(finger, 0) << "the mouse's finger id stays free";
  // The finger lands at the middle of the right half, (960,360), and moves within the same frame,
  // so its first report already stands at 978 with a delta of 18.
  EXPECT_EQ(describeTouches(), std::to_string(finger) + " Began (978,360) d(18,0)");
  padFrame();   // Held still: the finger goes on moving
  EXPECT_EQ(describeTouches(), std::to_string(finger) + " Moved (996,360) d(18,0)");
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, kFullUp);
  padFrame();
  EXPECT_EQ(describeTouches(), std::to_string(finger) + " Moved (996,378) d(0,18)") << "pushing up drags up";
  // From y 378 at 18 pixels a frame the finger would reach the top edge, 720, after 19 frames.
  // Forty frames therefore force the service to deal with the edge while still showing exactly one
  // finger.
  for (int i = 0; i < 40; ++i) {   // A long push never leaves the right half
    padFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_GT(Input::touch(0).position.y, 0.0f);
    EXPECT_LT(Input::touch(0).position.y, 720.0f);
  }
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -3000);   // Back inside the dead zone
  padFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  // The finger gets one frame in the Ended phase before it disappears, so the count is still 1
  // here and falls to 0 a frame later.
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  padFrame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(ControllerTest, WithThePointerCapturedTheStickDragsTheMouseFinger) {
  VirtualPad pad;
  // Captured before the first frame, so finger 0 is already down at (960,360) when the stick
  // moves. That is why the stick's first frame reads Moved and not Began.
  input.setPointerCaptured(true);
  padFrame();
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, -kFull);
  padFrame();
  EXPECT_EQ(describeTouches(), "0 Moved (942,360) d(-18,0)") << "one look finger, not two";
}

// Each controller part reaches the game through its binding, and only there.
TEST_F(ControllerTest, ButtonsAndTriggersReachTheirBindings) {
  struct Row {
    const char* name;
    int sdlButton;        // Or -1 ...
    int sdlTrigger;       // ... for a trigger axis
    const char* button;   // The named button it holds, or null
    const char* key;      // The key it holds, or null
  };
  const Row rows[] = {
      {"SouthJumps", SDL_CONTROLLER_BUTTON_A, -1, "Jump", nullptr},
      {"StartPauses", SDL_CONTROLLER_BUTTON_START, -1, "Pause", nullptr},
      {"LeftTriggerAims", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, "Fire2", nullptr},
      {"RightTriggerShoots", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, "Shoot", nullptr},
      {"LeftShoulderIsTheFirstGun", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1, nullptr, "1"},
      {"RightShoulderIsTheSecondGun", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1, nullptr, "2"},
      {"WestBuys", SDL_CONTROLLER_BUTTON_X, -1, nullptr, "F"},
      {"NorthIsUnbound", SDL_CONTROLLER_BUTTON_Y, -1, nullptr, nullptr},
  };
  const char* const names[] = {"Jump", "Pause", "Fire2", "Shoot"};
  const char* const keys[] = {"1", "2", "F"};
  VirtualPad pad;
  padFrame();
  // Exactly one of the two SDL fields is set in a row and the other is -1. A trigger has no button
  // event in SDL, so it is pulled fully or let go as an axis.
  const auto press = [&](const Row& r, bool down) {
    if (r.sdlButton >= 0) pad.button(static_cast<SDL_GameControllerButton>(r.sdlButton), down);
    else pad.trigger(static_cast<SDL_GameControllerAxis>(r.sdlTrigger), down ? 1.0f : 0.0f);
  };
  // Three frames a row: pressed, still held, let go. The release ends the row, so the next one
  // starts with nothing held.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    press(r, true);
    padFrame();
    for (const char* n : names) {
      // The null test comes first because comparing a std::string with a null pointer is
      // undefined. In the row with neither a button nor a key, each listed name must read false.
      const bool mine = r.button && std::string(n) == r.button;
      EXPECT_EQ(Input::button(n), mine) << n;
      EXPECT_EQ(Input::buttonDown(n), mine) << n;
    }
    for (const char* k : keys) {
      const bool mine = r.key && std::string(k) == r.key;
      EXPECT_EQ(Input::key(keyNamed(k).key), mine) << k;
      EXPECT_EQ(Input::keyDown(keyNamed(k).key), mine) << k;
    }
    padFrame();
    if (r.button) {
      EXPECT_TRUE(Input::button(r.button) && !Input::buttonDown(r.button)) << "held, not pressed again";
    }
    press(r, false);
    padFrame();
    if (r.button) {
      EXPECT_TRUE(Input::buttonUp(r.button) && !Input::button(r.button));
    }
    if (r.key) {
      EXPECT_TRUE(Input::keyUp(keyNamed(r.key).key) && !Input::key(keyNamed(r.key).key));
    }
  }
  EXPECT_FALSE(Input::button("Fire1"));
}

TEST_F(ControllerTest, TriggersPressPastHalfWayAndLetGoBelowAThird) {
  VirtualPad pad;
  padFrame();
  struct Step {
    float pull;
    bool held;
  };
  // The order matters, because the state depends on the step before. 0.45 does not press a trigger
  // that is up, yet 0.4 keeps one held that 0.6 pressed; 0.25 lets go. The gap stops a trigger
  // resting near one threshold from flickering.
  const Step steps[] = {{0.45f, false}, {0.6f, true}, {0.4f, true}, {0.25f, false}, {1.0f, true}};
  for (const Step& s : steps) {
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, s.pull);
    padFrame();
    EXPECT_EQ(Input::padButton(PadButton::RightTrigger), s.held) << "pulled " << s.pull;
    // The axis reports the pull as it is, whether or not the button counts as held.
    EXPECT_NEAR(Input::padAxis(PadAxis::RightTrigger), s.pull, kTol);
  }
}

// Pulled out while held: everything it held is let go on the next frame; plugged in again it
// plays as before. Two controllers at once: a button is held while either holds it.
TEST_F(ControllerTest, HotPluggingLetsGoAndPicksUpAgain) {
  padFrame();
  EXPECT_EQ(Input::controllerCount(), 0);
  VirtualPad pad;
  padFrame();
  EXPECT_EQ(Input::controllerCount(), 1);
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, kFull);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, kFull);
  // Button, movement and look finger are all active when the pad goes, so one unplug has to
  // release three different kinds of state.
  padFrame();
  EXPECT_TRUE(Input::buttonDown("Jump"));
  EXPECT_FLOAT_EQ(Input::axis("Horizontal"), 1.0f);
  ASSERT_EQ(Input::touchCount(), 1);

  pad.unplug();
  padFrame();
  EXPECT_EQ(Input::controllerCount(), 0);
  EXPECT_TRUE(Input::buttonUp("Jump"));
  EXPECT_FLOAT_EQ(Input::axis("Horizontal"), 0.0f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended) << "the look finger lifts";
  padFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::button("Jump"));

  pad.plug();
  padFrame();
  EXPECT_EQ(Input::controllerCount(), 1);
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  padFrame();
  EXPECT_TRUE(Input::buttonDown("Jump")) << "the controller plugged in again plays";

  VirtualPad second;
  padFrame();
  second.button(SDL_CONTROLLER_BUTTON_A, true);
  padFrame();
  EXPECT_EQ(Input::controllerCount(), 2);
  // The button edge comes from the two pads taken together: a second press while the first still
  // holds makes no new buttonDown.
  EXPECT_TRUE(Input::button("Jump") && !Input::buttonDown("Jump")) << "held by both, pressed once";
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  padFrame();
  EXPECT_TRUE(Input::button("Jump")) << "the second still holds it";
  second.unplug();
  padFrame();
  // The second pad was the last holder, so pulling it out gives the release that the first pad's
  // own release did not.
  EXPECT_TRUE(Input::buttonUp("Jump"));
}

TEST_F(ControllerTest, RumbleReachesTheOpenedController) {
  EXPECT_FALSE(input.rumble(0.75f, 200)) << "no controller: nothing rumbles";
  VirtualPad pad;
  padFrame();
  EXPECT_TRUE(input.rumble(0.5f, 200));
  EXPECT_EQ(pad.rumbles, 1);
  // SDL's rumble strength runs from 0 to 65535. Half of that is 32767.5, cut to 32767, and both
  // motors get the same strength.
  EXPECT_EQ(pad.lowRumble, 32767);
  EXPECT_EQ(pad.highRumble, 32767);
  pad.unplug();
  padFrame();
  EXPECT_FALSE(input.rumble(0.5f, 200)) << "a controller pulled out is closed";
}

TEST_F(ControllerTest, FocusLossLetsGoOfTheControllerUntilThePlayerPressesAgain) {
  VirtualPad pad;
  padFrame();
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  padFrame();
  EXPECT_TRUE(Input::buttonDown("Pause"));
  // Goes straight to the service without SDL's queue. The pad's button is still physically down,
  // so the release read next comes from the focus loss alone.
  sdlFocusLost();
  padFrame();
  EXPECT_TRUE(Input::buttonUp("Pause"));
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  padFrame();
  EXPECT_FALSE(Input::button("Pause") || Input::buttonUp("Pause")) << "already let go";
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  padFrame();
  EXPECT_TRUE(Input::buttonDown("Pause"));
}

// The scripted controller ends in the same frames as the SDL one, so the autoplay and the
// gameplay tests can drive it without SDL.
TEST_F(ControllerTest, ScriptedControllerReadsLikeTheSdlOne) {
  // Adds Jump and Shoot to the common line, since describeFrame() lists keys, touches, mouse and
  // axes but no named buttons.
  const auto describe = [] {
    return describeFrame() + " jump " + std::to_string(Input::button("Jump")) + std::to_string(Input::buttonDown("Jump")) +
           " shoot " + std::to_string(Input::button("Shoot"));
  };
  std::vector<std::string> sdlFrames;
  {
    VirtualPad pad;
    padFrame();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, kFullUp);
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    padFrame();
    sdlFrames.push_back(describe());
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, kFull);
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
    pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    padFrame();
    sdlFrames.push_back(describe());
    pad.unplug();
    padFrame();
    // The first frame after the unplug still reports releases and the ended finger. The second
    // clears them, so the scripted half starts from rest.
    padFrame();
  }
  // Scripted sticks read positive upwards, so 1.0 here matches SDL's -32768 above.
  input.scriptPadAxis(PadAxis::LeftY, 1.0f);
  input.scriptPadButton(PadButton::South, true);
  frame();
  // The whole text must match, so the look finger's id, phase and position count in the later
  // frame as well.
  EXPECT_EQ(describe(), sdlFrames[0]);
  input.scriptPadAxis(PadAxis::RightX, 1.0f);
  input.scriptPadAxis(PadAxis::RightTrigger, 1.0f);
  input.scriptPadButton(PadButton::LeftShoulder, true);
  frame();
  EXPECT_EQ(describe(), sdlFrames[1]);
}

// SDL may send no event for an axis's change (its browser backend takes a stick's first report as
// where the stick rests): polling the controllers takes the change from SDL's state, and only a
// change, so the events that do come are never doubled.
TEST_F(ControllerTest, PollingTakesTheAxisChangesSdlSentNoEventFor) {
  VirtualPad pad;
  padFrame();
  InputRecorder recorder{Recording{}};
  input.setRecorder(&recorder);
  const auto axisRecords = [&recorder] {
    const auto& r = recorder.recording().records;
    return std::count_if(r.begin(), r.end(), [](const InputRecord& x) { return x.kind == InputRecord::Kind::PadAxis; });
  };
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, kFullUp);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, kFull);
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_CONTROLLERAXISMOTION);   // Their events lost
  padFrame();
  EXPECT_NEAR(Input::axis("Vertical"), 0.0f, kTol) << "no event, no change yet";
  EXPECT_EQ(Input::touchCount(), 0);
  input.pollControllers();
  frame();
  EXPECT_NEAR(Input::axis("Vertical"), 1.0f, kTol);
  EXPECT_EQ(Input::touchCount(), 1) << "the right stick's look finger";
  EXPECT_EQ(axisRecords(), 2);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);   // This one's event comes
  pumpInto(input);
  input.pollControllers();
  input.pollControllers();
  frame();
  EXPECT_NEAR(Input::axis("Vertical"), 0.0f, kTol);
  EXPECT_EQ(axisRecords(), 3) << "the event's change only; the polls found nothing more";
  input.setRecorder(nullptr);
}

// Values past the ends are held to them; a value that is no number reads as let go.
TEST_F(ControllerTest, OutOfRangeAxisValuesAreHeldToTheirRange) {
  struct Row {
    const char* name;
    PadAxis axis;
    float value;
    float reads;
  };
  // Sticks are held to -1..1 and triggers to 0..1, so -7 becomes -1 on a stick while -1 becomes 0
  // on a trigger.
  const Row rows[] = {
      {"StickPastTheEnd", PadAxis::LeftX, 5.0f, 1.0f},
      {"StickPastTheOtherEnd", PadAxis::LeftX, -7.0f, -1.0f},
      {"TriggerBelowZero", PadAxis::RightTrigger, -1.0f, 0.0f},
      {"NotANumber", PadAxis::LeftY, std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    input.scriptPadAxis(r.axis, r.value);
    frame();
    // An exact comparison also catches a NaN that slips through, since NaN equals nothing, not
    // even itself.
    EXPECT_EQ(Input::padAxis(r.axis), r.reads);
    input.scriptPadAxis(r.axis, 0.0f);
  }
  input.scriptPadAxis(PadAxis::RightX, std::numeric_limits<float>::quiet_NaN());
  frame();
  EXPECT_EQ(Input::touchCount(), 0) << "no look finger from a bad value";
}

}  // namespace
}  // namespace ob::test
