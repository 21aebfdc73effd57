/*
 * Lays the canvases out into a flat back-to-front list of elements, draws it forwards, hit-tests
 * it backwards, and turns touches and input buttons into pointer hooks. onInput() lays out again
 * only if the screen or insets changed, then handles touches, buttons and joystick axes in that
 * order; onDraw() lays out afresh before drawing. A press fixes its receiver, which gets the moves
 * and the release wherever the finger goes. Hooks may destroy objects or feed more pointers, so
 * pointer records change before hooks run and pressed objects are kept as Ref.
 */
#include "platform/ui/ui_internal.h"
#include "platform/core/engine_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "platform/core/log.h"
#include "platform/input/input.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace ob {
namespace {

bool catchesPointer(const GameObject& o) {
  for (const auto& c : o.components()) {
    if (!c->alive() || !c->enabled()) continue;
    if (const auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycastTarget) return true;
    // A joystick catches fingers without a Graphic of its own, since its bare rectangle is the
    // touch area.
    if (dynamic_cast<const Joystick*>(c.get())) return true;
  }
  return false;
}

// Disabled selectables count too. A press on a disabled button therefore stops there, where
// deliver() skips the component, and does not climb to a selectable parent.
bool hasSelectable(const GameObject& o) {
  for (const auto& c : o.components())
    if (c->alive() && dynamic_cast<const Selectable*>(c.get())) return true;
  return false;
}

// While the game is held behind a service's page only that page's canvas answers.
bool gameHeld() {
  const Engine* e = Engine::currentOrNull();
  return e && e->gameHeld();
}

bool underAnotherCanvas(const GameObject& o) {
  for (const Transform* t = o.transform().parent(); t; t = t->parent())
    if (const Canvas* c = t->gameObject().getComponent<Canvas>(); c && c->enabled()) return true;
  return false;
}

}  // namespace


namespace detail {
// The layout pass's hand on what canvases and rectangles keep of the latest layout.
struct UiLayout {
  static void setCanvas(Canvas& c, float scaleFactor, Vec2 size) {
    c.scaleFactor_ = scaleFactor;
    c.size_ = size;
  }
  static void place(RectTransform& rt, Rect rect, const Affine2& parentToScreen, const Affine2& toScreen) {
    rt.setLayout(rect, parentToScreen, toScreen);
  }
};
}  // namespace detail

#ifdef __EMSCRIPTEN__
// The page keeps the CSS safe-area insets in the canvas's pixels (outbreak_page.js); none without a page.
EM_JS(float, ob_web_safe_inset, (int side), {
  const a = typeof window !== 'undefined' && window.outbreak && window.outbreak.safeArea;
  return a ? (Number(a[side]) || 0) : 0;
});
#endif

ScreenInsets deviceSafeArea() {
#ifdef __EMSCRIPTEN__
  // The indices 0 to 3 follow the field order of ScreenInsets: left, right, top, bottom.
  return {ob_web_safe_inset(0), ob_web_safe_inset(1), ob_web_safe_inset(2), ob_web_safe_inset(3)};
#else
  return {};
#endif
}

namespace {
// The rectangle left of r once the insets (pixels, none negative; scale pixels a canvas unit) are taken off.
Rect insideInsets(Rect r, ScreenInsets pixels, float scale) {
  const float left = pixels.left / scale, right = pixels.right / scale;
  const float top = pixels.top / scale, bottom = pixels.bottom / scale;
  // Insets wider than the rectangle leave a size of 0, never a negative one. With 400 units at
  // scale 2, 40 pixels on the left and 20 on the right become 20 and 10 units, so x moves by 20
  // and the width is 370.
  const float width = std::max(r.width - left - right, 0.0f), height = std::max(r.height - top - bottom, 0.0f);
  return {r.x + std::min(left, r.width), r.y + std::min(bottom, r.height), width, height};
}
}  // namespace

ScreenInsets UiSystem::Impl::safeArea() const {
  const ScreenInsets i = safeAreaOverride_ ? *safeAreaOverride_ : deviceSafeArea();
  // NaN, infinite and negative insets become 0, which is what insideInsets() relies on.
  const auto clear = [](float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; };
  return {clear(i.left), clear(i.right), clear(i.top), clear(i.bottom)};
}

