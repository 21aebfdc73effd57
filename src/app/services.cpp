/*
 * Settles which data folder a run uses, then builds the engine services on it and plugs them into
 * the frame loop. prepareDataFolder checks the folder, creates it when absent and stores the
 * choice in the options, from which the Services constructor takes it. The settings store then
 * tells whether another game holds that folder; if so, construction stops before anything is added
 * to the engine. The window pointer decides between device and headless backends throughout.
 */
#include "app/services.h"

#include "content/input_bindings.h"
#include "platform/core/data_root.h"
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/window.h"

namespace ob::app {
namespace {

NavigationOptions navigationOptions(const std::string& dataFolder) {
  NavigationOptions o;
  o.cacheFolder = dataFolder + "/navmesh";   // Baked meshes, read back on later runs
  o.shippedFolder = builtDataPath("navmesh");  // The town's, made when the game was built
  o.bakeOnWorker = true;                       // Without one that fits, no frame bakes it
  return o;
}

// Empty or unrecognised text falls through to AsTheBackend, so a run without the option needs no
// special case.
AdPages adPagesOf(const Options& options) {
  if (options.adPages == kAdPagesCloseThemselves) return AdPages::CloseThemselves;
  if (options.adPages == kAdPagesWaitForClose) return AdPages::WaitForClose;
  return AdPages::AsTheBackend;
}

// Input and the headless renderer both take their size from here, so they agree: options of 1280
// by 720 give {1280, 720} to each.
Vec2 screenOf(const Options& options, Window* window) {
  return window ? window->drawableSize() : Vec2{static_cast<float>(options.width), static_cast<float>(options.height)};
}

}  // namespace

bool prepareDataFolder(Options& options, std::string& error) {
  namespace fs = std::filesystem;
  const std::string folder = options.dataDir.empty() ? defaultDataFolder() : options.dataDir;
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    error = "the data folder " + folder + " is not a folder";
    return false;
  }
  // create_directories also returns false when it made nothing new, so ec must be set as well for
  // this to count as a failure.
  if (!fs::exists(status) && !fs::create_directories(folder, ec) && ec) {
    error = "cannot make the data folder " + folder + " (" + ec.message() + ")";
    return false;
  }
  // Tested with the full file name, since a folder path that fits may no longer fit once
  // "/settings.db" is added.
  if (const std::string why = SettingsStore::pathTooLong(folder + "/settings.db"); !why.empty()) {
    error = "the data folder " + folder + " is too long a path: its settings file " + why;
    return false;
  }
  options.dataDir = folder;
  return true;
}

// The initialisers rely on dataFolder_ being declared first: settings, navigation and the
// renderer's shader folder are built from it. After the early return outside_ and saveNotice_ stay
// null, while input() and render() still work.
Services::Services(Engine& engine, const Options& options, Window* window)
    : dataFolder_(options.dataDir.empty() ? defaultDataFolder() : options.dataDir),
      input_(screenOf(options, window)),
      settings_(dataFolder_),
      navigation_(navigationOptions(dataFolder_)),
      audio_(window ? AudioBackend::Device : AudioBackend::Headless),
      render_(window ? std::make_unique<RenderSystem>(*window, dataFolder_ + "/shaders") : std::make_unique<RenderSystem>(screenOf(options, window))) {
  // The log file is the folder's too: a second game leaves it to the first. Lines written so far
  // (the settings file, the audio device, the window) are kept until it opens.
  if (dataFolderInUse()) return;
  log::setFile(dataFolder_ + "/outbreak.log");
  log::info("data: reading game data from %s", dataRoot().c_str());
  // The order of this list is the order in which the systems join the engine.
  for (System* s : std::initializer_list<System*>{&input_, &settings_, &ui_, &physics_, &navigation_, &animation_,
                                                  &audio_, render_.get()})
    engine.addSystem(s);
  content::bindInput(input_, ui_);
  outside_ = std::make_unique<DeviceServices>(engine, window != nullptr, dataFolder_, adPagesOf(options));
  saveNotice_ = std::make_unique<SaveNotice>(settings_);
  engine.addSystem(saveNotice_.get());
  // Taps on world sprites go through the main camera.
  ui_.setWorldPointerRay([](Vec2 screen, Vec3& origin, Vec3& direction) {
    // Looked up on every call, so no camera pointer outlives its scene; without a camera, origin
    // and direction are left untouched.
    const Camera* cam = Camera::main();
    if (!cam) return false;
    const Ray ray = cam->screenPointToRay(screen);
    origin = ray.origin;
    direction = ray.direction;
    return true;
  });
}

bool Services::reportUnsaved() const {
  const int unsaved = settings_.store().unsavedValues();
  if (unsaved == 0) return false;
  std::fprintf(stderr, "outbreak: %d values could not be saved to %s: this run's progress is lost (see %s/outbreak.log)\n",
               unsaved, settings_.path().c_str(), dataFolder_.c_str());
  return true;
}

bool Services::dataFolderInUse() const { return settings_.store().inUseElsewhere(); }

std::string Services::inUseMessage() const {
  if (!dataFolderInUse()) return {};
  return "another game is running on the data folder " + dataFolder_ +
         "; close it first, or start this one with another --data-dir";
}

}  // namespace ob::app
