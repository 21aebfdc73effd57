// Fixture for the sound tests: a headless engine with the sound service (headless backend
// unless a test asks for the offline mixer), a listener at the origin facing +z, and a
// component that plays sounds the fire-and-forget way the game's sound managers do.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "support/engine_fixture.h"

namespace ob::test {

// Plays a clip on a fresh source of its own object and removes that source once the clip has
// had time to finish (scaled time, like any game wait).
class FireAndForget : public Component {
 public:
  AudioSource* Play(const ClipPtr& clip) {
    AudioSource* s = gameObject().addComponent<AudioSource>();
    s->clip = clip;
    s->play();
    startRoutine(removeAfter(Ref<AudioSource>(s), clip->length()));
    return s;
  }

 private:
  Routine removeAfter(Ref<AudioSource> source, float seconds) {
    co_await waitSeconds(seconds);
    if (source) destroy(source.get());
  }
};

// A clip of `seconds` holding a constant level, for playback bookkeeping.
inline ClipPtr flatClip(const std::string& name, float seconds, float level = 0.5f, int rate = 48000) {
  return AudioClip::fromSamples(name, std::vector<float>(static_cast<std::size_t>(seconds * rate + 0.5f), level), 1,
                                rate);
}

template <AudioBackend B>
class AudioTestOn : public EngineTest {
 protected:
  AudioSystem audio{B};
  GameObject* camera = nullptr;

  AudioTestOn() {
    engine.addSystem(&audio);
    camera = createObject("Camera");
    camera->addComponent<AudioListener>();
  }

  std::vector<VoiceRecord> recordsOf(const std::string& clip) const {
    std::vector<VoiceRecord> out;
    for (const VoiceRecord& r : audio.record())
      if (r.clip == clip) out.push_back(r);
    return out;
  }

  // A source on a new object at `position`, not playing on its own.
  AudioSource* makeSource(const std::string& name, Vec3 position = {}) {
    GameObject* o = createObject(name);
    o->transform().setPosition(position);
    auto* s = o->addComponent<AudioSource>();
    s->playOnAwake = false;
    return s;
  }
};

using AudioTest = AudioTestOn<AudioBackend::Headless>;
using OfflineAudioTest = AudioTestOn<AudioBackend::Offline>;

}  // namespace ob::test
