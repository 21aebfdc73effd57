// Cost of the frame loop itself: frames of a scene of plain objects, each with one component
// that has frame hooks, so only the engine's own bookkeeping is measured.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"

namespace {

class Idle : public ob::Component {
 public:
  int frames = 0;
  void update() override { ++frames; }
};

void BM_EmptySceneFrames(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  ob::Engine engine;
  for (int i = 0; i < objects; ++i) {
    ob::GameObject* o = ob::createObject("Object");
    if (i % 10 != 0 && i > 0) o->transform().setParent(&ob::rootObjects().front()->transform());
    o->addComponent<Idle>();
  }
  constexpr int kFrames = 10000;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) engine.step(1.0f / 60.0f);
  }
  state.counters["time_per_frame"] =
      benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmptySceneFrames)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
