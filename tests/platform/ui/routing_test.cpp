// Pointer routing: which element a press, release and click reach, and the over-the-interface queries.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ob::test {
namespace {

// A canvas at scale 1 on the 1280x720 screen (canvas units are pixels):
//   Back    (100,100)-(500,500)   button, with a raycast-target child icon at (120,120)-(180,180)
//   Front   (300,100)-(700,500)   button, a later sibling over Back's right part
//   Glass   (600,100)-(900,500)   image with raycastTarget off, on top of Front's right edge
//   Locked  (1000,100)-(1200,300) button with interactable off
//   Off     (1000,400)-(1200,600) button whose component is disabled
class RoutingTest : public UiTest {
 protected:
  std::vector<std::string> log;
  Counter* counter = nullptr;
  Button* back = nullptr;
  Button* front = nullptr;

  Button* makeButton(const std::string& name, GameObject* parent, Rect r) {
    Image* image = makeImage(name, parent, r);
    auto* b = image->gameObject().addComponent<Button>();
    b->onClick.add(counter, "Hit", static_cast<int>(name.size()));
    auto* l = image->gameObject().addComponent<PointerLog>();
    l->log = &log;
    l->name = name;
    return b;
  }

  void SetUp() override {
    GameObject* target = createObject("Target");
    counter = target->addComponent<Counter>();
    GameObject* canvas = makeCanvas();
    back = makeButton("Back", canvas, {100, 100, 400, 400});
    makeImage("Icon", &back->gameObject(), {20, 20, 60, 60});
    front = makeButton("Front", canvas, {300, 100, 400, 400});
    makeImage("Glass", canvas, {600, 100, 300, 400})->raycastTarget = false;
    makeButton("Locked", canvas, {1000, 100, 200, 200})->interactable = false;
    makeButton("Off", canvas, {1000, 400, 200, 200})->setEnabled(false);
    frame();
  }

