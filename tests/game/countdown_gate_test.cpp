// The mission countdown and the gates.
#include <gtest/gtest.h>

#include "game/gate.h"
#include "game/startup_text.h"
#include "game_fixture.h"

namespace ob::test {
namespace {

// Runs the opening countdown text and a sliding gate in small scenes and checks them against the
// clock, the sound record and the height of the gate part. The countdown tests store a level
// first, then call makeCountdown(), which builds the label and runs its first frame. The gate
// tests build their scene in SetUp(), then place a tagged visitor outside the trigger and move it
// in and out. Both groups use the cue table, whose clip names let played() count what was heard.
class StartupTextTest : public GameTest {
 protected:
  Ref<GameObject> label;
  Text* text = nullptr;
  double startedAt = 0.0;

  // The start time is taken before the first frame, so beepTimes() counts from the moment the
  // countdown can begin. It uses unscaled time, which equals game time here as long as a test
  // leaves the time scale at 1.
  void makeCountdown() {
    build([&] {
      makeSounds();
      makeProgression();
      label = createObject("StartupText");
      text = label->addComponent<Text>();
      label->addComponent<StartupText>()->beep = clip("Beep", 0.2f);
    });
    startedAt = Time::unscaledTime();
    frame();
  }
  std::vector<double> beepTimes() const {
    std::vector<double> out;
    for (const VoiceRecord& r : audio.record())
      if (r.clip == "Beep") out.push_back(r.startTime - startedAt);
    return out;
  }
  // Sums the three cues because one of them closes the countdown and the test does not depend on
  // which.
  int closingLines() const { return played("BraceYourself") + played("GameplayTip") + played("HeadShot"); }
};

TEST_F(StartupTextTest, BridgeMissionHasNoCountdown) {
  setInt(saved::kLevel, 5);
  makeCountdown();
  frame();
  EXPECT_FALSE(label);   // Removed at once
  EXPECT_EQ(played("FollowInstructions"), 1);
  // Fourteen seconds would cover a ten-second countdown and the three seconds of "SURVIVE", so any
  // late beep or closing line would show up.
  advance(14.0f);
  EXPECT_TRUE(beepTimes().empty());
  EXPECT_EQ(closingLines(), 0);
}

TEST_F(StartupTextTest, CountsDownBeepsOnTheLastFiveThenSurvive) {
  setInt(saved::kLevel, 3);
  makeCountdown();
  frame();
  EXPECT_EQ(played("FollowInstructions"), 1);
  EXPECT_EQ(text->text, "Prepare to fight...\nBegins at 10 seconds.");
  // The number shown is rounded up: 4.5 seconds in, 5.5 remain and the text says 6. At 9.9 seconds
  // it still says 1, not 0.
  advance(4.5f);
  EXPECT_EQ(text->text, "Prepare to fight...\nBegins at 6 seconds.");
  EXPECT_TRUE(beepTimes().empty());
  advance(5.4f);
  EXPECT_EQ(text->text, "Prepare to fight...\nBegins at 1 seconds.");
  const std::vector<double> beeps = beepTimes();
  ASSERT_EQ(beeps.size(), 5u);
  // The beeps fall at about 5, 6, 7, 8 and 9 seconds, when 5 to 1 seconds remain.
  for (std::size_t i = 0; i < beeps.size(); ++i) EXPECT_NEAR(beeps[i], 5.0 + static_cast<double>(i), 0.05) << i;
  advance(0.2f);
  EXPECT_EQ(text->text, "SURVIVE");
  frame();
  EXPECT_EQ(closingLines(), 1);
  advance(2.7f);
  EXPECT_TRUE(label);
  advance(0.2f);
  EXPECT_FALSE(label);   // Removed 3 seconds after "SURVIVE"
}

TEST_F(StartupTextTest, PausingFreezesTheCountdown) {
  makeCountdown();
  // No level is set, so the first mission stored by the fixture applies. After 2.5 seconds 7.5
  // remain, shown as 8, and twenty real seconds at time scale 0 must not change that.
  advance(2.5f);
  Time::setTimeScale(0.0f);
  advance(20.0f);
  EXPECT_EQ(text->text, "Prepare to fight...\nBegins at 8 seconds.");
  EXPECT_TRUE(label);
}

TEST_F(StartupTextTest, WithSoundOffTheTextRunsSilently) {
  setInt(saved::kSound, saved::kSwitchOff);
  makeCountdown();
  advance(10.1f);
  EXPECT_EQ(text->text, "SURVIVE");
  EXPECT_TRUE(audio.record().empty());
  // Not even an audio source may be created on the sound manager's object.
  EXPECT_EQ(sourcesOn(sounds->gameObject()), 0);
}

TEST_F(StartupTextTest, ADamagedStoredLevelStillCountsDown) {
  setInt(saved::kLevel, 0);
  makeCountdown();
  frame();
  EXPECT_TRUE(label);
  EXPECT_EQ(text->text, "Prepare to fight...\nBegins at 10 seconds.");
}

// A gate: a 4 m trigger cube at the origin whose gate part slides from y 0 (closed) to y 3 (open).
class GateTest : public GameTest {
 protected:
  Gate* gate = nullptr;
  GameObject* gatePart = nullptr;
  GameObject* visitor = nullptr;