Vec2 UiSystem::Impl::screenSize() const { return detail::runningSystem<InputSystem>() ? Input::screenSize() : fallbackScreen_; }

// ---- Layout ----

void UiSystem::Impl::layout() {
  // The lists are emptied before the world check, so a missing world leaves no entries from an
  // earlier layout behind.
  elements_.clear();
  members_.clear();
  joysticks_.clear();
  controls_.clear();
  if (!World::currentOrNull()) return;
  const Vec2 screen = screenSize();
  const ScreenInsets insets = safeArea();
  if (!(insets == laidOutInsets_))
    log::info("Interface: the safe area keeps %.0f, %.0f, %.0f, %.0f pixels clear (left, right, top, bottom)", insets.left,
              insets.right, insets.top, insets.bottom);
  // onInput() compares these two with the current values to decide whether the layout still holds.
  laidOutFor_ = screen;
  laidOutInsets_ = insets;
  haveLayout_ = true;
  std::vector<Canvas*> canvases = findComponents<Canvas>();
  // A canvas below an enabled one is reached by layoutTree() as an ordinary element; kept here as
  // a root, it would be laid out twice.
  std::erase_if(canvases, [](const Canvas* c) { return underAnotherCanvas(c->gameObject()); });
  // Canvases of equal sortingOrder keep the order they were found in. Later ones draw on top and
  // are hit first.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (Canvas* canvas : canvases) {
    const float sf = canvas->computeScale(screen);
    // The canvas size is the screen in canvas units: 1920 pixels at a scale of 2 give 960. It must
    // be set before the next line reads it.
    detail::UiLayout::setCanvas(*canvas, sf, screen / sf);
    const Rect root{0.0f, 0.0f, canvas->size().x, canvas->size().y};
    const Affine2 toScreen{{sf, sf}, {0.0f, 0.0f}};
    GameObject& o = canvas->gameObject();
    // Elements refer to their members by index and count because members_ may reallocate as it
    // grows. The count is taken before any child is visited, so the range holds this object's
    // components alone.
    const auto first = static_cast<std::uint32_t>(members_.size());
    if (RectTransform* rt = collectMembers(o)) detail::UiLayout::place(*rt, root, toScreen, toScreen);   // The canvas fills the screen
    elements_.push_back({Ref<GameObject>(&o), root, toScreen, toScreen.apply(root), first,
                         static_cast<std::uint32_t>(members_.size()) - first, canvas->answersWhileHeld});
    const Rect safe = insideInsets(root, insets, sf);   // The canvas's children keep clear of the edges' insets
    const Transform& t = o.transform();
    for (int i = 0; i < t.childCount(); ++i) layoutTree(t.child(i).gameObject(), safe, toScreen, canvas->answersWhileHeld);
  }
}

RectTransform* UiSystem::Impl::collectMembers(GameObject& o) {
  // Sort the object's interface components out in one pass.
  RectTransform* rt = nullptr;
  for (const auto& c : o.components()) {
    if (!c->alive()) continue;
    auto* member = dynamic_cast<UiComponent*>(c.get());
    if (!member) continue;
    // Independent of the role below: any selectable with an input button is also listed for
    // pressControls(), in layout order.
    if (auto* sel = dynamic_cast<Selectable*>(member); sel && !sel->inputButton.empty())
      controls_.push_back(Ref<Selectable>(sel));
    switch (member->uiRole()) {
      case UiRole::RectTransform:
        if (!rt) rt = static_cast<RectTransform*>(member);
        break;
      case UiRole::Canvas:
        break;
      case UiRole::Slider:
        static_cast<Slider*>(member)->refreshVisuals();   // Places its fill and handle before they are laid out
        members_.push_back(member);
        break;
      case UiRole::Joystick:
        joysticks_.push_back(Ref<Joystick>(static_cast<Joystick*>(member)));
        members_.push_back(member);
        break;
      default:
        members_.push_back(member);
        break;
    }
  }
  return rt;
}

