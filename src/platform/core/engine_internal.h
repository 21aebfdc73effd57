// Internals of the engine, for the services' own source files and for tests. Components use
// engine.h and scene.h only.
//
// The rule for every service: its public header (`x.h`) holds what a component may use, and
// nothing of the service's library or bookkeeping shows there beyond an incomplete type; its
// internals go behind a pointer to an `Impl` defined in `x_internal.h` or in its source files.
// State a service keeps between frames that is not part of one System object (serial numbers,
// "said once" warnings, caches) lives in the engine's store below, so it ends with the engine.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/world_internal.h"

namespace ob::detail {

class EngineStore {
 public:
  EngineStore() = default;
  EngineStore(const EngineStore&) = delete;
  ~EngineStore() { clear(); }
  void clear();     // Objects go in the reverse order of their making; one may still use the store as it goes

  // This engine's object of type T, default-made on first use.
  template <class T> T& get() {
    const void* const type = typeKey<T>();
    for (Slot& s : slots_)
      if (s.type == type) return *static_cast<T*>(s.object.get());
    Slot slot{type, Owned(new T(), [](void* p) { delete static_cast<T*>(p); })};
    T* raw = static_cast<T*>(slot.object.get());
    slots_.push_back(std::move(slot));
    return *raw;
  }

  // True the first time a key is asked for in this engine: "say it once" warnings.
  bool once(std::string_view key);

 private:
  using Owned = std::unique_ptr<void, void (*)(void*)>;
  // One address per type: comparing it is cheaper than comparing type_info.
  template <class T> static const void* typeKey() {
    static const char key = 0;
    return &key;
  }
  struct Slot {
    const void* type = nullptr;
    Owned object;
  };
  std::vector<Slot> slots_;
  std::set<std::string, std::less<>> said_;
};

// The running engine's object of type T.
template <class T> T& engineState() { return Engine::current().store().get<T>(); }

// The running engine's service of that kind, or null (no engine, or none plugged in), without a
// warning: for the engine's own code, where a missing service has its own answer.
template <class T> T* runningSystem() {
  Engine* e = Engine::currentOrNull();
  return e ? e->findSystem<T>() : nullptr;
}

// The texture registry's end of a scene: releases every texture registered for the scene.
void releaseSceneTextures();
int registeredTextureCount();   // Textures in the registry now, the white one included

}  // namespace ob::detail
