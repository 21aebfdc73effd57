// The game scene as the game builds it, on the real services (physics, navigation, animation,
// headless audio, the settings store in a temporary folder, the headless device and advertising):
// no content error or warning at build, and a minute of mission 1 played with a thumb on the
// joystick and a look drag on the right half, still without a warning.
#include <gtest/gtest.h>

#include <string>

#include "content/game_scene.h"
#include "content/input_bindings.h"
#include "enemies/enemy_spawner.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/device/device_services.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

constexpr Vec2 kScreen{1280.0f, 720.0f};

class GameSceneTest : public EngineTest {
 protected:
  std::string dataDir = makeTempDir();
  InputSystem input{kScreen};
  SettingsSystem settings{dataDir};
  UiSystem ui;
  PhysicsSystem physics;
  NavigationSystem navigation{NavigationOptions{.cacheFolder = dataDir + "/navmesh"}};
  AnimationSystem animation;
  AudioSystem audio{AudioBackend::Headless};
  int warningsBefore = 0;

  GameSceneTest() {
    for (System* s : std::initializer_list<System*>{&input, &settings, &ui, &physics, &navigation, &animation, &audio})
      engine.addSystem(s);
    content::bindInput(input, ui);
    outside = std::make_unique<DeviceServices>(engine, false, dataDir);
    engine.registerScene(game::kGameScene, [] { content::buildGameScene(); });
    engine.registerScene(game::kMenuScene, [] {});
  }

  void load(int mission) {
    Settings::setInt(game::saved::kLevel, mission);
    warningsBefore = log::warningCount();
    engine.loadSceneNow(game::kGameScene);
    frame();
  }

  std::unique_ptr<DeviceServices> outside;
};

TEST_F(GameSceneTest, BuildsWithoutContentErrorsOrWarnings) {
  load(1);
  advance(1.0f);
  EXPECT_EQ(engine.world().contentErrorCount(), 0);
  EXPECT_EQ(log::warningCount(), warningsBefore);
  ASSERT_NE(game::GameManager::Instance.get(), nullptr);
  EXPECT_NE(game::GameManager::Instance->Player.get(), nullptr) << "the player was created at its spawn point";
  EXPECT_NE(findObject("UI/InGameUI/CharacterStatus/HealthText"), nullptr) << "the in-game interface is on";
  EXPECT_EQ(findObject("UI/LobbyUI"), nullptr) << "the lobby interface is off";
  EXPECT_TRUE(navigation.hasMesh());
  EXPECT_NE(findComponent<game::EnemySpawner>(), nullptr) << "the spawner runs";
}

TEST_F(GameSceneTest, AMinuteOfMissionOneWithScriptedInputRaisesNoWarning) {
  load(1);
  const Vec2 stick = findObject("UI/InGameUI/Joystick")->getComponent<RectTransform>()->screenRect().center();
  input.scriptTouchDown(1, stick);
  frame();
  input.scriptTouchMove(1, stick + Vec2{0.0f, 80.0f});   // Forward (screen y grows upward in canvas terms)
  const Vec2 look{960.0f, 360.0f};
  input.scriptTouchDown(2, look);
  for (int second = 0; second < 60; ++second) {
    const float dx = second % 4 < 2 ? 6.0f : -6.0f;
    for (int f = 0; f < 60; ++f) {
      input.scriptTouchMove(2, look + Vec2{dx * static_cast<float>(f % 30), 0.0f});
      frame();
    }
  }
  input.scriptTouchUp(1);
  input.scriptTouchUp(2);
  frame();
  EXPECT_EQ(engine.world().contentErrorCount(), 0);
  EXPECT_EQ(log::warningCount(), warningsBefore);
  ASSERT_NE(game::GameManager::Instance->Player.get(), nullptr);
  const Vec3 at = game::GameManager::Instance->Player->transform().position();
  EXPECT_GT(Time::time(), 59.0f);
  EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
}

}  // namespace
}  // namespace ob::test
