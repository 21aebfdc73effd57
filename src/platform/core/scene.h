// Scene objects, their transforms and their components.
//
// Ownership: the World owns every GameObject; a GameObject owns its components. Everything
// else links through Ref<T> (object.h), which reads empty once the target is destroyed.
//
// Component lifecycle, in the order the engine calls the hooks (see engine.h for the frame):
//   awake()       once, at creation. Inside a scene build or an instantiate it runs after the
//                 whole tree (or scene) exists, so references set by the builder are in place.
//                 A component on an inactive object is awoken when the object first activates.
//   onEnable()    after awake, and whenever the component or its object becomes active.
//   start()       once, on the first frame the component is active and enabled, before its
//                 first update(). Objects created during a frame start on the next frame.
//   fixedUpdate() every fixed step (0.02 s of scaled time by default; none at time scale 0).
//   update()      every frame. lateUpdate(): every frame, after all update()s.
//   onTrigger*(), onControllerColliderHit(): from the physics step, between fixed hooks.
//   onPointer*(): from the interface, during input.
//   onDisable()   when the component or its object stops being active, and before destruction.
//   onDestroy()   once, when the object or component is destroyed.
// Deactivating or destroying an object stops its routines and cancels its scheduled calls.
// An inactive object, or a disabled component, runs no frame, fixed or late hooks.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/not_copied.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace ob {

class Component;
class GameObject;
class World;
class Collider;                  // platform/physics
struct ControllerColliderHit;    // platform/physics

// A pointer event routed to a component by the interface (positions in screen pixels, origin lower left).
struct PointerEvent {
  Vec2 position;
  int pointerId = 0;
};

// ---- Messages: operations reachable by name (scheduled calls, animation events, send-message) ----
struct MessageEntry {
  const char* name = "";
  void (*call)(Component&) = nullptr;
};
using MessageTable = std::span<const MessageEntry>;

namespace detail {
template <class M> struct MemberOf;
template <class C> struct MemberOf<void (C::*)()> { using type = C; };
template <auto M> void callMember(Component& c) {
  using C = typename MemberOf<decltype(M)>::type;
  (static_cast<C&>(c).*M)();
}
}  // namespace detail

// One row of a component's message table: message<&Drone::Fire>("Fire").
template <auto M>
constexpr MessageEntry message(const char* name) { return {name, &detail::callMember<M>}; }

// ---- Transform: position, rotation and scale relative to the parent ----
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }   // Degrees in [0, 360)
  void setLocalPosition(Vec3 p) { localPosition_ = p; }
  void setLocalRotation(Quat r) { localRotation_ = r.normalized(); }
  void setLocalScale(Vec3 s) { localScale_ = s; }
  void setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::euler(deg)); }

  Vec3 position() const;                       // World position
  Quat rotation() const;                       // World rotation
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  Vec3 lossyScale() const;                     // World scale (exact without rotated non-uniform parents)
  void setPosition(Vec3 world);
  void setRotation(Quat world);
  void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
  void setPositionAndRotation(Vec3 world, Quat rot) { setPosition(world); setRotation(rot); }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());   // Turn +z toward the target
  void translate(Vec3 worldOffset) { setPosition(position() + worldOffset); }
  void rotate(Vec3 eulerDeg) { setLocalRotation(localRotation_ * Quat::euler(eulerDeg)); }  // About local axes

  Vec3 transformPoint(Vec3 local) const;       // Local point to world
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

  Transform* parent() const;                   // Null at the root
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform& child(int index) const;           // 0 <= index < childCount()
  Transform* find(std::string_view path) const;   // Child by name, or "a/b/c" below this one; inactive included
  int siblingIndex() const;
  // Re-parent; with worldPositionStays the world position and rotation are kept.
  void setParent(Transform* newParent, bool worldPositionStays = true);

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::one();
};

// ---- Component: behaviour attached to a scene object ----
class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  // Awake has run: false only before its object first activates, or while the scene build that
  // made it is still going on (buildInLaterFrame).
  bool awoken() const { return awoken_; }

  // Hooks (see the lifecycle at the top of this file).
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onControllerColliderHit(const ControllerColliderHit&) {}
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  virtual void onPointerClick(const PointerEvent&) {}
  virtual void onApplicationPause(bool /*paused*/) {}   // Entering (true) or leaving the background
  virtual void onApplicationFocus(bool /*focused*/) {}

  // Operations reachable by name; a component lists them here.
  virtual MessageTable messages() const { return {}; }
  bool receiveMessage(std::string_view name);          // Call the operation; false if it has none

  // Scheduled calls by operation name, in scaled seconds.
  void invoke(std::string_view operation, float delaySeconds);
  void invokeRepeating(std::string_view operation, float delaySeconds, float repeatSeconds);
  void cancelInvoke(std::string_view operation);       // Every scheduled call of that name
  void cancelInvoke();                                 // Every scheduled call of this component
  bool isInvoking(std::string_view operation) const;

  // Timed routines (routine.h). They run on this component's behalf and end with its object.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

 private:
  friend class GameObject;
  friend class World;
  using Copier = std::unique_ptr<Component> (*)(const Component&);
  GameObject* owner_ = nullptr;
  Copier copier_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;   // onEnable ran and onDisable has not yet
  bool destroyPending_ = false;
};

