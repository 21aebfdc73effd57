// The small 2D components: sprite sizing, the clamp box, dragging, the spring back, and the
// sprite button's tints and pictures.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"
#include "ui2d/custom_sprite.h"
#include "ui2d/sprite_button.h"
#include "ui2d/tool_controller.h"
#include "ui2d/ui_drag_object.h"

namespace ob::test {
namespace {

using namespace ob::game;

// Compares each axis on its own with a small tolerance, since scales and positions come out of
// float arithmetic.
void expectVec(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// A sprite of 2 x 1 world units at 100 pixels per unit.
Sprite twoByOne() {
  Sprite s;
  s.pixelSize = {200.0f, 100.0f};
  return s;
}

class Ui2dTest : public EngineTest {};

// The native size is read from the sprite's bounds in the first frame: 2 x 1 units at 100 pixels
// each give 200 x 100. Both sizing calls depend on it, so their order relative to that frame is
// part of what is tested.
TEST_F(Ui2dTest, CustomSpriteScalesToNativeAndChosenPixelSizes) {
  GameObject* o = createObject("Sprite");
  o->addComponent<SpriteRenderer>()->sprite = twoByOne();
  auto* custom = o->addComponent<CustomSprite>();
  // An odd scale that neither call would produce, so it shows if one of them writes anything too
  // early.
  o->transform().setLocalScale({3.0f, 3.0f, 3.0f});
  custom->PixelPerfect();   // Before the first frame: no native size yet, the scale stays
  custom->CustomPixel();
  expectVec(o->transform().localScale(), {3.0f, 3.0f, 3.0f});
  frame();
  EXPECT_FLOAT_EQ(custom->nativeWidth(), 200.0f);
  EXPECT_FLOAT_EQ(custom->nativeHeight(), 100.0f);
  custom->customPixelVector = {100.0f, 100.0f};
  custom->CustomPixel();
  // The wanted size divided by the native one: 100 / 200 = 0.5 across and 100 / 100 = 1 up. The
  // depth is set to 1, whatever it was before.
  expectVec(o->transform().localScale(), {0.5f, 1.0f, 1.0f});
  // Another frame at half width: a native width measured on the scaled object would now read 100.
  frame();
  EXPECT_FLOAT_EQ(custom->nativeWidth(), 200.0f) << "the bounds do not follow the object's scale";
  // Goes back to native size and also writes that size into the public fields, so a later
  // CustomPixel would keep it.
  custom->PixelPerfect();
  expectVec(o->transform().localScale(), {1.0f, 1.0f, 1.0f});
  EXPECT_FLOAT_EQ(custom->width, 200.0f);
  EXPECT_FLOAT_EQ(custom->height, 100.0f);
  EXPECT_EQ(custom->customPixelVector, (Vec2{200.0f, 100.0f}));
}

struct ClampCase {
  const char* name;
  bool clamped;
  ClampType type;
  // Limits in local units. An axis that the type leaves out ignores its pair: with X alone, a y of
  // 9 stays 9 although both y limits are 0.
  float minX, maxX, minY, maxY;
  Vec3 from;
  Vec3 to;
};

void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

// Clamping also sets z to 0, even for a point already inside. The last x cases have the limits
// crossed, at 5 and 1, and fix the order of the tests: 3 is below the minimum and becomes 5
// without then being cut to 1, while 7 passes the minimum and is cut to the maximum of 1.
const ClampCase kClampCases[] = {
    {"YLimitsOnlyYAndFlattensZ", true, ClampType::Y, 0, 0, 0, 5, {3, 7, 2}, {3, 5, 0}},
    {"XBelowMin", true, ClampType::X, 0, 5, 0, 0, {-1, 9, 2}, {0, 9, 0}},
    {"XAboveMax", true, ClampType::X, 0, 5, 0, 0, {8, 9, 2}, {5, 9, 0}},
    {"XYInsideOnlyFlattensZ", true, ClampType::XY, -1, 1, -1, 1, {0.5f, -0.5f, 4}, {0.5f, -0.5f, 0}},
    {"XYBothOutside", true, ClampType::XY, -1, 1, -1, 1, {-3, 3, 4}, {-1, 1, 0}},
    {"MinXAboveMaxXBelowMinGivesMin", true, ClampType::X, 5, 1, 0, 0, {3, 0, 0}, {5, 0, 0}},
    {"MinXAboveMaxXAboveMinGivesMax", true, ClampType::X, 5, 1, 0, 0, {7, 0, 0}, {1, 0, 0}},
    {"NotClampedStaysPut", false, ClampType::XY, 0, 0, 0, 0, {3, 7, 2}, {3, 7, 2}},
};

class ClampTest : public Ui2dTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampTest, LocalPositionIsKeptInsideTheBox) {
  const ClampCase& c = GetParam();
  GameObject* o = createObject("Drag");
  auto* drag = o->addComponent<UIDragObject>();
  drag->isClamped = c.clamped;
  drag->clampType = c.type;
  drag->Min_X = c.minX;
  drag->Max_X = c.maxX;
  drag->Min_Y = c.minY;
  drag->Max_Y = c.maxY;
  // Set after the limits and before the first frame, so the component finds the point outside the
  // box and has to move it within that one frame.
  o->transform().setLocalPosition(c.from);
  frame();
  expectVec(o->transform().localPosition(), c.to);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClampTest, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ui2dTest, DragFollowsThePressedPointerWithItsOffsetWhileTheColliderIsOn) {
  InputSystem input({1280.0f, 720.0f});
  RenderSystem render(Vec2{1280.0f, 720.0f});
  engine.addSystem(&input);
  engine.addSystem(&render);
  GameObject* camObject = createObject("Camera");
  camObject->transform().setPosition({0.0f, 0.0f, -10.0f});
  Camera* cam = camObject->addComponent<Camera>();
  GameObject* o = createObject("Drag");
  o->transform().setPosition({0.0f, 0.0f, 2.0f});
  auto* collider = o->addComponent<SpriteRenderer>();
  collider->sprite = twoByOne();
  // The sprite renderer stands for the collider here: as a raycast target it can be hit, and
  // switching it off stops the drag.
  collider->raycastTarget = true;
  auto* drag = o->addComponent<UIDragObject>();
  drag->UseOffset = true;
  drag->offset = {0.5f, -0.25f};
  frame();

  input.scriptTouchDown(3, {960.0f, 540.0f});
  // The press is given twice on purpose: the input service holds where finger 3 is, and this call
  // tells the component which finger to follow. The two numbers must agree.
  drag->onPointerDown({{960.0f, 540.0f}, 3});
  frame();
  // The third value is the distance from the camera, 12 between z = -10 and z = 2, so the point
  // lies in the object's own plane and the drag leaves its depth alone.
  const Vec3 p = cam->screenToWorldPoint({960.0f, 540.0f, 12.0f});
  expectVec(o->transform().position(), {p.x + 0.5f, p.y - 0.25f, 2.0f});

  collider->setEnabled(false);   // No collider: the object stays where it is
  input.scriptTouchMove(3, {320.0f, 180.0f});
  frame();
  expectVec(o->transform().position(), {p.x + 0.5f, p.y - 0.25f, 2.0f});

  collider->setEnabled(true);
  // Released before the next frame, with the collider on again and the finger at its new place.
  // The object must not make a last jump to it.
  drag->onPointerUp({{320.0f, 180.0f}, 3});
  input.scriptTouchUp(3);
  frame();
  EXPECT_FALSE(drag->dragging());
  expectVec(o->transform().position(), {p.x + 0.5f, p.y - 0.25f, 2.0f});
}

// Each frame leaves 92% of the distance to the start: 10 becomes 9.2, and then 9.2 x 0.92 = 8.464.
// The spring works on x and y only, so a z of 5 stays although the start lies at 0.
TEST_F(Ui2dTest, SpringCoversEightPercentOfTheDistanceEachFrame) {
  GameObject* o = createObject("Tool");
  o->addComponent<ToolController>();
  frame();   // Start position (0, 0, 0) recorded
  o->transform().setLocalPosition({10.0f, 0.0f, 5.0f});
  frame();
  expectVec(o->transform().localPosition(), {9.2f, 0.0f, 5.0f});
  frame();
  expectVec(o->transform().localPosition(), {8.464f, 0.0f, 5.0f});
}

TEST_F(Ui2dTest, DelayedSpringStartsAfterItsDelay) {
  GameObject* o = createObject("Tool");
  auto* tool = o->addComponent<ToolController>();
  tool->Delayed_Position = true;
  tool->Delay_Timer = 0.5f;
  o->transform().setLocalPosition({1.0f, 2.0f, 0.0f});
  advance(0.4f);
  EXPECT_FALSE(tool->bouncingBack());
  // Moved while the delay still runs. The start position is taken when the 0.5 s are over, so it
  // has to be this place and not the one from the first frame.
  o->transform().setLocalPosition({4.0f, 4.0f, 0.0f});
  advance(0.2f);
  EXPECT_TRUE(tool->bouncingBack());
  expectVec(tool->startPosition(), {4.0f, 4.0f, 0.0f});
}

// What the button's object has to draw with, and so what the button can tint.
enum class Draws { SpriteRenderer, Image, Nothing };

struct ButtonCase {
  const char* name;
  Draws draws;
  bool hovers;
  // One for the tint that finds nothing to draw on, and one more for the picture when pictures are
  // swapped.
  int warningsPerPress;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

const ButtonCase kButtonCases[] = {
    {"SpriteTintOnly", Draws::SpriteRenderer, false, 0},
    {"SpriteTintAndPicture", Draws::SpriteRenderer, true, 0},
    {"ImageTintOnly", Draws::Image, false, 0},
    {"ImageTintAndPicture", Draws::Image, true, 0},
    {"NoRendererWarnsOnce", Draws::Nothing, false, 1},
    {"NoRendererWithPictureWarnsTwice", Draws::Nothing, true, 2},
};

class SpriteButtonTest : public Ui2dTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(SpriteButtonTest, PressAndReleaseTintAndSwapThePicture) {
  const ButtonCase& c = GetParam();
  const Color pressTint{0.5f, 0.2f, 0.1f, 1.0f}, releaseTint{0.9f, 0.9f, 0.9f, 1.0f};
  Sprite normal = twoByOne(), pressed = twoByOne();
  // Different texture numbers are what makes the two pictures compare unequal, as they are
  // otherwise the same.
  normal.texture = 3;
  pressed.texture = 4;
  GameObject* o = createObject("Button");
  // At most one of the two pointers is set, and both are null in the cases without a renderer.
  SpriteRenderer* renderer = c.draws == Draws::SpriteRenderer ? o->addComponent<SpriteRenderer>() : nullptr;
  Image* image = c.draws == Draws::Image ? o->addComponent<Image>() : nullptr;
  if (renderer) renderer->sprite = normal;
  if (image) image->sprite = normal;
  auto* button = o->addComponent<SpriteButton>();
  button->onPress = pressTint;
  button->onRelease = releaseTint;
  button->SpriteHovers = c.hovers;
  button->onPressSprite = pressed;
  frame();
  // Reads the state anew at each call, from whichever renderer this case has.
  auto color = [&] { return renderer ? renderer->color : image ? image->color : Color::white(); };
  auto sprite = [&] { return renderer ? renderer->sprite : image ? image->sprite : Sprite{}; };
  const bool draws = c.draws != Draws::Nothing;

