// Full-screen advertisements on the real game scene, with the real services and the test
// advertisements' page waiting for its Close button as a player's does: while the page is up the
// game stands still, and what the page reported takes effect on the first frame after it closes.
// Played as a player meets them: taps through the input service on the pop-ups and the page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/game_scene.h"
#include "content/input_bindings.h"
#include "content/menu_scene.h"
#include "enemies/chasing.h"
#include "enemies/enemy_spawner.h"
#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/device/device_services.h"
#include "platform/device/service_settings.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "weapons/weapon_base.h"
#include "content/game_scene_fixture.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

constexpr const char* kPage = "ServiceOverlay/Advertisement";
constexpr const char* kPageCountdown = "ServiceOverlay/Advertisement/Countdown";
constexpr const char* kPageClose = "ServiceOverlay/Advertisement/Close";
constexpr const char* kRevivePop = "UI/InGameUI/RevivePop";
constexpr const char* kReviveButton = "UI/InGameUI/RevivePop/Window/ReviveButton";
constexpr const char* kCompletePop = "UI/InGameUI/MissionCompletePop";
constexpr const char* kFreeItemButton = "UI/InGameUI/MissionCompletePop/Window/UpgradeButton";
constexpr const char* kCountdown = "UI/InGameUI/Countdown";

bool onScreen(std::string_view path) {
  const GameObject* o = findObject(path);
  return o && o->activeInHierarchy();
}

std::string label(std::string_view path) {
  const GameObject* o = findObject(path);
  const Text* t = o && o->activeInHierarchy() ? o->getComponent<Text>() : nullptr;
  return t ? t->text : std::string();
}

class AdPageTest : public GameSceneFixture {
 public:
  using EngineTest::advance;
  using EngineTest::frame;

  AdPageTest() : GameSceneFixture(AdPages::WaitForClose, MenuScene::Real) {}

  void load(int mission) {
    Settings::setInt(game::saved::kLevel, mission);
    engine.loadSceneNow(game::kGameScene);
    frame();
  }
  // A finger lands on the middle of the object and lifts, as a player taps it.
  void tap(std::string_view path) {
    const GameObject* o = findObject(path);
    ASSERT_TRUE(o && o->activeInHierarchy()) << "nothing to tap at " << path;
    input.scriptTouchDown(7, o->getComponent<RectTransform>()->screenRect().center());
    frame();
    input.scriptTouchUp(7);
    frame();
  }
  // Frames until `done` holds, at most `seconds` of frames; false when it never did.
  bool until(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }

  game::GameManager& gm() { return *game::GameManager::Instance; }
  game::GameProgression& gp() { return *game::GameProgression::Instance; }
  GameObject& player() { return *gm().Player; }
  float health() { return player().getComponent<game::HealthManager>()->health; }

  // The player never shoots; three zombies of the first wave are brought to him and kept there
  // until he is down.
  std::vector<game::Chasing*> zombiesAtThePlayer() {
    std::vector<game::WeaponBase*> guns;
    player().getComponentsInChildren<game::WeaponBase>(guns);
    for (game::WeaponBase* gun : guns) gun->IsEnabled(false);
    std::vector<game::Chasing*> zombies;
    until([&] {
      zombies.clear();
      for (game::Chasing* c : findComponents<game::Chasing>())
        if (c->gameObject().activeInHierarchy() && zombies.size() < 3) zombies.push_back(c);
      return zombies.size() == 3;
    }, 30.0f);
    EXPECT_EQ(zombies.size(), 3u) << "the first wave did not come";
    bringTo(zombies);
    return zombies;
  }
  void bringTo(const std::vector<game::Chasing*>& zombies) {
    const Vec3 at = player().transform().position();
    float side = -1.0f;
    for (game::Chasing* z : zombies) {
      if (!z->gameObject().activeInHierarchy()) continue;
      const Vec3 spot = at + Vec3{side, 0.0f, 1.2f};
      side += 1.0f;
      NavMeshAgent* agent = z->gameObject().getComponent<NavMeshAgent>();
      if (!agent || !agent->warp(spot)) z->transform().setPosition(spot);
    }
  }
  void goDown() {
    const std::vector<game::Chasing*> zombies = zombiesAtThePlayer();
    ASSERT_TRUE(until([&] { return onScreen(kRevivePop); }, 60.0f)) << "three zombies did not bring him down";
  }

  // The page comes up for a video asked for with `button`.
  void watchFrom(const char* button) {
    tap(button);
    ASSERT_TRUE(until([] { return onScreen(kPage); }, 3.0f)) << "no page came up";
  }
  bool rewardEarned() { return label(kPageCountdown).rfind("Reward earned", 0) == 0; }
  // Closes the page with its button; frames until it has gone, and one more: the game's first.
  void closeThePage() {
    tap(kPageClose);
    ASSERT_TRUE(until([] { return !Engine::current().gameHeld(); }, 1.0f)) << "the page did not close";
    EXPECT_FALSE(onScreen(kPage));
  }
};

struct AdPageCase {
  const char* name;
  std::function<void(AdPageTest&)> play;
};
void PrintTo(const AdPageCase& c, std::ostream* os) { *os << c.name; }

class AdPageCaseTest : public AdPageTest, public ::testing::WithParamInterface<AdPageCase> {};

TEST_P(AdPageCaseTest, TheGameWaitsForThePageAndActsOnItAfter) { GetParam().play(*this); }