// ---- GameObject ----
class GameObject final : public Object {
 public:
  explicit GameObject(std::string name);
  ~GameObject() override;
  GameObject(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);
  bool isTemplate() const { return isTemplate_; }
  bool compareTag(std::string_view t) const { return tag == t; }

  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from ob::Component");
    static_assert(std::is_copy_constructible_v<T>, "components must be copyable, so templates can clone them");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->copier_ = [](const Component& from) -> std::unique_ptr<Component> {
      return std::make_unique<T>(static_cast<const T&>(from));
    };
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }

  template <class T> T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
    return out;
  }
  // This object first, then its children depth-first.
  template <class T> T* getComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (GameObject* ch : transform_.children_)
      if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* t : getComponents<T>()) out.push_back(t);
    for (GameObject* ch : transform_.children_) ch->getComponentsInChildren<T>(out, includeInactive);
  }
  // This object first, then its parents up to the root.
  template <class T> T* getComponentInParent() {
    for (GameObject* o = this; o; o = o->transform_.parent_)
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Call the named operation on every component of this object that has it; false if none had.
  bool sendMessage(std::string_view operation);

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  void attach(std::unique_ptr<Component> c);
  void refreshActiveInHierarchy(bool parentActive);

  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool isTemplate_ = false;
  bool keepAcrossLoads_ = false;
  bool destroyPending_ = false;
  std::size_t slot_ = 0;   // Index in the world's object (or template) list
};

// ---- Scene-wide operations on the running engine's world ----
GameObject* createObject(std::string name, GameObject* parent = nullptr);   // Under a template parent it is part of the template
GameObject* createTemplate(std::string name);   // A tree kept outside the scene; no hooks run in it
// Copy an object tree (a template or a live object): named "<name>(Clone)", component values as
// they are now, internal references re-pointed to the copy. Awake runs once the copy is complete.
GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
void destroy(GameObject* object, float delaySeconds = 0.0f);   // At the end of the frame, or after a scaled delay
void destroy(Component* component);                           // At the end of the frame
void destroyImmediate(GameObject* object);                    // Hooks now; references read empty now
void keepAcrossLoads(GameObject* object);                     // Survives scene loads (a root object)

GameObject* findObject(std::string_view nameOrPath);          // Active objects; "UI/InGameUI/Info" walks from a root
GameObject* findWithTag(std::string_view tag);                // First active object with the tag
std::vector<GameObject*> findAllWithTag(std::string_view tag);
std::vector<GameObject*> rootObjects();                       // Live root objects of the scene, in creation order

template <class T> T* findComponent();                        // First active and enabled component of the kind
template <class T> std::vector<T*> findComponents();          // All of them

// A scene built over several frames, so that no frame takes long (a loading panel in front).
// Called by a scene's builder, or by one of these steps: the step runs at the start of a later
// frame, one step a frame in the order asked for (the steps a step asks for run next, before those
// after it), still as part of the scene's build. What the
// builder itself made is awoken at the load as usual, and runs (the loading panel) while the steps
// go on; what the steps make stays dormant (no awake, no hooks, no physics) until the last step
// has run, and is then awoken in creation order with the systems told the scene has loaded
// (System::onSceneLoaded), as one scene built at once would be. loadSceneNow runs every step at
// once; a load asked for meanwhile drops the steps left and what they made.
void buildInLaterFrame(std::function<void()> step);
float sceneBuildProgress();   // The share of the steps done, 0 .. 1; 1 when none is waiting

// Content errors: reported once, loudly, while a scene is built; play goes on.
void contentError(std::string_view message);
// A content fault that leaves the scene nothing to play (its data file cannot be read): reported
// once as a content error, and the engine quits (Engine::refusal) instead of playing on without it.
// The builder returns at once after it and builds nothing.
void refuseScene(std::string_view message);

namespace detail {
// The running engine's scene objects in creation order; may hold nulls mid-frame.
const std::vector<std::unique_ptr<GameObject>>& sceneObjects();

// What the last search for one kind of component found. The world keeps one per kind and the
// scene's version, which moves on whenever an object or component is added, destroyed, switched
// on or off; a record made at an older version is searched again.
struct KindSearch {
  std::uint64_t version = 0;    // The scene version the list was made at (0: never)
  std::vector<void*> found;     // Each match as a pointer to the kind, in scene order
};
KindSearch& kindSearch(const std::type_info& kind, std::uint64_t& sceneVersion);

// Every active and enabled component of the kind, in creation order of their objects. The casts
// run once per scene change, not once per call: cameras and canvases are asked for every frame.
template <class T> const std::vector<void*>& foundComponents() {
  std::uint64_t version = 0;
  KindSearch& search = kindSearch(typeid(T), version);
  if (search.version == version) return search.found;
  search.found.clear();
  for (const auto& o : sceneObjects())
    if (o && o->activeInHierarchy())
      for (const auto& c : o->components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive() && c->enabled()) search.found.push_back(t);
  search.version = version;
  return search.found;
}
}  // namespace detail

template <class T> T* findComponent() {
  const std::vector<void*>& found = detail::foundComponents<T>();
  return found.empty() ? nullptr : static_cast<T*>(found.front());
}

template <class T> std::vector<T*> findComponents() {
  const std::vector<void*>& found = detail::foundComponents<T>();
  std::vector<T*> out;
  out.reserve(found.size());
  for (void* p : found) out.push_back(static_cast<T*>(p));
  return out;
}

}  // namespace ob

