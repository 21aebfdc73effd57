/*
 * Keeps the object tree and its transforms, and hands whatever needs the running engine to
 * World::current(). Poses are stored relative to the parent; world values are worked out at each
 * call by walking up the parent links, so a moved parent needs no update of its children.
 * Switching or re-parenting first brings the active flags of the whole subtree up to date and only
 * then tells the World, which therefore sees finished state. Templates change their flags in the
 * same way but the World is not told.
 */
#include "platform/core/scene.h"

#include <cassert>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace ob {

// ---- Transform ----

Transform* Transform::parent() const { return parent_ ? &parent_->transform() : nullptr; }

Transform& Transform::child(int index) const {
  assert(index >= 0 && index < childCount() && "child index out of range");
  return children_[static_cast<std::size_t>(index)]->transform();
}

// Position among the parent's children, found by a linear scan. A root gives 0, so this does not
// tell roots apart.
int Transform::siblingIndex() const {
  if (!parent_) return 0;
  const auto& sib = parent_->transform_.children_;
  for (std::size_t i = 0; i < sib.size(); ++i)
    if (sib[i] == owner_) return static_cast<int>(i);
  return 0;
}

// Walks down one path part at a time, taking the first live child with that name. It never
// backtracks: if two children are called "a" and only the second has a "b", "a/b" gives null. An
// empty path gives this transform itself.
Transform* Transform::find(std::string_view path) const {
  const Transform* node = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (GameObject* ch : node->children_)
      if (ch->alive() && ch->name == part) {
        next = &ch->transform();
        break;
      }
    if (!next) return nullptr;
    node = next;
    // For "UI/Info" the first turn leaves "Info"; the next finds no slash, so the path becomes
    // empty and the loop ends. A trailing slash also leaves nothing, so "UI/" finds the same child
    // as "UI".
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(node);
}

Vec3 Transform::transformPoint(Vec3 local) const {
  // Scale, then rotation, then offset: with scale 2, no rotation and position (5, 0, 0), the point
  // (1, 0, 0) becomes (7, 0, 0) in the parent's space.
  const Vec3 p = localPosition_ + localRotation_ * scale(localScale_, local);
  return parent_ ? parent_->transform_.transformPoint(p) : p;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  // Undoes transformPoint in reverse order, so the outermost ancestor comes off first and this
  // object's own scale last.
  const Vec3 inParent = parent_ ? parent_->transform_.inverseTransformPoint(world) : world;
  const Vec3 r = localRotation_.inverse() * (inParent - localPosition_);
  // An axis scaled to about zero has no inverse; it gives 0 so that no infinity or NaN spreads
  // into positions.
  auto safeDiv = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : 0.0f; };
  return {safeDiv(r.x, localScale_.x), safeDiv(r.y, localScale_.y), safeDiv(r.z, localScale_.z)};
}

Vec3 Transform::position() const {
  return parent_ ? parent_->transform_.transformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  return parent_ ? parent_->transform_.rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::lossyScale() const {
  return parent_ ? scale(parent_->transform_.lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->transform_.inverseTransformPoint(world) : world;
}

void Transform::setRotation(Quat world) {
  // Normalized because rounding in the quaternion products would otherwise let the stored length
  // drift from 1.
  localRotation_ = (parent_ ? parent_->transform_.rotation().inverse() * world : world).normalized();
}

void Transform::lookAt(Vec3 worldTarget, Vec3 worldUp) {
  const Vec3 dir = worldTarget - position();
  // A target at nearly the same place gives no direction, so the rotation stays as it is. The
  // limit applies to the squared distance.
  if (dir.sqrLength() < kEpsilon) return;
  setRotation(Quat::lookRotation(dir, worldUp));
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
  GameObject* np = newParent ? newParent->owner_ : nullptr;
  // Setting the same parent again changes nothing, not even the order among the siblings.
  if (np == parent_) return;
  for (GameObject* p = np; p; p = p->transform_.parent_)
    assert(p != owner_ && "an object cannot become its own descendant");
  // The world pose must be read before parent_ changes, since both calls go through the old
  // parent. setPosition and setRotation below then convert it into the new parent's space; the
  // local scale is left alone.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const bool wasActive = owner_->activeInHierarchy_;
  if (parent_) std::erase(parent_->transform_.children_, owner_);
  parent_ = np;
  if (np) np->transform_.children_.push_back(owner_);
  if (worldPositionStays) {
    setPosition(worldPos);
    setRotation(worldRot);
  }
  // A root counts as having an active parent, so only its own switch decides.
  owner_->refreshActiveInHierarchy(np ? np->activeInHierarchy_ : true);
  if (wasActive != owner_->activeInHierarchy_ && !owner_->isTemplate_)
    World::current().activityChanged(*owner_, wasActive);
}

// ---- Component ----

Transform& Component::transform() const { return owner_->transform(); }

// owner_ is null until attach() runs, so it is tested before it is used.
bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy() && alive(); }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // A component switched before it is attached only keeps the flag; there is no owner yet on whose
  // behalf to tell the World.
  if (owner_ && !owner_->isTemplate()) World::current().componentEnabledChanged(*this);
}

