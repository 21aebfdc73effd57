// Internals of the engine: the World holds every live scene object, the templates, and the
// scheduled calls and routines that run on their behalf. One per engine; components reach it
// only through the free functions of scene.h. Engine code and tests may use World directly.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace ob {

class Component;
class GameObject;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;

  static World& current();           // The running engine's world (asserts there is one)
  static World* currentOrNull();

  GameObject* create(std::string name, GameObject* parent);
  GameObject* createTemplate(std::string name);
  GameObject* instantiate(const GameObject& original, GameObject* parent, const Vec3* position, const Quat* rotation);
  void destroy(GameObject* o, float delaySeconds);
  void destroy(Component* c);
  void destroyImmediate(GameObject* o);
  void keepAcrossLoads(GameObject* o);

  GameObject* find(std::string_view nameOrPath) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  std::vector<GameObject*> roots() const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }   // May hold nulls mid-frame
  int liveObjectCount() const;
  // The scene's version: moves on whenever an object or component is added, destroyed, switched
  // on or off (what findComponents depends on); and the search record kept for a kind.
  std::uint64_t sceneVersion() const { return sceneVersion_; }
  detail::KindSearch& kindSearch(const std::type_info& kind) { return kindSearches_[std::type_index(kind)]; }

  // Scene building: awake is held back until the whole scene exists.
  void beginBuild();
  void endBuild();
  void abandonBuild();                // Closes every open build; what waited for awake never wakes
  bool building() const { return buildDepth_ > 0; }
  void reportContentError(std::string_view message);
  int contentErrorCount() const { return contentErrors_; }

  // Calls f(Component&) on every live, enabled component of every active object, in creation
  // order. Objects created during the walk are not visited; an object switched off or destroyed
  // by f stops being visited at once.
  template <class F> void forEachRunning(F&& f);

  // Frame phases, called by the engine in order (see engine.h).
  void runFixedUpdate();
  void runStartAndUpdate();
  void runScheduledCalls();           // Scheduled calls whose time has come, then due routines
  void runLateUpdate();
  void runFixedStepRoutines();
  void runEndOfFrameRoutines();
  void flushDestroyed();              // Frees what was destroyed during the frame
  void unloadScene();                 // Destroys everything not kept across loads
  void unloadAll(bool includingKept);

  // Scheduled calls and routines (Component forwards here).
  void invoke(Component& c, std::string_view op, float delay, float repeat);
  void cancelInvoke(const Component& c, std::string_view op);   // Empty op: all of the component's
  bool isInvoking(const Component& c, std::string_view op) const;
  RoutineId startRoutine(Component& c, Routine r);
  void stopRoutine(const Component& c, RoutineId id);
  void stopAllRoutines(const Component& c);
  void childRoutine(Routine::Handle parent, Routine child);   // Internal: a routine awaiting another

  // Called by GameObject/Component when activity changes.
  void activityChanged(GameObject& o, bool wasActive);
  void componentEnabledChanged(Component& c);
  void componentAdded(Component& c);

 private:
  struct Invocation;
  struct RoutineEntry;
  void awaken(GameObject& o);
  void awakenTree(GameObject& o);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void cancelAllFor(const Component& c);
  void destroyNow(GameObject& o);
  void destroyComponentNow(Component& c);
  void sceneChanged() {
    ++sceneVersion_;
    startsPending_ = true;   // Something may now be running that has not started
  }
  void resumeRoutine(std::size_t index);
  void resumeWhere(WaitKind kind);
  void finishRoutine(RoutineId id);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<GameObject>> templates_;
  std::vector<GameObject*> pendingAwake_;
  std::vector<std::unique_ptr<Invocation>> invocations_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;   // Destroyed, freed at flushDestroyed
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  long long nextSeq_ = 1;
  RoutineId nextRoutine_ = 1;
  int buildDepth_ = 0;
  int contentErrors_ = 0;
  bool hasNulls_ = false;
  std::uint64_t sceneVersion_ = 1;
  bool startsPending_ = true;   // False once a start pass found everything running started, until the scene changes
  std::unordered_map<std::type_index, detail::KindSearch> kindSearches_;
};

template <class F> void World::forEachRunning(F&& f) {
  const std::size_t n = objects_.size();
  for (std::size_t i = 0; i < n && i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (!o || !o->alive() || !o->activeInHierarchy()) continue;
    for (std::size_t j = 0; j < o->components().size(); ++j) {
      Component* c = o->components()[j].get();
      if (!c->alive() || !c->enabled()) continue;
      f(*c);
      if (!o->alive() || !o->activeInHierarchy()) break;
    }
  }
}

}  // namespace ob