void UiSystem::Impl::layoutTree(GameObject& o, Rect parentRect, const Affine2& parentToScreen, bool answersWhileHeld) {
  // An inactive object drops its whole subtree from the list, so nothing under it is drawn or hit.
  if (!o.activeInHierarchy()) return;
  const auto first = static_cast<std::uint32_t>(members_.size());
  RectTransform* rt = collectMembers(o);
  const auto count = static_cast<std::uint32_t>(members_.size()) - first;
  // An object without a RectTransform takes over its parent's rectangle, so its children are laid
  // out as if it were not there.
  const Rect r = rt ? rt->computeRect(parentRect) : parentRect;
  const Vec2 pv = rt ? rt->pivot : Vec2{0.5f, 0.5f};
  const Vec2 pivotAt{r.x + r.width * pv.x, r.y + r.height * pv.y};
  const Vec3 ls = o.transform().localScale();
  // Scaling happens about the pivot, which stays in place: a rectangle from 0 to 100 with pivot
  // 0.5 and scale 0.5 shows from 25 to 75. The unscaled rectangle is what children are laid out
  // in; the scale reaches them through toScreen.
  const Affine2 toScreen = parentToScreen.then(Affine2::scaleAbout(pivotAt, {ls.x, ls.y}));
  if (rt) detail::UiLayout::place(*rt, r, parentToScreen, toScreen);
  // Pushed before the children, so a parent draws under them and the backward hit test meets them
  // first.
  elements_.push_back({Ref<GameObject>(&o), r, toScreen, toScreen.apply(r), first, count, answersWhileHeld});
  const Transform& t = o.transform();
  for (int i = 0; i < t.childCount(); ++i) layoutTree(t.child(i).gameObject(), r, toScreen, answersWhileHeld);
}

// ---- Drawing ----

void UiSystem::Impl::onDraw() {
  layout();   // No hook runs between this and the drawing, so the components found stay valid
  DrawList2D& list = frameDrawList2D();
  list.clear();
  for (const Element& e : elements_) {
    const std::span<UiComponent* const> members(members_.data() + e.firstMember, e.memberCount);
    // Buttons are handled in a pass of their own so that a graphic on the same object has its tint
    // before it is drawn, whichever component comes first.
    for (UiComponent* member : members) {
      if (member->uiRole() != UiRole::Button) continue;
      auto* b = static_cast<Button*>(member);
      if (!b->targetGraphic) b->targetGraphic = b->gameObject().getComponent<Graphic>();
      // A disabled button sets white, so its graphic does not keep the tint of the last state.
      if (Graphic* g = b->targetGraphic.get()) g->setStateTint(b->enabled() ? b->currentTint() : Color::white());
    }
    for (UiComponent* member : members)
      if (member->uiRole() == UiRole::Graphic && member->enabled()) static_cast<const Graphic*>(member)->draw(list, e.rect, e.toScreen);
  }
}

// ---- Hit testing ----

GameObject* UiSystem::Impl::raycast(Vec2 p) const {
  const bool held = gameHeld();
  // Backwards means topmost first. The list dates from the latest layout, so an object may have
  // been destroyed or deactivated since; both are checked again here.
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    if (held && !it->answersWhileHeld) continue;
    GameObject* o = it->object.get();
    if (!o || !o->activeInHierarchy() || !it->screenRect.contains(p)) continue;
    if (catchesPointer(*o)) return o;
  }
  return nullptr;
}

GameObject* UiSystem::Impl::raycastWorld(Vec2 p) const {
  if (!worldRay_ || !World::currentOrNull() || gameHeld()) return nullptr;
  Vec3 origin;
  Vec3 dir;
  if (!worldRay_(p, origin, dir)) return nullptr;
  GameObject* best = nullptr;
  int bestOrder = std::numeric_limits<int>::min();
  float bestDistance = std::numeric_limits<float>::max();
  for (SpriteRenderer* s : findComponents<SpriteRenderer>()) {
    if (!s->raycastTarget || !s->drawable()) continue;
    const Transform& t = s->transform();
    const Vec3 normal = t.forward();
    const float denom = dot(dir, normal);
    // The ray runs parallel to the sprite's plane and has no single crossing point; dividing by
    // this value would blow up.
    if (std::fabs(denom) < kEpsilon) continue;
    // Distance to the plane in lengths of dir. With the plane 5 units off along its normal and
    // denom 0.5, along is 10. A negative value lies behind the origin.
    const float along = dot(t.position() - origin, normal) / denom;
    if (along < 0.0f) continue;
    // Testing in the object's own space lets the corners be compared as a plain rectangle,
    // whatever the object's rotation and scale.
    const Vec3 local = t.inverseTransformPoint(origin + dir * along);
    Vec2 c[4];
    s->localCorners(c);
    if (local.x < c[0].x || local.x > c[2].x || local.y < c[0].y || local.y > c[2].y) continue;
    // A higher sortingOrder wins at any distance; only equal orders are settled by the nearer hit.
    // This matches the sprites' drawing order.
    if (s->sortingOrder > bestOrder || (s->sortingOrder == bestOrder && along < bestDistance)) {
      best = &s->gameObject();
      bestOrder = s->sortingOrder;
      bestDistance = along;
    }
  }
  return best;
}

