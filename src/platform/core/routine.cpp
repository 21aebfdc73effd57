/*
 * Stores in the waiting coroutine's promise what it waits for and the frame the wait began; an
 * awaited Routine is moved into the World as a child.
 */
#include "platform/core/routine.h"

#include "platform/core/engine_internal.h"

namespace ob {

void Routine::await_suspend(Handle parent) { World::current().childRoutine(parent, std::move(*this)); }

void WaitSeconds::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = WaitKind::Seconds;
  p.until = Engine::current().clock().time + seconds;
  p.frame = Engine::current().clock().frame;
}

void WaitFor::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = kind;
  p.frame = Engine::current().clock().frame;
}

}  // namespace ob
