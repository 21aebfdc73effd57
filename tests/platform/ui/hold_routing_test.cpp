// Presses while a service's page holds the game (engine.h): only the page's canvas answers;
// fingers and controller buttons that were on the game when the page came up let go without a
// click; nothing behind the page is pressed, with or without the page drawn; after it the game
// answers again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace ob::test {
namespace {

class Page : public System {
 public:
  bool up = false;
  bool holdsGame() const override { return up; }
};

// The game's canvas: a button "Game" at (100,100)-(500,500) and a control "Pause" pressed by the
// controller's Start at (600,100)-(700,200). The page's canvas (answersWhileHeld, on top): its
// full-screen "Sheet" and a "Close" button at (1000,600)-(1200,700), drawn only while the page is
// up and shown.
class HoldRoutingTest : public UiTest {
 public:
  using UiTest::tap;
  using UiTest::touchDown;
  using UiTest::touchUp;
  std::vector<std::string> log;
  Page page;
  GameObject* pageCanvas = nullptr;

  void logged(GameObject* o, const std::string& name) {
    auto* l = o->addComponent<PointerLog>();
    l->log = &log;
    l->name = name;
  }
  void SetUp() override {
    engine.addSystem(&page);
    GameObject* game = makeCanvas("Game");
    GameObject* button = &makeImage("Game", game, {100, 100, 400, 400})->gameObject();
    button->addComponent<Button>();
    logged(button, "Game");
    GameObject* pause = &makeImage("Pause", game, {600, 100, 100, 100})->gameObject();
    pause->addComponent<PointerTrigger>()->inputButton = "Pause";
    logged(pause, "Pause");
    pageCanvas = makeCanvas("Page");
    auto* canvas = pageCanvas->getComponent<Canvas>();
    canvas->sortingOrder = 100;
    canvas->answersWhileHeld = true;
    makeImage("Sheet", pageCanvas, {0, 0, 1280, 720});
    GameObject* close = &makeImage("Close", pageCanvas, {1000, 600, 200, 100})->gameObject();
    close->addComponent<Button>();
    logged(close, "Close");
    pageCanvas->setActive(false);
    frame();
  }
  void pageUp(bool drawn) {
    page.up = true;
    pageCanvas->setActive(drawn);
    frame();
  }
  void pageDown() {
    page.up = false;
    pageCanvas->setActive(false);
    frame();
  }
  void press(PadButton b, bool down) {
    input.scriptPadButton(b, down);
    frame();
  }
  std::string joined() const {
    std::string out;
    for (const std::string& s : log) out += (out.empty() ? "" : " ") + s;
    return out;
  }
};

struct HoldCase {
  const char* name;
  std::function<void(HoldRoutingTest&)> play;
  const char* log;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HoldRoutingCaseTest : public HoldRoutingTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldRoutingCaseTest, OnlyThePageAnswersWhileItHoldsTheGame) {
  GetParam().play(*this);
  EXPECT_EQ(joined(), GetParam().log);
}

constexpr Vec2 kOnGame{300, 300};
constexpr Vec2 kOnClose{1100, 650};

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldRoutingCaseTest,
    ::testing::Values(
        HoldCase{"AFingerOnTheGameLetsGoWithoutAClick",
                 [](HoldRoutingTest& t) {
                   t.touchDown(0, kOnGame);
                   t.pageUp(true);
                   t.touchUp(0);
                   t.pageDown();
                 },
                 "Game:down Game:up"},
        HoldCase{"ATapBehindAnUndrawnPageReachesNothing",
                 [](HoldRoutingTest& t) {
                   t.pageUp(false);
                   t.tap(kOnGame);
                 },
                 ""},
        HoldCase{"ThePagesButtonAnswers",
                 [](HoldRoutingTest& t) {
                   t.pageUp(true);
                   t.tap(kOnClose);
                 },
                 "Close:down Close:up Close:click"},
        HoldCase{"AControllerButtonPressesNothingBehindThePage",
                 [](HoldRoutingTest& t) {
                   t.pageUp(false);
                   t.press(PadButton::Start, true);
                   t.press(PadButton::Start, false);
                 },
                 ""},
        HoldCase{"AControllerButtonHeldAsThePageComesUpLetsGoWithoutAClick",
                 [](HoldRoutingTest& t) {
                   t.press(PadButton::Start, true);
                   t.pageUp(true);
                   t.press(PadButton::Start, false);
                   t.pageDown();
                 },
                 "Pause:down Pause:up"},
        HoldCase{"AfterThePageTheGameAnswersAgain",
                 [](HoldRoutingTest& t) {
                   t.pageUp(true);
                   t.pageDown();
                   t.tap(kOnGame);
                   t.press(PadButton::Start, true);
                   t.press(PadButton::Start, false);
                 },
                 "Game:down Game:up Game:click Pause:down Pause:up Pause:click"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
