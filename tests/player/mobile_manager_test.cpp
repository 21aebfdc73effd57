// The on-screen controls: the joystick (a finger, or W/A/S/D on a desktop) feeding the motor,
// zero while movement is locked, the frame the controller is found, the buttons and the shop
// latch, and one manager per scene load.
#include <gtest/gtest.h>

#include "player_fixture.h"

namespace ob::test {
namespace {

// Drives a headless game scene frame by frame and checks what the on-screen controls write into
// the player's motor, plus the flags behind the buttons. A typical test builds the scene, scripts
// a touch or key, steps the engine, then reads the motor's two input fields through the small
// helper here. The manager needs one frame to find the controller, so input reaches the motor from
// the second step on. The later tests skip the motor and look at the manager's flags, its shared
// Instance and the global time scale.
class MobileManagerTest : public PlayerWorld {
 protected:
  Vec2 motorInput() const { return {s.motor->horizontal, s.motor->vertical}; }
};

// The finger lands on the ring's centre, so its offset is zero. Moving it 100 pixels right on a
// ring of radius 100 gives 1.0, and 50 pixels up gives 0.5. The 0.25 written beforehand makes a
// missed write visible.
TEST_F(MobileManagerTest, TheJoystickIsReadFromTheFrameAfterTheControllerIsFound) {
  build();
  input.scriptTouchDown(0, {200.0f, 200.0f});
  step();
  ASSERT_TRUE(s.mobile->controller) << "found on its first frame";
  input.scriptTouchMove(0, {300.0f, 200.0f});
  s.motor->horizontal = 0.25f;
  step();
  EXPECT_EQ(motorInput(), (Vec2{1.0f, 0.0f})) << "the frame after: the finger's full right push";
  input.scriptTouchMove(0, {200.0f, 250.0f});
  step();
  EXPECT_NEAR(s.motor->horizontal, 0.0f, 1e-4f);
  EXPECT_NEAR(s.motor->vertical, 0.5f, 1e-4f);
  input.scriptTouchUp(0);
  step();
  EXPECT_EQ(motorInput(), Vec2{}) << "released";
}

// 0.25 is a marker that neither a resting nor a pushed key would give: if it survives the first
// step, nothing was written.
TEST_F(MobileManagerTest, OnTheFrameTheControllerIsFoundTheJoystickIsNotRead) {
  build();
  s.motor->horizontal = 0.25f;
  input.scriptKey(Key::D, true);
  step();
  EXPECT_EQ(s.mobile->controller.get(), s.motor);
  EXPECT_EQ(s.motor->horizontal, 0.25f) << "nothing written on the finding frame";
  step();
  EXPECT_EQ(s.motor->horizontal, 1.0f) << "D drives the same joystick on a desktop";
}

TEST_F(MobileManagerTest, WithoutAPlayerTheManagerKeepsLookingAndWritesNothing) {
  build({.withPlayer = false});
  step(3);
  EXPECT_FALSE(s.mobile->controller);
}

TEST_F(MobileManagerTest, WhileMovementIsLockedAHeldJoystickGivesZero) {
  build();
  input.scriptKey(Key::W, true);
  // One frame to find the controller and one to read the key.
  step(2);
  ASSERT_EQ(s.motor->vertical, 1.0f);
  s.game->CanMove = false;
  const float z = s.player->transform().position().z;
  for (int i = 0; i < 20; ++i) {
    step();
    ASSERT_EQ(motorInput(), Vec2{}) << "frame " << i;
  }
  // At walk speed 5 one 0.02 s step covers 0.1 units, so 0.12 leaves room for a single step still
  // moving on the old input.
  EXPECT_NEAR(s.player->transform().position().z, z, 0.12f) << "the character comes to a stand";
  // W was never released, so one frame after unlocking the full push is back.
  s.game->CanMove = true;
  step();
  EXPECT_EQ(s.motor->vertical, 1.0f);
}

// ---- Buttons ----

struct ButtonCase {
  const char* name;
  const char* operation;
  // A pointer to member lets one test body reach whichever flag the row names.
  bool MobileManager::*flag;
  // In the table this is the opposite of the expected value, so an operation that does nothing
  // fails.
  bool before;
  bool after;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ButtonTest : public MobileManagerTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTest, AnOperationByNameSetsItsFlag) {
  const ButtonCase& c = GetParam();
  build();
  s.mobile->*c.flag = c.before;
  ASSERT_TRUE(s.mobile->receiveMessage(c.operation));
  EXPECT_EQ(s.mobile->*c.flag, c.after);
}

// BuyButton has two rows because it changes two flags: it raises button_Buy and lowers ShowShop.
// JumpButtonDown lowers its flag, despite the name.
INSTANTIATE_TEST_SUITE_P(
    Operations, ButtonTest,
    ::testing::Values(ButtonCase{"Reload", "ReloadButtonDown", &MobileManager::button_Reload, false, true},
                      ButtonCase{"JumpLowersItsFlag", "JumpButtonDown", &MobileManager::button_Jump, true, false},
                      ButtonCase{"Shoot", "ShootButton", &MobileManager::button_Shoot, false, true},
                      ButtonCase{"BuyPressed", "BuyButton", &MobileManager::button_Buy, false, true},
                      ButtonCase{"BuyReleased", "BuyButtonUp", &MobileManager::button_Buy, true, false},
                      ButtonCase{"BuyDisarmsTheShopLatch", "BuyButton", &MobileManager::ShowShop, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MobileManagerTest, BuyOpensTheShopAndTimeStaysFrozenUntilTheShopCloses) {
  build();
  step();
  s.mobile->ShowShop = true;
  s.mobile->BuyButton();
  // Checked before any step: the pop-up and the time freeze happen inside the call itself.
  EXPECT_TRUE(s.shopPop->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  step(10);
  EXPECT_EQ(Time::timeScale(), 0.0f) << "only the shop's own closing resumes time";
  s.mobile->BuyButtonUp();
  EXPECT_FALSE(s.mobile->button_Buy);
  EXPECT_EQ(Time::timeScale(), 0.0f);
}

// ---- One per scene ----

TEST_F(MobileManagerTest, EachSceneLoadRegistersItsOwnManagerWithFlagsDown) {
  build();
  step();
  MobileManager* first = s.mobile;
  EXPECT_EQ(MobileManager::Instance.get(), first);
  // Raised here so that any state carried into the next manager would show up below.
  first->button_Reload = first->button_Shoot = first->button_Buy = first->ShowShop = true;

  // Loading the same index reruns the registered builder, which clears s and refills it, so
  // s.mobile now points at the new manager.
  engine.loadSceneNow(kGameSceneIndex);
  step();
  ASSERT_TRUE(MobileManager::Instance);
  EXPECT_NE(MobileManager::Instance.get(), first);
  EXPECT_EQ(MobileManager::Instance.get(), s.mobile);
  EXPECT_FALSE(s.mobile->button_Reload || s.mobile->button_Shoot || s.mobile->button_Buy || s.mobile->ShowShop);
}

TEST_F(MobileManagerTest, ASecondManagerInTheSceneRemovesItself) {
  MobileManager* second = nullptr;
  GameObject* secondObject = nullptr;
  build({.extra = [&](PlayerScene&) {
    secondObject = createObject("MobileManager2");
    second = secondObject->addComponent<MobileManager>();
  }});
  // Taken while the object still exists; the Ref turns false on destruction, where the raw pointer
  // would dangle.
  Ref<GameObject> extra(secondObject);
  step();
  EXPECT_EQ(MobileManager::Instance.get(), s.mobile);
  EXPECT_FALSE(extra) << "the later one's object is gone";
  (void)second;
}

}  // namespace
}  // namespace ob::test
