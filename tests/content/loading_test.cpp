// Tapping PLAY: the game scene is built a part a frame behind its loading panel, on the town's
// navigation mesh made when the game was built; a shipped mesh that is missing, damaged or of
// another town is replaced by a bake, and the game plays on either.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "enemies/enemy_spawner.h"
#include "game/game_manager.h"
#include "game/saved_progress.h"
#include "game_scene_fixture.h"
#include "platform/core/data_root.h"
#include "platform/core/log.h"
#include "platform/settings/settings.h"

namespace ob::test {
namespace {

namespace fs = std::filesystem;

class GameLoadingTest : public GameSceneFixture {};

TEST_F(GameLoadingTest, PlayBuildsTheSceneOverFramesBehindThePanel) {
  engine.loadSceneNow(game::kMenuScene);
  Settings::setInt(game::saved::kLevel, 1);
  const int warningsBefore = log::warningCount();
  loadScene(game::kGameScene);
  frame();   // The tap's load: only the panel so far
  ASSERT_NE(findObject("LoadingUI"), nullptr);
  EXPECT_EQ(game::GameManager::Instance.get(), nullptr);
  int loadingFrames = 1;
  float lastProgress = 0.0f;
  while (engine.sceneBuilding() && loadingFrames < 60) {
    EXPECT_NE(findObject("LoadingUI"), nullptr) << "the panel stays up while the scene is built";
    EXPECT_GE(sceneBuildProgress(), lastProgress);
    lastProgress = sceneBuildProgress();
    frame();
    ++loadingFrames;
  }
  EXPECT_FALSE(engine.sceneBuilding());
  EXPECT_GE(loadingFrames, 5) << "the build is spread over frames";
  EXPECT_TRUE(navigation.hasMesh());
  ASSERT_NE(game::GameManager::Instance.get(), nullptr);
  advance(1.0f);
  EXPECT_EQ(findObject("LoadingUI"), nullptr) << "the panel went once the scene woke";
  EXPECT_NE(game::GameManager::Instance->Player.get(), nullptr);
  EXPECT_NE(findComponent<game::EnemySpawner>(), nullptr) << "the spawner runs";
  EXPECT_EQ(engine.world().contentErrorCount(), 0);
  EXPECT_EQ(log::warningCount(), warningsBefore);
}

// The shipped folder as the build leaves it, or spoilt.
struct ShippedTownCase {
  const char* name;
  void (*spoil)(const std::string& folder, const std::string& meshFile);
  NavMeshSource source;
  int warnings;
};

class GameShippedMeshTest : public GameSceneFixture, public ::testing::WithParamInterface<ShippedTownCase> {};

TEST_P(GameShippedMeshTest, TheTownsMeshOrABakeAndTheGamePlays) {
  const ShippedTownCase& c = GetParam();
  const fs::path built = builtDataPath("navmesh");
  std::vector<fs::path> meshes;
  for (const auto& e : fs::directory_iterator(built))
    if (e.path().extension() == ".bin") meshes.push_back(e.path());
  ASSERT_EQ(meshes.size(), 1u) << built << " holds the build's one mesh (outbreak_built_data)";
  const std::string shipped = dataDir + "/shipped";
  fs::create_directories(shipped);
  const std::string file = shipped + "/" + meshes[0].filename().string();
  fs::copy_file(meshes[0], file);
  c.spoil(shipped, file);

  engine.removeSystem(&navigation);
  NavigationSystem nav(NavigationOptions{.cacheFolder = dataDir + "/navmesh", .shippedFolder = shipped});
  engine.addSystem(&nav);
  struct TakenOut {
    Engine& engine;
    NavigationSystem& nav;
    ~TakenOut() { engine.removeSystem(&nav); }
  } takenOut{engine, nav};
  Settings::setInt(game::saved::kLevel, 1);
  const int warningsBefore = log::warningCount();
  engine.loadSceneNow(game::kGameScene);
  EXPECT_EQ(nav.meshInfo().source, c.source);
  EXPECT_EQ(nav.stats().bakes, c.source == NavMeshSource::Baked ? 1 : 0);
  EXPECT_EQ(log::warningCount() - warningsBefore, c.warnings);

  // The game plays on it: the first wave walks the mesh toward the player.
  bool walking = false;
  for (int f = 0; f < 60 * 40 && !walking; ++f) {
    frame();
    for (NavMeshAgent* agent : findComponents<NavMeshAgent>())
      walking = walking || (agent->isOnNavMesh() && agent->hasPath() && agent->velocity().length() > 0.1f);
  }
  EXPECT_TRUE(walking) << "no enemy walked the mesh in 40 s";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameShippedMeshTest,
    ::testing::Values(
        ShippedTownCase{"AsBuilt", [](const std::string&, const std::string&) {}, NavMeshSource::Shipped, 0},
        ShippedTownCase{"Missing", [](const std::string&, const std::string& file) { fs::remove(file); },
                        NavMeshSource::Baked, 0},
        ShippedTownCase{"OfAnotherTown",   // Made before the town last changed: under another hash
                        [](const std::string& folder, const std::string& file) { fs::rename(file, folder + "/0123456789abcdef.bin"); },
                        NavMeshSource::Baked, 0},
        ShippedTownCase{"Damaged",
                        [](const std::string&, const std::string& file) {
                          std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
                          f.seekp(200);
                          f.put('\x5a');
                        },
                        NavMeshSource::Baked, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
