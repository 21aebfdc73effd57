// A bool that one thread may set while another reads it: an outside service's thread raises a
// flag, the frame loop reads and lowers it. It reads and assigns like a plain bool, and it is
// copyable (the copy takes the value), so components holding one can be cloned from templates.
#pragma once
#include <atomic>

namespace ob {

class AtomicFlag {
 public:
  AtomicFlag(bool value = false) : value_(value) {}   // NOLINT: reads like a bool field
  AtomicFlag(const AtomicFlag& o) : value_(o.load()) {}
  AtomicFlag& operator=(const AtomicFlag& o) { store(o.load()); return *this; }
  AtomicFlag& operator=(bool v) { store(v); return *this; }
  operator bool() const { return load(); }   // NOLINT: reads like a bool field

  bool load() const { return value_.load(std::memory_order_acquire); }
  void store(bool v) { value_.store(v, std::memory_order_release); }
  bool exchange(bool v) { return value_.exchange(v, std::memory_order_acq_rel); }   // The value before

 private:
  std::atomic<bool> value_;
};

}  // namespace ob
