/*
 * Runs the same mirroring call for both directions, and only when the setting differs from the
 * remembered layout.
 */
#include "ui2d/handed_controls.h"

#include "game/player_settings.h"
#include "platform/ui/joystick.h"

namespace ob::game {

void HandedControls::update() {
  const bool left = PlayerSettings::LeftHanded();
  if (left == mirrored_) return;
  mirrored_ = left;
  for (const Ref<RectTransform>& c : controls)
    if (c) mirrorLeftToRight(*c);
}

}  // namespace ob::game
