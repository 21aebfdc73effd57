// The SDL backend: events built by hand (no window) reach the same per-frame state as the
// scripted backend, and what SDL sends that is not input for the game is left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_script.h"

namespace ob::test {
namespace {

// One play session touching every kind of input; both backends must agree on every frame.
const char* const kSession[] = {
    "key W down; mmove 300 200",
    "down 0 100 90; key LeftShift down; mdown 1 300 200",
    "move 0 140 135; key W up; key D down",
    "down 1 900 450; mup 1 300 200; key Space down; key Space up",
    "up 0; move 1 920 405; mmove 320 180",
    "mdown 0 500 500",
    "mmove 540 450; key 1 down",
    "mup 0 540 450; key 1 up; key 2 down; key 2 up",
    "capture",
    "mdelta 12 -8; key F down",
    "mdelta -600 0",
    "focus",
    "mdelta 4 4",
    "release; key LeftShift up",
    "",
};

TEST_F(InputTest, SdlEventsGiveTheSameFramesAsTheScript) {
  std::vector<std::string> scripted;
  for (const char* line : kSession) {
    step(line, Feed::Scripted);
    scripted.push_back(describeFrame());
  }
  // A second, fresh service fed the SDL way, on the same engine.
  engine.removeSystem(&input);
  InputSystem sdlInput{kScreen};
  sdlInput.setBindings(testBindings());
  engine.addSystem(&sdlInput);
  target = &sdlInput;
  sdlMouse = {};
  for (std::size_t i = 0; i < std::size(kSession); ++i) {
    step(kSession[i], Feed::Sdl);
    EXPECT_EQ(describeFrame(), scripted[i]) << "frame " << i << " after \"" << kSession[i] << "\"";
  }
  engine.removeSystem(&sdlInput);
}

TEST_F(InputTest, SdlFingersGetSmallIdsPerDeviceAndFinger) {
  SDL_Event e{};
  e.tfinger.type = SDL_FINGERDOWN;
  e.tfinger.x = 0.25f;
  e.tfinger.y = 0.25f;
  e.tfinger.touchId = 3;
  e.tfinger.fingerId = 123456789;
  sdl(e);
  e.tfinger.touchId = 4;   // The same finger number on another device is another finger
  e.tfinger.x = 0.75f;
  sdl(e);
  frame();
  EXPECT_EQ(describeTouches(), "0 Began (320,540) d(0,0); 1 Began (960,540) d(0,0)");
  e.tfinger.type = SDL_FINGERMOTION;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.5f;
  sdl(e);
  frame();
  EXPECT_EQ(describeTouches(), "0 Stationary (320,540) d(0,0); 1 Moved (640,360) d(-320,-180)");
}

TEST_F(InputTest, FingersScaleToTheScreenSize) {
  input.setScreenSize({640, 360});
  SDL_Event e{};
  e.tfinger.type = SDL_FINGERDOWN;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.0f;   // SDL's top edge
  sdl(e);
  frame();
  EXPECT_EQ(describeTouches(), "0 Began (320,360) d(0,0)");
  EXPECT_EQ(Input::screenSize(), (Vec2{640, 360}));
}

// Each row sends one press both as what the game should see and as the copy SDL would make
// for the other kind of pointer; the copy must not add a second press.
struct EchoCase {
  const char* name;
  bool realIsTouch;
  const char* touches;
  bool leftButtonHeld;
};

void PrintTo(const EchoCase& c, std::ostream* os) {
  *os << c.name;
}

const EchoCase kEchoCases[] = {
    {"MouseCopyOfATouchIsIgnored", true, "0 Began (640,360) d(0,0)", false},
    {"TouchCopyOfTheMouseIsIgnored", false, "0 Began (640,360) d(0,0)", true},
};

class PointerEchoTest : public InputTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(PointerEchoTest, EachPressArrivesOnce) {
  const EchoCase& c = GetParam();
  SDL_Event touch{};
  touch.tfinger.type = SDL_FINGERDOWN;
  touch.tfinger.x = 0.5f;
  touch.tfinger.y = 0.5f;
  touch.tfinger.touchId = c.realIsTouch ? kTouchDevice : SDL_MOUSE_TOUCHID;
  SDL_Event mouse{};
  mouse.button.type = SDL_MOUSEBUTTONDOWN;
  mouse.button.button = SDL_BUTTON_LEFT;
  mouse.button.which = c.realIsTouch ? SDL_TOUCH_MOUSEID : 0;
  mouse.button.x = 640;
  mouse.button.y = 360;
  SDL_Event motion{};
  motion.motion.type = SDL_MOUSEMOTION;
  motion.motion.which = mouse.button.which;
  motion.motion.x = 640;
  motion.motion.y = 360;
  motion.motion.xrel = 50;
  sdl(touch);
  sdl(motion);
  sdl(mouse);
  frame();
  EXPECT_EQ(describeTouches(), c.touches);
  EXPECT_EQ(Input::mouseButton(0), c.leftButtonHeld);
  EXPECT_FLOAT_EQ(Input::axis("Mouse X"), c.realIsTouch ? 0.0f : 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerEchoTest, ::testing::ValuesIn(kEchoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, KeyRepeatsAreNoNewPress) {
  sdlKey(SDL_SCANCODE_W, true);
  frame();
  EXPECT_TRUE(Input::keyDown(Key::W));
  sdlKey(SDL_SCANCODE_W, true, true);
  frame();
  EXPECT_TRUE(Input::key(Key::W));
  EXPECT_FALSE(Input::keyDown(Key::W));
}

TEST_F(InputTest, EventsThatAreNoGameInputChangeNothing) {
  step("");
  const std::string idle = describeFrame();
  SDL_Event wheel{};
  wheel.wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 3;
  sdl(wheel);
  SDL_Event side{};
  side.button.type = SDL_MOUSEBUTTONDOWN;
  side.button.button = SDL_BUTTON_X1;
  sdl(side);
  sdlKey(SDL_SCANCODE_Q, true);
  SDL_Event gained{};
  gained.window.type = SDL_WINDOWEVENT;
  gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  sdl(gained);
  frame();
  EXPECT_EQ(describeFrame(), idle);
}

TEST_F(InputTest, GoingToTheBackgroundCancels) {
  sdlFinger(SDL_FINGERDOWN, 0, {100, 90});
  frame();
  SDL_Event e{};
  e.type = SDL_APP_WILLENTERBACKGROUND;
  sdl(e);
  frame();
  EXPECT_EQ(describeTouches(), "0 Canceled (100,90) d(0,0)");
  sdlFinger(SDL_FINGERUP, 0, {100, 90});   // The lift that follows finds no finger
  frame();
  EXPECT_EQ(describeTouches(), "");
}

}  // namespace
}  // namespace ob::test