bool UiSystem::Impl::isPointerOverUi(Vec2 p) const { return raycast(p) != nullptr; }

bool UiSystem::Impl::isFingerOnUi(int fingerId) const {
  // Lifted pointers stay listed until the next onInput(), so this still answers in the frame the
  // finger lifts, while pressedObject() already gives null.
  const Pointer* s = latest(fingerId);
  return s && s->onUi;
}

GameObject* UiSystem::Impl::pressedObject(int fingerId) const {
  const Pointer* s = latest(fingerId);
  return s && !s->lifted ? s->receiver.get() : nullptr;
}

// Passes a hit up to the nearest selectable ancestor, so a press on an image inside a button
// reaches the button. With no such ancestor the hit object itself receives it.
GameObject* UiSystem::Impl::receiverFor(GameObject* hit) const {
  if (!hit || hasSelectable(*hit)) return hit;
  for (Transform* t = hit->transform().parent(); t; t = t->parent())
    if (hasSelectable(t->gameObject())) return &t->gameObject();
  return hit;
}

// ---- Routing ----

UiSystem::Impl::Pointer* UiSystem::Impl::held(int id) {
  for (Pointer& s : pointers_)
    if (s.id == id && !s.lifted) return &s;
  return nullptr;
}

const UiSystem::Impl::Pointer* UiSystem::Impl::latest(int id) const {
  for (auto it = pointers_.rbegin(); it != pointers_.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

void UiSystem::Impl::deliver(GameObject& receiver, Hook hook, const PointerEvent& e) {
  const auto& comps = receiver.components();
  // The index and the size are read anew each round because an added component may reallocate the
  // list and would break an iterator.
  for (std::size_t i = 0; i < comps.size(); ++i) {   // A hook may add components
    Component* c = comps[i].get();
    if (!c->alive() || !c->isActiveAndEnabled()) continue;
    switch (hook) {
      case Hook::Down: c->onPointerDown(e); break;
      case Hook::Up: c->onPointerUp(e); break;
      case Hook::Click: c->onPointerClick(e); break;
    }
  }
}

void UiSystem::Impl::pointerDown(int id, Vec2 p) {
  // A second press with the same id first ends the old one, so its receiver gets an Up before any
  // new Down.
  if (held(id)) pointerCancel(id);
  std::erase_if(pointers_, [id](const Pointer& s) { return s.id == id; });
  GameObject* hit = raycast(p);
  const bool onUi = hit != nullptr;
  if (!hit) hit = raycastWorld(p);
  GameObject* receiver = receiverFor(hit);
  // Recorded before the hooks run, so a Down hook can already ask for the pressed object or cancel
  // the pointer.
  pointers_.push_back({id, Ref<GameObject>(receiver), p, onUi, false, false});
  if (receiver) deliver(*receiver, Hook::Down, {p, id});
}

void UiSystem::Impl::pointerMove(int id, Vec2 p) {
  Pointer* s = held(id);
  // A resting finger sends no drag.
  if (!s || s->position == p) return;
  // Stored even if the receiver is gone or inactive, because pointerCancel() reports the last
  // known position.
  s->position = p;
  GameObject* r = s->receiver.get();
  if (!r || !r->activeInHierarchy()) return;
  const PointerEvent e{p, id};
  const auto& comps = r->components();
  for (std::size_t i = 0; i < comps.size(); ++i)
    if (auto* sel = dynamic_cast<Selectable*>(comps[i].get()); sel && sel->alive() && sel->isActiveAndEnabled())
      sel->onPointerDrag(e);
}

void UiSystem::Impl::pointerUp(int id, Vec2 p) {
  Pointer* s = held(id);
  if (!s) return;
  // Marked before the hooks, so a nested release or cancel of the same id finds nothing held and
  // Up is not sent twice.
  s->lifted = true;
  s->position = p;
  const Ref<GameObject> pressed = s->receiver;   // s may move when hooks feed more pointers
  GameObject* r = pressed.get();
  if (!r) return;
  deliver(*r, Hook::Up, {p, id});
  // The hit test comes after Up and sees what that hook changed. A click needs the release to
  // resolve to the pressed receiver: sliding from a button's label to its edge still clicks,
  // sliding off does not.
  GameObject* hit = raycast(p);
  if (!hit) hit = raycastWorld(p);
  if (pressed.get() && receiverFor(hit) == pressed.get()) deliver(*pressed.get(), Hook::Click, {p, id});
}

void UiSystem::Impl::pointerCancel(int id) {
  Pointer* s = held(id);
  if (!s) return;
  s->lifted = true;
  const Ref<GameObject> pressed = s->receiver;
  const Vec2 p = s->position;
  if (GameObject* r = pressed.get()) deliver(*r, Hook::Up, {p, id});
}

void UiSystem::Impl::routeTouches() {
  const std::vector<Touch>& touches = Input::touches();
  for (const Touch& t : touches) {
    switch (t.phase) {
      case TouchPhase::Began:
        pointerDown(t.fingerId, t.position);
        // Looked up again because a hook may have lifted the pointer or moved the list. The mark
        // limits the check for vanished fingers to real touches, leaving pointers fed through the
        // public calls alone.
        if (Pointer* s = held(t.fingerId)) s->fromInput = true;
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: pointerMove(t.fingerId, t.position); break;
      case TouchPhase::Ended: pointerUp(t.fingerId, t.position); break;
      case TouchPhase::Canceled: pointerCancel(t.fingerId); break;
    }
  }
  // A finger that vanished from the input without ending is cancelled.
  std::vector<int> lost;
  // Ids are gathered first because the hooks run by pointerCancel() may change pointers_.
  for (const Pointer& s : pointers_)
    if (s.fromInput && !s.lifted &&
        std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == s.id; }))
      lost.push_back(s.id);
  for (int id : lost) pointerCancel(id);
}

