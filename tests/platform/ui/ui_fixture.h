// Fixture for the interface tests: a headless engine with the input and interface services, a
// 1280x720 screen and helpers that build small canvases and touch them frame by frame.
#pragma once
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"
#include "support/test_bindings.h"

namespace ob::test {

// Writes "<name>:down", "<name>:up", "<name>:click" into a shared log.
class PointerLog : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  void onPointerDown(const PointerEvent&) override { log->push_back(name + ":down"); }
  void onPointerUp(const PointerEvent&) override { log->push_back(name + ":up"); }
  void onPointerClick(const PointerEvent&) override { log->push_back(name + ":click"); }
};

// An operation target for bindings: counts calls and remembers what the call carried.
class Counter : public Component {
 public:
  int hits = 0;
  int lastArgument = -1;
  float lastValue = -1.0f;
  const Component* lastSender = nullptr;
  void Hit() {
    ++hits;
    lastArgument = currentUiCall().argument;
    lastValue = currentUiCall().value;
    lastSender = currentUiCall().sender;
  }
  MessageTable messages() const override {
    static const MessageEntry table[] = {message<&Counter::Hit>("Hit")};
    return table;
  }
};

class UiTest : public EngineTest {
 protected:
  InputSystem input{{1280.0f, 720.0f}};
  UiSystem ui;

  UiTest() {
    input.setBindings(testBindings());
    ui.setJoystickAxes("Horizontal", "Vertical");
    engine.addSystem(&input);
    engine.addSystem(&ui);
  }

  GameObject* makeCanvas(const std::string& name = "Canvas") {
    GameObject* o = createObject(name);
    o->addComponent<Canvas>();
    return o;
  }

  // An element with a fixed-size rectangle whose lower left corner sits at `lowerLeft` in
  // canvas units (anchored at the parent's lower left).
  GameObject* makeElement(const std::string& name, GameObject* parent, Rect r) {
    GameObject* o = createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
    rt->pivot = {0.0f, 0.0f};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
    return o;
  }

  Image* makeImage(const std::string& name, GameObject* parent, Rect r, Color c = Color::white()) {
    Image* image = makeElement(name, parent, r)->addComponent<Image>();
    image->color = c;
    return image;
  }

  // Touches, one frame each: the finger's state is what the input service reports that frame.
  void touchDown(int finger, Vec2 p) { input.scriptTouchDown(finger, p); frame(); }
  void touchMove(int finger, Vec2 p) { input.scriptTouchMove(finger, p); frame(); }
  void touchUp(int finger) { input.scriptTouchUp(finger); frame(); }
  void tap(Vec2 p, int finger = 0) { touchDown(finger, p); touchUp(finger); }
};

}  // namespace ob::test
