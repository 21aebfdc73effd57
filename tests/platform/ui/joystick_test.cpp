// The on-screen joystick: values from a finger on the left half, snapping, release, keys, and
// the stick mirrored to the right half.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ob::test {
namespace {

constexpr float kTol = 1e-3f;

// The movement stick: its touch area is the left half of the 1280x720 screen; the ring is
// 200 units across (radius 100) resting with its centre at (200, 200); the knob sits in it.
// A fire button on the right half shares the screen.
class JoystickTest : public UiTest {
 protected:
  Joystick* stick = nullptr;
  RectTransform* ring = nullptr;
  RectTransform* knob = nullptr;
  Counter* fired = nullptr;

  void SetUp() override {
    GameObject* canvas = makeCanvas();
    GameObject* zone = createObject("Joystick", canvas);
    auto* area = zone->addComponent<RectTransform>();
    area->anchorMin = {0, 0};
    area->anchorMax = {0.5f, 1};
    area->sizeDelta = {0, 0};
    ring = makeImage("Ring", zone, {100, 100, 200, 200})->gameObject().getComponent<RectTransform>();
    ring->pivot = {0.5f, 0.5f};
    ring->anchoredPosition = {200, 200};
    GameObject* k = createObject("Knob", &ring->gameObject());
    knob = k->addComponent<RectTransform>();
    knob->sizeDelta = {80, 80};
    k->addComponent<Image>();
    stick = zone->addComponent<Joystick>();
    stick->background = ring;
    stick->handle = knob;

    fired = createObject("Gun")->addComponent<Counter>();
    Button* fire = makeImage("Fire", canvas, {1000, 100, 150, 150})->gameObject().addComponent<Button>();
    fire->onClick.add(fired, "Hit");
    frame();
  }
};

struct StickCase {
  const char* name;
  JoystickKind kind;
  float deadZone;
  bool snapX, snapY;
  Vec2 press;
  Vec2 drag;
  Vec2 expected;           // horizontal(), vertical()
  Vec2 ringCentre;         // Screen position of the ring's centre while held
};
void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }

const StickCase kStickCases[] = {
    {"FullRight", JoystickKind::Variable, 0, false, false, {300, 300}, {400, 300}, {1, 0}, {300, 300}},
    {"HalfUp", JoystickKind::Variable, 0, false, false, {300, 300}, {300, 350}, {0, 0.5f}, {300, 300}},
    {"HalfDownLeft", JoystickKind::Variable, 0, false, false, {300, 300}, {250, 250}, {-0.5f, -0.5f}, {300, 300}},
    {"PastTheRingClampsToTheCircle", JoystickKind::Variable, 0, false, false, {300, 300}, {600, 700}, {0.6f, 0.8f}, {300, 300}},
    {"InsideTheDeadZoneReadsZero", JoystickKind::Variable, 0.2f, false, false, {300, 300}, {310, 310}, {0, 0}, {300, 300}},
    {"PastTheDeadZoneReadsRaw", JoystickKind::Variable, 0.2f, false, false, {300, 300}, {330, 340}, {0.3f, 0.4f}, {300, 300}},
    {"SnapXOnly", JoystickKind::Variable, 0, true, false, {300, 300}, {380, 330}, {1, 0.3f}, {300, 300}},
    {"SnapXNearVerticalIsZero", JoystickKind::Variable, 0, true, false, {300, 300}, {310, 380}, {0, 0.8f}, {300, 300}},
    {"SnapBothNearHorizontal", JoystickKind::Variable, 0, true, true, {300, 300}, {380, 320}, {1, 0}, {300, 300}},
    {"SnapBothDiagonal", JoystickKind::Variable, 0, true, true, {300, 300}, {250, 360}, {-1, 1}, {300, 300}},
    {"FixedReadsFromItsRestingPlace", JoystickKind::Fixed, 0, false, false, {250, 200}, {250, 200}, {0.5f, 0}, {200, 200}},
    {"DynamicRingFollowsPastItsRange", JoystickKind::Dynamic, 0, false, false, {300, 300}, {500, 300}, {1, 0}, {400, 300}},
    {"DynamicRingStaysWithinRange", JoystickKind::Dynamic, 0, false, false, {300, 300}, {350, 300}, {0.5f, 0}, {300, 300}},
};

