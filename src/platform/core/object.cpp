/*
 * Keeps one clone context per thread and switches a Ref from the original's lifeline to its
 * copy's.
 */
#include "platform/core/object.h"

namespace ob {

CloneContext*& currentCloneContext() {
  static thread_local CloneContext* context = nullptr;
  return context;
}

void RefBase::repointAfterClone(const CloneContext& c) {
  const Object* target = object();
  if (!target) return;
  const auto it = c.copies.find(target);
  if (it != c.copies.end()) life_ = it->second->lifeline();
}

}  // namespace ob
