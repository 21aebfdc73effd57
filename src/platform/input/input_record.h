// Recording and replay of everything the input service takes in, frame by frame.
//
// Every way in (SDL events once translated, the scripted calls of tests and the autoplay, screen
// size changes) becomes an InputRecord stamped with the frame it arrived on, and goes through one
// path, InputSystem::take(), which applies it and hands it to the recorder when one is set. A
// replay passes the same records to take() on the same frames, so it rebuilds the same queues,
// fingers and keys. What the game sets on the service by itself (its bindings, pointer capture,
// the look side) is not recorded: the replayed game sets it again.
//
// The app adds records of its own to the same stream (each frame's time, app events, checks of
// the game's state) with kinds the input service never applies.
//
// A recording file: a header (magic, format version, the build's identity, the seed, the app's
// start options as name/value pairs, the frame count), the records, and a checksum of all of it.
// Numbers are little-endian, floats by their bits, so a replay reproduces them exactly. Reading
// checks every length, kind and value before it is used: a damaged or cut file is refused with
// a message, never half played.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace ob {

struct InputRecord {
  enum class Kind : std::uint8_t {
    // Taken in by the input service
    Finger,        // SDL finger: code 0 down, 1 motion, 2 up; device, finger; a = normalised x, y (y down)
    TouchDown,     // Scripted finger id at a (pixels)
    TouchMove,
    TouchUp,
    MouseMotion,   // Pointer at a (pixels), motion b
    MouseButton,   // id 0 left, 1 right, 2 middle; down; at a
    Key,           // id = Key; down
    FocusLost,
    PadAdded,      // id = controller
    PadRemoved,
    PadButton,     // id = controller, code = PadButton; down
    PadAxis,       // id = controller, code = PadAxis; a.x the value
    ScreenSize,    // a = drawable pixels
    // The app's own
    FrameTime,     // a.x: the frame's real seconds from this frame on (written when it changes)
    AppEvent,      // code: the AppEvent
    AppAction,     // code: an action of the app's own (replay.h)
    Check,         // value: a fingerprint of the game's state at the end of the frame
    Count
  };
  Kind kind = Kind::FocusLost;
  std::int64_t frame = 0;      // Frames begun when it arrived (Time::frameCount())
  int id = 0;
  int code = 0;
  bool down = false;
  std::int64_t device = 0;     // Finger: SDL touch device and finger
  std::int64_t finger = 0;
  Vec2 a{};
  Vec2 b{};
  std::uint64_t value = 0;

  bool operator==(const InputRecord&) const = default;
  bool takenByInput() const { return kind < Kind::FrameTime; }
};

struct Recording {
  static constexpr std::uint32_t kFormatVersion = 1;
  std::string build;                                          // The identity of the build that wrote it
  std::uint64_t seed = 0;
  std::vector<std::pair<std::string, std::string>> options;   // The app's start options
  std::int64_t frames = 0;                                    // Frames played
  std::vector<InputRecord> records;                           // In the order they arrived

  std::string option(const std::string& name) const;          // Empty when absent
};

// What a recording file holds, byte for byte; and back. decode fails with a message on anything
// that is not a whole, undamaged recording.
std::vector<std::uint8_t> encodeRecording(const Recording& r);
bool decodeRecording(std::span<const std::uint8_t> bytes, Recording& out, std::string& error);

enum class ReplayLoad { Ok, Unreadable, Damaged, OtherBuild };
// Reads a recording file; with OtherBuild the recording is read but was written by another build
// (message says which). The message is empty on Ok.
ReplayLoad loadRecording(const std::string& path, const std::string& build, Recording& out, std::string& message);
bool saveRecording(const std::string& path, const Recording& r, std::string& error);   // Through writeFileSafely

// Collects what the input service (and the app) takes in.
class InputRecorder {
 public:
  explicit InputRecorder(Recording header);
  void add(const InputRecord& r) { recording_.records.push_back(r); }
  void setFrames(std::int64_t frames) { recording_.frames = frames; }
  const Recording& recording() const { return recording_; }

 private:
  Recording recording_;
};

// Hands out a recording's records frame by frame.
class InputPlayer {
 public:
  explicit InputPlayer(Recording r) : recording_(std::move(r)) {}
  // The next record that arrived on or before `frame`, in order; false when none is left for it.
  bool next(std::int64_t frame, InputRecord& out);
  bool done(std::int64_t frame) const { return frame >= recording_.frames; }
  const Recording& recording() const { return recording_; }

 private:
  Recording recording_;
  std::size_t next_ = 0;
};

}  // namespace ob