class StickCaseTest : public JoystickTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickCaseTest, ValueFromTheHoldingFinger) {
  const StickCase& c = GetParam();
  stick->kind = c.kind;
  stick->deadZone = c.deadZone;
  stick->snapX = c.snapX;
  stick->snapY = c.snapY;
  touchDown(3, c.press);
  ASSERT_TRUE(stick->held());
  EXPECT_EQ(stick->finger(), 3);
  EXPECT_TRUE(ui.isFingerOnUi(3));   // Look controls leave this finger alone
  if (!(c.drag == c.press)) touchMove(3, c.drag);
  EXPECT_NEAR(stick->horizontal(), c.expected.x, kTol);
  EXPECT_NEAR(stick->vertical(), c.expected.y, kTol);
  EXPECT_NEAR(ring->pivotScreenPosition().x, c.ringCentre.x, kTol);
  EXPECT_NEAR(ring->pivotScreenPosition().y, c.ringCentre.y, kTol);
  // The knob shows the deflection before snapping and the dead zone.
  EXPECT_NEAR(knob->anchoredPosition.x, stick->rawValue().x * 100.0f, kTol);
  EXPECT_NEAR(knob->anchoredPosition.y, stick->rawValue().y * 100.0f, kTol);

  touchUp(3);
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(stick->value(), (Vec2{0, 0}));
  EXPECT_EQ(knob->anchoredPosition, (Vec2{0, 0}));
  EXPECT_EQ(ring->anchoredPosition, (Vec2{200, 200}));   // Back to its resting place
}

