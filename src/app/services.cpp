#include "app/services.h"

#include "platform/core/data_root.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/window.h"

namespace ob::app {
namespace {

NavigationOptions navigationOptions(const std::string& dataFolder) {
  NavigationOptions o;
  o.cacheFolder = dataFolder + "/navmesh";   // Baked meshes, read back on later runs
  return o;
}

Vec2 screenOf(const Options& options, Window* window) {
  return window ? window->drawableSize() : Vec2{static_cast<float>(options.width), static_cast<float>(options.height)};
}

}  // namespace

std::string dataFolderFor(const Options& options) {
  return options.dataDir.empty() ? defaultDataFolder() : options.dataDir;
}

Services::Services(Engine& engine, const Options& options, Window* window)
    : dataFolder_(dataFolderFor(options)),
      input_(screenOf(options, window)),
      settings_(dataFolder_),
      navigation_(navigationOptions(dataFolder_)),
      audio_(window ? AudioBackend::Device : AudioBackend::Headless),
      render_(window ? std::make_unique<RenderSystem>(*window) : std::make_unique<RenderSystem>(screenOf(options, window))) {
  log::setFile(dataFolder_ + "/outbreak.log");
  log::info("data: reading game data from %s", dataRoot().c_str());
  for (System* s : std::initializer_list<System*>{&input_, &settings_, &ui_, &physics_, &navigation_, &animation_,
                                                  &audio_, render_.get()})
    engine.addSystem(s);
  // Taps on world sprites go through the main camera.
  ui_.setWorldPointerRay([](Vec2 screen, Vec3& origin, Vec3& direction) {
    const Camera* cam = Camera::main();
    if (!cam) return false;
    const Ray ray = cam->screenPointToRay(screen);
    origin = ray.origin;
    direction = ray.direction;
    return true;
  });
}

}  // namespace ob::app
