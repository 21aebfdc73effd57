// Frame pacing: holds the window loop to a frame-rate cap (players cap it to save battery) by
// sleeping out what is left of each frame's slot.
//
//   FramePacer pacer;                 // The steady clock and a thread sleep
//   engine.addSystem(&pacer);         // So the game finds it: Engine::current().system<FramePacer>()
//   loop: ... engine.step(dt); window.swap(); pacer.waitForNextFrame();
//
// With a cap of n frames a second, frame starts are spaced 1/n s apart on the pacer's clock:
// waitForNextFrame() sleeps until the next start is due. A sleep that wakes a little late is
// absorbed by the schedule, so the average rate holds. A frame that ran late by a whole slot or
// more is not made up for by a burst of short ones: the schedule starts over from that moment.
// Without a cap (0, the default) it never sleeps. A new cap counts from the start of the frame
// in which it was set. The clock and the sleep are given, so the pacing is tested on a clock
// of its own, never on wall time. The pacer has no frame hooks: only the loop drives it.
//
// A loop that cannot sleep, because the display calls it once a refresh (the browser's frame
// loop), asks frameDue() at each call instead and makes a frame only when it says so: a call is
// due when the next slot begins nearer to it than to the call after it (the refreshes are taken
// to come as far apart as the last two calls), so a cap below the refresh rate draws every
// second or third refresh and holds the cap on average. The schedule, the starting over after a
// stall and the first frame are as for waitForNextFrame(); use one or the other in a loop.
#pragma once
#include <functional>

#include "platform/core/engine.h"

namespace ob {

class FramePacer : public System {
 public:
  using Clock = std::function<double()>;       // Seconds, steady, any origin
  using Sleep = std::function<void(double)>;   // Sleeps about that many seconds (> 0)

  FramePacer();                                // The steady clock and std::this_thread::sleep_for
  FramePacer(Clock clock, Sleep sleep);

  void setFrameRateCap(int framesPerSecond);   // Frames a second, > 0; 0 or less: uncapped
  int frameRateCap() const { return cap_; }
  void waitForNextFrame();                     // Once a frame, after the frame is shown
  bool frameDue();                             // Once a display refresh: whether to make a frame now

 private:
  Clock clock_;
  Sleep sleep_;
  int cap_ = 0;
  double frameStart_ = -1.0;                   // Clock time the current frame's slot began; negative before the first frame
  double lastCall_ = -1.0;                     // frameDue: clock time of the previous call; negative before the first
};

}  // namespace ob