  // The count also holds warnings from before this point, so only differences from here are
  // compared.
  const int warnings = log::warningCount();
  button->onPointerDown({});
  EXPECT_EQ(log::warningCount() - warnings, c.warningsPerPress);
  if (draws) {
    EXPECT_EQ(color(), pressTint);
    EXPECT_EQ(sprite(), c.hovers ? pressed : normal);
  }
  button->onPointerUp({});
  // Counted from before the press, so the release must have added as many warnings as the press
  // did.
  EXPECT_EQ(log::warningCount() - warnings, 2 * c.warningsPerPress);
  if (draws) {
    EXPECT_EQ(color(), releaseTint);
    // The test gives the button only a pressed picture, so the normal one has to come from what
    // the renderer showed before.
    EXPECT_EQ(sprite(), normal);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteButtonTest, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ui2dTest, ButtonModeIsChosenOnceAndClickRunsItsEvent) {
  GameObject* o = createObject("Button");
  auto* button = o->addComponent<SpriteButton>();
  GameObject* t = createObject("Tool");
  auto* tool = t->addComponent<ToolController>();
  tool->Delayed_Position = true;
  // Far longer than the test runs, so the spring can start only through the click and not by its
  // own delay.
  tool->Delay_Timer = 100.0f;
  // The click event calls the tool's operation by name, and the spring starting below is the proof
  // that it ran.
  button->onClick.add(tool, "SetStartPosition");
  frame();
  EXPECT_EQ(button->mode(), RendererMode::Unset);
  // The first frame found no renderer and settled on Unset, and the choice is not made again.
  o->addComponent<Image>();
  frame();
  EXPECT_EQ(button->mode(), RendererMode::Unset) << "a renderer added later changes nothing";
  EXPECT_FALSE(tool->bouncingBack());
  button->onPointerClick({});
  EXPECT_TRUE(tool->bouncingBack());
}

}  // namespace
}  // namespace ob::test