namespace {
constexpr int kInputButtonPointer = -2;   // The pointer id of presses made by input buttons

Vec2 centreOf(const GameObject& o) {
  const auto* rt = o.getComponent<RectTransform>();
  if (!rt) return {};
  const Rect r = rt->screenRect();
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}
}  // namespace

void UiSystem::Impl::pressControls() {
  if (gameHeld()) return;   // Every control is the game's; none was left held when the hold began
  // Releases are handled before new presses.
  for (std::size_t i = 0; i < heldControls_.size();) {
    if (!Input::buttonUp(heldControls_[i].first)) {
      ++i;
      continue;
    }
    // Copied out and erased before the hooks, so a hook that releases everything does not send
    // this control a second Up.
    const Ref<GameObject> pressed = heldControls_[i].second;
    heldControls_.erase(heldControls_.begin() + static_cast<std::ptrdiff_t>(i));
    if (!pressed) continue;
    const PointerEvent e{centreOf(*pressed), kInputButtonPointer};
    deliver(*pressed.get(), Hook::Up, e);
    // The Up hook may have destroyed or hidden the object, in which case no click follows.
    if (pressed && pressed->activeInHierarchy()) deliver(*pressed.get(), Hook::Click, e);
  }
  const std::vector<Ref<Selectable>> controls = controls_;   // Hooks may lay out again
  std::vector<std::string> seen;
  // From the topmost control down, the first active one with a given button claims it. If a pop-up
  // and the screen below share a button, only the pop-up's control is pressed.
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    Selectable* c = it->get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (std::find(seen.begin(), seen.end(), c->inputButton) != seen.end()) continue;
    seen.push_back(c->inputButton);
    if (!Input::buttonDown(c->inputButton)) continue;
    const Ref<GameObject> target(&c->gameObject());
    heldControls_.emplace_back(c->inputButton, target);
    deliver(*target.get(), Hook::Down, {centreOf(*target), kInputButtonPointer});
  }
}

