// Cost of the interface per frame. Goal: the in-game interface (a few hundred elements: labels,
// buttons, bars, the joystick) lays out, routes a touch and builds its draw list in well under
// 1 ms a frame on a phone-class core, and a fresh label lays out in microseconds.
#include <benchmark/benchmark.h>

#include <string>

#include "content/input_bindings.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace {

using namespace ob;

// A grid of panels, each a button image with a label, like the pop-ups and status bars.
void buildInterface(int panels) {
  GameObject* canvas = createObject("Canvas");
  canvas->addComponent<Canvas>();
  for (int i = 0; i < panels; ++i) {
    GameObject* panel = createObject("Panel" + std::to_string(i), canvas);
    auto* rt = panel->addComponent<RectTransform>();
    rt->setFixed({0, 0}, {10.0f + (i % 20) * 62.0f, 10.0f + (i / 20) * 40.0f}, {60, 38});
    panel->addComponent<Image>();
    panel->addComponent<Button>();
    GameObject* label = createObject("Label", panel);
    label->addComponent<RectTransform>()->stretch(2);
    auto* text = label->addComponent<Text>();
    text->text = "Kills: " + std::to_string(i);
    text->fontSize = 14;
    text->horizontal = HorizontalAlign::Center;
    text->vertical = VerticalAlign::Middle;
  }
}

void BM_InterfaceFrames(benchmark::State& state) {
  Engine engine;
  InputSystem input({1280, 720});
  UiSystem ui;
  content::bindInput(input, ui);   // As the game binds them, so the joystick reads its axes
  engine.addSystem(&input);
  engine.addSystem(&ui);
  buildInterface(static_cast<int>(state.range(0)));
  engine.step(1.0f / 60.0f);
  int frame = 0;
  for (auto _ : state) {
    // A finger taps somewhere every other frame, so routing is part of the cost.
    if (frame % 2 == 0) input.scriptTouchDown(0, {static_cast<float>(frame % 1280), 200.0f});
    else input.scriptTouchUp(0);
    engine.step(1.0f / 60.0f);
    ++frame;
  }
  state.counters["elements"] = static_cast<double>(ui.elementCount());
  state.counters["vertices"] = static_cast<double>(frameDrawList2D().vertices.size());
}
BENCHMARK(BM_InterfaceFrames)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_TextLayout(benchmark::State& state) {
  const Font* font = defaultFont(FontStyle::Normal);
  if (!font) {
    state.SkipWithError("DejaVu Sans missing");
    return;
  }
  TextSettings s;
  s.fontSize = 20;
  s.wordWrap = true;
  s.horizontal = HorizontalAlign::Center;
  const std::string text = "Prepare to fight...\nBegins at 10 seconds. Kill the target number of enemies to complete "
                           "the mission; the pop-up shop sells the aimed-at item.";
  for (auto _ : state) benchmark::DoNotOptimize(layoutText(*font, text, s, {400, 200}));
}
BENCHMARK(BM_TextLayout)->Unit(benchmark::kMicrosecond);

void BM_RadialFill(benchmark::State& state) {
  float amount = 0.0f;
  for (auto _ : state) {
    amount = amount >= 1.0f ? 0.0f : amount + 0.013f;
    benchmark::DoNotOptimize(imageGeometry({0, 0, 128, 128}, Sprite{}, FillMethod::Radial360, amount, 0, true));
  }
}
BENCHMARK(BM_RadialFill)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
