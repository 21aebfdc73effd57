// The scene singletons' rule, written once for GameManager, GameProgression, GlobalSoundManager,
// MobileManager and GoogleAdManager.
//
// At creation (awake) a singleton becomes Instance unless a live instance is already registered;
// then the newly created one removes its own scene object and the registered one stays. Instance
// is a weak reference, so an instance whose scene was unloaded reads empty and the next load of
// the scene registers its own.
//
//   class GameManager : public ob::Component, public Singleton<GameManager> {
//     void awake() override { if (!registerInstance(this)) return; ... }
//   };
//
// A component that runs only in the scene that makes the singleton (the game scene makes all of
// its singletons before any component of it runs) takes it with Get() and does not test for it;
// a test for an empty Instance is kept where a component really runs without one.
#pragma once
#include <cassert>

#include "platform/core/scene.h"

namespace ob::game {

template <class T>
class Singleton {
 public:
  static inline Ref<T> Instance;   // The registered instance, or empty

  // The registered instance, which the caller's scene always has.
  static T& Get() {
    assert(Instance && "a singleton of the scene is missing");
    return *Instance.get();
  }

 protected:
  // True when self became Instance; false when another live one was there (self's object is removed).
  static bool registerInstance(T* self) {
    if (Instance && Instance.get() != self) {
      destroy(&self->gameObject());
      return false;
    }
    Instance = Ref<T>(self);
    return true;
  }
};

}  // namespace ob::game
