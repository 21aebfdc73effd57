// A member that a copy of its component does not take over.
//
// Cloning copies components with their copy constructors (scene.h). A component that holds a
// library handle or a service's bookkeeping (a Bullet body, a crowd slot, a playing voice, its
// place in a service's list) keeps it in a NotCopied member: the copy starts with a default T and
// makes its own when it is enabled. Assigning one component to another leaves each its own.
#pragma once
#include <type_traits>

namespace ob {

template <class T>
class NotCopied {
 public:
  NotCopied() = default;
  NotCopied(const NotCopied&) {}
  NotCopied& operator=(const NotCopied&) { return *this; }

  T& get() { return value_; }
  const T& get() const { return value_; }
  void set(T value) { value_ = std::move(value); }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  explicit operator bool() const requires std::is_pointer_v<T> { return value_ != nullptr; }

 private:
  T value_{};
};

}  // namespace ob
