// Tapping PLAY, frame by frame: from the menu, the game scene is loaded as the menu's button loads
// it (at the next frame boundary) and every frame is timed (Engine::step, wall clock) from that
// frame to the first frame of play, the one after the scene has woken.
//
//   build/play_load_bench [--data-dir DIR] [--runs N] [--no-shipped-mesh]
//
// --no-shipped-mesh: as a game whose installed mesh does not fit its town (the mesh is baked on
// the worker while the load's frame waits; each waiting call is a frame drawn). The data folder is a fresh one unless given; give the same folder twice to time a start on an
// existing one. Each run is a fresh engine over the same folder; the first run of the process is
// the one a player sees (the sounds are read once a process). The goals: no frame over 33 ms and
// at most five over 16.7 ms; the exit status is 1 when the first run misses one. The services are
// the game's, headless, as the autoplay runs them (no renderer: headless it draws nothing).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "content/game_scene.h"
#include "content/input_bindings.h"
#include "content/menu_scene.h"
#include "game/shared_types.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/data_root.h"
#include "platform/core/engine.h"
#include "platform/device/device_services.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr double kLongestMs = 33.0;
constexpr int kOverBudgetAllowed = 5;

struct Run {
  std::vector<double> frames;   // Milliseconds, from the frame of the load to the first of play
  const char* mesh = "";
};

Run timePlay(const std::string& dataDir, bool shippedMesh) {
  ob::Engine engine;
  ob::InputSystem input{ob::Vec2{1280.0f, 720.0f}};
  ob::SettingsSystem settings{dataDir};
  ob::UiSystem ui;
  ob::PhysicsSystem physics;
  ob::NavigationSystem navigation{
      ob::NavigationOptions{.cacheFolder = dataDir + "/navmesh",
                            .shippedFolder = shippedMesh ? ob::builtDataPath("navmesh") : std::string(),
                            .bakeOnWorker = true}};
  ob::AnimationSystem animation;
  ob::AudioSystem audio{ob::AudioBackend::Headless};
  for (ob::System* s : std::initializer_list<ob::System*>{&input, &settings, &ui, &physics, &navigation, &animation, &audio})
    engine.addSystem(s);
  ob::content::bindInput(input, ui);
  ob::DeviceServices outside(engine, false, dataDir);
  engine.registerScene(ob::game::kMenuScene, [] { ob::content::buildMenuScene(); });
  engine.registerScene(ob::game::kGameScene, [] { ob::content::buildGameScene(); });
  engine.loadSceneNow(ob::game::kMenuScene);
  engine.runFrames(30, kFrame);

  Run run;
  engine.loadScene(ob::game::kGameScene);   // As the PLAY button does
  bool woke = false;
  while (run.frames.size() < 600) {
    const auto start = std::chrono::steady_clock::now();
    engine.step(kFrame);
    run.frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (woke) break;   // This was the first frame of play
    woke = !engine.sceneBuilding() && !engine.sceneLoadPending() && !engine.waitingForLoad();
  }
  switch (navigation.meshInfo().source) {
    case ob::NavMeshSource::Shipped: run.mesh = "installed with the game"; break;
    case ob::NavMeshSource::Cache: run.mesh = "from the data folder's cache"; break;
    case ob::NavMeshSource::Baked: run.mesh = "baked"; break;
    case ob::NavMeshSource::None: run.mesh = "none"; break;
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir;
  int runs = 2;
  bool shippedMesh = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data-dir" && i + 1 < argc) dataDir = argv[++i];
    else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--no-shipped-mesh") shippedMesh = false;
    else {
      std::fprintf(stderr, "usage: play_load_bench [--data-dir DIR] [--runs N] [--no-shipped-mesh]\n");
      return 2;
    }
  }
  if (dataDir.empty()) dataDir = ob::test::makeTempDir();
  bool firstMet = true;
  for (int r = 0; r < runs; ++r) {
    const Run run = timePlay(dataDir, shippedMesh);
    const double longest = *std::max_element(run.frames.begin(), run.frames.end());
    const auto over = std::count_if(run.frames.begin(), run.frames.end(), [](double ms) { return ms > kBudgetMs; });
    const bool met = longest <= kLongestMs && over <= kOverBudgetAllowed;
    if (r == 0) firstMet = met;
    std::printf("run %d: %zu frames from PLAY to play, longest %.1f ms, %td over 16.7 ms, mesh %s: %s\n  frames (ms):", r + 1,
                run.frames.size(), longest, over, run.mesh, met ? "met" : "MISSED");
    for (const double ms : run.frames) std::printf(" %.1f", ms);
    std::printf("\n");
  }
  return firstMet ? 0 : 1;
}
