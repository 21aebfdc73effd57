// Canvas scaling, rectangle placement, scale about the pivot and drawing order.
#include <gtest/gtest.h>

#include <cmath>

#include "ui_fixture.h"

namespace ob::test {
namespace {

// Checks each part on its own, so one failure doesn't hide the others. The tolerance absorbs float
// rounding from scaling, and the label tells which case failed.
void expectRect(Rect actual, Rect expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

// A 100x50 badge pinned 10 units in from the top right corner, on various screens.
struct ScaleCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  Vec2 screen;
  float match;       // 0 width, 1 height
  float scale;       // Expected pixels per canvas unit
  Rect badge;        // Expected screen rectangle
};
// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

// WideScreenByWidth: 1920 / 1280 gives scale 1.5, so the 10 unit margin is 15 pixels and the badge
// 150x75; its left edge is 1920 - 15 - 150 = 1755 and its bottom 720 - 15 - 75 = 630.
// WideScreenHalfway: the width ratio is 2 and the height ratio 1, and halfway between them is the
// geometric mean, the square root of 2, not 1.5.
const ScaleCase kScaleCases[] = {
    {"ReferenceSize", {1280, 720}, 0.0f, 1.0f, {1170, 660, 100, 50}},
    {"DoubleSize", {2560, 1440}, 0.0f, 2.0f, {2340, 1320, 200, 100}},
    {"WideScreenByWidth", {1920, 720}, 0.0f, 1.5f, {1755, 630, 150, 75}},
    {"WideScreenByHeight", {1920, 720}, 1.0f, 1.0f, {1810, 660, 100, 50}},
    {"WideScreenHalfway", {2560, 720}, 0.5f, std::sqrt(2.0f), {2560 - 110 * std::sqrt(2.0f), 720 - 60 * std::sqrt(2.0f),
                                                               100 * std::sqrt(2.0f), 50 * std::sqrt(2.0f)}},
    {"Portrait", {720, 1280}, 0.0f, 0.5625f, {720 - 110 * 0.5625f, 1280 - 60 * 0.5625f, 56.25f, 28.125f}},
};

class CanvasScaleTest : public UiTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaleTest, ReferenceLayoutScalesToTheScreen) {
  const ScaleCase& c = GetParam();
  input.setScreenSize(c.screen);
  GameObject* canvas = makeCanvas();
  canvas->getComponent<Canvas>()->matchWidthOrHeight = c.match;
  auto* badge = createObject("Badge", canvas)->addComponent<RectTransform>();
  // Both anchors on one point, so sizeDelta is the whole size. With the pivot also at the top
  // right, the offset is measured between the two corners, and negative values move the badge
  // inwards.
  badge->anchorMin = badge->anchorMax = {1, 1};
  badge->pivot = {1, 1};
  badge->anchoredPosition = {-10, -10};
  badge->sizeDelta = {100, 50};
  // The scale and rectangles checked below come from this layout pass, so everything has to be set
  // before it.
  frame();
  EXPECT_NEAR(canvas->getComponent<Canvas>()->scaleFactor(), c.scale, 1e-4f);
  expectRect(badge->screenRect(), c.badge, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasScaleTest, ::testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A notch on the left, the browser's bar at the bottom: controls in the corners keep clear of
// both, a stretched panel fills what is left and the canvas itself still fills the screen. On a
// canvas at twice the pixels a unit, the insets (pixels) are half as many units.
TEST_F(UiTest, CanvasChildrenKeepInsideTheSafeArea) {
  // DoubleScale: the stick's left edge is the 88 pixel inset plus 20 units at 2 pixels each, 128,
  // and the panel is 2560 - 88 = 2472 wide. InsetsWiderThanTheScreen: 1280 - 2000 would be
  // negative, so the width stops at 0 while the left edge stays at 1000.
  const struct {
    const char* name;
    Vec2 screen;
    ScreenInsets insets;
    Rect stick;     // 100x100, pinned 20 units in from the lower left
    Rect panel;     // Stretched over the canvas
  } cases[] = {
      {"NoInsets", {1280, 720}, {}, {20, 20, 100, 100}, {0, 0, 1280, 720}},
      {"NotchAndBar", {1280, 720}, {.left = 88, .right = 0, .top = 10, .bottom = 40}, {108, 60, 100, 100}, {88, 40, 1192, 670}},
      {"DoubleScale", {2560, 1440}, {.left = 88, .bottom = 40}, {128, 80, 200, 200}, {88, 40, 2472, 1400}},
      {"InsetsWiderThanTheScreen", {1280, 720}, {.left = 1000, .right = 1000}, {1020, 20, 100, 100}, {1000, 0, 0, 720}},
      {"NegativeCountsAsNone", {1280, 720}, {.left = -50, .bottom = -5}, {20, 20, 100, 100}, {0, 0, 1280, 720}},
  };
  for (const auto& c : cases) {
    input.setScreenSize(c.screen);
    ui.setSafeArea(c.insets);
    GameObject* canvas = makeCanvas();
    // Sits on the canvas object itself, to show that the insets move only its children.
    auto* whole = canvas->addComponent<RectTransform>();
    auto* stick = createObject("Stick", canvas)->addComponent<RectTransform>();
    stick->setFixed({0, 0}, {20, 20}, {100, 100});
    // Makes the position (20, 20) refer to the stick's own lower left corner.
    stick->pivot = {0, 0};
    auto* panel = createObject("Panel", canvas)->addComponent<RectTransform>();
    panel->stretch();
    frame();
    expectRect(stick->screenRect(), c.stick, c.name);
    expectRect(panel->screenRect(), c.panel, c.name);
    expectRect(whole->screenRect(), {0, 0, c.screen.x, c.screen.y}, c.name);
    // Removes this case's canvas at once, so the next case starts without it.
    destroyImmediate(canvas);
  }
}

// Placement inside a 400x200 parent at (100,100) on a scale-1 canvas.
struct PlaceCase {
  const char* name;
  // The anchors are fractions of the parent, and sizeDelta is added to the span between them: the
  // full size when they coincide, a difference when they stretch.
  Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
  Rect expected;     // Screen pixels
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

// StretchWithInset: the anchors span 400x200, less 20 each way is 380x180, centred on (300, 200),
// so it starts at (110, 110). StretchHorizontallyOnly: the pivot is on the top edge, 10 below the
// parent's top at 300, so the box runs from 290 down to 260. PivotShiftsTheBox: the box's upper
// left corner sits on the parent's centre, so its bottom is 200 - 20 = 180.
const PlaceCase kPlaceCases[] = {
    {"CentredFixedSize", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}, {280, 190, 40, 20}},
    {"LowerLeftCorner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {40, 20}, {105, 105, 40, 20}},
    {"TopRightByItsOwnCorner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {40, 20}, {460, 280, 40, 20}},
    {"StretchFills", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 100, 400, 200}},
    {"StretchWithInset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {110, 110, 380, 180}},
    {"StretchHorizontallyOnly", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 30}, {100, 260, 400, 30}},
    {"LeftHalf", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 100, 200, 200}},
    {"PivotShiftsTheBox", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {40, 20}, {300, 180, 40, 20}},
};

class PlacementTest : public UiTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlacementTest, AnchorsPivotAndSizePlaceTheRectangle) {
  const PlaceCase& c = GetParam();
  GameObject* panel = makeElement("Panel", makeCanvas(), {100, 100, 400, 200});
  auto* rt = createObject("Child", panel)->addComponent<RectTransform>();
  rt->anchorMin = c.anchorMin;
  rt->anchorMax = c.anchorMax;
  rt->pivot = c.pivot;
  rt->anchoredPosition = c.position;
  rt->sizeDelta = c.sizeDelta;
  frame();
  expectRect(rt->screenRect(), c.expected, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, ScaleShrinksAnElementAndItsChildrenAboutItsPivot) {
  GameObject* panel = makeElement("Panel", makeCanvas(), {100, 100, 400, 200});
  panel->getComponent<RectTransform>()->pivot = {0.5f, 0.5f};   // Centre (300, 200)
  // The position says where the pivot goes, so moving the pivot to the centre needs this to keep
  // the panel at (100, 100).
  panel->getComponent<RectTransform>()->anchoredPosition = {300, 200};
  GameObject* child = makeElement("Child", panel, {0, 0, 100, 100});
  panel->transform().setLocalScale({0.5f, 0.5f, 1.0f});
  frame();
  expectRect(panel->getComponent<RectTransform>()->screenRect(), {200, 150, 200, 100}, "panel");
  // Unscaled, the child's corner is at (100, 100), which is 200 left of and 100 below the panel's
  // pivot. Halved, that is 100 and 50, giving (200, 150).
  expectRect(child->getComponent<RectTransform>()->screenRect(), {200, 150, 50, 50}, "child");

  panel->transform().setLocalScale({0.0f, 1.0f, 1.0f});   // Closed pop-up: nothing to hit
  frame();
  // An exact comparison works here because multiplying by a zero scale leaves no rounding.
  EXPECT_EQ(child->getComponent<RectTransform>()->screenRect().width, 0.0f);
}

TEST_F(UiTest, ScreenPositionMovesThePivotThere) {
  GameObject* panel = makeElement("Panel", makeCanvas(), {100, 100, 400, 200});
  // With a scaled parent, a screen distance is no longer the same number of local units, so the
  // conversion has to take the parent's scale into account.
  panel->transform().setLocalScale({2.0f, 2.0f, 1.0f});
  auto* rt = makeElement("Dot", panel, {0, 0, 10, 10})->getComponent<RectTransform>();
  rt->pivot = {0.5f, 0.5f};
  frame();
  rt->setScreenPosition({640, 360});
  // Read before another frame runs: the move must show at once, not only after the next layout.
  EXPECT_NEAR(rt->pivotScreenPosition().x, 640.0f, 1e-3f);
  EXPECT_NEAR(rt->pivotScreenPosition().y, 360.0f, 1e-3f);
  frame();   // And the next layout agrees
  EXPECT_NEAR(rt->screenRect().center().x, 640.0f, 1e-3f);
  EXPECT_NEAR(rt->screenRect().center().y, 360.0f, 1e-3f);
}

// Each image has its own red value, which serves as its label in the draw list.
TEST_F(UiTest, ElementsDrawParentsFirstAndLaterSiblingsOnTop) {
  GameObject* canvas = makeCanvas();
  Image* a = makeImage("A", canvas, {0, 0, 10, 10}, {0.1f, 0, 0, 1});
  makeImage("A1", &a->gameObject(), {0, 0, 5, 5}, {0.2f, 0, 0, 1});
  makeImage("B", canvas, {0, 0, 10, 10}, {0.3f, 0, 0, 1});
  makeImage("Invisible", canvas, {0, 0, 10, 10}, {0.4f, 0, 0, 0});   // Alpha 0 draws nothing
  makeImage("Hidden", canvas, {0, 0, 10, 10}, {0.5f, 0, 0, 1})->gameObject().setActive(false);
  makeImage("Disabled", canvas, {0, 0, 10, 10}, {0.6f, 0, 0, 1})->setEnabled(false);
  frame();
  const DrawList2D& list = frameDrawList2D();
  std::vector<float> order;
  // An image is a quad of four vertices, so every fourth vertex gives one entry per image drawn.
  for (std::size_t i = 0; i < list.vertices.size(); i += 4) order.push_back(list.vertices[i].color.r);
  EXPECT_EQ(order, (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

TEST_F(UiTest, ImageDrawsItsSpriteRegionWithItsColour) {
  // 4 by 2 pixels with four bytes each, all 255.
  Image2D pixels{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255)};
  const TextureId tex = registerTexture(pixels);
  Image* image = makeImage("Icon", makeCanvas(), {10, 20, 30, 40}, {1, 0, 0, 0.5f});
  // The region starts at pixel 2 of 4 and is 2 wide, so u runs from 0.5 to 1.
  image->sprite = Sprite::fromRegion(tex, {2, 0, 2, 2});   // Right half of the texture
  frame();
  const DrawList2D& list = frameDrawList2D();
  // ASSERT rather than EXPECT, since the lines below index into the list.
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].texture, tex);
  ASSERT_EQ(list.vertices.size(), 4u);
  EXPECT_EQ(list.vertices[0].position, (Vec2{10, 20}));   // Lower left
  EXPECT_EQ(list.vertices[2].position, (Vec2{40, 60}));   // Upper right
  // Screen y grows upwards while v grows downwards, so the lower edge has v = 1 and the upper edge
  // v = 0.
  EXPECT_EQ(list.vertices[0].uv, (Vec2{0.5f, 1.0f}));     // Lower left of the region
  EXPECT_EQ(list.vertices[2].uv, (Vec2{1.0f, 0.0f}));
  EXPECT_EQ(list.vertices[0].color, (Color{1, 0, 0, 0.5f}));
}

}  // namespace
}  // namespace ob::test
