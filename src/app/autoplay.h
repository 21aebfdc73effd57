// The autoplay: a bot that plays the game through the same input a player gives.
//
// Each frame, before the engine steps, it reads a PlayerView (player_view.h), which is all it
// knows of the game: the labels and buttons on screen, the enemies in the camera's view and in
// sight or heard close by, the shop items it has seen, and the town as a player remembers it (the
// ways along the streets, the walls). It feeds the scripted input: taps on buttons by their
// on-screen rectangles, W/A/S/D to walk, a drag on the look half of the screen to turn, F to buy.
// What it cannot see it looks around for: it turns toward what it hears, walks to where it last
// saw an enemy, and otherwise does the rounds of the places the enemies come out of.
//
// Two skills play through the same input. The expert turns at once and aims true, and keeps its
// distance from what comes near. The novice plays as a beginner with a thumb on the glass: it
// takes 0.4 s to turn toward an enemy it has just noticed, turns no faster than a thumb drags,
// aims a few degrees off and closes on the mark over a second or so, stops walking to look
// round, and backs straight off from what comes near instead of running rings round it.
//
// From the menu it opens the mission list and taps the newest mission open to it. In play it
// fights like a careful player: it walks toward enemies that are far, and keeps its distance from
// those that are near, backing off (running when they are close) into open ground while the gun
// fires by itself at the one it aims at, dogs first. It reloads in quiet moments, changes to a
// gun that still has rounds, and walks to the shop when it can afford a better gun (taken free
// through a rewarded video), ammunition or a damage upgrade (paid with money), or when it runs
// dry. It walks onto the bridge when the objective says so. It taps continue on the
// mission-complete pop-up, the revive (a test advertisement) when it goes down, "try again" on
// game over, and the close button of a test advertisement drawn in the window once its countdown
// is over. From the pause pop-up it starts a mission again when its gun cannot fire where it
// stands, when it has gone down four times without a kill (dry and held on the bridge, cornered
// in a crowd), and the mission after the bridge (the gates behind it stay shut, far from every shop).
// Once in a run, when no death came by itself, it stands still until it goes down, so that the
// revive is played too. After mission 10 it plays the endless game for a while; at the end it
// goes back to the main menu. One line a mission on standard output, a summary at the end. With
// OB_AUTOPLAY_TRACE set it also writes what it sees every two seconds to standard error.
#pragma once
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/player_view.h"
#include "platform/core/math.h"

namespace ob {
class InputSystem;
}

namespace ob::app {

enum class Skill { Expert, Novice };
bool parseSkill(const std::string& name, Skill& out);   // "expert", "novice"

class Autoplay {
 public:
  static constexpr float kStuckSeconds = 180.0f;   // Game time without a kill that counts as stuck

  // missions: missions to play; endlessSeconds: game time of endless play after mission 10 (0: none).
  Autoplay(InputSystem& input, int missions, int endlessSeconds = 120, Skill skill = Skill::Expert);

  void beforeFrame();                  // Looks at the screen and feeds this frame's input
  bool finished() const { return finished_; }
  int exitStatus() const { return status_; }   // 0: every mission played; 3: stuck
  void printSummary(std::FILE* out) const;
  std::string progressLine(double wallSeconds) const;   // Missions done, simulated time, speed

 private:
  enum class Place { Menu, Lobby, Play, Shop, MissionComplete, Down, GameOver, Paused, Advertisement, Elsewhere };
  enum class Buy { None, Money, Video };
  struct Errand {                      // The next thing to buy at the shop
    std::uintptr_t item = 0;           // A shop item it has seen (player_view.h)
    std::string kind;
    Buy how = Buy::None;
  };
  struct Hud {                         // The labels of the in-game interface, read a few times a second
    int health = 100;
    int fund = 0;
    int loaded = -1;                   // Rounds in the magazine; -1 unknown
    int reserve = -1;
    std::string gun;
  };

  Place place() const;
  void menuStep();
  void playStep();
  void popUpStep(std::string_view button);
  void advertisementStep();
  void shopStep();
  void missionDone();
  void checkStuck();

  // Playing.
  void readHud();
  void leaveShop();
  void checkFooting(Vec3 eye);
  void checkFiring(Vec3 eye);
  void chooseTarget();                 // The enemy to aim at among those seen
  const SeenEnemy* target() const;
  void fight(Vec3 feet);
  void search(Vec3 feet);              // Nothing seen: turns to what it hears, looks round, does the rounds
  void runErrand(Vec3 feet, Vec3 eye);
  void handleGun();
  Vec3 kiteDirection(Vec3 feet, Vec3 goal) const;   // goal: the way of an errand, or none
  Errand nextErrand() const;
  void startErrand(Errand errand);
  const SeenShopItem* shopItem(const char* kind, Vec3 from) const;
  int priceOf(const std::string& kind) const;        // As last read on the shop's label; a guess before
  void readPrice(std::string_view path);
  bool unstick(Vec3 feet);
  void trace(Vec3 eye) const;

  bool tap(std::string_view path);     // A finger lands on the button's middle this frame, lifts the next
  void pressKey(int key);              // A key goes down this frame and up the next
  void walk(Vec3 worldDirection);      // Holds the keys nearest that direction in the view
  void look(Vec3 target);              // Drags the look finger toward the target
  void aimAt(const SeenEnemy& enemy);  // look() with the skill's reaction and aim
  void releaseAll();
  Vec3 steer(Vec3 from, Vec3 to);      // A direction that shortens the path on the mesh
  void goTo(Vec3 feet, Vec3 to);
  void travel(Vec3 feet, Vec3 to);
  bool bridgeMission() const;
  void toTheBridge(Vec3 feet, Vec3 eye);       // Walks there along the mesh, stopping on the spot
  struct KillCounter {
    bool shown = false;                // The label is on screen
    int count = 0;                     // Its leading number
    int target = 0;                    // The number after the slash; 0 without one (endless play)
  };
  KillCounter readCounter() const;     // The kill counter label, read once

