// The game's scenes by number: 0 the main menu (the one the game starts in), 1 the game.
// With --demo the renderer demo takes scene 0's place.
#include <cstdio>

#include "app/app.h"
#include "app/start_moment.h"
#include "content/game_scene.h"
#include "content/menu_scene.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/settings/settings.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace ob::app {

void registerScenes(const Options& options) {
  Engine& engine = Engine::current();
  if (options.demo) {
    engine.registerScene(game::kMenuScene, buildDemoScene);
    return;
  }
  content::MenuSceneOptions menu;
  menu.openPanel = options.menuPanel;
  engine.registerScene(game::kMenuScene, [menu] { content::buildMenuScene(menu); });
  engine.registerScene(game::kGameScene, [moment = options.gameMoment] {
    content::buildGameScene();
    // The game scene is built over frames: the moment joins it once the last part is built.
    buildInLaterFrame([moment] { StartMoment::AddTo(moment); });
  });
}

void startFirstScene(const Options& options) {
  if (options.level > 0) {
    Settings::setInt(game::saved::kLevel, options.level);
    // A mission past the laboratory's is only offered once the laboratory has been opened.
    if (options.level > 4) Settings::setInt(game::saved::kLabUnlocked, 1);
  }
  Engine::current().loadSceneNow(options.scene);
}

int refusedSceneStatus() {
  const std::string& why = Engine::current().refusal();
  if (why.empty()) return 0;
  std::fprintf(stderr, "outbreak: the game cannot start: %s\n", why.c_str());
  return kDataRefused;
}

}  // namespace ob::app
