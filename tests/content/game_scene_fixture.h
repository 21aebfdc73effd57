// A test engine with the services the game's scenes need, plugged in as the app plugs them in, and
// the game scene registered; the menu scene is the real one or an empty stand-in.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "content/game_scene.h"
#include "content/input_bindings.h"
#include "content/menu_scene.h"
#include "game/shared_types.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/device/device_services.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace ob::test {

inline constexpr Vec2 kScreen{1280.0f, 720.0f};   // The screen the tests lay the interface out on

enum class MenuScene { Empty, Real };

class GameSceneFixture : public EngineTest {
 protected:
  explicit GameSceneFixture(AdPages pages = AdPages::AsTheBackend, MenuScene menu = MenuScene::Empty) {
    for (System* s : std::initializer_list<System*>{&input, &settings, &ui, &physics, &navigation, &animation, &audio})
      engine.addSystem(s);
    content::bindInput(input, ui);
    outside = std::make_unique<DeviceServices>(engine, false, dataDir, pages);
    engine.registerScene(game::kGameScene, [] { content::buildGameScene(); });
    if (menu == MenuScene::Real)
      engine.registerScene(game::kMenuScene, [] { content::buildMenuScene(); });
    else
      engine.registerScene(game::kMenuScene, [] {});
  }

  std::string dataDir = makeTempDir();
  InputSystem input{kScreen};
  SettingsSystem settings{dataDir};
  UiSystem ui;
  PhysicsSystem physics;
  NavigationSystem navigation{NavigationOptions{.cacheFolder = dataDir + "/navmesh"}};
  AnimationSystem animation;
  AudioSystem audio{AudioBackend::Headless};
  std::unique_ptr<DeviceServices> outside;
};

}  // namespace ob::test