  std::string joined() const {
    std::string s;
    for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
    return s;
  }
};

struct RouteCase {
  const char* name;
  Vec2 press;
  Vec2 release;
  int clicks;              // Counter hits
  int clickArgument;       // The argument of the button that clicked (its name's length), -1 for none
  const char* hooks;       // What the pointer hooks saw, in order
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

const RouteCase kRouteCases[] = {
    {"LaterSiblingWinsWhereTheyOverlap", {400, 300}, {400, 300}, 1, 5, "Front:down Front:up Front:click"},
    {"EarlierSiblingWhereItIsAlone", {200, 300}, {200, 300}, 1, 4, "Back:down Back:up Back:click"},
    {"ImageThatIsNoTargetLetsThrough", {650, 300}, {650, 300}, 1, 5, "Front:down Front:up Front:click"},
    {"ImageThatIsNoTargetOverNothing", {850, 300}, {850, 300}, 0, -1, ""},
    {"DecorationPressesItsButton", {150, 150}, {150, 150}, 1, 4, "Back:down Back:up Back:click"},
    {"NotInteractableButtonDoesNothing", {1100, 200}, {1100, 200}, 0, -1, "Locked:down Locked:up Locked:click"},
    {"DisabledButtonComponentDoesNothing", {1100, 500}, {1100, 500}, 0, -1, "Off:down Off:up Off:click"},
    {"PressOnOneReleaseOnAnotherIsNoClick", {200, 300}, {650, 300}, 0, -1, "Back:down Back:up"},
    {"ReleaseOutsideEverythingIsNoClick", {200, 300}, {50, 650}, 0, -1, "Back:down Back:up"},
    {"SlideWithinTheSameButtonClicks", {200, 300}, {280, 450}, 1, 4, "Back:down Back:up Back:click"},
    {"EmptyScreen", {50, 650}, {50, 650}, 0, -1, ""},
};

class RouteCaseTest : public RoutingTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteCaseTest, PressReleaseAndClickReachTheTopmostTarget) {
  const RouteCase& c = GetParam();
  touchDown(0, c.press);
  if (!(c.release == c.press)) touchMove(0, c.release);
  touchUp(0);
  EXPECT_EQ(counter->hits, c.clicks);
  EXPECT_EQ(counter->lastArgument, c.clickArgument);
  EXPECT_EQ(joined(), c.hooks);
}

INSTANTIATE_TEST_SUITE_P(Cases, RouteCaseTest, ::testing::ValuesIn(kRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutingTest, ButtonTintsItsImageWhilePressedAndWhenNotInteractable) {
  Image* image = back->gameObject().getComponent<Image>();
  image->color = {0.5f, 1.0f, 0.5f, 1.0f};   // Code's own colour survives the tint
  touchDown(0, {200, 300});
  EXPECT_TRUE(back->pressed());
  EXPECT_EQ(image->drawColor(), image->color * back->pressedColor);
  touchUp(0);
  EXPECT_FALSE(back->pressed());
  EXPECT_EQ(image->drawColor(), image->color);
  back->interactable = false;
  frame();
  EXPECT_EQ(image->drawColor(), image->color * back->disabledColor);
  EXPECT_EQ(image->color, (Color{0.5f, 1.0f, 0.5f, 1.0f}));
}

TEST_F(RoutingTest, TwoFingersClickTwoButtonsIndependently) {
  touchDown(0, {200, 300});
  touchDown(1, {650, 300});
  touchUp(1);
  EXPECT_EQ(counter->hits, 1);
  EXPECT_EQ(counter->lastArgument, 5);   // Front
  touchUp(0);
  EXPECT_EQ(counter->hits, 2);
  EXPECT_EQ(counter->lastArgument, 4);   // Back
}

TEST_F(RoutingTest, PointerOverUiCountsEveryRaycastTargetButNoOtherImage) {
  struct Probe {
    Vec2 at;
    bool over;
  };
  const Probe probes[] = {{{200, 300}, true}, {{1100, 200}, true}, {{1100, 500}, true},
                          {{850, 300}, false}, {{50, 650}, false}, {{100, 100}, true}};
  for (const Probe& p : probes) EXPECT_EQ(ui.isPointerOverUi(p.at), p.over) << p.at.x << "," << p.at.y;
}

TEST_F(RoutingTest, FingerOnUiFollowsWhereThePressLanded) {
  touchDown(0, {200, 300});    // On Back
  touchDown(1, {850, 300});    // Only the glass: not the interface
  EXPECT_TRUE(ui.isFingerOnUi(0));
  EXPECT_FALSE(ui.isFingerOnUi(1));
  touchMove(0, {850, 650});    // Leaving the button keeps the finger the interface's
  touchMove(1, {200, 300});    // Sliding onto a button does not take the finger
  EXPECT_TRUE(ui.isFingerOnUi(0));
  EXPECT_FALSE(ui.isFingerOnUi(1));
  touchUp(0);
  EXPECT_TRUE(ui.isFingerOnUi(0));   // Still true in the frame it lifts
  frame();
  EXPECT_FALSE(ui.isFingerOnUi(0));
  EXPECT_FALSE(ui.isFingerOnUi(7));  // Never seen
}

TEST_F(RoutingTest, HiddenElementsAreNeitherHitNorDrawn) {
  front->gameObject().setActive(false);
  frame();
  tap({400, 300});
  EXPECT_EQ(counter->lastArgument, 4);   // Back, now uncovered
  const int drawn = static_cast<int>(frameDrawList2D().vertices.size());
  front->gameObject().setActive(true);
  frame();
  EXPECT_EQ(static_cast<int>(frameDrawList2D().vertices.size()), drawn + 4);
}

TEST_F(RoutingTest, HigherSortingCanvasIsHitFirstWhateverItsCreationOrder) {
  GameObject* lower = makeCanvas("Lower");
  lower->getComponent<Canvas>()->sortingOrder = -1;
  Button* under = makeImage("Under", lower, {0, 0, 1280, 720})->gameObject().addComponent<Button>();
  under->onClick.add(counter, "Hit", 99);
  GameObject* upper = makeCanvas("Upper");
  upper->getComponent<Canvas>()->sortingOrder = 5;
  Button* over = makeImage("Over", upper, {150, 250, 100, 100})->gameObject().addComponent<Button>();
  over->onClick.add(counter, "Hit", 77);
  frame();
  tap({200, 300});   // Over (sorting 5) above Back (sorting 0) above Under (sorting -1)
  EXPECT_EQ(counter->lastArgument, 77);
  tap({50, 50});     // Only Under there
  EXPECT_EQ(counter->lastArgument, 99);
}

TEST_F(RoutingTest, DeactivatingThePressedButtonDropsTheClick) {
  touchDown(0, {200, 300});
  back->gameObject().setActive(false);
  touchUp(0);
  EXPECT_EQ(counter->hits, 0);
  EXPECT_FALSE(back->pressed());
}

// World sprites take the pointer through a ray from the camera; the interface stays on top.
TEST_F(RoutingTest, WorldSpritesBelowTheInterfaceByOrderThenDistance) {
  // An orthographic view: 100 pixels per world unit, looking along +z.
  ui.setWorldPointerRay([](Vec2 s, Vec3& origin, Vec3& dir) {
    origin = {s.x / 100.0f, s.y / 100.0f, -10.0f};
    dir = {0, 0, 1};
    return true;
  });
  const auto makeSprite = [&](const char* name, Vec3 at, int order) {
    GameObject* o = createObject(name);
    o->transform().setPosition(at);
    auto* s = o->addComponent<SpriteRenderer>();
    s->size = {2.0f, 2.0f};
    s->sortingOrder = order;
    s->raycastTarget = true;
    auto* l = o->addComponent<PointerLog>();
    l->log = &log;
    l->name = name;
    return s;
  };
  makeSprite("Near", {7, 6.1f, 0}, 0);      // Screen (600,510)-(800,710), nothing of the interface there
  makeSprite("Far", {7, 6.1f, 5}, 0);
  makeSprite("Ordered", {9, 6.1f, 5}, 3);   // Screen (800,510)-(1000,710)
  makeSprite("Plain", {9, 6.1f, 0}, 0);
  makeSprite("UnderButton", {2, 3, 0}, 9);
  frame();

  struct Probe {
    Vec2 at;
    const char* expected;
  };
  const Probe probes[] = {
      {{700, 600}, "Near"}, {{900, 600}, "Ordered"}, {{200, 300}, "Back"}, {{50, 700}, ""}};
  for (const Probe& p : probes) {
    log.clear();
    tap(p.at);
    const std::string first = log.empty() ? "" : log.front().substr(0, log.front().find(':'));
    EXPECT_EQ(first, p.expected) << p.at.x << "," << p.at.y;
  }
  EXPECT_FALSE(ui.isPointerOverUi({700, 600}));   // A world sprite is not the interface
}

}  // namespace
}  // namespace ob::test