bool Component::receiveMessage(std::string_view name) {
  // The first row with the name wins; a later row of the same name is not reached.
  for (const MessageEntry& m : messages())
    if (name == m.name) {
      m.call(*this);
      return true;
    }
  return false;
}

void Component::invoke(std::string_view op, float delay) { World::current().invoke(*this, op, delay, -1.0f); }
void Component::invokeRepeating(std::string_view op, float delay, float repeat) {
  World::current().invoke(*this, op, delay, repeat);
}
void Component::cancelInvoke(std::string_view op) { World::current().cancelInvoke(*this, op); }
void Component::cancelInvoke() { World::current().cancelInvoke(*this, {}); }
bool Component::isInvoking(std::string_view op) const { return World::current().isInvoking(*this, op); }
RoutineId Component::startRoutine(Routine r) { return World::current().startRoutine(*this, std::move(r)); }
void Component::stopRoutine(RoutineId id) { World::current().stopRoutine(*this, id); }
void Component::stopAllRoutines() { World::current().stopAllRoutines(*this); }

// ---- GameObject ----

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() = default;

void GameObject::attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  // Taken before the move, which leaves c null. The owner is set and the component is in the list
  // before the World hears of it, so code run from there can already reach its object and
  // siblings.
  Component& ref = *c;
  components_.push_back(std::move(c));
  if (!isTemplate_) World::current().componentAdded(ref);
}

// Only the derived flag is overwritten down the tree. Each activeSelf_ stays, so a child switched
// off by itself remains inactive when its parent comes back on.
void GameObject::refreshActiveInHierarchy(bool parentActive) {
  activeInHierarchy_ = parentActive && activeSelf_;
  for (GameObject* ch : transform_.children_) ch->refreshActiveInHierarchy(activeInHierarchy_);
}

void GameObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  const bool wasActive = activeInHierarchy_;
  activeSelf_ = on;
  refreshActiveInHierarchy(transform_.parent_ ? transform_.parent_->activeInHierarchy_ : true);
  // Under an inactive parent the switch changes activeSelf_ but not the effective state, and the
  // World is not told.
  if (wasActive != activeInHierarchy_ && !isTemplate_) World::current().activityChanged(*this, wasActive);
}

bool GameObject::sendMessage(std::string_view operation) {
  bool handled = false;
  // By index, with the size read again each turn: an operation may add a component, and growing
  // the vector would invalidate iterators. A component added this way gets the message too.
  // Liveness is checked at each turn because an earlier operation may have destroyed a later
  // component.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->alive() && c->receiveMessage(operation)) handled = true;
  }
  return handled;
}

// ---- Free functions ----

GameObject* createObject(std::string name, GameObject* parent) { return World::current().create(std::move(name), parent); }
GameObject* createTemplate(std::string name) { return World::current().createTemplate(std::move(name)); }
GameObject* instantiate(const GameObject& original, GameObject* parent) {
  return World::current().instantiate(original, parent, nullptr, nullptr);
}
GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
  // The pointers name this function's own parameters, so they are valid only until the call
  // returns. The overload without a pose passes nulls instead.
  return World::current().instantiate(original, parent, &position, &rotation);
}
void destroy(GameObject* o, float delay) { World::current().destroy(o, delay); }
void destroy(Component* c) { World::current().destroy(c); }
void destroyImmediate(GameObject* o) { World::current().destroyImmediate(o); }
void keepAcrossLoads(GameObject* o) { World::current().keepAcrossLoads(o); }
GameObject* findObject(std::string_view nameOrPath) { return World::current().find(nameOrPath); }
GameObject* findWithTag(std::string_view tag) {
  // Gathers every match just to return the first, so it costs as much as findAllWithTag.
  const auto all = World::current().findAllWithTag(tag);
  return all.empty() ? nullptr : all.front();
}
std::vector<GameObject*> findAllWithTag(std::string_view tag) { return World::current().findAllWithTag(tag); }
std::vector<GameObject*> rootObjects() { return World::current().roots(); }
void contentError(std::string_view message) { World::current().reportContentError(message); }
void refuseScene(std::string_view message) {
  contentError(message);
  Engine::current().refuseScene(message);
}

namespace detail {
const std::vector<std::unique_ptr<GameObject>>& sceneObjects() { return World::current().objects(); }
// Hands out the World's own record by reference, together with the current version.
// foundComponents() compares the two and, when they differ, refills the record in place and stamps
// it with this version.
KindSearch& kindSearch(const std::type_info& kind, std::uint64_t& sceneVersion) {
  World& w = World::current();
  sceneVersion = w.sceneVersion();
  return w.kindSearch(kind);
}
}  // namespace detail

}  // namespace ob
