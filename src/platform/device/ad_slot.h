// A shared reference to an advertisement object that the game thread replaces while a service
// thread reads it (a handler asking "the current rewarded advertisement" to show). It reads like
// a pointer: if (slot) slot->Show(); slot = service->CreateRewarded(id);
// Each read takes a copy of the shared pointer, so the object stays alive through the call.
#pragma once
#include <memory>
#include <mutex>
#include <utility>

namespace ob::ads {

template <class T>
class AdSlot {
 public:
  AdSlot() = default;
  AdSlot(const AdSlot& o) : ptr_(o.get()) {}
  AdSlot& operator=(const AdSlot& o) {
    if (this != &o) set(o.get());
    return *this;
  }
  AdSlot& operator=(std::shared_ptr<T> p) {
    set(std::move(p));
    return *this;
  }

  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    return ptr_;
  }
  std::shared_ptr<T> operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  template <class U>
  bool holds(const U* object) const {   // Is object the one held?
    const std::shared_ptr<T> p = get();
    return object && p && static_cast<const U*>(p.get()) == object;
  }
  void reset() { set(nullptr); }

 private:
  void set(std::shared_ptr<T> p) {
    std::shared_ptr<T> old;
    {
      std::lock_guard lock(mutex_);
      old = std::exchange(ptr_, std::move(p));
    }
  }
  mutable std::mutex mutex_;
  std::shared_ptr<T> ptr_;
};

}  // namespace ob::ads
