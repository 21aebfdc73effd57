// StartupText: the spoken and written countdown at the start of a mission, on a text label of
// the in-game interface. "Prepare to fight..." with the seconds from 10 down to 1 (a beep with
// each of the last five), then "SURVIVE" with one of three announcer lines for 3 seconds, then
// its object removes itself. The bridge mission (5) has no countdown. All waits are scaled time,
// so pausing freezes the countdown; it holds nothing else back.
#pragma once
#include <string>

#include "game/global_sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"

namespace ob::game {

class StartupText : public Component {
 public:
  static constexpr int kCountFrom = 10;
  static constexpr int kBeepBelow = 6;          // Beeps with 5, 4, 3, 2 and 1
  static constexpr float kSurviveSeconds = 3.0f;

  ClipPtr beep;   // The beep of the last five seconds

  void start() override;

  void UpdateText(int sec);   // "Prepare to fight...\nBegins at <sec> seconds."
  static std::string CountdownText(int sec);

 private:
  Routine StartAnimation();

  Ref<Text> text;                               // The countdown label on this object
  Ref<GlobalSoundManager> globalSoundManager;   // Found by object name, plays the beeps
  int remainSeconds = kCountFrom;               // The count to start from
};

}  // namespace ob::game
