// Object identity and weak references.
//
// Every scene object and component is an Object. A Ref<T> names one without owning it and
// reads empty once the target has been destroyed, so a stale link can never dangle.
//
// Cloning: while a template tree is being copied, every Ref constructed by the copy is noted;
// once the copy is complete, Refs that pointed into the original tree are re-pointed to the
// matching objects of the copy, and Refs to anything outside the tree are kept as they were.
// A component therefore needs nothing beyond an ordinary copy constructor to be cloneable.
#pragma once
#include <cassert>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace ob {

class Object;

// Shared between an object and every reference to it.
struct Lifeline {
  Object* target = nullptr;   // Null once the object has been destroyed
};

class RefBase;

// Active while a tree is being copied (see the header comment).
struct CloneContext {
  std::unordered_map<const Object*, Object*> copies;   // Original -> copy
  std::unordered_set<RefBase*> refs;                   // Refs constructed during the copy
};
CloneContext*& currentCloneContext();

class Object {
 public:
  Object() = default;
  Object(const Object&) : life_(std::make_shared<Lifeline>(Lifeline{this})) {}   // A copy is a new object
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life_->target = nullptr; }

  const std::shared_ptr<Lifeline>& lifeline() const { return life_; }
  bool alive() const { return !destroyed_; }   // As the lifeline says, without reaching it (the engine asks often)

 protected:
  void markDestroyed() {   // References read empty from now on
    life_->target = nullptr;
    destroyed_ = true;
  }
  friend class World;

 private:
  std::shared_ptr<Lifeline> life_ = std::make_shared<Lifeline>(Lifeline{this});
  bool destroyed_ = false;
};

class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(const Object* o) : life_(o && o->alive() ? o->lifeline() : nullptr) {}
  RefBase(const RefBase& o) : life_(o.life_) { noteForClone(); }
  RefBase(RefBase&& o) noexcept : life_(std::move(o.life_)) { noteForClone(); }
  RefBase& operator=(const RefBase& o) {
    life_ = o.life_;
    noteForClone();   // A copy constructor that assigns its members is cloned right too
    return *this;
  }
  RefBase& operator=(RefBase&& o) noexcept {
    life_ = std::move(o.life_);
    noteForClone();
    return *this;
  }
  ~RefBase() {
    if (CloneContext* c = currentCloneContext()) c->refs.erase(this);
  }

  Object* object() const { return life_ ? life_->target : nullptr; }
  void repointAfterClone(const CloneContext& c);     // Internal: used by instantiate

 private:
  void noteForClone() {
    if (CloneContext* c = currentCloneContext()) c->refs.insert(this);
  }
  std::shared_ptr<Lifeline> life_;
};

// A weak reference to a scene object or component: reads empty once the target is destroyed.
template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : RefBase(p) {}   // NOLINT: implicit from a pointer, as assignment reads naturally

  T* get() const { return static_cast<T*>(object()); }
  T* operator->() const {
    T* p = get();
    assert(p && "dereferencing an empty Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
};

}  // namespace ob
