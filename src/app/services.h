// Every engine service the game runs on, created and plugged into the engine in one place, so
// the window build and the headless runner run exactly the same services in the same order.
#pragma once
#include <memory>
#include <string>

#include "app/app.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/device/device_services.h"
#include "platform/device/save_notice.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"

namespace ob {
class Window;
}

namespace ob::app {


class Services {
 public:
  // With a window: draws into it and plays on the audio device. Without: headless backends.
  // options.dataDir is the data folder (prepareDataFolder).
  Services(Engine& engine, const Options& options, Window* window);
  Services(const Services&) = delete;

  InputSystem& input() { return input_; }
  // Another game runs on the same data folder: the app says so and quits before the first frame.
  bool dataFolderInUse() const;
  // The message for the player when it is; empty when it is not.
  std::string inUseMessage() const;
  RenderSystem& render() { return *render_; }
  // After the run's last commit: values that never reached the settings file, told on stderr with
  // the file's name; false when every value was saved.
  bool reportUnsaved() const;

 private:
  // Declared in the order they are added to the frame loop: input first, so everything sees
  // this frame's touches; the renderer last, so it draws what the interface laid out this frame.
  std::string dataFolder_;
  InputSystem input_;
  SettingsSystem settings_;
  UiSystem ui_;
  PhysicsSystem physics_;
  NavigationSystem navigation_;
  AnimationSystem animation_;
  AudioSystem audio_;
  std::unique_ptr<RenderSystem> render_;   // Made for the window, or headless of the window's size
  std::unique_ptr<DeviceServices> outside_;   // Device, analytics, advertising, sharing: after the interface
  std::unique_ptr<SaveNotice> saveNotice_;     // Tells the player when progress is not being saved
};

}  // namespace ob::app