INSTANTIATE_TEST_SUITE_P(Cases, StickCaseTest, ::testing::ValuesIn(kStickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoystickTest, TouchOnTheRightHalfIsIgnored) {
  touchDown(0, {900, 500});
  touchMove(0, {1000, 600});
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(stick->value(), (Vec2{0, 0}));
  EXPECT_EQ(ring->anchoredPosition, (Vec2{200, 200}));
  EXPECT_FALSE(ui.isFingerOnUi(0));
  touchUp(0);
}

TEST_F(JoystickTest, StickAndFireButtonWorkWithTwoFingers) {
  touchDown(0, {300, 300});
  touchMove(0, {300, 400});
  touchDown(1, {1050, 150});   // Fire while moving
  touchUp(1);
  EXPECT_EQ(fired->hits, 1);
  EXPECT_NEAR(stick->vertical(), 1.0f, kTol);
  touchDown(2, {100, 600});    // A second finger on the stick's half is not taken
  touchMove(2, {50, 600});
  EXPECT_EQ(stick->finger(), 0);
  EXPECT_NEAR(stick->vertical(), 1.0f, kTol);
  touchUp(2);
  EXPECT_TRUE(stick->held());
  touchUp(0);
  EXPECT_FALSE(stick->held());
}

TEST_F(JoystickTest, ScaledCanvasKeepsTheValuesInRingRadii) {
  input.setScreenSize({2560, 1440});   // Canvas scale 2: the ring's radius is 200 pixels
  frame();
  touchDown(0, {600, 600});
  touchMove(0, {700, 600});
  EXPECT_NEAR(stick->horizontal(), 0.5f, kTol);
  touchUp(0);
}

TEST_F(JoystickTest, HiddenStickLetsGoAndTakesNoTouches) {
  touchDown(0, {300, 300});
  touchMove(0, {400, 300});
  stick->gameObject().setActive(false);   // The bridge fight hides the stick
  frame();
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(stick->value(), (Vec2{0, 0}));
  touchUp(0);
  touchDown(0, {300, 300});
  EXPECT_FALSE(stick->held());
  touchUp(0);
  stick->gameObject().setActive(true);
  frame();
  touchDown(0, {300, 300});
  EXPECT_TRUE(stick->held());
  touchUp(0);
}

struct MirrorCase {
  const char* name;
  JoystickKind kind;
  Vec2 press;              // On the right half
  Vec2 drag;
  Vec2 expected;           // Directions are not mirrored: dragging right reads right
  Vec2 ringCentre;         // Screen position of the ring's centre while held
};
void PrintTo(const MirrorCase& c, std::ostream* os) { *os << c.name; }

const MirrorCase kMirrorCases[] = {
    {"VariableRightAndUp", JoystickKind::Variable, {980, 300}, {1030, 350}, {0.5f, 0.5f}, {980, 300}},
    {"VariableLeft", JoystickKind::Variable, {980, 300}, {880, 300}, {-1, 0}, {980, 300}},
    {"FixedReadsFromTheMirroredRest", JoystickKind::Fixed, {1080, 260}, {1030, 260}, {-0.5f, 0.6f}, {1080, 200}},
};

class MirroredStickTest : public JoystickTest, public ::testing::WithParamInterface<MirrorCase> {};

// A left-handed layout: the touch area is the right half and the ring rests at the mirrored place.
TEST_P(MirroredStickTest, TheStickMovesToTheRightHalfAndBack) {
  const MirrorCase& c = GetParam();
  stick->kind = c.kind;
  stick->setMirrored(true);
  EXPECT_TRUE(stick->mirrored());
  frame();
  EXPECT_NEAR(ring->pivotScreenPosition().x, 1080.0f, kTol);
  EXPECT_NEAR(ring->pivotScreenPosition().y, 200.0f, kTol);
  touchDown(0, {300, 300});   // The left half is free for looking now
  EXPECT_FALSE(stick->held());
  touchUp(0);

  touchDown(1, c.press);
  ASSERT_TRUE(stick->held());
  if (!(c.drag == c.press)) touchMove(1, c.drag);
  EXPECT_NEAR(stick->horizontal(), c.expected.x, kTol);
  EXPECT_NEAR(stick->vertical(), c.expected.y, kTol);
  EXPECT_NEAR(ring->pivotScreenPosition().x, c.ringCentre.x, kTol);
  EXPECT_NEAR(ring->pivotScreenPosition().y, c.ringCentre.y, kTol);
  touchUp(1);
  frame();
  EXPECT_NEAR(ring->pivotScreenPosition().x, 1080.0f, kTol);   // Released back to the mirrored rest

  stick->setMirrored(true);   // Asking again changes nothing
  frame();
  EXPECT_NEAR(ring->pivotScreenPosition().x, 1080.0f, kTol);
  touchDown(2, c.press);      // Switching back while held lets the stick go
  stick->setMirrored(false);
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(stick->value(), (Vec2{0, 0}));
  touchUp(2);
  frame();
  EXPECT_EQ(ring->anchoredPosition, (Vec2{200, 200}));
  EXPECT_NEAR(ring->pivotScreenPosition().x, 200.0f, kTol);
  touchDown(3, {300, 300});
  EXPECT_TRUE(stick->held());
  touchUp(3);
}

INSTANTIATE_TEST_SUITE_P(Cases, MirroredStickTest, ::testing::ValuesIn(kMirrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
  const char* name;
  std::vector<Key> keys;
  Vec2 expected;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

const KeyCase kKeyCases[] = {
    {"NoKeys", {}, {0, 0}},
    {"Forward", {Key::W}, {0, 1}},
    {"Left", {Key::A}, {-1, 0}},
    {"BackRight", {Key::S, Key::D}, {0.70711f, -0.70711f}},
};

class StickKeysTest : public JoystickTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(StickKeysTest, KeysDriveTheStickWhileNoFingerHoldsIt) {
  const KeyCase& c = GetParam();
  for (Key k : c.keys) input.scriptKey(k, true);
  frame();
  EXPECT_NEAR(stick->horizontal(), c.expected.x, kTol);
  EXPECT_NEAR(stick->vertical(), c.expected.y, kTol);
  touchDown(0, {300, 300});   // A finger takes over from the keys
  EXPECT_EQ(stick->value(), (Vec2{0, 0}));
  touchUp(0);
  for (Key k : c.keys) input.scriptKey(k, false);
  frame();
  EXPECT_EQ(stick->value(), (Vec2{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, StickKeysTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A ring that is its own touch area (no separate area object) crosses to the mirrored place too,
// and comes back.
TEST_F(UiTest, ARingThatIsItsOwnAreaMirrorsAcrossTheScreen) {
  GameObject* canvas = makeCanvas();
  RectTransform* ring = makeImage("Ring", canvas, {100, 100, 200, 200})->gameObject().getComponent<RectTransform>();
  Joystick* stick = ring->gameObject().addComponent<Joystick>();
  stick->background = ring;
  frame();
  stick->setMirrored(true);
  frame();
  EXPECT_NEAR(ring->screenRect().center().x, 1080.0f, 1.0f);
  touchDown(0, ring->screenRect().center());
  EXPECT_TRUE(stick->held()) << "the finger lands on the mirrored ring";
  touchUp(0);
  stick->setMirrored(false);
  frame();
  EXPECT_NEAR(ring->screenRect().center().x, 200.0f, 1.0f);
}

}  // namespace
}  // namespace ob::test
