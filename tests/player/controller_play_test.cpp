// Playing with a game controller (SDL's virtual controller, headless): the left stick moves the
// player through the on-screen joystick, the right stick looks with the player's look settings
// and on the layout's look half, the right trigger presses the shoot control and start the
// pause button (and, on the pause pop-up, its resume button). Pulling the controller out stops
// the player; plugging it in again plays on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "game/player_settings.h"
#include "platform/ui/widgets.h"
#include "player_fixture.h"
#include "support/virtual_pad.h"

namespace ob::test {
namespace {

namespace ps = ob::game::PlayerSettings;

constexpr Sint16 kFull = 32767;
constexpr Sint16 kFullUp = -32768;   // SDL's sticks read negative upwards

class ControllerPlayTest : public PlayerWorld {
 protected:
  std::unique_ptr<VirtualPad> pad;

  ControllerPlayTest() {
    useHeadlessSdl();
    EXPECT_TRUE(input.startControllers());
    pad = std::make_unique<VirtualPad>();
  }

  // Frames as the window loop runs them: SDL's events first.
  void play(int n = 1) {
    for (int i = 0; i < n; ++i) {
      pumpInto(input);
      step();
    }
  }

  float pitch() const { return deltaAngle(0.0f, s.player->transform().localEulerAngles().x); }   // Negative looks up
  float yaw() const { return deltaAngle(0.0f, s.player->transform().localEulerAngles().y); }
  float travelled() const {
    const Vec3 p = s.player->transform().position();
    return Vec2{p.x, p.z}.length();
  }
};

TEST_F(ControllerPlayTest, LeftStickMovesThePlayerUntilTheControllerIsPulledOut) {
  build();
  play(3);
  pad->axis(SDL_CONTROLLER_AXIS_LEFTY, kFullUp);
  play(2);
  EXPECT_NEAR(s.stick->vertical(), 1.0f, 1e-4f) << "the on-screen stick shows the push";
  EXPECT_FALSE(s.stick->held()) << "no finger holds it";
  EXPECT_NEAR(s.motor->vertical, 1.0f, 1e-4f);
  play(25);
  EXPECT_GT(travelled(), 1.0f);
  EXPECT_NEAR(yaw(), 0.0f, 1e-4f) << "moving never turns the view";

  pad->unplug();
  play(2);
  EXPECT_NEAR(s.motor->vertical, 0.0f, 1e-4f) << "pulled out: the player stops";
  const float stoppedAt = travelled();
  play(10);
  EXPECT_NEAR(travelled(), stoppedAt, 0.05f);

  pad->plug();
  play();
  pad->axis(SDL_CONTROLLER_AXIS_LEFTX, kFull);
  play(2);
  EXPECT_NEAR(s.motor->horizontal, 1.0f, 1e-4f) << "plugged in again, it moves the player again";
}

struct LookCase {
  const char* name;
  float sensitivity;   // The slider, -1..1
  bool inverted;
  bool leftHanded;
  float degrees;       // Turned in one frame at full deflection
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class ControllerLookTest : public ControllerPlayTest, public ::testing::WithParamInterface<LookCase> {};

// Full deflection drags 1.5 screen heights a second, a half turn a second at the standard
// sensitivity: 3.6 degrees in a 0.02 s frame. Right turns right; up looks up (down when inverted).
TEST_P(ControllerLookTest, RightStickLooksWithTheLookSettings) {
  const LookCase& c = GetParam();
  build();
  play(3);
  ps::SetLookSensitivity(c.sensitivity);
  ps::SetInvertLook(c.inverted);
  ps::SetLeftHanded(c.leftHanded);
  play();
  pad->axis(SDL_CONTROLLER_AXIS_RIGHTX, kFull);
  play();
  EXPECT_NEAR(yaw(), c.degrees, 1e-3f);
  EXPECT_NEAR(pitch(), 0.0f, 1e-3f);
  pad->axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
  pad->axis(SDL_CONTROLLER_AXIS_RIGHTY, kFullUp);
  play();
  EXPECT_NEAR(yaw(), c.degrees, 1e-3f);
  EXPECT_NEAR(pitch(), c.inverted ? c.degrees : -c.degrees, 1e-3f);
  EXPECT_FALSE(s.stick->held()) << "the look finger never takes the movement stick";
  EXPECT_NEAR(s.motor->horizontal, 0.0f, 1e-4f);
  EXPECT_NEAR(s.motor->vertical, 0.0f, 1e-4f);
  pad->axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
  play(2);
  EXPECT_NEAR(pitch(), c.inverted ? c.degrees : -c.degrees, 1e-3f) << "let go, the view stays";
}

INSTANTIATE_TEST_SUITE_P(Cases, ControllerLookTest,
                         ::testing::Values(LookCase{"Standard", 0.0f, false, false, 3.6f},
                                           LookCase{"Fastest", 1.0f, false, false, 10.8f},
                                           LookCase{"Slowest", -1.0f, false, false, 1.2f},
                                           LookCase{"Inverted", 0.0f, true, false, 3.6f},
                                           LookCase{"LeftHanded", 0.0f, false, true, 3.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stick is a rate: held over, it turns as far in the same time at any frame rate and on any
// screen, as it always has.
struct StickRateCase {
  const char* name;
  float framesPerSecond;
  Vec2 screen;
};
void PrintTo(const StickRateCase& c, std::ostream* os) { *os << c.name; }

class StickRateTest : public ControllerPlayTest, public ::testing::WithParamInterface<StickRateCase> {};

TEST_P(StickRateTest, HalfASecondHeldOverIsAQuarterTurn) {
  const StickRateCase& c = GetParam();
  input.setScreenSize(c.screen);
  build();
  play(3);
  pad->axis(SDL_CONTROLLER_AXIS_RIGHTX, kFull);
  const int frames = static_cast<int>(std::lround(0.5f * c.framesPerSecond));
  for (int i = 0; i < frames; ++i) {
    pumpInto(input);
    engine.step(1.0f / c.framesPerSecond);
  }
  EXPECT_NEAR(yaw(), 90.0f, 0.5f);
  EXPECT_NEAR(pitch(), 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Rates, StickRateTest,
                         ::testing::Values(StickRateCase{"At30On720", 30.0f, {1280, 720}},
                                           StickRateCase{"At60On720", 60.0f, {1280, 720}},
                                           StickRateCase{"At144On720", 144.0f, {1280, 720}},
                                           StickRateCase{"At60On1440", 60.0f, {2560, 1440}},
                                           StickRateCase{"At144On1440", 144.0f, {2560, 1440}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The interface as the game lays it out: a shoot control held down, a pause button, and the
// pause pop-up's resume button drawn above it, each naming the controller button that presses it.
TEST_F(ControllerPlayTest, RightTriggerShootsAndStartPausesAndResumes) {
  Button* resume = nullptr;
  SceneOptions options;
  options.withPlayer = false;
  options.extra = [&](PlayerScene& scene) {
    GameObject* canvas = createObject("Controls");
    canvas->addComponent<Canvas>();
    const auto control = [&](const char* name, GameObject* parent, Vec2 at) {
      GameObject* o = createObject(name, parent);
      auto* rt = o->addComponent<RectTransform>();
      rt->anchorMin = rt->anchorMax = {0, 0};
      rt->anchoredPosition = at;
      rt->sizeDelta = {80, 80};
      o->addComponent<Image>();
      return o;
    };
    auto* shoot = control("ShootButton", canvas, {1150, 150})->addComponent<PointerTrigger>();
    shoot->onDown.add(scene.mobile, "ShootButton");
    shoot->inputButton = "Shoot";
    auto* pause = control("PauseButton", canvas, {1200, 650})->addComponent<Button>();
    pause->onClick.add(scene.game, "Pause");
    pause->inputButton = "Pause";
    GameObject* pop = createObject("PausePop", canvas);
    pop->addComponent<RectTransform>()->stretch();
    pop->setActive(false);
    scene.game->PausePop = pop;
    resume = control("ResumeButton", pop, {600, 320})->addComponent<Button>();
    resume->onClick.add(scene.game, "Resume");
    resume->inputButton = "Pause";
  };
  build(options);
  play(3);

  pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
  play();
  EXPECT_TRUE(s.mobile->button_Shoot) << "the shoot control is pressed";
  pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
  play();

  pad->button(SDL_CONTROLLER_BUTTON_START, true);
  play();
  pad->button(SDL_CONTROLLER_BUTTON_START, false);
  play();
  EXPECT_TRUE(s.game->PausePop->activeSelf()) << "start pauses as the pause button does";
  EXPECT_EQ(Time::timeScale(), 0.0f);

  pad->button(SDL_CONTROLLER_BUTTON_START, true);
  play();
  pad->button(SDL_CONTROLLER_BUTTON_START, false);
  play();
  EXPECT_FALSE(s.game->PausePop->activeSelf()) << "on the pop-up, start presses resume";
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(resume->pressed());
}

}  // namespace
}  // namespace ob::test
