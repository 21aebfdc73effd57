// Makes the data the game would otherwise make while it plays, so that no frame has to: the town's
// navigation mesh (baked from the game scene as the game builds it, and kept under its hash as the
// game's own cache keeps it) and every synthesised sound and music loop (one WAV file a clip).
//
//   outbreak_data [--navmesh-only] [--content DIR] OUT_DIR
//       writes OUT_DIR/navmesh/<hash>.bin and OUT_DIR/sounds/<name>.wav
//   --navmesh-only   the mesh and no sounds (the browser's page makes its sounds as it loads: the
//                    rendered set would add megabytes to its download)
//   --content DIR    the game's data (tuning, scenes) is in DIR, for a tool run where it would not
//                    find it by itself (the browser build's, under node)
//
// The desktop build runs it into <build>/data, which the game reads from its build folder and
// which is installed beside the rest of the data (platform/core/data_root.h: builtDataRoot). The
// browser build runs its own under node, so that the mesh is named by the hash of the triangles
// as the browser's own maths makes them, into the build's data/navmesh, packed into the page's
// data at the path the page's game reads it from.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "content/game_scene.h"
#include "content/input_bindings.h"
#include "content/synth.h"
#include "game/shared_types.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/data_root.h"
#include "platform/core/engine.h"
#include "platform/core/world_internal.h"
#include "platform/device/device_services.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"

namespace {

namespace fs = std::filesystem;

int fail(const std::string& why) {
  std::fprintf(stderr, "outbreak_data: %s\n", why.c_str());
  return 1;
}

// Only this build's mesh stays in the folder, so an old one is never installed.
void clearMeshes(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".bin") fs::remove(entry.path(), ec);
}

// The game scene built on the services the game runs, in a data folder of its own (scratch, made
// and removed here), and the mesh the navigation service bakes from it when it has loaded,
// written into meshFolder.
bool bakeTownMesh(const fs::path& meshFolder, const fs::path& scratch, std::string& error) {
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  bool baked = false;
  {
    ob::Engine engine;
    ob::InputSystem input{ob::Vec2{1280.0f, 720.0f}};
    ob::SettingsSystem settings{scratch.string()};
    ob::UiSystem ui;
    ob::PhysicsSystem physics;
    ob::NavigationSystem navigation{ob::NavigationOptions{.cacheFolder = meshFolder.string()}};
    ob::AnimationSystem animation;
    ob::AudioSystem audio{ob::AudioBackend::Headless};
    for (ob::System* s : std::initializer_list<ob::System*>{&input, &settings, &ui, &physics, &navigation, &animation, &audio})
      engine.addSystem(s);
    ob::content::bindInput(input, ui);
    ob::DeviceServices outside(engine, false, scratch.string());
    engine.registerScene(ob::game::kGameScene, [] { ob::content::buildGameScene(); });
    engine.loadSceneNow(ob::game::kGameScene);
    if (!engine.refusal().empty()) error = "the game scene was refused: " + engine.refusal();
    else if (engine.world().contentErrorCount() > 0) error = "the game scene has content errors";
    else if (!navigation.hasMesh() || navigation.stats().cacheWrites != 1) error = "no navigation mesh was baked and written";
    else baked = true;
  }
  fs::remove_all(scratch, ec);
  return baked;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = "usage: outbreak_data [--navmesh-only] [--content DIR] OUT_DIR";
  bool sounds = true;
  std::string content;
  std::string outArg;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--navmesh-only") sounds = false;
    else if (arg == "--content" && i + 1 < argc) content = argv[++i];
    else if (arg.starts_with("-") || !outArg.empty()) return fail(usage);
    else outArg = arg;
  }
  if (outArg.empty()) return fail(usage);
  if (!content.empty()) {
    std::error_code ec;
    if (!fs::is_directory(content, ec)) return fail("no game data in " + content);
    ob::setDataRoot(content);
  }
  const fs::path out = outArg;
  std::string error;
  if (sounds && !ob::content::writeSounds(ob::content::makeSounds(), (out / "sounds").string(), error)) return fail("sounds: " + error);
  clearMeshes(out / "navmesh");
  if (!bakeTownMesh(out / "navmesh", out / "scratch", error)) return fail("navigation mesh: " + error);
  return 0;
}