  InputSystem& input_;
  PlayerView view_;
  Skill skill_ = Skill::Expert;
  std::mt19937 random_{20270101u};
  int missionsWanted_ = 10;
  float endlessSeconds_ = 120.0f;
  bool tracing_ = false;               // OB_AUTOPLAY_TRACE: what it sees, every two seconds
  int missionsDone_ = 0;
  static constexpr int kBridgeMission = 5;
  int mission_ = 0;                    // The mission tapped in the menu, then counted on
  int kills_ = 0;                      // Over the run
  int missionKills_ = 0;
  int deaths_ = 0;
  int missionDeaths_ = 0;
  int deathsSinceKill_ = 0;            // Goes down again and again without a kill: starts the mission again
  int lastCounter_ = 0;
  int lastTarget_ = 0;                 // The kill counter's target as last shown (0: none)
  int lastShownKills_ = 0;             // The highest count shown against it
  float lastKillTime_ = 0.0f;
  float missionStart_ = 0.0f;
  bool endless_ = false;               // Mission 10 is won: plays on until endlessEnd_
  float endlessEnd_ = -1.0f;
  bool closing_ = false;               // The last mission is won: ends in the main menu
  int menuFrames_ = 0;
  bool finished_ = false;
  int status_ = 0;
  int fingerUpIn_ = -1;                // Frames until the tapping finger lifts
  int keyUp_ = -1;                     // The pressed key, lifted on the next frame
  int waitFrames_ = 0;                 // Frames to wait before looking again (after a tap)
  bool lookDown_ = false;
  Vec2 lookAt_;
  bool keys_[4] = {false, false, false, false};   // W A S D
  bool running_ = false;               // Shift held
  Place lastPlace_ = Place::Elsewhere;

  // What it sees in play.
  std::string objective_;              // The next mission's objective, read on the mission-complete pop-up
  Hud hud_;
  std::uintptr_t target_ = 0;          // The enemy it aims at
  float nearestDistance_ = 1e9f;       // Of the enemies seen or heard
  Vec3 nearestAt_;
  bool nearestSeen_ = false;
  Vec3 lastSeenAt_;                    // Where an enemy was last seen or heard
  float lastSeenTime_ = -1e9f;
  int haunt_ = -1;                     // The place of the rounds it walks to
  float scanUntil_ = 0.0f;             // Turning round on the spot until then
  float nextScan_ = 0.0f;
  Vec3 heading_;                       // The walking direction, chosen a few times a second
  int thinkIn_ = 0;
  Vec3 lastPosition_;
  float stillSeconds_ = 0.0f;
  int unstickFrames_ = 0;
  Vec3 unstickDirection_;
  int reloadWait_ = 0;
  int ownedGuns_ = 1;                  // By rank: the pistol, and the guns taken by video (the switch cycles through them)
  int dryGuns_ = 0;                    // By rank: guns seen with no rounds left
  bool restartWanted_ = false;         // Starts the mission again from the pause pop-up
  float lastJump_ = 0.0f;
  bool standingLow_ = false;           // The eye stands lower above the ground than it should
  int lastLoaded_ = -1;                // The magazine as last seen
  float notFiring_ = 0.0f;             // Seconds with enemies about since the magazine last changed
  int magazine_ = 0;                   // The most rounds seen in the current gun's magazine
  std::string lastFund_, lastGun_;

  // The novice's hand.
  std::uintptr_t noticed_ = 0;         // The enemy it is about to turn to
  float noticedAt_ = 0.0f;
  Vec2 aimError_;                      // Degrees off the mark, right and up
  float pauseUntil_ = 0.0f;            // Stands still to look until then
  float nextPause_ = 0.0f;

  // Shopping.
  Errand errand_;
  std::vector<std::pair<std::string, int>> prices_;   // "AMMO|Glock" -> 90, as the label showed
  int leaveFrames_ = 0;                // Steps away from the counter after a visit
  Vec3 leaveDirection_;
  int lookAwayFrames_ = 0;             // Looks off the counter so the next item opens the pop-up again
  float atItemSeconds_ = 0.0f;
  int shopStage_ = 0;                  // Steps through a visit to the shop pop-up
  int shopFrames_ = 0;
  int fundBefore_ = 0;                 // The fund before a purchase with money
  float errandStart_ = 0.0f;
  float errandCheck_ = 0.0f;           // When the progress toward the item was last measured
  float errandDistance_ = 1e9f;
  Vec3 goal_;                          // The way along the mesh to the item
  std::uintptr_t avoid_ = 0;           // An item it could not get to, left alone until avoidUntil_
  float avoidUntil_ = 0.0f;
  float noErrandsUntil_ = 0.0f;
  int damageUpgrades_[4] = {0, 0, 0, 0};   // Bought for each gun, by its rank
  int videoTries_ = 0;
  int moneyPurchases_ = 0;
  int videoPurchases_ = 0;
  int revives_ = 0;
  bool fallenOnPurpose_ = false;       // The one time it stands still until it goes down
  bool standingStill_ = false;
};

}  // namespace ob::app
