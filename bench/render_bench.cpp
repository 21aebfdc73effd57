// Cost of drawing: whole frames of a small yard scene (floor, shapes, decals, effects and a 2D
// overlay) through the real OpenGL renderer at 1280x720, the planning a headless frame does, and
// a screen capture written as PNG. Runs on whatever OpenGL Mesa offers: under Xvfb, or with the
// SDL offscreen driver when there is no display, that is the llvmpipe software renderer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "content/effects.h"
#include "content/map.h"
#include "content/models.h"
#include "platform/core/draw2d.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/capture.h"
#include "platform/render/decal.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/render/window.h"

namespace {

using namespace ob;

void buildYard(int shapes) {
  renderSettings().fog = true;
  GameObject* cam = createObject("Camera");
  cam->tag = "MainCamera";
  cam->transform().setPosition({0, 2.8f, -7});
  cam->transform().lookAt({0, 0.9f, 1.5f});
  cam->addComponent<Camera>();
  createObject("Sun")->transform().setEulerAngles({50, -35, 0});
  findObject("Sun")->addComponent<Light>();
  createObject("Floor")->addComponent<MeshRenderer>(meshes::plane({40, 40}), Material{});
  const MeshPtr kinds[4] = {meshes::box(), meshes::sphere(0.5f), meshes::capsule(0.3f, 1.2f), meshes::cylinder(0.3f, 1.0f)};
  for (int i = 0; i < shapes; ++i) {
    GameObject* o = createObject("Shape");
    o->transform().setPosition({static_cast<float>(i % 8) - 3.5f, 0.5f, static_cast<float>(i / 8) * 1.5f});
    o->addComponent<MeshRenderer>(kinds[i % 4], Material{{0.3f + 0.05f * (i % 10), 0.4f, 0.6f, 1}});
  }
  for (int i = 0; i < 30; ++i) spawnDecal({-3.0f + 0.2f * i, 1.5f, 6.0f}, {0, 0, -1}, 0.1f, 0.0f);
  ParticleSettings smoke = content::smoke();
  smoke.looping = true;
  smoke.ratePerSecond = 20.0f;
  createObject("Smoke")->addComponent<ParticleSystem>(smoke);
  ParticleSettings sparks = content::sparks();
  sparks.looping = true;
  sparks.duration = 0.3f;
  createObject("Sparks")->addComponent<ParticleSystem>(sparks);
}

void fillOverlay() {
  DrawList2D& list = frameDrawList2D();
  list.clear();
  for (int i = 0; i < 60; ++i) list.addQuad(Rect{20.0f + 15.0f * i, 20.0f, 12.0f, 40.0f}, {0, 0}, {1, 1}, {1, 1, 1, 0.8f});
}

std::unique_ptr<Window> openWindow(int w, int h) {
  auto window = std::make_unique<Window>();
  WindowConfig config;
  config.width = w;
  config.height = h;
  config.vsync = false;
  config.hidden = true;
  if (!window->open(config)) return nullptr;
  return window;
}

void BM_DrawFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  std::unique_ptr<Window> window = openWindow(w, h);
  if (!window) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  Engine engine;
  RenderSystem render(*window);
  engine.addSystem(&render);
  buildYard(static_cast<int>(state.range(2)));
  for (int i = 0; i < 30; ++i) {   // Warm up: uploads, and the effects reach their steady count
    fillOverlay();
    engine.step(1.0f / 60.0f);
    window->swap();
  }
  for (auto _ : state) {
    fillOverlay();
    engine.step(1.0f / 60.0f);
    window->swap();   // The software renderer finishes the frame here
  }
  state.SetLabel(window->glDescription());
  state.counters["draw_calls"] = render.lastFrame().drawCalls;
  frameDrawList2D().clear();
}
BENCHMARK(BM_DrawFrame)->Args({1280, 720, 24})->Args({1280, 720, 200})->Args({640, 360, 24})->Unit(benchmark::kMillisecond);

// ---- The game scene: the town map with a crowd of every enemy kind in view ----