void UiSystem::Impl::onInput() {
  // Done at the start of the next input phase rather than at the lift, so queries during the rest
  // of the frame still find the finger.
  std::erase_if(pointers_, [](const Pointer& s) { return s.lifted; });
  if (!haveLayout_ || !(laidOutFor_ == screenSize()) || !(laidOutInsets_ == safeArea())) layout();
  if (!detail::runningSystem<InputSystem>()) return;
  // Touches go first, so a stick grabbed in this frame is already held when the axes reach it.
  routeTouches();
  pressControls();
  // One named axis is enough to go on; the unnamed one then reads 0.
  if (gameHeld() || (joystickAxes_[0].empty() && joystickAxes_[1].empty())) return;
  const auto axis = [](const std::string& name) { return name.empty() ? 0.0f : Input::axis(name); };
  const Vec2 axes{axis(joystickAxes_[0]), axis(joystickAxes_[1])};
  for (const Ref<Joystick>& j : joysticks_)
    if (Joystick* stick = j.get()) stick->applyKeys(axes);
}

// A page coming up in front takes the fingers off the game, as a phone cancels the touches of a
// screen that another covers: everything pressed lets go without a click.
void UiSystem::Impl::onHoldChanged(bool held) {
  if (held) releaseEverything();
}

void UiSystem::Impl::releaseEverything() {
  std::vector<int> down;
  for (const Pointer& s : pointers_)
    if (!s.lifted) down.push_back(s.id);
  for (int id : down) pointerCancel(id);
  // Emptied before the hooks run, so the later release of the physical button finds no entry and
  // makes no click.
  const auto controls = std::exchange(heldControls_, {});
  for (const auto& [button, pressed] : controls)
    if (GameObject* o = pressed.get()) deliver(*o, Hook::Up, {centreOf(*o), kInputButtonPointer});
}

// Everything is dropped without an Up or Click. members_ holds plain pointers that must not
// outlive the scene, and clearing haveLayout_ makes the next onInput() lay out again.
void UiSystem::Impl::onSceneUnloading() {
  pointers_.clear();
  elements_.clear();
  members_.clear();
  joysticks_.clear();
  controls_.clear();
  heldControls_.clear();
  haveLayout_ = false;
}

// ---- The service's face ----

UiSystem::UiSystem() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
UiSystem::~UiSystem() = default;
void UiSystem::onInput() { impl_->onInput(); }
void UiSystem::onDraw() { impl_->onDraw(); }
void UiSystem::onSceneUnloading() { impl_->onSceneUnloading(); }
void UiSystem::onHoldChanged(bool held) { impl_->onHoldChanged(held); }
bool UiSystem::isPointerOverUi(Vec2 screen) const { return impl_->isPointerOverUi(screen); }
bool UiSystem::isFingerOnUi(int fingerId) const { return impl_->isFingerOnUi(fingerId); }
GameObject* UiSystem::raycast(Vec2 screen) const { return impl_->raycast(screen); }
GameObject* UiSystem::raycastWorld(Vec2 screen) const { return impl_->raycastWorld(screen); }
GameObject* UiSystem::pressedObject(int fingerId) const { return impl_->pressedObject(fingerId); }
void UiSystem::pointerDown(int pointerId, Vec2 screen) { impl_->pointerDown(pointerId, screen); }
void UiSystem::pointerMove(int pointerId, Vec2 screen) { impl_->pointerMove(pointerId, screen); }
void UiSystem::pointerUp(int pointerId, Vec2 screen) { impl_->pointerUp(pointerId, screen); }
void UiSystem::pointerCancel(int pointerId) { impl_->pointerCancel(pointerId); }
void UiSystem::layout() { impl_->layout(); }
Vec2 UiSystem::screenSize() const { return impl_->screenSize(); }
void UiSystem::setFallbackScreenSize(Vec2 pixels) { impl_->fallbackScreen_ = pixels; }
// Replaces the device's insets from now on; the next onInput() notices a difference and lays out
// again.
void UiSystem::setSafeArea(ScreenInsets pixels) { impl_->safeAreaOverride_ = pixels; }
ScreenInsets UiSystem::safeArea() const { return impl_->safeArea(); }
void UiSystem::setWorldPointerRay(WorldPointerRay ray) { impl_->worldRay_ = std::move(ray); }
void UiSystem::setJoystickAxes(std::string horizontal, std::string vertical) {
  impl_->joystickAxes_[0] = std::move(horizontal);
  impl_->joystickAxes_[1] = std::move(vertical);
}
int UiSystem::elementCount() const { return static_cast<int>(impl_->elements_.size()); }

}  // namespace ob
