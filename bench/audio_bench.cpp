// Cost of sound: one device callback's mix (the audio thread has about 10.7 ms per 512-frame
// buffer at 48 kHz, and should use a small part of it), and the game thread's per-frame
// bookkeeping of many playing 3D sources.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer_internal.h"

namespace {

void BM_MixOneDeviceBuffer(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const std::vector<float> clip(44100, 0.01f);   // One second at 44.1 kHz: resampled to 48 kHz
  ob::Mixer mixer(48000);
  for (int i = 0; i < voices; ++i)
    mixer.send({ob::MixCommand::Type::Start, static_cast<std::uint32_t>(i + 1), clip.data(), 44100, 1, 44100,
                0.5f, 0.5f, 1.0f + 0.01f * static_cast<float>(i), true});
  std::vector<float> out(2 * 512);
  for (auto _ : state) {
    mixer.mix(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = static_cast<double>(mixer.activeVoices());
}
BENCHMARK(BM_MixOneDeviceBuffer)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_FrameWithPlayingSources(benchmark::State& state) {
  const int sources = static_cast<int>(state.range(0));
  ob::Engine engine;
  ob::AudioSystem audio{ob::AudioBackend::Offline};
  engine.addSystem(&audio);
  ob::createObject("Camera")->addComponent<ob::AudioListener>();
  const ob::ClipPtr clip = ob::AudioClip::synth("Hum", {.seconds = 1.0f});
  for (int i = 0; i < sources; ++i) {
    ob::GameObject* o = ob::createObject("Source");
    o->transform().setPosition({static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20)});
    auto* s = o->addComponent<ob::AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->spatialBlend = 1.0f;
    s->play();
  }
  std::vector<float> out(2 * 800);   // One 60 Hz frame of output
  for (auto _ : state) {
    engine.step(1.0f / 60.0f);
    audio.render(out.data(), 800);
  }
}
BENCHMARK(BM_FrameWithPlayingSources)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