// The map as the game shows it, seen from the start street, with `enemies` models (zombies,
// spiders, special zombies, mutants, dogs and drones in turn) standing in rows ahead, posed
// mid-stride, every one inside the view.
void buildGameScene(int enemies) {
  content::buildMap();
  renderSettings().ambientLight = {0.42f, 0.43f, 0.48f, 1.0f};
  renderSettings().fog = true;
  renderSettings().fogColor = {0.55f, 0.58f, 0.62f, 1.0f};
  renderSettings().fogStart = 30.0f;
  renderSettings().fogEnd = 140.0f;
  GameObject* sun = createObject("Sun");
  sun->transform().setEulerAngles({50, -35, 0});
  sun->addComponent<Light>();
  GameObject* cam = createObject("Camera");
  cam->tag = "MainCamera";
  cam->transform().setPosition({0, 3.5f, -50});
  cam->transform().lookAt({0, 0.8f, -30});
  Camera* camera = cam->addComponent<Camera>();
  camera->backgroundColor = {0.55f, 0.58f, 0.62f, 1.0f};
  GameObject* (*kinds[])(GameObject*) = {content::models::zombie, content::models::spider, content::models::zombieNew,
                                         content::models::mutant,  content::models::dog,    content::models::drone};
  constexpr int kPerRow = 20;
  for (int i = 0; i < enemies; ++i) {
    const int kind = i % 6;
    const float row = static_cast<float>(i / kPerRow);
    const float column = static_cast<float>(i % kPerRow) - (kPerRow - 1) * 0.5f;
    const float ahead = 7.0f + 1.5f * row;   // Metres ahead of the camera
    GameObject* m = kinds[kind](nullptr);
    m->transform().setPosition({column * 0.045f * ahead, kind == 5 ? 2.5f : 0.0f, -50.0f + ahead});
    m->transform().setEulerAngles({0, 180.0f + 7.0f * column, 0});
    const float phase = 0.13f * static_cast<float>(i);
    if (kind == 0 || kind == 2 || kind == 3) content::models::poseWalker(*m, phase, 0.0f, 0.0f);
    if (kind == 1) content::models::poseSpider(*m, phase, 0.0f, 0.0f);
    if (kind == 4) content::models::poseDog(*m, phase, 0.0f, 0.0f);
    if (kind == 5) content::models::poseDrone(*m, phase);
  }
}

// Whole frames of the game scene. The engine steps without the renderer, so the renderer's own
// share of the frame (planning and handing the frame to OpenGL, "submit_ms") is timed apart from
// the swap, where the software renderer finishes the pictures. Of submit_ms, "in_draw_calls_ms"
// is spent inside OpenGL's draws and clears (where the software renderer shades vertices, work a
// phone's GPU does) and "own_cpu_ms" is the rest: planning, instance data, state and uploads.
void BM_DrawGameScene(benchmark::State& state) {
  std::unique_ptr<Window> window = openWindow(1280, 720);
  if (!window) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  Engine engine;
  PhysicsSystem physics;
  engine.addSystem(&physics);
  RenderSystem render(*window);
  buildGameScene(static_cast<int>(state.range(0)));
  for (int i = 0; i < 20; ++i) {   // Warm up: uploads, the crates come to rest
    engine.step(1.0f / 60.0f);
    render.onDraw();
    window->swap();
  }
  double submitSeconds = 0.0;
  double driverMilliseconds = 0.0;
  for (auto _ : state) {
    engine.step(1.0f / 60.0f);
    const auto t0 = std::chrono::steady_clock::now();
    render.onDraw();
    submitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    driverMilliseconds += render.lastFrame().driverDrawMilliseconds;
    window->swap();
  }
  state.SetLabel(window->glDescription());
  state.counters["draw_calls"] = render.lastFrame().drawCalls;
  state.counters["submit_ms"] = 1000.0 * submitSeconds / static_cast<double>(state.iterations());
  state.counters["in_draw_calls_ms"] = driverMilliseconds / static_cast<double>(state.iterations());
  state.counters["own_cpu_ms"] = (1000.0 * submitSeconds - driverMilliseconds) / static_cast<double>(state.iterations());
  state.counters["instances"] = render.lastFrame().instances;
  state.counters["triangles"] = static_cast<double>(render.lastFrame().triangles);
}
BENCHMARK(BM_DrawGameScene)->Arg(0)->Arg(50)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The renderer's planning of the game scene alone (gathering, culling, ordering), headless.
void BM_PlanGameSceneHeadless(benchmark::State& state) {
  Engine engine;
  PhysicsSystem physics;
  engine.addSystem(&physics);
  RenderSystem render(Vec2{1280, 720});
  buildGameScene(static_cast<int>(state.range(0)));
  engine.step(1.0f / 60.0f);
  for (auto _ : state) render.onDraw();
  state.counters["instances"] = render.lastFrame().instances;
}
BENCHMARK(BM_PlanGameSceneHeadless)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_PlanFrameHeadless(benchmark::State& state) {
  Engine engine;
  RenderSystem render(Vec2{1280, 720});
  engine.addSystem(&render);
  buildYard(static_cast<int>(state.range(0)));
  for (auto _ : state) engine.step(1.0f / 60.0f);
}
BENCHMARK(BM_PlanFrameHeadless)->Arg(24)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The yard drawn once in a 1280x720 window, for the capture benchmarks.
struct DrawnYard {
  DrawnYard() : window(openWindow(1280, 720)) {
    if (!window) return;
    render = std::make_unique<RenderSystem>(*window);
    engine.addSystem(render.get());
    buildYard(24);
    engine.step(1.0f / 60.0f);
  }
  std::unique_ptr<Window> window;
  Engine engine;
  std::unique_ptr<RenderSystem> render;
};

void BM_CaptureFrame(benchmark::State& state) {
  const DrawnYard yard;
  if (!yard.window) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(captureFrame());
}
BENCHMARK(BM_CaptureFrame)->Unit(benchmark::kMillisecond);

void BM_CaptureAndWritePng(benchmark::State& state) {
  const DrawnYard yard;
  if (!yard.window) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  const std::string path = (std::filesystem::temp_directory_path() / "outbreak-bench-shot.png").string();
  for (auto _ : state) benchmark::DoNotOptimize(writePng(path, captureFrame()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_CaptureAndWritePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
