// Scene start: the player created at the normal or the laboratory spawn point, the laboratory
// set up before the spawner runs, and the spawner given the player to chase.
#include <gtest/gtest.h>

#include "enemies/enemy_spawner.h"
#include "game/network_manager.h"
#include "game_fixture.h"

namespace ob::test {
namespace {

// Records whether the laboratory had been set up when the spawner first ran.
class SpawnerProbe : public Component {
 public:
  bool sawLab = false;
  bool started = false;
  void start() override {
    started = true;
    // The null check leaves sawLab false when no progression is registered, so a false value alone
    // does not show that the probe ran; started settles that.
    sawLab = GameProgression::Instance && GameProgression::Instance->isLab;
  }
};

// One row: the two stored values the scene starts from, and whether the player is expected at the
// laboratory.
struct StartCase {
  const char* name;
  int labUnlocked;
  int level;
  bool inLab;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class NetworkManagerTest : public GameTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(NetworkManagerTest, CreatesThePlayerAndStartsTheSpawner) {
  const StartCase& c = GetParam();
  // Both values go into the store before the scene is built, so they are already there when its
  // components start.
  setInt(saved::kLabUnlocked, c.labUnlocked);
  setInt(saved::kLevel, c.level);
  NetworkManager* network = nullptr;
  SpawnerProbe* probe = nullptr;
  build([&] {
    makeSounds();
    makeGameManager();
    // With the reference emptied here, the later check on gm->Player passes only if the scene
    // start fills it in.
    gm->Player = nullptr;
    makeProgression();
    network = gm->gameObject().addComponent<NetworkManager>();
    GameObject* playerTemplate = createTemplate("Player");
    playerTemplate->tag = std::string(tags::kPlayer);
    playerTemplate->addComponent<HealthManager>();
    giveFootsteps(*playerTemplate->addComponent<game::Player>());
    network->player = playerTemplate;
    network->spawnPoint = createObject("SpawnPoint");
    network->spawnPoint->transform().setPosition({1, 0, 2});
    network->spawnPoint_Lab = createObject("SpawnPoint_Lab");
    // The two spawn points lie far apart, and this one is also turned by 90 degrees, so a player
    // placed at the wrong point cannot pass the checks.
    network->spawnPoint_Lab->transform().setPosition({50, 0, 60});
    network->spawnPoint_Lab->transform().setEulerAngles({0, 90, 0});
    network->enemySpawner = createObject("EnemySpawner");
    network->enemySpawner->addComponent<EnemySpawner>();
    probe = network->enemySpawner->addComponent<SpawnerProbe>();
    // Switched off while the scene is built. The test expects it on afterwards, so the scene start
    // has to activate it.
    network->enemySpawner->setActive(false);
    network->lobbyCam = createObject("LobbyCam");
    network->lobbyUI = createObject("LobbyUI");
    network->inGameUI = popUp("InGameUI");
  });
  frames(2);
  // A fatal assertion, because the next line dereferences the player.
  ASSERT_TRUE(network->playerObj);
  GameObject& player = *network->playerObj;
  // The suffix shows that the player is an instance of the template and not the template itself.
  EXPECT_EQ(player.name, "Player(Clone)");
  EXPECT_EQ(gm->Player.get(), &player);
  const Vec3 expected = c.inLab ? Vec3{50, 0, 60} : Vec3{1, 0, 2};
  EXPECT_NEAR(distance(player.transform().position(), expected), 0.0f, 1e-4f);
  if (c.inLab) {
    EXPECT_NEAR(player.transform().eulerAngles().y, 90.0f, 1e-3f);
  }
  EXPECT_EQ(gp->isLab, c.inLab);
  EXPECT_FALSE(network->lobbyCam->activeSelf());
  EXPECT_FALSE(network->lobbyUI->activeSelf());
  EXPECT_TRUE(network->inGameUI->activeSelf());
  EXPECT_TRUE(network->enemySpawner->activeSelf());
  EXPECT_EQ(network->enemySpawner->getComponent<EnemySpawner>()->target.get(), &player);
  // Checked beside sawLab because in the normal cases a probe that never ran would also hold the
  // expected false.
  EXPECT_TRUE(probe->started);
  EXPECT_EQ(probe->sawLab, c.inLab);   // The laboratory start comes before the spawner's first frame
  EXPECT_EQ(engine.world().contentErrorCount(), 0);   // The created player is complete
}

// The laboratory needs both the unlock and a fitting level: unlocked at 4 is still a normal start,
// 5 and 11 lead to the laboratory, and 99 falls back to the normal point.
const StartCase kStartCases[] = {
    {"FreshInstall", 0, 1, false},
    {"LabLockedAtMissionFive", 0, 5, false},
    {"LabOpenAtMissionFour", 1, 4, false},
    {"LabOpenAtMissionFive", 1, 5, true},
    {"LabOpenInEndlessPlay", 1, 11, true},
    {"LabOpenWithADamagedLevel", 1, 99, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, NetworkManagerTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SceneLoadTest : public GameTest {};

// Every load of the game scene registers its own singletons; the old ones read empty.
TEST_F(SceneLoadTest, EveryLoadRegistersItsOwnSingletons) {
  // The builder runs again at every load of the scene, which is how the restart below gets a
  // second set of objects.
  engine.registerScene(kGameScene, [this] {
    makeSounds();
    makeGameManager();
    makeProgression();
  });
  engine.loadSceneNow(kGameScene);
  frame();
  // These references keep pointing at the first load's objects. They are asserted non-empty before
  // the restart, otherwise finding them empty afterwards would prove nothing.
  const Ref<GameManager> firstManager = GameManager::Instance;
  const Ref<GameProgression> firstProgression = GameProgression::Instance;
  ASSERT_TRUE(firstManager && firstProgression && GlobalSoundManager::Instance);
  gm->Restart();
  frame();
  EXPECT_FALSE(firstManager);
  EXPECT_FALSE(firstProgression);
  ASSERT_TRUE(GameManager::Instance && GameProgression::Instance && GlobalSoundManager::Instance);
  EXPECT_EQ(GameManager::Instance->Kills, 0);
  EXPECT_EQ(GameProgression::Instance->Level, 1);
}

}  // namespace
}  // namespace ob::test
