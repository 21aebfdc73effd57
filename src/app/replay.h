// Recording a game (--record FILE) and playing it back (--replay FILE).
//
// A recording holds everything that made the run what it was: every input the input service took
// in, on its frame (platform/input/input_record.h), each frame's real time where it changed (the
// window runs on measured frame times, headless on a fixed 1/60 s), the app events (focus,
// background), the app's own actions (F11), the seed and the start options, and the build's
// identity. The data folder's starting state is not in it: replay into a folder that starts as the
// recorded one did (a fresh one, for a recording made on a fresh one).
//
// A replay runs the same frames with the same times and feeds the records back through the same
// paths, headless or in the window (whose own input is then ignored), so the game plays out the
// same: the same kills, the same fund, the same stored keys. Once a second the recording notes a
// fingerprint of the game's state (its random generator and clock); a replay that comes out
// otherwise stops and says on which frame. A recording from another build is refused before
// anything runs, as is a damaged one (exit status kReplayRefused).
//
// Both runs end with one line on standard output, the same for the recording and its replay (the
// labels as they were last on screen, also when the run ends in the menu):
//   record: 4321 frames, 72.0 s of game time, kills "11", fund "Fund: 108 $", state 0123456789abcdef
//   replay: 4321 frames, ...
// While recording, the file is written every 30 s of frames as well as at the end, so a run that
// crashes keeps most of its recording.
#pragma once
#include <memory>
#include <string>

#include "app/app.h"
#include "platform/core/engine.h"

namespace ob {
class InputSystem;
class InputRecorder;
class InputPlayer;
class Window;
}

namespace ob::app {

const char* buildIdentity();             // Generated at build time (cmake/build_identity.cmake)

// Before the run. --replay: reads the recording (refusing a damaged one or another build's) and
// takes its seed and start options, so the run starts as the recorded one did. --record: makes
// sure the file can be written, so a run is never played for a recording that is then lost.
// Returns 0, or the exit status with the reason in error: kReplayRefused, or 2 for a recording
// that cannot be written.
int prepareReplay(Options& options, std::string& error);

// F11 in the window: full screen on or off, noted in the recording; a replay makes the same call.
void toggleFullscreen(const Window* window);

// The recording or the replay of one run; does nothing without --record or --replay.
class Replay : public System {
 public:
  Replay(const Options& options, Engine& engine, InputSystem& input, const Window* window);
  ~Replay() override;
  Replay(const Replay&) = delete;

  bool replaying() const { return player_ != nullptr; }
  // Before each frame: notes the frame's time (recording), or feeds the frame's records and
  // returns the recorded time (replay).
  float frameTime(float seconds);
  bool done() const;                     // Replay: every recorded frame is played, or it went another way
  // After the last frame: writes the recording, or tells how the replay went, with the summary
  // line. The exit status: 0, 1 the recording could not be written, kReplayRefused a replay
  // that went another way.
  int finish();

  void onFrameEnd() override;
  void onAppEvent(AppEvent e) override;

 private:
  void feed(std::int64_t frame);         // The records of that frame
  void save();
  std::uint64_t fingerprint() const;
  void noteLabels();                     // Keeps the kill and fund labels as last shown

  Engine& engine_;
  InputSystem& input_;
  const Window* window_ = nullptr;
  std::string path_;
  std::unique_ptr<InputRecorder> recorder_;
  std::unique_ptr<InputPlayer> player_;
  float lastTime_ = -1.0f;               // The frame time last noted (recording) or read (replay)
  std::int64_t divergedAt_ = -1;         // Replay: the frame whose check failed
  std::string kills_ = "-";              // The kill label as last shown ("-": never shown)
  std::string fund_ = "-";               // The fund label as last shown
};

}  // namespace ob::app
