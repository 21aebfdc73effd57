// The device backend: a device that cannot be opened falls back to headless with one warning;
// SDL's dummy driver runs the real audio thread, which must mix beside the game thread safely.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio_fixture.h"
#include "platform/core/log.h"

namespace ob::test {
namespace {

// Sets SDL's audio driver choice for one test.
class DriverScope {
 public:
  explicit DriverScope(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
  ~DriverScope() { unsetenv("SDL_AUDIODRIVER"); }
  DriverScope(const DriverScope&) = delete;
};

TEST(AudioDeviceTest, NoDeviceMeansOneWarningAndHeadlessPlayback) {
  DriverScope driver("no-such-driver");
  Engine engine;
  const int before = log::warningCount();
  AudioSystem audio{AudioBackend::Device};
  EXPECT_EQ(log::warningCount() - before, 1);
  EXPECT_EQ(audio.backend(), AudioBackend::Headless);
  engine.addSystem(&audio);
  auto* s = createObject("Source")->addComponent<AudioSource>();
  s->clip = flatClip("Clip", 0.5f);
  s->play();
  engine.advance(1.0f, kFrame);
  ASSERT_EQ(audio.record().size(), 1u);
  EXPECT_FALSE(audio.record()[0].playing());
  engine.removeSystem(&audio);
}

TEST(AudioDeviceTest, DummyDeviceMixesOnItsOwnThreadWhileTheGamePlays) {
  DriverScope driver("dummy");
  Engine engine;
  AudioSystem audio{AudioBackend::Device};
  if (audio.backend() != AudioBackend::Device) GTEST_SKIP() << "this SDL has no dummy audio driver";
  engine.addSystem(&audio);
  const ClipPtr music = AudioClip::synth("Music", {.seconds = 0.3f});
  const ClipPtr shot = AudioClip::synth("Shot", {.wave = Waveform::Noise, .seconds = 0.05f});
  auto* s = createObject("Player")->addComponent<AudioSource>();
  s->clip = music;
  s->loop = true;
  s->play();
  for (int f = 0; f < 120; ++f) {   // Starts, settings and stops cross to the audio thread every frame
    s->playOneShot(shot, 0.5f);
    s->volume = static_cast<float>(f % 10) / 10.0f;
    s->pitch = 0.5f + static_cast<float>(f % 4) * 0.25f;
    if (f % 30 == 29) s->play();
    engine.step(kFrame);
  }
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GT(audio.record().size(), 120u);
  destroy(&s->gameObject());
  engine.step(kFrame);
  EXPECT_EQ(audio.playingVoiceCount(), 0);
  engine.removeSystem(&audio);
}

}  // namespace
}  // namespace ob::test
