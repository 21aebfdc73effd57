// The menu's sounds: its music, the button click and the spoken lines, made or read once a build,
// and the sources that play them.
#pragma once
#include "content/voices.h"
#include "platform/audio/audio.h"

namespace ob::game {
class Menu;
}

namespace ob::content::menu_ui {

struct Clips {
  Voices voices;
  ClipPtr music, click;
};

Clips loadClips();
// The music's looping source and the voice's, and every clip the Menu plays.
void buildAudio(game::Menu& menu, const Clips& clips);

}  // namespace ob::content::menu_ui
