// Sliders, pointer triggers and operation bindings: what they call, with what, and when they complain.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "ui_fixture.h"

namespace ob::test {
namespace {

// Drives sliders, pointer triggers and buttons by scripted touches or direct calls and checks what
// reaches the bound operation. A binding names its target's operation by string, and a Counter
// keeps the argument, value and sender of its latest call for the test to read. The slider tests
// share one bar built in SetUp, while the touch tests build their own canvas and run a frame
// before the first touch. The last test uses a bare Engine and only counts errors found while a
// scene is built.
constexpr float kTol = 1e-3f;

// An experience bar: a 400x20 slider at (100,100) with a fill child.
class SliderTest : public UiTest {
 protected:
  Slider* bar = nullptr;
  RectTransform* fillRect = nullptr;
  Counter* listener = nullptr;

  void SetUp() override {
    GameObject* canvas = makeCanvas();
    Image* track = makeImage("Slider", canvas, {100, 100, 400, 20});
    bar = track->gameObject().addComponent<Slider>();
    GameObject* fill = createObject("Fill", &track->gameObject());
    fillRect = fill->addComponent<RectTransform>();
    fillRect->stretch();
    fill->addComponent<Image>();
    bar->fillRect = fillRect;
    listener = createObject("Listener")->addComponent<Counter>();
    bar->onValueChanged.add(listener, "Hit");
    // Neither the wiring nor this frame may call the listener: a later test expects exactly one
    // hit after its first setValue.
    frame();
  }
};

TEST_F(SliderTest, ValueShowsAsTheFillAndIsKeptInRange) {
  struct Row {
    float min, max;
    bool whole;
    float set;
    float value;
    // Follows from the track spanning x 100 to 500: a value of 3 in 0..10 fills 0.3 of 400 pixels,
    // so the edge is at 100 + 120 = 220.
    float fillRight;   // Screen x of the fill's right edge
  };
  const Row rows[] = {
      {0, 1, false, 0.25f, 0.25f, 200},
      {0, 1, false, 2.0f, 1.0f, 500},
      {0, 1, false, -1.0f, 0.0f, 100},
      {0, 60, false, 30.0f, 30.0f, 300},
      {0, 10, true, 2.6f, 3.0f, 220},
  };
  for (const Row& r : rows) {
    bar->minValue = r.min;
    bar->maxValue = r.max;
    bar->wholeNumbers = r.whole;
    bar->setValue(r.set);
    frame();
    EXPECT_NEAR(bar->value(), r.value, kTol) << r.set;
    const Rect fr = fillRect->screenRect();
    EXPECT_NEAR(fr.x + fr.width, r.fillRight, kTol) << r.set;
    EXPECT_NEAR(fr.x, 100.0f, kTol);
  }
}

// No frame runs between setValue and the checks, so the listener has to be called within setValue
// itself.
TEST_F(SliderTest, ChangesAreReportedOnceWithTheNewValue) {
  bar->setValue(0.5f);
  EXPECT_EQ(listener->hits, 1);
  EXPECT_NEAR(listener->lastValue, 0.5f, kTol);
  EXPECT_EQ(listener->lastSender, bar);
  bar->setValue(0.5f);                 // No change, no call
  bar->setValueWithoutNotify(0.9f);    // Quiet
  EXPECT_EQ(listener->hits, 1);
  EXPECT_EQ(currentUiCall().sender, nullptr);   // Only set during the call
}

// The value is the touch's share of the track's width: (200 - 100) / 400 = 0.25 and (450 - 100) /
// 400 = 0.875. At x 900 the share would be 2, held to 1.
TEST_F(SliderTest, PressingAndDraggingSetTheValue) {
  touchDown(0, {200, 110});
  EXPECT_NEAR(bar->value(), 0.25f, kTol);
  touchMove(0, {450, 300});    // Dragging off the bar still steers it
  EXPECT_NEAR(bar->value(), 0.875f, kTol);
  touchMove(0, {900, 110});
  EXPECT_NEAR(bar->value(), 1.0f, kTol);
  touchUp(0);
  bar->interactable = false;
  touchDown(0, {200, 110});
  EXPECT_NEAR(bar->value(), 1.0f, kTol);
  touchUp(0);
}

TEST_F(UiTest, HeldControlReportsPressAndRelease) {
  Counter* down = createObject("Down")->addComponent<Counter>();
  Counter* up = createObject("Up")->addComponent<Counter>();
  auto* buy = makeImage("Buy", makeCanvas(), {0, 0, 100, 100})->gameObject().addComponent<PointerTrigger>();
  buy->onDown.add(down, "Hit");
  buy->onUp.add(up, "Hit");
  frame();
  touchDown(0, {50, 50});
  EXPECT_EQ(down->hits, 1);
  EXPECT_EQ(up->hits, 0);
  frames(10);   // Held: nothing more
  EXPECT_EQ(down->hits, 1);
  // (500, 500) is far outside the 100x100 control, so the release must go to the control that took
  // the press.
  touchMove(0, {500, 500});
  touchUp(0);   // Released away from it: still released
  EXPECT_EQ(up->hits, 1);
}

TEST_F(UiTest, BindingsCarryTheirArgumentAndSurviveCloning) {
  GameObject* menu = createObject("Menu");
  Counter* play = menu->addComponent<Counter>();
  GameObject* canvas = makeCanvas();
  for (int mission = 1; mission <= 3; ++mission) {
    Button* b = makeImage("Mission" + std::to_string(mission), canvas, {100.0f * mission, 0, 90, 90})
                    ->gameObject()
                    .addComponent<Button>();
    b->onClick.add(play, "Hit", mission);
  }
  // A pop-up template whose close button talks to a component inside the pop-up.
  GameObject* prefab = createTemplate("Popup");
  auto* rt = prefab->addComponent<RectTransform>();
  rt->stretch();
  Counter* inside = prefab->addComponent<Counter>();
  GameObject* close = createObject("Close", prefab);
  auto* closeRt = close->addComponent<RectTransform>();
  // Placed from the top left corner: 50 right and 50 down on a 720-high screen is (50, 670), the
  // point tapped last.
  closeRt->setFixed({0, 1}, {50, -50}, {80, 80});
  close->addComponent<Image>();
  close->addComponent<Button>()->onClick.add(inside, "Hit", 42);
  // Cloning has to redirect the close button's binding from the template's Counter to the clone's;
  // a binding copied as it stands would raise inside->hits.
  GameObject* popup = instantiate(*prefab, canvas);
  frame();

  tap({245, 45});
  EXPECT_EQ(play->lastArgument, 2);
  tap({345, 45});
  EXPECT_EQ(play->lastArgument, 3);
  tap({50, 670});
  EXPECT_EQ(popup->getComponent<Counter>()->hits, 1);
  EXPECT_EQ(popup->getComponent<Counter>()->lastArgument, 42);
  EXPECT_EQ(inside->hits, 0);   // Not the template's
}

TEST_F(UiTest, GoneTargetsWarnAndTheRestStillRun) {
  GameObject* doomed = createObject("Doomed");
  Counter* a = doomed->addComponent<Counter>();
  Counter* b = createObject("Kept")->addComponent<Counter>();
  Button* button = makeImage("Button", makeCanvas(), {0, 0, 100, 100})->gameObject().addComponent<Button>();
  button->onClick.add(a, "Hit");
  button->onClick.add(b, "Nope");
  // Comes after the two bindings that fail, so a hit on b proves that a failure does not end the
  // run.
  button->onClick.add(b, "Hit");
  destroy(doomed);
  frame();
  // Read after the destroy and its frame, so only warnings raised from the tap onwards are
  // counted.
  const int before = log::warningCount();
  tap({50, 50});
  EXPECT_EQ(b->hits, 1);
  EXPECT_EQ(log::warningCount() - before, 2);   // The gone target and the unknown operation
}

TEST(UiContentTest, UnknownOperationsAreReportedWhenTheSceneIsBuilt) {
  Engine engine;
  UiSystem ui;
  engine.addSystem(&ui);
  engine.registerScene(0, [] {
    Counter* target = createObject("Target")->addComponent<Counter>();
    GameObject* canvas = createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* o = createObject("Pause", canvas);
    o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    b->onClick.add(target, "Hit");       // Fine
    b->onClick.add(target, "Pause");     // Counter has no Pause
    b->onClick.add(nullptr, "Resume");   // No target at all
    auto* fill = o->addComponent<TweenFill>();
    fill->onFinished.add(target, "ShowGameOver");
  });
  // Runs the builder above. No frame or click follows, so the three errors come from building
  // alone: the missing Pause, the null target and the missing ShowGameOver on the TweenFill.
  engine.loadSceneNow(0);
  EXPECT_EQ(engine.world().contentErrorCount(), 3);
}

}  // namespace
}  // namespace ob::test
