// Round trips from the main menu into a game and back, played through the input a player gives
// (--menu-trips N), so that the menu can be seen again after each way back.
//
// From the menu it taps PLAY and mission 1. In the game the first trip goes back through the
// pause pop-up's MAIN MENU; the second stands with its eyes on the sky (the gun never fires)
// until it is down, lets the revive offer run out and takes the game-over pop-up's MAIN MENU; the
// others go back through the pause pop-up again. A test advertisement drawn over the window is
// closed once its countdown is over. After the last trip it waits a few frames in the menu and
// is finished. It reads only what is on screen (which interface objects are shown, where).
#pragma once
#include <string_view>
#include "platform/core/math.h"

namespace ob {
class InputSystem;
}

namespace ob::app {

class MenuTrips {
 public:
  MenuTrips(InputSystem& input, int trips);

  void beforeFrame();                   // Looks at the screen and feeds this frame's input
  bool finished() const { return finished_; }
  int tripsDone() const { return tripsDone_; }

 private:
  void tap(std::string_view path);
  void lookAtTheSky();
  void releaseLook();

  InputSystem& input_;
  const int trips_;
  int tripsDone_ = 0;
  bool inGame_ = false;       // Since the last tap on a mission
  int playFrames_ = 0;        // Frames of open play this trip
  int menuFrames_ = 0;        // Frames in the menu after the last trip
  int fingerUpIn_ = -1;       // Frames until the tapping finger lifts
  int waitFrames_ = 0;        // Frames to let a tap take effect
  bool looking_ = false;
  Vec2 lookAt_;
  bool finished_ = false;
};

}  // namespace ob::app
