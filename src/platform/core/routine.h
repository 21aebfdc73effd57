// Timed routines on C++20 coroutines.
//
//   Routine Blink() {
//     co_await waitSeconds(0.5f);   // Scaled game time
//     co_await waitEndOfFrame();    // After drawing, at the end of this frame
//     co_await waitFixedStep();     // After the next fixed physics step
//     co_await nextFrame();         // The next frame's routine phase
//     co_await Other();             // Run another routine to its end
//   }
//   startRoutine(Blink());
//
// A started routine runs at once up to its first wait. Routines stand still while the time
// scale is 0, end when their component's object is deactivated or destroyed, and can be
// stopped by id or all at once (Component::stopRoutine, stopAllRoutines).
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace ob {

using RoutineId = std::uint64_t;   // 0 means none

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, FixedStep, Child };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0.0;            // Scaled time at which a Seconds wait ends
    long long frame = 0;           // Frame in which the wait began
    RoutineId child = 0;           // Routine awaited by a Child wait
    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it as a child of the awaiting one.
  bool await_ready() const noexcept { return false; }
  void await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

// Awaitables. Each records what the routine waits for; the engine resumes it.
struct WaitSeconds {
  float seconds = 0.0f;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitFor {
  WaitKind kind = WaitKind::NextFrame;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(float seconds) { return {seconds}; }   // Scaled seconds
inline WaitFor nextFrame() { return {WaitKind::NextFrame}; }
inline WaitFor waitEndOfFrame() { return {WaitKind::EndOfFrame}; }
inline WaitFor waitFixedStep() { return {WaitKind::FixedStep}; }

}  // namespace ob
