// Cost of turning a frame's worth of input events into the frame's state: ten fingers sliding,
// the mouse moving and a few keys, each frame, through the SDL backend.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "platform/input/input.h"

namespace {

void BM_InputFrameOfTenFingers(benchmark::State& state) {
  ob::Engine engine;
  ob::InputSystem input{{1280, 720}};
  engine.addSystem(&input);
  SDL_Event e{};
  e.tfinger.type = SDL_FINGERDOWN;
  for (int f = 0; f < 10; ++f) {
    e.tfinger.fingerId = 1000 + f;
    e.tfinger.x = 0.05f + 0.09f * static_cast<float>(f);
    e.tfinger.y = 0.5f;
    input.handleEvent(e);
  }
  engine.step(1.0f / 60.0f);
  int frame = 0;
  for (auto _ : state) {
    e.tfinger.type = SDL_FINGERMOTION;
    for (int f = 0; f < 10; ++f)
      for (int step = 0; step < 4; ++step) {   // Several motion events per finger per frame
        e.tfinger.fingerId = 1000 + f;
        e.tfinger.y = 0.5f + 0.001f * static_cast<float>((frame + step) % 100);
        input.handleEvent(e);
      }
    SDL_Event m{};
    m.motion.type = SDL_MOUSEMOTION;
    m.motion.xrel = 3;
    input.handleEvent(m);
    SDL_Event k{};
    k.key.type = frame % 2 ? SDL_KEYUP : SDL_KEYDOWN;
    k.key.keysym.scancode = SDL_SCANCODE_W;
    input.handleEvent(k);
    engine.step(1.0f / 60.0f);
    benchmark::DoNotOptimize(ob::Input::touches().data());
    ++frame;
  }
}
BENCHMARK(BM_InputFrameOfTenFingers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
