// The game scene's pop-ups two at a time, on the real scene and its real services: one opens by
// what opens it in play (the pause operation the button calls, the buy control, the mission's
// completion, the player struck down, the revive offer running out), then the other is tried.
// Each row says which stay open, which one is in front (drawn on top, the one every tap of the
// others' buttons lands on), whether the revive countdown runs, and what Escape and the
// controller's Start do then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/game_scene.h"
#include "content/input_bindings.h"
#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/pop_ups.h"
#include "game/saved_progress.h"
#include "game/shared_types.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/device/device_services.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "player/mobile_manager.h"
#include "content/game_scene_fixture.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

using game::PopUp;

const char* nameOf(PopUp p) {
  switch (p) {
    case PopUp::None: return "none";
    case PopUp::Pause: return "pause";
    case PopUp::Shop: return "shop";
    case PopUp::MissionComplete: return "mission complete";
    case PopUp::GameOver: return "game over";
    case PopUp::Revive: return "revive";
  }
  return "?";
}

std::string describe(const game::OpenPopUps& open) {
  std::string text;
  for (const PopUp p : game::kFrontFirst)
    if (open.isOpen(p)) text += std::string(text.empty() ? "" : ", ") + nameOf(p);
  return text.empty() ? "none" : text;
}

bool same(const game::OpenPopUps& a, const game::OpenPopUps& b) {
  for (const PopUp p : game::kFrontFirst)
    if (a.isOpen(p) != b.isOpen(p)) return false;
  return true;
}

game::OpenPopUps openOf(const std::vector<PopUp>& popUps) {
  game::OpenPopUps open;
  for (const PopUp p : popUps) open = open.with(p);
  return open;
}

class PopUpsTest : public GameSceneFixture {
 protected:
  int warningsBefore = 0;

  PopUpsTest() {
    Settings::setInt(game::saved::kLevel, 2);
    warningsBefore = log::warningCount();
    engine.loadSceneNow(game::kGameScene);
    frame();
    advance(0.5f);
  }

  static game::GameManager& gm() { return *game::GameManager::Instance; }
  static game::GameProgression& gp() { return *game::GameProgression::Instance; }

  GameObject* rootOf(PopUp p) {
    switch (p) {
      case PopUp::Pause: return gm().PausePop.get();
      case PopUp::Shop: return gp().ShopPop.get();
      case PopUp::MissionComplete: return gp().MissionCompletePop.get();
      case PopUp::GameOver: return gm().GameOverPop.get();
      case PopUp::Revive: return gm().RevivePop.get();
      case PopUp::None: return nullptr;
    }
    return nullptr;
  }

