// The player's settings as the player and the touch controls follow them: the look sensitivity
// scales the look, inversion turns the pitch round, the left-handed layout swaps the look half
// and moves the movement stick to the right; each takes effect at once and comes back after a
// restart of the store.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "game/player_settings.h"
#include "platform/input/input.h"
#include "platform/settings/settings.h"
#include "player/mobile_input.h"
#include "player_fixture.h"
#include "support/engine_fixture.h"
#include "support/gameplay_content.h"

namespace ob::test {
namespace {

namespace ps = ob::game::PlayerSettings;
using ob::game::InputMobile::MobileInput;

class PlayerSettingsTest : public PlayerWorld {
 protected:
  float pitch() const { return deltaAngle(0.0f, s.player->transform().localEulerAngles().x); }   // Negative looks up
  float yaw() const { return deltaAngle(0.0f, s.player->transform().localEulerAngles().y); }

  // One finger dragged by `by` pixels over one frame.
  void drag(int finger, Vec2 from, Vec2 by) {
    input.scriptTouchDown(finger, from);
    step();
    input.scriptTouchMove(finger, from + by);
    step();
  }
};

// ---- Sensitivity and inversion ----

struct LookCase {
  const char* name;
  float sensitivity;   // The slider, -1..1
  bool inverted;
  float pitch;         // Degrees after a 6-pixel drag up and right, negative up
  float yaw;
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class LookSettingTest : public PlayerSettingsTest, public ::testing::WithParamInterface<LookCase> {};

// At the standard sensitivity on a 720-pixel-high screen, 6 pixels of drag turn 1 degree.
TEST_P(LookSettingTest, SensitivityScalesTheLookAndInversionTurnsThePitchRound) {
  const LookCase& c = GetParam();
  build();
  step(3);
  ps::SetLookSensitivity(c.sensitivity);   // In play: no scene load in between
  ps::SetInvertLook(c.inverted);
  drag(0, {900, 400}, {6, 6});
  EXPECT_NEAR(pitch(), c.pitch, 1e-3f);
  EXPECT_NEAR(yaw(), c.yaw, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookSettingTest,
    ::testing::Values(LookCase{"Standard", 0.0f, false, -1.0f, 1.0f},
                      LookCase{"HighestIsThreeTimes", 1.0f, false, -3.0f, 3.0f},
                      LookCase{"LowestIsAThird", -1.0f, false, -1.0f / 3.0f, 1.0f / 3.0f},
                      LookCase{"HalfwayUp", 0.5f, false, -1.7320508f, 1.7320508f},
                      LookCase{"PastTheEndIsHeldToIt", 4.0f, false, -3.0f, 3.0f},
                      LookCase{"InvertedLooksDownOnADragUp", 0.0f, true, 1.0f, 1.0f},
                      LookCase{"InvertedAndFast", 1.0f, true, 3.0f, 3.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerSettingsTest, TheCapturedMouseFollowsTheSameSettings) {
  build();
  step(3);
  ps::SetLookSensitivity(1.0f);
  ps::SetInvertLook(true);
  input.setPointerCaptured(true);
  step();
  input.scriptMouseDelta({12.0f, -6.0f});
  step();
  EXPECT_NEAR(yaw(), 6.0f, 1e-3f);
  EXPECT_NEAR(pitch(), -3.0f, 1e-3f) << "inverted: the mouse moved down looks up";
}

TEST_F(PlayerSettingsTest, AChangeMidDragRulesTheNextFrame) {
  build();
  step(3);
  drag(0, {900, 400}, {6, 0});
  EXPECT_NEAR(yaw(), 1.0f, 1e-3f);
  ps::SetLookSensitivity(1.0f);
  input.scriptTouchMove(0, {912, 400});
  step();
  EXPECT_NEAR(yaw(), 4.0f, 1e-3f);
}

// ---- The left-handed layout ----

struct LayoutCase {
  const char* name;
  bool leftHanded;
  Vec2 stickFrom;      // The ring's resting centre on screen
  Vec2 lookFrom;       // A finger on the look half
  Vec2 otherFrom;      // A finger on the other half, off the stick: it never turns the view
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTest : public PlayerSettingsTest, public ::testing::WithParamInterface<LayoutCase> {};

// The stick's finger moves the player and the look finger turns the view, on the halves the
// layout gives them; the stick's own finger never turns the view.
TEST_P(LayoutTest, TheHalvesFollowTheLayoutFromTheNextFrame) {
  const LayoutCase& c = GetParam();
  build();
  step(3);
  ps::SetLeftHanded(c.leftHanded);
  step();
  EXPECT_EQ(s.stick->mirrored(), c.leftHanded);
  const RectTransform* ring = s.stick->background.get();
  EXPECT_NEAR(ring->pivotScreenPosition().x, c.stickFrom.x, 1e-3f);

  input.scriptTouchDown(0, c.stickFrom);
  input.scriptTouchDown(1, c.lookFrom);
  step();
  ASSERT_TRUE(s.stick->held());
  EXPECT_EQ(s.stick->finger(), 0);
  input.scriptTouchMove(0, c.stickFrom + Vec2{0, 100});   // Full forward
  input.scriptTouchMove(1, c.lookFrom + Vec2{6, 0});
  step();
  EXPECT_NEAR(yaw(), 1.0f, 1e-3f) << "only the look finger turns";
  step();
  EXPECT_NEAR(s.motor->vertical, 1.0f, 1e-4f);
  input.scriptTouchUp(0);
  input.scriptTouchUp(1);
  step();

  drag(2, c.otherFrom, {10, 10});
  EXPECT_NEAR(yaw(), 1.0f, 1e-3f) << "a finger on the stick's half does not look";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTest,
    ::testing::Values(LayoutCase{"Standard", false, {200, 200}, {900, 400}, {400, 500}},
                      LayoutCase{"LeftHanded", true, {1080, 200}, {380, 400}, {880, 500}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerSettingsTest, SwitchingBackPutsTheStickOnTheLeftAgain) {
  build();
  step(3);
  ps::SetLeftHanded(true);
  step();
  ps::SetLeftHanded(false);
  step();
  EXPECT_FALSE(s.stick->mirrored());
  EXPECT_NEAR(s.stick->background->pivotScreenPosition().x, 200.0f, 1e-3f);
  drag(0, {900, 400}, {6, 0});
  EXPECT_NEAR(yaw(), 1.0f, 1e-3f);
}

// ---- After a restart ----

// The choices are written at the end of the frame, read from the file by the next start and in
// force from the first frame of the scene.
TEST_F(PlayerSettingsTest, StoredChoicesAreInForceAfterARestart) {
  build();
  step();
  ps::SetLookSensitivity(1.0f);
  ps::SetInvertLook(true);
  ps::SetLeftHanded(true);
  step();
  const std::unique_ptr<SettingsSystem> reopened = reopenStore(engine, settings);
  ASSERT_TRUE(reopened->store().persistent());
  EXPECT_EQ(Settings::getFloat(game::saved::kLookSensitivity), 1.0f);
  EXPECT_EQ(Settings::getInt(game::saved::kInvertLook), 1);
  EXPECT_EQ(Settings::getInt(game::saved::kLeftHanded), 1);

  build();
  step();
  EXPECT_TRUE(s.stick->mirrored()) << "the first frame of the new scene";
  drag(0, {380, 400}, {6, 6});
  EXPECT_NEAR(yaw(), 3.0f, 1e-3f);
  EXPECT_NEAR(pitch(), 3.0f, 1e-3f);
}

// ---- The look half on its own ----

struct LookHalfCase {
  const char* name;
  bool leftHanded;
  float x;             // On a 1080-pixel-wide screen
  bool onLookHalf;
};
void PrintTo(const LookHalfCase& c, std::ostream* os) { *os << c.name; }

class LookHalfTest : public EngineTest, public ::testing::WithParamInterface<LookHalfCase> {
 protected:
  InputSystem input{{1080.0f, 1920.0f}};
  SettingsSystem settings{makeTempDir()};
  MobileInput mobile;
  LookHalfTest() {
    engine.addSystem(&input);
    engine.addSystem(&settings);
  }
};

TEST_P(LookHalfTest, TheLookHalfIsTheRightOneOrTheLeftOneWhenLeftHanded) {
  const LookHalfCase& c = GetParam();
  ps::SetLeftHanded(c.leftHanded);
  input.scriptTouchDown(0, {c.x, 600.0f});
  frame();
  EXPECT_EQ(mobile.TouchOnLookHalf(), c.onLookHalf);
  EXPECT_EQ(mobile.GetTouchOnLookHalf().position.x, c.x) << "the one touch, matching or not";
  EXPECT_EQ(mobile.TouchOnRightHalf(), c.x > 540.0f) << "the plain halves stay as they are";
  input.scriptTouchDown(1, {c.leftHanded ? 1000.0f : 10.0f, 600.0f});   // Now a second finger off the look half
  frame();
  EXPECT_EQ(mobile.GetTouchOnLookHalf().position.x, c.onLookHalf ? c.x : (c.leftHanded ? 1000.0f : 10.0f))
      << "the first on the look half, else the last examined";
}

INSTANTIATE_TEST_SUITE_P(Cases, LookHalfTest,
                         ::testing::Values(LookHalfCase{"StandardRight", false, 900.0f, true},
                                           LookHalfCase{"StandardLeft", false, 100.0f, false},
                                           LookHalfCase{"StandardMiddle", false, 540.0f, false},
                                           LookHalfCase{"LeftHandedLeft", true, 100.0f, true},
                                           LookHalfCase{"LeftHandedRight", true, 900.0f, false},
                                           LookHalfCase{"LeftHandedMiddle", true, 540.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