// The reward comes while the page is up; the revive waits for Close, and the three seconds of
// protection count from then, with the zombies still at him.
void reviveWatchedToTheEnd(AdPageTest& t) {
  t.load(1);
  t.goDown();
  t.watchFrom(kReviveButton);
  const double gameTime = Time::time();
  ASSERT_TRUE(t.until([&] { return t.rewardEarned(); }, 7.0f));
  t.advance(5.0f);   // Reading "Reward earned" for a while before closing
  EXPECT_FALSE(t.player().activeSelf()) << "revived behind the page";
  EXPECT_EQ(Time::time(), gameTime) << "the game ran behind the page";
  t.closeThePage();
  EXPECT_TRUE(t.player().activeSelf()) << "the revive takes effect on the first frame after the page";
  EXPECT_TRUE(t.gm().isInvincible);
  t.frame();   // The player restores himself the frame after the revive
  EXPECT_EQ(t.health(), 100.0f);
  t.bringTo(findComponents<game::Chasing>());
  t.advance(2.8f);
  EXPECT_TRUE(t.gm().isInvincible) << "protected for 3 s from Close";
  EXPECT_EQ(t.health(), 100.0f) << "struck while protected";
  t.advance(0.4f);
  EXPECT_FALSE(t.gm().isInvincible);
  EXPECT_FALSE(onScreen(kRevivePop));
}

// The free item pays at Close: the next mission begins then, where the last one stood.
void freeItemFromMissionComplete(AdPageTest& t) {
  t.load(1);
  t.advance(2.0f);
  t.gm().tempKills = 0;   // As the mission's winning kill leaves it
  t.gp().MissionComplete();
  ASSERT_TRUE(t.until([] { return onScreen(kCompletePop); }, 3.0f));
  const game::EnemySpawner& spawner = *findComponent<game::EnemySpawner>();
  const float waveTimer = spawner.spawnTimer;
  const double gameTime = Time::time();
  t.watchFrom(kFreeItemButton);
  ASSERT_TRUE(t.until([&] { return t.rewardEarned(); }, 7.0f));
  t.advance(4.0f);
  EXPECT_TRUE(onScreen(kCompletePop)) << "the next mission began behind the page";
  EXPECT_EQ(Time::timeScale(), 0.0f);
  t.closeThePage();
  EXPECT_FALSE(onScreen(kCompletePop)) << "the free item takes effect on the first frame after the page";
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(t.gm().tempKills, 0);
  EXPECT_NEAR(spawner.spawnTimer, waveTimer, 0.05f) << "the next mission's wave timer ran behind the page";
  EXPECT_NEAR(Time::time(), gameTime, 0.05);
  EXPECT_TRUE(t.player().activeSelf());
  EXPECT_EQ(t.health(), 100.0f);
  EXPECT_FALSE(onScreen(kRevivePop));
}

// Back in the menu after a game, a mission started shows an interstitial: the mission's countdown
// stands behind it and resumes where it stood.
void interstitialAtMissionStart(AdPageTest& t) {
  t.load(1);
  t.advance(0.5f);
  t.gm().Menu();
  t.advance(1.0f);
  t.tap(content::menu_names::kPlay);
  t.advance(0.5f);
  t.tap(std::string(content::menu_names::kMissionGrid) + "/Mission1");
  ASSERT_TRUE(t.until([] { return label(kCountdown).find("Begins at 10") != std::string::npos; }, 1.0f));
  const double countdownFrom = Time::time();
  ASSERT_TRUE(t.until([] { return onScreen(kPage); }, 3.0f)) << "no interstitial at the mission's start";
  const std::string count = label(kCountdown);
  const double gameTime = Time::time();
  t.advance(12.0f);   // Longer than the whole countdown
  EXPECT_EQ(label(kCountdown), count) << "the countdown ran behind the page";
  EXPECT_EQ(Time::time(), gameTime);
  t.closeThePage();
  EXPECT_NEAR(Time::time(), gameTime, 0.05) << "the game went on behind the page";
  ASSERT_TRUE(t.until([] { return label(kCountdown) == "SURVIVE"; }, 11.0f));
  EXPECT_NEAR(Time::time() - countdownFrom, 10.0, 0.1) << "the countdown did not resume where it stood";
}

// Closed before its reward, the revive video pays nothing and the offer comes back.
void reviveVideoClosedEarly(AdPageTest& t) {
  t.load(1);
  t.goDown();
  t.watchFrom(kReviveButton);
  t.advance(1.0f);
  EXPECT_FALSE(t.rewardEarned());
  t.closeThePage();
  EXPECT_TRUE(onScreen(kRevivePop)) << "the offer did not come back on the first frame after the page";
  EXPECT_FALSE(t.player().activeSelf());
  t.advance(2.0f);
  EXPECT_TRUE(onScreen(kRevivePop)) << "its countdown starts over";
}

// A video whose load never answers: the offer comes back after a few seconds, as after any
// failed load, instead of leaving the player down with nothing on screen.
void reviveVideoThatNeverLoads(AdPageTest& t) {
  Settings::setString(services::kAdTestLoadDelay.key, "1000000000");
  t.load(1);
  t.goDown();
  t.tap(kReviveButton);
  EXPECT_FALSE(onScreen(kRevivePop)) << "hidden while the video loads";
  EXPECT_TRUE(t.until([] { return onScreen(kRevivePop); }, 8.0f)) << "the offer never came back";
  EXPECT_FALSE(onScreen(kPage));
  EXPECT_FALSE(t.player().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, AdPageCaseTest,
                         ::testing::Values(AdPageCase{"ReviveVideoWatchedToTheEnd", reviveWatchedToTheEnd},
                                           AdPageCase{"FreeItemVideoFromMissionComplete", freeItemFromMissionComplete},
                                           AdPageCase{"InterstitialAtMissionStart", interstitialAtMissionStart},
                                           AdPageCase{"ReviveVideoClosedEarly", reviveVideoClosedEarly},
                                           AdPageCase{"ReviveVideoThatNeverLoads", reviveVideoThatNeverLoads}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