  // What makes each pop-up come up in play.
  void bringUp(PopUp p) {
    switch (p) {
      case PopUp::Pause: gm().Pause(); break;                               // The pause button's operation
      case PopUp::Shop: game::MobileManager::Instance->BuyButton(); break;  // The buy control
      case PopUp::MissionComplete: gp().InvokeMissionComplete(); break;    // The last kill's call, due now
      case PopUp::Revive: strikeDown(); break;
      case PopUp::GameOver:
        strikeDown();
        realSeconds(gm().reviveCountdownSeconds + 0.5f);   // The offer runs out, if it is allowed to run
        break;
      case PopUp::None: break;
    }
    frame();
  }
  // The killing blow; the player finds himself dead on his next frame, whatever the time scale.
  void strikeDown() {
    if (GameObject* player = gm().Player.get())
      if (auto* health = player->getComponent<game::HealthManager>(); health && !health->IsDead()) health->ApplyDamage(1000.0f);
    frame();
  }
  // Frames of real time: the pop-ups and the revive countdown run on it, at any time scale.
  void realSeconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) frame();
  }
  void key(Key k) {
    input.scriptKey(k, true);
    frame();
    input.scriptKey(k, false);
    frame();
  }
  void pad(PadButton b) {
    input.scriptPadButton(b, true);
    frame();
    input.scriptPadButton(b, false);
    frame();
  }
  static std::string secondsShown() {
    const Text* t = game::GameManager::Instance->text_ReviveSeconds.get();
    return t ? t->text : std::string("(no label)");
  }

  // A finger put down on any button of an open pop-up lands in the front pop-up (its veil covers
  // what is below), so only the front one answers.
  void expectTapsReachOnly(PopUp front, const game::OpenPopUps& open, const std::string& row) {
    GameObject* frontRoot = rootOf(front);
    for (const PopUp p : game::kFrontFirst) {
      if (!open.isOpen(p)) continue;
      std::vector<Button*> buttons;
      rootOf(p)->getComponentsInChildren<Button>(buttons);
      for (const Button* b : buttons) {
        if (!b->gameObject().activeInHierarchy()) continue;
        const Vec2 at = b->gameObject().getComponent<RectTransform>()->screenRect().center();
        const GameObject* hit = ui.raycast(at);
        bool inFront = false;
        for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) inFront |= &t->gameObject() == frontRoot;
        EXPECT_TRUE(inFront) << row << ": a tap on " << nameOf(p) << "'s " << b->gameObject().name << " lands on "
                             << (hit ? hit->name : "nothing") << ", not the " << nameOf(front) << " pop-up in front";
      }
    }
  }
};

struct PairCase {
  PopUp first;
  PopUp second;
  std::vector<PopUp> open;             // What is open after both
  PopUp afterEscape;                   // The one in front after Escape (None: none open)
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << nameOf(c.first) << " then " << nameOf(c.second); }

class PopUpPairTest : public PopUpsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PopUpPairTest, OneInFrontAnswersAndTheRuleSaysWhatEscapeAndPauseDo) {
  const PairCase& c = GetParam();
  const std::string row = std::string(nameOf(c.first)) + " then " + nameOf(c.second);
  bringUp(c.first);
  bringUp(c.second);
  const game::OpenPopUps expected = openOf(c.open);
  const game::OpenPopUps open = game::OpenPopUps::inScene();
  ASSERT_TRUE(same(open, expected)) << row << ": open are " << describe(open) << ", wanted " << describe(expected);
  const PopUp front = game::frontPopUp(open);
  realSeconds(0.5f);   // The pop-ups have grown
  expectTapsReachOnly(front, open, row);
  EXPECT_EQ(Time::timeScale(), game::playFrozen(open) ? 0.0f : 1.0f) << row;

  // The revive countdown runs only while its pop-up is in front.
  if (open.revive) {
    const std::string before = secondsShown();
    realSeconds(1.2f);
    if (front == PopUp::Revive) EXPECT_NE(secondsShown(), before) << row << ": the countdown runs in front";
    else EXPECT_EQ(secondsShown(), before) << row << ": the countdown holds behind the " << nameOf(front) << " pop-up";
  }

  // Start on a controller presses the control drawn on top: resume in front of the pause pop-up,
  // else the pause button, which is refused while a pop-up is open.
  pad(PadButton::Start);
  game::OpenPopUps afterStart = open;
  afterStart.pause = false;   // Resumed, when the pause pop-up was in front
  if (front != PopUp::Pause) afterStart = open;
  EXPECT_TRUE(same(game::OpenPopUps::inScene(), afterStart))
      << row << ": after Start " << describe(game::OpenPopUps::inScene()) << " are open";
  if (front == PopUp::Pause) bringUp(PopUp::Pause);   // Paused again for Escape, where it may be

  // Escape backs out of the pop-up in front only, and never opens the pause pop-up over another.
  key(Key::Escape);
  const game::OpenPopUps afterEscape = game::OpenPopUps::inScene();
  EXPECT_EQ(game::frontPopUp(afterEscape), c.afterEscape)
      << row << ": after Escape " << describe(afterEscape) << " are open";
  if (c.afterEscape == PopUp::Revive) {   // Out from behind, its countdown runs again
    const std::string before = secondsShown();
    realSeconds(1.2f);
    EXPECT_NE(secondsShown(), before) << row;
  }
  EXPECT_EQ(log::warningCount(), warningsBefore) << row;
}

