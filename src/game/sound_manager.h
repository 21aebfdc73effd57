// SoundManager: plays weapon and shop sounds from where it sits, fire-and-forget.
//
// Play(clip) adds a fresh audio source to this object, plays the clip once and removes the
// source when the clip has had time to finish (scaled time: at time scale 0 a finished source
// stays until time runs again). Every call makes its own source; cues overlap freely. With the
// "Sound" setting off (1) nothing is played and nothing is created.
#pragma once
#include "platform/audio/audio.h"
#include "platform/core/scene.h"

namespace ob::game {

// The one fire-and-forget playback, shared by SoundManager and GlobalSoundManager: plays clip on
// a new source of owner's object unless "Sound" is off. Returns the source, or null when nothing played.
AudioSource* playOnce(Component& owner, const ClipPtr& clip);

class SoundManager : public Component {
 public:
  void Play(const ClipPtr& clip) { playOnce(*this, clip); }
};

}  // namespace ob::game
