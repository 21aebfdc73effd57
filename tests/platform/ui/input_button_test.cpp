// Elements pressed by named input buttons (a game controller's): the press, the release and
// the click reach the element as a finger's would; only shown elements answer, and of several
// naming one button the one drawn on top takes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace ob::test {
namespace {

class InputButtonTest : public UiTest {
 protected:
  std::vector<std::string> log;

  // A logged element on `canvas` that the named button presses.
  GameObject* control(const std::string& name, GameObject* canvas, const char* button, Rect r = {0, 0, 50, 50}) {
    GameObject* o = &makeImage(name, canvas, r)->gameObject();
    auto* target = o->addComponent<PointerTrigger>();
    target->inputButton = button;
    auto* l = o->addComponent<PointerLog>();
    l->log = &log;
    l->name = name;
    return o;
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

TEST_F(InputButtonTest, AButtonPressesAndClicksItsElementLikeAFinger) {
  GameObject* canvas = makeCanvas();
  control("Pause", canvas, "Pause");
  control("Shoot", canvas, "Shoot", {100, 0, 50, 50});
  Counter* clicks = createObject("Clicks")->addComponent<Counter>();
  auto* button = makeImage("Menu", canvas, {200, 0, 50, 50})->gameObject().addComponent<Button>();
  button->inputButton = "Jump";
  button->onClick.add(clicks, "Hit");
  frame();
  press(PadButton::Start, true);
  EXPECT_EQ(joined(), "Pause:down");
  frames(5);
  EXPECT_EQ(joined(), "Pause:down") << "held: nothing more";
  press(PadButton::Start, false);
  EXPECT_EQ(joined(), "Pause:down Pause:up Pause:click");

  press(PadButton::South, true);
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(clicks->hits, 0);
  press(PadButton::South, false);
  EXPECT_FALSE(button->pressed());
  EXPECT_EQ(clicks->hits, 1) << "a button runs its operation on the release, as with a tap";
  EXPECT_EQ(joined(), "Pause:down Pause:up Pause:click") << "other elements untouched";
}

TEST_F(InputButtonTest, OnlyShownElementsAnswerAndTheTopOneTakesTheButton) {
  struct Row {
    const char* name;
    bool popUpShown;
    bool hudShown;
    const char* log;
  };
  const Row rows[] = {
      {"HudAlone", false, true, "Hud:down Hud:up Hud:click"},
      {"PopUpOverTheHud", true, true, "PopUp:down PopUp:up PopUp:click"},
      {"PopUpAlone", true, false, "PopUp:down PopUp:up PopUp:click"},
      {"NothingShown", false, false, ""},
  };
  GameObject* hud = makeCanvas("Hud");
  GameObject* hudButton = control("Hud", hud, "Pause");
  GameObject* popUpCanvas = makeCanvas("PopUps");
  popUpCanvas->getComponent<Canvas>()->sortingOrder = 1;
  GameObject* popUp = control("PopUp", popUpCanvas, "Pause");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    log.clear();
    popUp->setActive(r.popUpShown);
    hudButton->setActive(r.hudShown);
    frame();
    press(PadButton::Start, true);
    press(PadButton::Start, false);
    EXPECT_EQ(joined(), r.log);
  }
}

// Hidden while held, it hears nothing more, as with a finger (its components were disabled);
// shown again, the next press is a fresh one.
TEST_F(InputButtonTest, AnElementHiddenWhileHeldIsNotClicked) {
  GameObject* pause = control("Pause", makeCanvas(), "Pause");
  frame();
  press(PadButton::Start, true);
  pause->setActive(false);
  frame();
  press(PadButton::Start, false);
  EXPECT_EQ(joined(), "Pause:down");
  pause->setActive(true);
  frame();
  press(PadButton::Start, true);
  press(PadButton::Start, false);
  EXPECT_EQ(joined(), "Pause:down Pause:down Pause:up Pause:click");
}

}  // namespace
}  // namespace ob::test