constexpr PopUp P = PopUp::Pause, S = PopUp::Shop, M = PopUp::MissionComplete, G = PopUp::GameOver, R = PopUp::Revive,
                N = PopUp::None;

INSTANTIATE_TEST_SUITE_P(
    EveryPair, PopUpPairTest,
    ::testing::Values(
        // Paused first: nothing opens over the pause pop-up; what arrives waits behind it.
        PairCase{P, S, {P}, N}, PairCase{P, M, {P, M}, M}, PairCase{P, R, {P, R}, R}, PairCase{P, G, {P, R}, R},
        // The shop first: pause is refused; what arrives waits behind it.
        PairCase{S, P, {S}, N}, PairCase{S, M, {S, M}, M}, PairCase{S, R, {S, R}, R}, PairCase{S, G, {S, R}, R},
        // Mission complete first: pause and the shop are refused; a death waits behind it.
        PairCase{M, P, {M}, M}, PairCase{M, S, {M}, M}, PairCase{M, R, {M, R}, M}, PairCase{M, G, {M, R}, M},
        // Down first: pause and the shop are refused; the mission's completion comes in front.
        PairCase{R, P, {R}, R}, PairCase{R, S, {R}, R}, PairCase{R, M, {M, R}, M}, PairCase{R, G, {G}, G},
        // Game over first: pause and the shop are refused; the mission's completion comes in front.
        PairCase{G, P, {G}, G}, PairCase{G, S, {G}, G}, PairCase{G, M, {M, G}, M}, PairCase{G, R, {G}, G}),
    [](const auto& info) {
      std::string name = std::string(nameOf(info.param.first)) + "Then" + nameOf(info.param.second);
      std::erase(name, ' ');
      return name;
    });

// The revive offer counts its seconds down in the ring's middle, as whole seconds left.
TEST_F(PopUpsTest, TheReviveOfferShowsTheSecondsLeft) {
  bringUp(PopUp::Revive);
  std::vector<std::string> shown{secondsShown()};
  for (int i = 0; i < 5; ++i) {
    realSeconds(1.0f);
    shown.push_back(secondsShown());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  EXPECT_TRUE(game::OpenPopUps::inScene().gameOver) << "then the game-over pop-up";
}

// Away from the game (the window loses focus, the phone goes to the background) the revive
// offer holds, and no pause pop-up opens over it; back in front of the player it runs on.
struct AwayCase {
  const char* name;
  AppEvent leave;
  AppEvent back;
};
void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

class PopUpAwayTest : public PopUpsTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(PopUpAwayTest, TheReviveCountdownHoldsWhileThePlayerIsAway) {
  bringUp(PopUp::Revive);
  realSeconds(1.2f);
  engine.sendAppEvent(GetParam().leave);
  const std::string before = secondsShown();
  realSeconds(gm().reviveCountdownSeconds + 1.0f);
  EXPECT_EQ(secondsShown(), before);
  EXPECT_TRUE(same(game::OpenPopUps::inScene(), openOf({PopUp::Revive}))) << describe(game::OpenPopUps::inScene());
  engine.sendAppEvent(GetParam().back);
  realSeconds(1.2f);
  EXPECT_NE(secondsShown(), before) << "runs on once the player is back";
}

INSTANTIATE_TEST_SUITE_P(Cases, PopUpAwayTest,
                         ::testing::Values(AwayCase{"FocusLost", AppEvent::FocusLost, AppEvent::FocusGained},
                                           AwayCase{"Background", AppEvent::EnteringBackground, AppEvent::EnteredForeground}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
