// Declared for callers; its own issue fills it in.
#pragma once
#include "platform/core/scene.h"

namespace ob::game {

class WeaponBase : public ob::Component {
 public:
  bool isEnabled = true;          // The gun may fire

  bool IsEnabled() const { return isEnabled; }
  void IsEnabled(bool on) { isEnabled = on; }
};

}  // namespace ob::game
