// Interactive interface elements: bindings to operations, buttons, sliders, pointer triggers.
//
// Bindings. Scene data wires a widget to gameplay by naming an operation of a component: a
// UiAction holds a Ref to the component and the operation's name, and calls it through
// Component::receiveMessage (the component lists it in its messages() table). An optional int
// argument and the sender can be read by the operation through currentUiCall(), so one
// operation can serve several buttons (a mission list passing each mission's number).
// A binding whose target has no such operation is a content error reported when the widget
// wakes; one whose target has gone is skipped with a warning when it fires.
//
// Pointer hooks (scene.h) arrive during the input phase, from the UiSystem. A Selectable on an
// element also takes presses that land on its decorations: when the element under the finger
// carries no Selectable, the nearest ancestor carrying one receives the events instead.
#pragma once
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

namespace ob {

struct UiAction {
  Ref<Component> target;
  std::string operation;   // A name in the target's messages() table
  int argument = 0;        // Handed to the operation through currentUiCall()
};

// What a bound operation can learn about the call that reached it.
struct UiCall {
  const Component* sender = nullptr;   // The widget that fired; null outside a bound call
  int argument = 0;                    // The binding's argument
  float value = 0.0f;                  // A slider's new value, otherwise 0
};
const UiCall& currentUiCall();         // Valid during a bound operation; defaults outside one

// A list of bindings fired together, in order.
struct UiEvent {
  std::vector<UiAction> actions;

  void add(Component* target, std::string operation, int argument = 0);
  void invoke(const Component& sender, float value = 0.0f) const;
  void validate(const Component& owner, const char* eventName) const;   // Content errors for unknown names
  bool empty() const { return actions.empty(); }
};

// Base of the elements that take the pointer. Not interactable: presses still land on it (and
// block what is below) but it does nothing.
//
// inputButton names an input button (InputBindings; a game controller's) that presses the
// element as a finger would while the element is shown: down when the button goes down, up and
// a click when it goes up. When several shown elements name the same button, the one drawn on
// top takes it (a pop-up's control before the one under the pop-up).
class Selectable : public UiComponent {
 public:
  UiRole uiRole() const override { return UiRole::OtherSelectable; }
  bool interactable = true;
  std::string inputButton;   // Empty: only fingers press it

  bool isInteractable() const { return interactable && isActiveAndEnabled(); }
  virtual void onPointerDrag(const PointerEvent&) {}   // The finger that pressed on it moved (pixels)
};

// A tap target. It tints its target graphic (by default the Graphic on its own object) and runs
// onClick when a press and its release both land on it while it is interactable.
class Button : public Selectable {
 public:
  UiRole uiRole() const override { return UiRole::Button; }
  Ref<Graphic> targetGraphic;                       // Found on the same object at awake when empty
  Color normalColor = Color::white();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  UiEvent onClick;

  bool pressed() const { return pressed_; }
  Color currentTint() const;                        // The tint for the state it is in now
  void click();                                     // Run onClick as a tap would, if interactable

  void awake() override;
  void onDisable() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;

 private:
  bool pressed_ = false;
  int pressedBy_ = -1;
};

// Bindings for the raw pointer events of an element (a control held down, such as a buy button
// that buys while held: onDown and onUp).
class PointerTrigger : public Selectable {
 public:
  UiEvent onDown;
  UiEvent onUp;
  UiEvent onClick;

  void awake() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between minValue and maxValue, shown by a fill rectangle and a handle and set by
// pressing or dragging along the slider's own rectangle. The UiSystem places fillRect (its
// anchors span 0..normalized along the direction) and handleRect (anchored at normalized) at
// every layout; both are usually children of the slider.
class Slider : public Selectable {
 public:
  UiRole uiRole() const override { return UiRole::Slider; }
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;                         // Round to integers
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  UiEvent onValueChanged;                           // Fired with the new value in currentUiCall().value

  float value() const { return value_; }
  void setValue(float v);                            // Clamped (and rounded); fires onValueChanged when it changes
  void setValueWithoutNotify(float v);
  float normalizedValue() const;                     // 0..1 between minValue and maxValue
  void setNormalizedValue(float t);
  void refreshVisuals();                             // Place fillRect and handleRect for the value

  void awake() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerDrag(const PointerEvent& e) override;

 private:
  float clampValue(float v) const;
  void setFromScreen(Vec2 screen);
  float value_ = 0.0f;
};

}  // namespace ob