  void SetUp() override {
    build([&] {
      makeSounds();
      makeProgression();
      GameObject* volume = createObject("GateVolume");
      volume->addComponent<BoxCollider>(Vec3{4, 4, 4})->setTrigger(true);
      gate = volume->addComponent<Gate>();
      gatePart = createObject("GateObject", volume);
      auto* ends = gatePart->addComponent<TweenPosition>();
      ends->from = Vec3{0, 0, 0};
      ends->to = Vec3{0, 3, 0};
      // Switched off so that the tween only supplies the closed and open positions and does not
      // move the part itself.
      ends->setEnabled(false);
      gate->GateObject = gatePart;
      gate->GateSpeed = 1.0f;
    });
    frame();
  }
  // Starts ten metres away, well outside the cube, which reaches 2 m from the origin. The frames
  // let physics register the body there, so that enter() is a real crossing into the trigger.
  void makeVisitor(std::string_view tag) {
    visitor = createObject("Visitor");
    visitor->tag = std::string(tag);
    visitor->transform().setPosition({-10, 0, 0});
    visitor->addComponent<BoxCollider>(Vec3{0.5f, 0.5f, 0.5f});
    visitor->addComponent<Rigidbody>()->setKinematic(true);
    frames(2);
  }
  void enter() {
    visitor->transform().setPosition({0, 0, 0});
    frames(2);
  }
  void leave() {
    visitor->transform().setPosition({-10, 0, 0});
    frames(2);
  }
  float height() const { return gatePart->transform().localPosition().y; }
};

TEST_F(GateTest, OpensForThePlayerWithoutOvershootingAndReversesMidway) {
  makeVisitor(tags::kPlayer);
  enter();
  EXPECT_EQ(played("Door"), 1);
  advance(1.0f);
  EXPECT_NEAR(height(), 1.0f, 0.1f);
  // Four seconds at 1 m/s would reach 4 m, so exactly 3 shows the clamp.
  advance(3.0f);
  EXPECT_FLOAT_EQ(height(), 3.0f);   // Stops at the open position
  leave();
  EXPECT_EQ(played("Door"), 2);
  advance(1.5f);
  EXPECT_NEAR(height(), 1.5f, 0.1f);
  enter();   // Back in midway: it opens again from there
  // Read after enter(), whose two frames already move the gate, so the next half second is
  // measured from the true height.
  const float turnedAt = height();
  advance(0.5f);
  EXPECT_NEAR(height(), turnedAt + 0.5f, 0.05f);
  EXPECT_EQ(played("Door"), 3);
}

TEST_F(GateTest, OthersDoNothing) {
  makeVisitor(tags::kEnemy);
  enter();
  advance(1.0f);
  EXPECT_EQ(height(), 0.0f);
  leave();
  EXPECT_EQ(played("Door"), 0);
}

TEST_F(GateTest, AfterTheBridgeIsWonGatesStayShutButStillClose) {
  makeVisitor(tags::kPlayer);
  enter();
  advance(1.0f);
  // Set while the gate stands about 1 m open: leaving still sounds and closes it, but the next
  // entry neither sounds nor moves it.
  gp->BridgeClear = true;
  leave();
  EXPECT_EQ(played("Door"), 2);
  advance(2.0f);
  EXPECT_FLOAT_EQ(height(), 0.0f);
  enter();
  advance(1.0f);
  EXPECT_FLOAT_EQ(height(), 0.0f);
  EXPECT_EQ(played("Door"), 2);
}

TEST_F(GateTest, ZeroSpeedNeverMoves) {
  gate->GateSpeed = 0.0f;
  makeVisitor(tags::kPlayer);
  enter();
  advance(2.0f);
  EXPECT_EQ(height(), 0.0f);
}

}  // namespace
}  // namespace ob::test
