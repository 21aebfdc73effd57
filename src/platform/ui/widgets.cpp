/*
 * Turns pointer hooks into widget state and bound calls. A hook reaches a widget, which changes
 * its own state or fires a UiEvent, and the event sends each operation name to its target in list
 * order. The bound calls share one slot that holds sender, argument and value while an operation
 * runs. Slider input follows a single path: screen point to fraction, fraction to value, value to
 * anchors, then the event.
 */
#include "platform/ui/widgets.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace ob {
namespace {

// The one slot behind currentUiCall(). UiEvent::invoke fills it before each call and restores it
// afterwards.
UiCall& callSlot() {
  static UiCall call;
  return call;
}

bool hasOperation(const Component& c, std::string_view name) {
  for (const MessageEntry& m : c.messages())
    if (name == m.name) return true;
  return false;
}

}  // namespace

const UiCall& currentUiCall() { return callSlot(); }

// ---- UiEvent ----

void UiEvent::add(Component* target, std::string operation, int argument) {
  actions.push_back({Ref<Component>(target), std::move(operation), argument});
}

void UiEvent::invoke(const Component& sender, float value) const {
  const std::vector<UiAction> snapshot = actions;   // A bound operation may rewire the event
  for (const UiAction& a : snapshot) {
    Component* target = a.target.get();
    if (!target) {
      log::warning("ui: %s: the target of '%s' is gone", sender.gameObject().name.c_str(), a.operation.c_str());
      continue;
    }
    // Events can nest: an operation may fire another widget's event. Restoring the saved call lets
    // the outer operation still read its own sender and argument after the inner event returns.
    const UiCall saved = callSlot();
    callSlot() = {&sender, a.argument, value};
    const bool handled = target->receiveMessage(a.operation);
    callSlot() = saved;
    if (!handled)
      log::warning("ui: %s: '%s' has no operation '%s'", sender.gameObject().name.c_str(),
                   target->gameObject().name.c_str(), a.operation.c_str());
  }
}

// Checks names against the messages() table without calling anything, so a misspelt operation
// shows up at awake and not at the first tap.
void UiEvent::validate(const Component& owner, const char* eventName) const {
  for (const UiAction& a : actions) {
    const Component* target = a.target.get();
    const std::string where = owner.gameObject().name + "." + eventName;
    if (!target)
      contentError(where + ": binding to '" + a.operation + "' has no target");
    else if (!hasOperation(*target, a.operation))
      contentError(where + ": " + target->gameObject().name + " has no operation '" + a.operation + "'");
  }
}

// ---- Button ----

Color Button::currentTint() const {
  if (!interactable) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

void Button::click() {
  if (isInteractable()) onClick.invoke(*this);
}

void Button::awake() {
  if (!targetGraphic) targetGraphic = gameObject().getComponent<Graphic>();
  onClick.validate(*this, "onClick");
}

// Hooks go to enabled components, so a release during the disabled time would not arrive. Without
// this reset pressed_ would stay true and onPointerDown would refuse later presses.
void Button::onDisable() {
  pressed_ = false;
  pressedBy_ = -1;
}

void Button::onPointerDown(const PointerEvent& e) {
  if (!isInteractable() || pressed_) return;
  pressed_ = true;
  pressedBy_ = e.pointerId;
}

// Only the finger that took the press releases it. Interactability is not tested, so a button
// switched off while held still lets go.
void Button::onPointerUp(const PointerEvent& e) {
  if (e.pointerId != pressedBy_) return;
  pressed_ = false;
  pressedBy_ = -1;
}

void Button::onPointerClick(const PointerEvent&) { click(); }

// ---- PointerTrigger ----

void PointerTrigger::awake() {
  onDown.validate(*this, "onDown");
  onUp.validate(*this, "onUp");
  onClick.validate(*this, "onClick");
}

void PointerTrigger::onPointerDown(const PointerEvent&) {
  if (isInteractable()) onDown.invoke(*this);
}

void PointerTrigger::onPointerUp(const PointerEvent&) {
  if (isInteractable()) onUp.invoke(*this);
}

void PointerTrigger::onPointerClick(const PointerEvent&) {
  if (isInteractable()) onClick.invoke(*this);
}

// ---- Slider ----

float Slider::clampValue(float v) const {
  // The bounds may be given in either order: minValue 10 and maxValue 0 clamp 12 to 10.
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  v = clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::setValue(float v) {
  const float next = clampValue(v);
  // Compares after rounding, so with whole numbers a drag from 3.1 to 3.4 stays at 3 and fires
  // nothing. It also ends the recursion when a handler sets the same value again.
  if (next == value_) return;
  value_ = next;
  refreshVisuals();
  onValueChanged.invoke(*this, value_);
}

void Slider::setValueWithoutNotify(float v) {
  value_ = clampValue(v);
  refreshVisuals();
}

float Slider::normalizedValue() const {
  // Equal bounds would divide zero by zero.
  if (maxValue == minValue) return 0.0f;
  return clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * clamp01(t)); }

// Writes only the anchors along the slider's direction and leaves the other axis as set up. At a
// normalized value of 0.25, LeftToRight fills 0 to 0.25 with the handle at 0.25; RightToLeft fills
// 0.75 to 1 with the handle at 0.75.
void Slider::refreshVisuals() {
  const float n = normalizedValue();
  const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const auto setAxis = [horizontal](Vec2& v, float value) { (horizontal ? v.x : v.y) = value; };
  if (RectTransform* fill = fillRect.get()) {
    setAxis(fill->anchorMin, reversed ? 1.0f - n : 0.0f);
    setAxis(fill->anchorMax, reversed ? 1.0f : n);
  }
  if (RectTransform* handle = handleRect.get()) {
    setAxis(handle->anchorMin, reversed ? 1.0f - n : n);
    setAxis(handle->anchorMax, reversed ? 1.0f - n : n);
  }
}

void Slider::awake() {
  value_ = clampValue(value_);
  onValueChanged.validate(*this, "onValueChanged");
}

// For a rectangle starting at x 100 and 200 wide, a press at x 150 gives 0.25, or 0.75 for
// RightToLeft. Points beyond the ends are clamped by setNormalizedValue, so a drag may leave the
// rectangle.
void Slider::setFromScreen(Vec2 p) {
  const RectTransform* rt = gameObject().getComponent<RectTransform>();
  if (!rt) return;
  const Rect r = rt->screenRect();
  const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const float span = horizontal ? r.width : r.height;
  if (span <= 0.0f) return;
  float t = horizontal ? (p.x - r.x) / span : (p.y - r.y) / span;
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
  setNormalizedValue(t);
}

void Slider::onPointerDown(const PointerEvent& e) {
  if (isInteractable()) setFromScreen(e.position);
}

void Slider::onPointerDrag(const PointerEvent& e) {
  if (isInteractable()) setFromScreen(e.position);
}

}  // namespace ob
