// The autoplay: a bot that plays the game through the same input a player gives.
//
// Each frame, before the engine steps, it looks at what a player could see (the main camera,
// the positions of visible objects, the texts of labels, which buttons are on screen) and feeds
// the scripted input: taps on buttons by their on-screen rectangles, W/A/S/D to walk, a drag on
// the look half of the screen to turn. It plans its walk with path queries on the navigation
// mesh (the map knowledge a player has) and never reads or changes game state otherwise.
//
// From the menu it opens the mission list and taps the newest mission open to it; in play it
// walks to the nearest enemy and turns toward it so the gun fires by itself; it taps continue
// on the mission-complete pop-up, the revive (a test advertisement) when it goes down, and
// "try again" on game over. One line a mission on standard output, a summary at the end.
// With OB_AUTOPLAY_TRACE set it also writes what it sees every two seconds to standard error.
#pragma once
#include <cstdio>
#include <string>

#include "platform/core/math.h"

namespace ob {
class InputSystem;
class GameObject;
}

namespace ob::app {

class Autoplay {
 public:
  static constexpr float kStuckSeconds = 180.0f;   // Game time without a kill that counts as stuck

  Autoplay(InputSystem& input, int missions);

  void beforeFrame();                  // Looks at the screen and feeds this frame's input
  bool finished() const { return finished_; }
  int exitStatus() const { return status_; }   // 0: every mission played; 3: stuck
  void printSummary(std::FILE* out) const;
  std::string progressLine(double wallSeconds) const;   // Missions done, simulated time, speed

 private:
  enum class Place { Menu, Lobby, Play, Shop, MissionComplete, Down, GameOver, Elsewhere };

  Place place() const;
  void menuStep();
  void playStep();
  void popUpStep(const char* button);
  void shopStep();
  GameObject* ammoStall(Vec3 from) const;   // The nearest ammunition stall in view of the map
  void missionDone();
  void checkStuck();

  bool tap(const char* path);          // A finger lands on the button's middle this frame, lifts the next
  void walk(Vec3 worldDirection);      // Holds the keys nearest that direction in the view
  void look(Vec3 target);              // Drags the look finger toward the target
  void releaseAll();
  Vec3 steer(Vec3 from, Vec3 to);      // A direction that shortens the path on the mesh
  int readKills() const;               // The kill counter label's leading number
  bool outOfAmmo() const;              // The ammunition label shows no spare rounds and a low magazine

  InputSystem& input_;
  int missionsWanted_ = 10;
  int missionsDone_ = 0;
  int mission_ = 0;                    // The mission tapped in the menu, then counted on
  int kills_ = 0;                      // Over the run
  int missionKills_ = 0;
  int deaths_ = 0;
  int missionDeaths_ = 0;
  int lastCounter_ = 0;
  float lastKillTime_ = 0.0f;
  float missionStart_ = 0.0f;
  bool closing_ = false;               // The last mission is won: ends once play is back
  bool finished_ = false;
  int status_ = 0;
  int fingerUpIn_ = -1;                // Frames until the tapping finger lifts
  int waitFrames_ = 0;                 // Frames to wait before looking again (after a tap)
  bool lookDown_ = false;
  Vec2 lookAt_;
  bool keys_[4] = {false, false, false, false};   // W A S D
  Vec3 heading_;
  int steerIn_ = 0;
  Vec3 lastPosition_;
  float stillSeconds_ = 0.0f;
  int unstickFrames_ = 0;
  Vec3 unstickDirection_;
  Place lastPlace_ = Place::Elsewhere;
  std::string lastFund_, lastGun_;
  int shopStage_ = 0;                  // Steps through a visit to the shop pop-up
  int shopFrames_ = 0;
  float atStallSeconds_ = 0.0f;
  int purchases_ = 0;                  // Ammunition bought, with money or a video
};

}  // namespace ob::app
