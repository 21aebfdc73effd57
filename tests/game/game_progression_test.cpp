// Missions: completion on the target kill, the pop-up, gun unlocks and the laboratory, the
// interstitial after even missions, endless play, the completion guard, new-creature cues,
// laboratory starts, the bridge fight and its kill count, and the table checks.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "enemies/chasing.h"
#include "platform/render/camera.h"
#include "platform/render/tween_fov.h"

namespace ob::test {
namespace {

// Shared base of the mission suites. A test stores the level and unlocks first, builds the scene,
// which takes its starting mission from them, wins through completeMission(), and then steps time
// past the one-second delay to the pop-up. NextMission() closes the pop-up and lets time run
// again.
class GameProgressionTest : public GameTest {
 protected:
  // Plays the current mission to its target kill; the bridge mission is won by ending its fight.
  void completeMission() {
    // The bridge mission needs its own branch because ordinary kills never complete it. In the
    // other missions the target is read once, before the first kill, so a later change of level
    // can't alter how many kills are made.
    if (gp->Level != game::GameProgression::kBridgeMission) {
      kill(gp->MissionTarget());
      return;
    }
    // BridgeSequenceEnd() does nothing unless a fight is on, and a fight holds the player still.
    // Clearing CanMove puts the scene in that state without playing the release sequence.
    gm->CanMove = false;
    gp->BridgeSequenceEnd();
  }
  std::string objectiveShown() const { return gp->ObjectiveText->getComponent<Text>()->text; }
};

TEST_F(GameProgressionTest, TargetKillOpensThePopUpOneSecondLaterWithTimeFrozen) {
  setInt(saved::kLevel, 3);
  makeFlowScene();
  kill(4);
  EXPECT_EQ(gm->tempKills, 4);
  kill();   // The fifth of five
  // The completing kill clears the mission counter at once, while the total in Kills keeps
  // growing. The level, by contrast, stays at 3 until the pop-up opens.
  EXPECT_EQ(gm->tempKills, 0);
  EXPECT_EQ(gm->Kills, 5);
  EXPECT_EQ(device.vibrations(), 5);
  // The two steps bracket the delay: 0.95 s is just short of one second and 1.05 s just past it.
  advance(0.95f);
  EXPECT_FALSE(gp->MissionCompletePop->activeSelf());
  EXPECT_EQ(gp->Level, 3);
  advance(0.1f);
  EXPECT_TRUE(gp->MissionCompletePop->activeSelf());
  EXPECT_TRUE(gp->CurrentMissionComplete);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(gp->Level, 4);
  EXPECT_EQ(getInt(saved::kLevel), 4);
  EXPECT_EQ(objectiveShown(), "Objective 4");
  EXPECT_TRUE(gp->UpgradeButton->interactable);
  EXPECT_FALSE(gp->isInvoking("MissionCompleteAd"));   // Mission 3 is odd: no interstitial
  frame();
  EXPECT_EQ(gm->text_TempKills->text, "Kills: 0/6");   // The counter follows the new mission

  gp->NextMission();
  EXPECT_FALSE(gp->MissionCompletePop->activeSelf());
  EXPECT_FALSE(gp->CurrentMissionComplete);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(GameProgressionTest, KillsWithVibrationOffDoNotVibrate) {
  setInt(saved::kVibration, saved::kSwitchOff);
  makeFlowScene();
  completeMission();
  EXPECT_EQ(device.vibrations(), 0);
}

// One completed mission with the gun count stored before and after it. A gun is granted only as
// the next in line: mission 5 turns 1 into 2, but leaves 3 alone because that gun is already
// owned.
struct CompletionCase {
  const char* name;
  int mission;
  int gunsBefore;
  int gunsAfter;
  bool unlockNotice;
  bool interstitial;
  const char* objective;
};
// GoogleTest finds this overload through the namespace of the struct and prints the case name in
// failure messages instead of the raw bytes. It has to stay in the same namespace as the type.
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class CompletionTest : public GameProgressionTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, RaisesLevelUnlocksGunsAndRequestsTheInterstitial) {
  const CompletionCase& c = GetParam();
  setInt(saved::kLevel, c.mission);
  setInt(saved::kGuns, c.gunsBefore);
  setInt(saved::kLabUnlocked, 1);
  makeFlowScene();
  completeMission();
  advance(1.05f);
  // An assertion that stops the test, since the checks below mean nothing if the pop-up never
  // opened.
  ASSERT_TRUE(gp->MissionCompletePop->activeSelf());
  EXPECT_EQ(getInt(saved::kLevel), c.mission + 1);
  EXPECT_EQ(getInt(saved::kGuns), c.gunsAfter);
  EXPECT_EQ(gp->GunUnlockedText->activeSelf(), c.unlockNotice);
  EXPECT_EQ(played("WeaponUnlock"), c.unlockNotice ? 1 : 0);
  EXPECT_EQ(objectiveShown(), c.objective);

  // The interstitial request waits out the frozen pop-up: half a second after continuing.
  EXPECT_EQ(gp->isInvoking("MissionCompleteAd"), c.interstitial);
  // Three real seconds pass while the time scale is 0, so a pending request must neither fire nor
  // be dropped. For an odd mission the same check shows that none appears late.
  advance(3.0f);
  EXPECT_EQ(gp->isInvoking("MissionCompleteAd"), c.interstitial);
  gp->NextMission();
  // After continuing, 0.45 s is still short of the half second and 0.55 s is past it. The final
  // check holds for every row: the request has either fired or never existed.
  advance(0.45f);
  EXPECT_EQ(gp->isInvoking("MissionCompleteAd"), c.interstitial);
  advance(0.1f);
  EXPECT_FALSE(gp->isInvoking("MissionCompleteAd"));
}

// Mission 4 is left to its own tests because it opens the laboratory. Mission 5 is won here
// through the bridge branch of completeMission(). After mission 10 the level is 11, which has no
// objective of its own, so the closing text is shown instead.
const CompletionCase kCompletionCases[] = {
    {"MissionOneUnlocksTheFirstGun", 1, 0, 1, true, false, "Objective 2"},
    {"ReplayOfMissionOneUnlocksNothing", 1, 2, 2, false, false, "Objective 2"},
    {"MissionTwoRequestsAnInterstitial", 2, 1, 1, false, true, "Objective 3"},
    {"MissionFiveUnlocksTheSecondGun", 5, 1, 2, true, false, "Objective 6"},
    {"MissionFiveWithAllGunsUnlocksNothing", 5, 3, 3, false, false, "Objective 6"},
    {"MissionSevenUnlocksTheThirdGun", 7, 2, 3, true, false, "Objective 8"},
    {"MissionEight", 8, 3, 3, false, true, "Objective 9"},
    {"MissionTenCompletesEverything", 10, 3, 3, false, true, "ALL MISSIONS COMPLETED"},
};
// The generator names each instance after its row. GoogleTest requires these names to be unique
// within the suite and made of letters, digits and underscores, so a new row needs such a name.
INSTANTIATE_TEST_SUITE_P(Cases, CompletionTest, ::testing::ValuesIn(kCompletionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameProgressionTest, MissionFourOpensTheLaboratoryAtOnce) {
  setInt(saved::kLevel, 4);
  makeFlowScene();
  // Everything up to the pop-up check is tested without waiting out the delay: the laboratory
  // opens on the completing kill, and the pop-up still follows a second later.
  completeMission();
  EXPECT_TRUE(gp->isLab);
  EXPECT_EQ(getInt(saved::kLabUnlocked), 1);
  EXPECT_FALSE(gm->CanSpawn);
  // The loop goes over pointers so that the members themselves are examined, and the streamed name
  // tells which object was still off.
  for (const Ref<GameObject>* o : {&gp->Lab, &gp->LabDoor, &gp->LabDoorIndicator, &gp->DoorUnlockText,
                                   &gp->LabArrowIndicator})
    EXPECT_TRUE((*o)->activeSelf()) << (*o)->name;
  frame();
  EXPECT_EQ(played("LabDoorUnlocked"), 1);
  EXPECT_FALSE(gp->MissionCompletePop->activeSelf());
  advance(1.0f);
  EXPECT_TRUE(gp->MissionCompletePop->activeSelf());
}

TEST_F(GameProgressionTest, ReplayingMissionFourOpensTheLaboratoryInTheScene) {
  setInt(saved::kLevel, 4);
  // With the unlock already stored, the objects in the newly built scene must still be switched
  // on. Opening the laboratory therefore can't depend on the stored flag being 0.
  setInt(saved::kLabUnlocked, 1);
  makeFlowScene();
  completeMission();
  EXPECT_TRUE(gp->isLab);
  EXPECT_FALSE(gm->CanSpawn);
  EXPECT_TRUE(gp->Lab->activeSelf());
  EXPECT_EQ(getInt(saved::kLabUnlocked), 1);
}

TEST_F(GameProgressionTest, AfterMissionTenPlayIsEndlessAndLevelStaysEleven) {
  setInt(saved::kLevel, 10);
  makeFlowScene();
  completeMission();
  advance(1.05f);
  EXPECT_EQ(gp->Level, 11);
  kill(3);   // Kills under the open pop-up complete nothing and read no table entry
  frame();
  EXPECT_EQ(gm->text_TempKills->text, "Kills: 3");
  gp->NextMission();
  EXPECT_TRUE(gp->UnlimitedEnemies);
  // These 40 kills add to the 3 made under the pop-up, giving 43. The counter is not reset by
  // continuing, and the two seconds that follow would reveal a wrongly scheduled completion.
  kill(40);
  advance(2.0f);
  EXPECT_EQ(gm->tempKills, 43);
  EXPECT_FALSE(gp->MissionCompletePop->activeSelf());
  EXPECT_EQ(getInt(saved::kLevel), 11);
  EXPECT_EQ(gm->text_TempKills->text, "Kills: 43");
  gp->InvokeMissionComplete();   // Even a stray completion keeps 11
  EXPECT_EQ(getInt(saved::kLevel), 11);
  EXPECT_EQ(objectiveShown(), "ALL MISSIONS COMPLETED");
}

// Mended: kills in the second before the pop-up never complete a second mission.
TEST_F(GameProgressionTest, KillsWhileACompletionIsScheduledCompleteNothingMore) {
  setInt(saved::kLevel, 1);
  makeFlowScene();
  completeMission();
  advance(0.5f);
  // A completion is already scheduled, so these kills must not schedule another. A second one
  // would show as level 3 instead of 2.
  kill(gp->MissionTarget() * 2);   // Two more targets' worth within the second
  advance(0.6f);
  EXPECT_EQ(getInt(saved::kLevel), 2);
  EXPECT_EQ(getInt(saved::kGuns), 1);
  gp->NextMission();
  advance(2.0f);
  EXPECT_EQ(getInt(saved::kLevel), 2);   // Nothing was left scheduled
  EXPECT_FALSE(gp->MissionCompletePop->activeSelf());

  completeMission();   // The next mission completes normally
  advance(1.05f);
  EXPECT_EQ(getInt(saved::kLevel), 3);
}

TEST_F(GameProgressionTest, AVideoPurchaseClosingThePopUpLetsTheNextMissionComplete) {
  makeFlowScene();
  completeMission();
  advance(1.05f);
  // What a video purchase does to the pop-up: closed, resumed, no longer complete.
  gp->MissionCompletePop->setActive(false);
  // This path bypasses NextMission(), so its effects are set by hand. Time must run again or the
  // next one-second delay would never elapse, and the completion flag must be cleared before
  // another mission can complete. Two wins from mission 1 give level 3.
  Time::setTimeScale(1.0f);
  gp->CurrentMissionComplete = false;
  completeMission();
  advance(1.05f);
  EXPECT_EQ(getInt(saved::kLevel), 3);
}

struct CueCase {
  const char* name;
  int mission;   // Completed; the stored level is then mission + 1
  int marker;    // Index of its "NewCreature-" key, or -1
};
void PrintTo(const CueCase& c, std::ostream* os) { *os << c.name; }

class NewCreatureTest : public GameProgressionTest, public ::testing::WithParamInterface<CueCase> {};

// Plays the same mission twice with the settings kept. The audio record spans both scenes, so a
// count of 1 after the replay means the cue sounded the first time and stayed silent the second.
TEST_P(NewCreatureTest, ContinuingPlaysTheCueOnceEver) {
  const CueCase& c = GetParam();
  for (int play = 0; play < 2; ++play) {
    SCOPED_TRACE(play == 0 ? "first" : "replay");
    // The level has to be stored again on each pass, because the first completion raised it. The
    // cue marker is deliberately left as the first pass stored it.
    setInt(saved::kLevel, c.mission);
    setInt(saved::kLabUnlocked, 1);
    engine.world().unloadScene();
    makeFlowScene();
    completeMission();
    advance(1.05f);
    gp->NextMission();
    frame();
    EXPECT_EQ(played("NewCreature"), c.marker >= 0 ? 1 : 0);
    if (c.marker >= 0) {
      EXPECT_EQ(getInt(saved::kNewCreature[c.marker]), 1);
    }
  }
}

// Rows are named after the mission being entered, one above the completed one. Completing 2, 4, 5
// and 8 uses markers 0 to 3 in that order; the rows with -1 must play nothing.
const CueCase kCueCases[] = {
    {"IntoMissionThree", 2, 0}, {"IntoMissionFive", 4, 1}, {"IntoMissionSix", 5, 2},
    {"IntoMissionNine", 8, 3},  {"IntoMissionFour", 3, -1}, {"IntoMissionTwo", 1, -1},
};
INSTANTIATE_TEST_SUITE_P(Cases, NewCreatureTest, ::testing::ValuesIn(kCueCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LabStartCase {
  const char* name;
  int level;
  bool canSpawn;
  bool bridgeTrigger;
  bool endless;
};
void PrintTo(const LabStartCase& c, std::ostream* os) { *os << c.name; }

class StartFromLabTest : public GameProgressionTest, public ::testing::WithParamInterface<LabStartCase> {};

TEST_P(StartFromLabTest, SetsUpTheLaboratory) {
  const LabStartCase& c = GetParam();
  setInt(saved::kLevel, c.level);
  setInt(saved::kLabUnlocked, 1);
  makeFlowScene();
  // The door and its indicator are switched on first, so the checks at the end prove that
  // StartFromLab() switched them off and not that they were off all along.
  gp->LabDoor->setActive(true);
  gp->LabDoorIndicator->setActive(true);
  gp->StartFromLab();
  EXPECT_EQ(gm->CanSpawn, c.canSpawn);
  EXPECT_EQ(gp->BridgeTrigger->activeSelf(), c.bridgeTrigger);
  EXPECT_EQ(gp->UnlimitedEnemies, c.endless);
  EXPECT_TRUE(gp->Lab->activeSelf());
  EXPECT_TRUE(gp->isLab);
  EXPECT_FALSE(gp->LabDoor->activeSelf());
  EXPECT_FALSE(gp->LabDoorIndicator->activeSelf());
}

// The three rows cover the three outcomes: the bridge mission arms the trigger and holds spawning
// back, a later mission spawns normally, and level 11 spawns without limit.
const LabStartCase kLabStartCases[] = {
    {"BridgeMission", 5, false, true, false},
    {"MissionSeven", 7, true, false, false},
    {"Endless", 11, true, false, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, StartFromLabTest, ::testing::ValuesIn(kLabStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameProgressionTest, InitialPrefValueResetsFourSettings) {
  makeFlowScene();
  // Stored after the scene is built, so that the 1 read back can only come from the reset.
  setInt(saved::kLevel, 7);
  gp->InitialPrefValue();
  EXPECT_EQ(getInt(saved::kLevel), 1);
  EXPECT_EQ(Settings::getFloat(saved::kZombieHp), 100.0f);
  EXPECT_EQ(getInt(saved::kDifficulty), 1);
  EXPECT_EQ(Settings::getFloat(saved::kZombieSpeed), 1.0f);
}

// The bridge fight with three enemies, placed in the scene and switched off.
class BridgeTest : public GameProgressionTest {
 protected:
  TweenFov* zoom = nullptr;

  // Replaces the usual flow scene with one that also has bridge enemies and a zooming camera. The
  // settings come first because building the scene reads them, and the last frame lets the
  // components start before a test acts.
  void SetUp() override {
    setInt(saved::kLevel, 5);
    setInt(saved::kLabUnlocked, 1);
    build([&] {
      makeSounds();
      makeGameManager();
      makeProgression();
      makeAds();
      makeJoystick();
      for (int i = 0; i < 3; ++i) {
        GameObject* e = enemy("BridgeZombie" + std::to_string(i));
        // The release sequence switches the enemies on one at a time, in list order, so they must
        // begin inactive for a release to be visible.
        e->setActive(false);
        gp->BridgeEnemies.push_back(e);
      }
      GameObject* camera = createObject("MainCamera");
      camera->tag = "MainCamera";
      camera->addComponent<Camera>();
      zoom = camera->addComponent<TweenFov>();
      // Kept disabled so that a playing zoom can only have been started by the sequence.
      zoom->setEnabled(false);
    });
    frame();
  }
  bool on(int i) const { return gp->BridgeEnemies[static_cast<std::size_t>(i)]->activeSelf(); }
  GameObject& bridgeEnemy(int i) { return *gp->BridgeEnemies[static_cast<std::size_t>(i)]; }
};

TEST_F(BridgeTest, AReleasedEnemyChasesThePlayer) {
  game::Chasing* chasing = bridgeEnemy(0).addComponent<game::Chasing>();
  GameObject* other = createObject("SomeoneElse");
  game::Chasing* aimed = bridgeEnemy(1).addComponent<game::Chasing>();
  aimed->target = other;   // A target the scene set is kept
  gp->BridgeSpawnSequence();
  EXPECT_EQ(chasing->target.get(), playerObject);
  // The second enemy appears after 2 s at full speed plus 5 scaled seconds at half speed, 2 + 5 /
  // 0.5 = 12 real seconds, so 13 is enough.
  advance(13.0f);
  EXPECT_TRUE(on(1));
  EXPECT_EQ(aimed->target.get(), other);
}

TEST_F(BridgeTest, ReleasesTheEnemiesInScaledTimeAfterTheSlowDown) {
  const double start = Time::unscaledTime();
  // Advances to a moment counted in real seconds from the start, not by a fixed step. Any
  // overshoot of one call is taken off the next, which keeps the narrow brackets around 2, 12 and
  // 22 s valid.
  const auto until = [&](double realSeconds) { advance(static_cast<float>(start + realSeconds - Time::unscaledTime())); };
  gp->BridgeSpawnSequence();
  EXPECT_FALSE(gm->CanMove);
  EXPECT_FALSE(mobile->v_Joystick->gameObject().activeSelf());
  EXPECT_TRUE(on(0));
  EXPECT_FALSE(on(1));
  until(1.95);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  until(2.05);   // 2 s: the slow-down, the turn and the zoom
  EXPECT_EQ(Time::timeScale(), 0.5f);
  EXPECT_TRUE(zoom->isPlaying());
  const Vec3 facing = playerObject->transform().forward();
  EXPECT_NEAR(facing.x, 1.0f, 1e-3f);   // Turned to face the zoom point at (10, 0, 0)
  until(11.95);   // 5 scaled seconds last 10 real ones
  EXPECT_FALSE(on(1));
  until(12.05);
  EXPECT_TRUE(on(1));
  // The third release is another 5 scaled seconds later, 12 + 10 = 22 real seconds.
  until(21.95);
  EXPECT_FALSE(on(2));
  until(22.05);
  EXPECT_TRUE(on(2));

  gp->BridgeSpawnSequence();   // A second call during the fight does nothing
  EXPECT_FALSE(gm->CanMove);
}

TEST_F(BridgeTest, TheLastBridgeKillEndsTheFightAndCompletesTheMission) {
  gp->BridgeSpawnSequence();
  // Passes the 2 s mark so that the fight ends at half speed, which is why the pop-up then takes
  // two real seconds instead of one.
  advance(2.1f);
  gp->CountKill(bridgeEnemy(0));
  gp->CountKill(bridgeEnemy(1));
  EXPECT_EQ(gp->BridgeKills, 2);
  EXPECT_EQ(gm->Kills, 0);   // Bridge kills count nothing else and do not vibrate
  EXPECT_EQ(device.vibrations(), 0);
  EXPECT_FALSE(gm->CanMove);
  gp->CountKill(bridgeEnemy(2));
  EXPECT_TRUE(gp->BridgeClear);
  EXPECT_TRUE(gm->CanMove);
  EXPECT_TRUE(gm->CanSpawn);
  EXPECT_TRUE(mobile->v_Joystick->gameObject().activeSelf());
  advance(2.1f);   // 1 scaled second at half speed
  EXPECT_TRUE(gp->MissionCompletePop->activeSelf());
  EXPECT_EQ(getInt(saved::kLevel), 6);
  EXPECT_EQ(getInt(saved::kGuns), 0);   // "Guns" 0 before: the second gun waits for the first
  gp->NextMission();
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

// Mended: enemies that followed the player onto the bridge do not end the fight.
TEST_F(BridgeTest, OnlyBridgeEnemiesCountTowardTheFight) {
  gp->BridgeSpawnSequence();
  // Tagged as an enemy but absent from BridgeEnemies, so membership of the list decides what
  // counts. Its five kills would otherwise end a fight of three.
  GameObject* follower = enemy("Follower");
  // The kill is reported for the child, which is not in the list itself. It must be credited to
  // the bridge enemy above it.
  GameObject* part = createObject("Body", &bridgeEnemy(0));   // Its health sits on a child object
  part->tag = std::string(tags::kEnemy);
  GameObject* player = createObject("NotAnEnemy");
  gp->CountKill(*player);   // Deaths of anything not tagged "Enemy" count nothing
  EXPECT_FALSE(gm->CanMove);
  for (int i = 0; i < 5; ++i) gp->CountKill(*follower);
  EXPECT_EQ(gp->BridgeKills, 0);
  EXPECT_EQ(gm->Kills, 0);
  EXPECT_EQ(gm->tempKills, 0);
  EXPECT_FALSE(gm->CanMove);
  gp->CountKill(*part);
  EXPECT_EQ(gp->BridgeKills, 1);
  gp->CountKill(bridgeEnemy(1));
  gp->CountKill(bridgeEnemy(2));
  EXPECT_TRUE(gp->BridgeClear);
}

TEST_F(BridgeTest, KillsBeforeTheFightCountButCompleteNothing) {
  GameObject* leftOver = enemy("LeftOverFromMissionFour");
  for (int i = 0; i < 10; ++i) gp->CountKill(*leftOver);   // More than the mission's target of kills
  EXPECT_EQ(gm->Kills, 10);
  EXPECT_EQ(gm->tempKills, 0);
  advance(1.5f);
  EXPECT_FALSE(gp->MissionCompletePop->activeSelf());
  EXPECT_EQ(gp->Level, 5);
  gp->BridgeSpawnSequence();   // The fight still decides the mission
  for (int i = 0; i < 3; ++i) gp->CountKill(bridgeEnemy(i));
  EXPECT_TRUE(gp->BridgeClear);
  EXPECT_TRUE(gm->CanSpawn);
  // The fight ended before its 2 s slow-down, so the delay runs at full speed and 1.1 s is enough
  // here.
  advance(1.1f);
  EXPECT_TRUE(gp->MissionCompletePop->activeSelf());
  EXPECT_EQ(gp->Level, 6);
}

TEST_F(BridgeTest, EndingWithoutAFightDoesNothing) {
  gp->BridgeSequenceEnd();
  EXPECT_FALSE(gp->BridgeClear);
  advance(1.5f);
  EXPECT_FALSE(gp->MissionCompletePop->activeSelf());
}

// One pair of mission tables and the number of content errors they must cause. A fault counts once
// per table, not once per missing entry: two empty tables give 2.
struct TableCase {
  const char* name;
  std::vector<int> targets;
  std::vector<std::string> objectives;
  int expectedErrors;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class MissionTableTest : public GameProgressionTest, public ::testing::WithParamInterface<TableCase> {};

// A short table is reported once when the scene is built; play never reads past it.
TEST_P(MissionTableTest, ShortTablesAreContentErrorsAndNeverReadPastTheirEnd) {
  const TableCase& c = GetParam();
  // Mission 10 uses the last entry, so a table of nine is already one short. Completing it moves
  // on to level 11, which lies past the end of even a full table.
  setInt(saved::kLevel, 10);
  build([&] {
    makeSounds();
    makeGameManager();
    makeProgression(c.targets, c.objectives);
  });
  EXPECT_EQ(engine.world().contentErrorCount(), c.expectedErrors);
  frame();
  kill(20);
  advance(1.1f);
  frame();
  gp->NextMission();
  kill(5);
  frame();
  // The count is compared again after completing, continuing and further kills, so neither the
  // counter text nor the objective may report the fault a second time during play.
  EXPECT_EQ(engine.world().contentErrorCount(), c.expectedErrors);
}

const TableCase kTableCases[] = {
    {"Complete", fixtureTargets(), fixtureObjectives(), 0},
    {"NineTargets", {3, 4, 5, 6, 7, 8, 9, 10, 11}, fixtureObjectives(), 1},
    {"NoObjectives", fixtureTargets(), {}, 1},
    {"BothEmpty", {}, {}, 2},
    {"AZeroTarget", {3, 4, 5, 6, 7, 8, 9, 10, 11, 0}, fixtureObjectives(), 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, MissionTableTest, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameProgressionTest, NonEnemyDeathsCountNothing) {
  makeFlowScene();
  gp->CountKill(*playerObject);
  EXPECT_EQ(gm->Kills, 0);
  EXPECT_EQ(gm->tempKills, 0);
  EXPECT_EQ(device.vibrations(), 0);
}

}  // namespace
}  // namespace ob::test
