#include "app/autoplay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "app/player_view.h"
#include "content/game_ui.h"
#include "content/map.h"
#include "content/menu_scene.h"
#include "enemies/health_manager.h"
#include "game/fund_system.h"
#include "platform/core/time.h"
#include "platform/device/service_overlay.h"
#include "platform/input/input.h"
#include "weapons/shop_detector.h"
#include "weapons/weapon_base.h"

namespace ob::app {
namespace ui = content::ui_paths;
namespace {

constexpr int kTapFinger = 7;
constexpr int kLookFinger = 2;
constexpr Key kWalkKeys[4] = {Key::W, Key::A, Key::S, Key::D};
constexpr float kEngageDistance = 15.0f; // Nearer than this it keeps its distance; further it walks up
constexpr float kKeepAway = 9.0f;        // The distance it keeps from enemies while kiting
constexpr float kLookGain = 0.35f;       // Look drag in pixels per pixel the target is off the middle
constexpr float kTurnScreens = 0.0625f;  // Look drag a frame while the target is off screen, in screen heights (7.5 degrees)
constexpr float kThumbTurnScreens = 0.02f;   // The novice's thumb: 2.4 degrees a frame, about 140 a second
constexpr float kDegreesPerScreen = 120.0f;  // Degrees of turn a drag of one screen height gives
constexpr float kNoviceReaction = 0.4f;  // Seconds before the novice turns to an enemy it has just noticed
constexpr float kNoviceAimError = 4.0f;  // Degrees off the mark when it first aims
constexpr float kStandOff = 1.3f;        // Where it stands in front of a shop item (its eye within reach of the counter)
constexpr float kArrivedAtStall = 4.0f;   // Metres from an ammunition stall where the arrow's way ends
constexpr float kErrandSeconds = 45.0f;  // Game time an errand may take before it gives up on it
constexpr float kMemorySeconds = 12.0f;  // How long where an enemy was last seen is worth a walk
constexpr int kGuessedPrice = 100;       // What it reckons an item it has not priced costs

// What the bot has learnt of the guns: their names on the label, best last, and the shop item
// that sells each.
struct GunFacts {
  const char* name;
  const char* shopKind;
};
constexpr GunFacts kGuns[] = {
    {"Glock", nullptr},
    {"M870", "WEAPON_M870"},
    {"MP5K", "WEAPON_MP5K"},
    {"AKM", "WEAPON_AKM"},
};
constexpr int kGunCount = 4;

int gunRank(const std::string& label) {
  for (int i = kGunCount - 1; i >= 0; --i)
    if (label.rfind(kGuns[i].name, 0) == 0) return i;
  return 0;
}

int gunRankOfKind(const std::string& kind) {
  for (int i = kGunCount - 1; i > 0; --i)
    if (kind == kGuns[i].shopKind) return i;
  return 0;
}

int leadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  return i < text.size() ? std::atoi(text.c_str() + i) : -1;
}

// The price on a shop label, "Ammunition: 90 $"; -1 without one.
int shownPrice(const std::string& text) {
  const std::size_t dollar = text.rfind('$');
  const std::size_t colon = text.rfind(':');
  if (dollar == std::string::npos || colon == std::string::npos || colon > dollar) return -1;
  return leadingNumber(text.substr(colon));
}

Vec3 flat(Vec3 v) { return Vec3{v.x, 0.0f, v.z}; }

Vec3 flatDirection(Vec3 v) {
  const Vec3 f = flat(v);
  return f.length() > 1e-4f ? f.normalized() : Vec3{};
}

// Fast enemies are shot first: a dog counts as nearer than it is.
float threatDistance(const SeenEnemy& e) { return e.distance * (e.dog ? 0.6f : 1.0f); }

}  // namespace

bool parseSkill(const std::string& name, Skill& out) {
  if (name == "expert") return out = Skill::Expert, true;
  if (name == "novice") return out = Skill::Novice, true;
  return false;
}

Autoplay::Autoplay(InputSystem& input, int missions, int endlessSeconds, Skill skill)
    : input_(input),
      skill_(skill),
      missionsWanted_(std::max(1, missions)),
      endlessSeconds_(static_cast<float>(std::max(0, endlessSeconds))),
      tracing_(std::getenv("OB_AUTOPLAY_TRACE") != nullptr) {}

Autoplay::Place Autoplay::place() const {
  // A page in front of the game; headless it is not drawn, but the game stands still behind it.
  if (view_.shown(ServiceOverlay::kAdvertisementPath) || view_.gameHeld()) return Place::Advertisement;
  if (view_.shown(content::menu_names::kMenuUI) || view_.shown(content::menu_names::kMissionPanel)) return Place::Menu;
  if (view_.shown(ui::kLobbyUI)) return Place::Lobby;
  // Of two pop-ups open at once, the one drawn on top (game/pop_ups.h) is where it is.
  if (view_.shown(ui::kPausePop)) return Place::Paused;
  if (view_.shown(ui::kShopPop)) return Place::Shop;
  if (view_.shown(ui::kMissionCompletePop)) return Place::MissionComplete;
  if (view_.shown(ui::kGameOverPop)) return Place::GameOver;
  if (view_.shown(ui::kRevivePop)) return Place::Down;
  if (view_.shown(ui::kInGameUI)) return Place::Play;
  return Place::Elsewhere;   // Loading, or between scenes: it waits for play
}

void Autoplay::beforeFrame() {
  if (finished_) return;
  if (fingerUpIn_ >= 0 && fingerUpIn_-- == 0) input_.scriptTouchUp(kTapFinger);
  if (keyUp_ >= 0) input_.scriptKey(static_cast<Key>(keyUp_), false), keyUp_ = -1;
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  view_.refresh();
  const Place now = place();
  // A page in front of the game: nothing moves behind it, and what was under it goes on after.
  if (now == Place::Advertisement) {
    releaseAll();
    advertisementStep();
    return;
  }
  if (now != lastPlace_) {
    if (now == Place::Play && lastPlace_ == Place::Menu) missionStart_ = Time::time(), lastKillTime_ = Time::time();
    if (now == Place::Play && (lastPlace_ == Place::Lobby || lastPlace_ == Place::Menu || lastPlace_ == Place::Elsewhere)) {
      // A fresh scene: fresh guns, nothing seen of its enemies yet.
      lastCounter_ = readCounter().count, target_ = 0, errand_ = Errand{}, dryGuns_ = 0;
      std::fill(std::begin(damageUpgrades_), std::end(damageUpgrades_), 0);
      view_.forgetTheWorld();
      lastSeenTime_ = -1e9f, haunt_ = -1, scanUntil_ = nextScan_ = 0.0f;
    }
    if (now == Place::Down || now == Place::GameOver) ++deaths_, ++missionDeaths_, ++deathsSinceKill_, standingStill_ = false;
    // Down again and again without a kill (dry and held on the bridge, cornered in a crowd): as a
    // player would, it starts the mission again from the pause pop-up once play is back.
    if (now == Place::Play && deathsSinceKill_ >= 4) {
      std::printf("autoplay: mission %d: down %d times without a kill; starting the mission again\n", mission_, deathsSinceKill_);
      std::fflush(stdout);
      deathsSinceKill_ = 0;
      restartWanted_ = true;
    }
    if (lastPlace_ == Place::Down && now == Place::Play) ++revives_;
    if (lastPlace_ == Place::Shop && shopStage_ == 2 && now == Place::Play) {
      ++videoPurchases_;
      if (const int rank = gunRankOfKind(errand_.kind); rank > 0) ownedGuns_ |= 1 << rank;
      errand_ = Errand{};
    }
    if (lastPlace_ == Place::Shop && now == Place::Play) leaveShop();
    if (now != Place::Play) releaseAll();
    if (now == Place::Shop) shopStage_ = 0, shopFrames_ = 0;
    if (now == Place::MissionComplete) missionDone();
    lastPlace_ = now;
    if (finished_) return;
  }
  switch (now) {
    case Place::Menu: menuStep(); break;
    case Place::Play: playStep(); break;
    case Place::Shop: shopStep(); break;
    case Place::MissionComplete: popUpStep(ui::kMissionContinue); break;
    case Place::Down: popUpStep(ui::kReviveButton); break;
    case Place::GameOver: popUpStep(ui::kGameOverRestart); break;
    case Place::Paused:
      if (closing_) tap(ui::kPauseMenu);
      else if (restartWanted_) restartWanted_ = false, tap(ui::kPauseRestart);
      else tap(ui::kPauseResume);
      break;
    case Place::Advertisement:
    case Place::Lobby:
    case Place::Elsewhere: break;
  }
  checkStuck();
}

// The menu: the play button opens the missions; the newest one open is tapped.
void Autoplay::menuStep() {
  if (closing_) {   // A few frames for the menu's first frame and the store
    if (++menuFrames_ > 10) finished_ = true;
    return;
  }
  if (!view_.shown(content::menu_names::kMissionPanel)) {
    tap(content::menu_names::kPlay);
    return;
  }
  for (int m = 10; m >= 1; --m) {
    const std::string tile = std::string(content::menu_names::kMissionGrid) + "/Mission" + std::to_string(m);
    if (!view_.buttonReady(tile)) continue;
    mission_ = m;
    tap(tile);
    return;
  }
}

void Autoplay::popUpStep(std::string_view button) {
  if (view_.buttonReady(button)) tap(button);
}

// A test advertisement drawn over the window: closed once its countdown is over, as a player would
// (closing it earlier would forfeit the reward).
void Autoplay::advertisementStep() {
  const std::string countdown = view_.label(ServiceOverlay::kAdvertisementCountdownPath);
  if (countdown.rfind("Reward earned", 0) == 0 || countdown.rfind("Close when", 0) == 0) tap(ServiceOverlay::kAdvertisementClosePath);
}

void Autoplay::missionDone() {
  // Won on the bridge, the player stands behind gates that no longer open, far from every shop:
  // the next mission is started again from the pause pop-up, which begins it in the laboratory.
  if (bridgeMission()) restartWanted_ = true;
  objective_ = view_.label(ui::kMissionObjective);
  const int counter = readCounter().count;
  if (counter > lastCounter_) kills_ += counter - lastCounter_, missionKills_ += counter - lastCounter_;
  // The winning kill starts the counter over at once, so it is never shown: the target tells it.
  if (const int unseen = lastTarget_ - lastShownKills_; lastTarget_ > 0 && unseen > 0) kills_ += unseen, missionKills_ += unseen;
  lastCounter_ = 0;
  lastTarget_ = 0;
  lastShownKills_ = 0;
  ++missionsDone_;
  std::printf("autoplay: mission %d done in %.1f s of game time, kills %d, deaths %d, \"%s\", gun \"%s\"\n", mission_,
              Time::time() - missionStart_, missionKills_, missionDeaths_, lastFund_.c_str(), lastGun_.c_str());
  std::fflush(stdout);
  missionKills_ = 0;
  missionDeaths_ = 0;
  missionStart_ = Time::time();
  lastKillTime_ = Time::time();
  ++mission_;
  if (missionsDone_ >= missionsWanted_) {
    // Mission 10 won: the endless game follows when wanted. Either way the pop-up's continue is
    // tapped, and a few frames let the store write the mission.
    tap(ui::kMissionContinue);
    if (mission_ > 10 && endlessSeconds_ > 0.0f) endless_ = true;
    else closing_ = true;
  }
}

void Autoplay::playStep() {
  if (closing_) {   // Done: back to the main menu, which also notes the newest mission reached
    tap(ui::kPauseButton);
    return;
  }
  if (!view_.hasEyes()) return;
  if (endless_) {
    if (endlessEnd_ < 0.0f) endlessEnd_ = Time::time() + endlessSeconds_, missionStart_ = Time::time();
    if (Time::time() >= endlessEnd_) {
      std::printf("autoplay: endless play for %.1f s of game time, kills %d, deaths %d, \"%s\", gun \"%s\"\n",
                  Time::time() - missionStart_, missionKills_, missionDeaths_, lastFund_.c_str(), lastGun_.c_str());
      std::fflush(stdout);
      releaseAll();
      closing_ = true;
      return;
    }
  }
  if (restartWanted_) {
    tap(ui::kPauseButton);
    return;
  }
  if (Time::frameCount() % 8 == 0 || hud_.gun.empty()) readHud();
  const Vec3 eye = view_.eye();
  const Vec3 feet = eye - Vec3{0.0f, 1.6f, 0.0f};
  chooseTarget();
  if (tracing_ && Time::frameCount() % 120 == 0) trace(eye);
  handleGun();

  // Once in a run, when no death has come by itself, the expert stands still in the open until
  // it goes down, so that the revive is played too.
  if (skill_ == Skill::Expert && !fallenOnPurpose_ && deaths_ == 0 && mission_ >= 3 && missionKills_ >= 3 && errand_.how == Buy::None) {
    fallenOnPurpose_ = true;
    standingStill_ = true;
  }
  if (standingStill_) {
    walk(Vec3{});
    look(eye + flat(view_.forward()) + Vec3{0.0f, 2.0f, 0.0f});   // Looks at the sky: no shot
    if (Time::time() - lastKillTime_ > 60.0f) standingStill_ = false;
    return;
  }
  if (Time::frameCount() % 30 == 0) checkFooting(eye), checkFiring(eye);
  if (leaveFrames_ > 0) {   // Steps back from the counter so the shop does not open again at once
    --leaveFrames_;
    walk(leaveDirection_);
    if (const SeenEnemy* t = target()) aimAt(*t);
    else look(eye + leaveDirection_);
    return;
  }
  if (unstick(feet)) return;
  if (--thinkIn_ <= 0) {
    thinkIn_ = 30;
    if (errand_.how == Buy::None) startErrand(nextErrand());
  }
  if (errand_.how != Buy::None) runErrand(feet, eye);
  else if (bridgeMission()) toTheBridge(feet, eye);
  else fight(feet);
}

// Back from the shop pop-up: on to the next purchase (looking off the counter first, so that the
// next item opens the pop-up again), or a few steps away from the counter.
void Autoplay::leaveShop() {
  readHud();
  startErrand(nextErrand());
  if (errand_.how != Buy::None) {
    lookAwayFrames_ = 20;
    return;
  }
  leaveDirection_ = flatDirection(-view_.forward());
  leaveFrames_ = 45;
}

// Standing lower than the eye height (revived inside a crowd, the player can end up half in the
// ground, where the gun's sight meets the ground): a jump, at most every three seconds.
void Autoplay::checkFooting(Vec3 eye) {
  standingLow_ = view_.standingLow(eye);
  if (standingLow_ && Time::time() - lastJump_ > 3.0f) pressKey(static_cast<int>(Key::Space)), lastJump_ = Time::time();
}

// A gun with rounds that has not fired through fifteen seconds of enemies in reach, while the
// player stands too low or with an enemy at arm's length, cannot fire from where the player
// stands: the mission is started again from the pause pop-up.
void Autoplay::checkFiring(Vec3 eye) {
  if (hud_.loaded != lastLoaded_ || hud_.loaded <= 0) {
    lastLoaded_ = hud_.loaded;
    notFiring_ = 0.0f;
    return;
  }
  if ((standingLow_ && nearestDistance_ < 15.0f) || nearestDistance_ < 4.0f) notFiring_ += 0.5f;   // Checked every half second
  if (notFiring_ < 15.0f) return;
  std::printf("autoplay: mission %d: the gun has not fired for 15 s with enemies in reach, at (%.1f, %.1f, %.1f); starting the mission again\n",
              mission_, eye.x, eye.y, eye.z);
  std::fflush(stdout);
  notFiring_ = 0.0f;
  restartWanted_ = true;
}

void Autoplay::readHud() {
  hud_.health = leadingNumber(view_.label(game::kHealthTextPath));
  lastFund_ = view_.label(game::FundSystem::kFundTextPath);
  hud_.fund = std::max(0, leadingNumber(lastFund_));
  const std::string gun = view_.label(game::kWeaponNameTextPath);
  if (gun != hud_.gun) magazine_ = 0;
  if (!gun.empty()) hud_.gun = gun, lastGun_ = gun;
  const std::string ammo = view_.label(game::kAmmoTextPath);
  if (std::sscanf(ammo.c_str(), "%d / %d", &hud_.loaded, &hud_.reserve) != 2) hud_.loaded = -1, hud_.reserve = -1;
  magazine_ = std::max(magazine_, hud_.loaded);
  const KillCounter shownCounter = readCounter();
  // A kill counter without a target is endless play (a game started at it, as the benchmark does).
  if (!endless_ && !closing_ && endlessSeconds_ > 0.0f && shownCounter.shown && shownCounter.target == 0) endless_ = true;
  const int counter = shownCounter.count;
  if (const int target = shownCounter.target; target > 0) {   // The most shown of this target, across tries
    lastShownKills_ = target == lastTarget_ ? std::max(lastShownKills_, counter) : counter;
    lastTarget_ = target;
  }
  if (counter < lastCounter_) lastCounter_ = counter;   // A fresh scene after "try again"
  if (counter > lastCounter_) {
    deathsSinceKill_ = 0;
    kills_ += counter - lastCounter_;
    missionKills_ += counter - lastCounter_;
    lastKillTime_ = Time::time();
  }
  lastCounter_ = counter;
}

// Of the enemies seen, the nearest (dogs counted nearer) is the target, the greatest threat; one
// at arm's length is turned to even when only heard.
void Autoplay::chooseTarget() {
  nearestDistance_ = 1e9f;
  nearestSeen_ = false;
  const SeenEnemy* best = nullptr;
  for (const SeenEnemy& e : view_.enemies()) {
    if (e.distance < nearestDistance_) nearestDistance_ = e.distance, nearestAt_ = e.position, nearestSeen_ = e.seen;
    if (e.seen && (!best || threatDistance(e) < threatDistance(*best))) best = &e;
  }
  if (nearestDistance_ < 1e8f) lastSeenAt_ = nearestAt_, lastSeenTime_ = Time::time();
  const SeenEnemy* current = target();
  // The target is kept while it stays in sight, unless another is much nearer.
  if (current && current->seen && (!best || threatDistance(*best) > threatDistance(*current) - 3.0f)) return;
  target_ = best ? best->id : 0;
}

const SeenEnemy* Autoplay::target() const { return target_ ? view_.enemy(target_) : nullptr; }

// Seen enemies far off are walked up to along the mesh; near ones are kept at a distance while the
// gun fires at the target (the expert backs off into open ground, the novice straight back from
// the nearest). One only heard is turned to; with none about it searches.
void Autoplay::fight(Vec3 feet) {
  const SeenEnemy* t = target();
  if (nearestDistance_ > 1e8f) {
    search(feet);
    return;
  }
  if (skill_ == Skill::Novice) {
    const bool turning = t && !view_.onScreen(t->aim);
    if (Time::time() >= nextPause_) pauseUntil_ = Time::time() + 0.8f, nextPause_ = Time::time() + 4.0f + static_cast<float>(random_() % 300) * 0.01f;
    if (nearestDistance_ < 6.0f) {
      walk(flatDirection(feet - nearestAt_));   // Backs off from the nearest
    } else if (nearestDistance_ > 12.0f && !turning && Time::time() >= pauseUntil_) {
      if (thinkIn_ % 15 == 0) heading_ = steer(feet, nearestAt_);
      walk(heading_);
    } else {
      walk(Vec3{});   // Stands and shoots, or stops to look
    }
  } else if (nearestDistance_ > kEngageDistance || !t) {
    if (thinkIn_ % 15 == 0) heading_ = steer(feet, nearestAt_);
    walk(heading_);
  } else {
    if (thinkIn_ % 6 == 0) heading_ = kiteDirection(feet, Vec3{});
    walk(heading_);
  }
  if (t) aimAt(*t);
  else look(nearestAt_ + Vec3{0.0f, 1.0f, 0.0f});   // Turns toward what it hears
}

// Nothing seen or heard: to where an enemy was last about, else the rounds of the places the
// enemies come out of, turning round on the spot now and then to look.
void Autoplay::search(Vec3 feet) {
  const Vec3 eye = view_.eye();
  const float now = Time::time();
  if (now < scanUntil_) {
    if (skill_ == Skill::Novice) walk(Vec3{});
    else walk(heading_);
    look(eye + view_.right() * 2.0f + flat(view_.forward()));
    return;
  }
  if (now >= nextScan_) {
    // A full turn: the expert's takes under a second, the novice's thumb a few.
    scanUntil_ = now + (skill_ == Skill::Novice ? 3.0f : 1.0f);
    nextScan_ = scanUntil_ + 7.0f;
    return;
  }
  Vec3 goal = lastSeenAt_;
  const std::optional<Vec3> door = view_.labArrowShown() ? view_.landmark(content::anchors::kLabDoor) : std::nullopt;
  const std::optional<Vec3> inside = view_.landmark(content::anchors::kPlayerSpawnLab);
  if (door && inside && now - lastSeenTime_ > kMemorySeconds) {
    goal = flat(*door - feet).length() > 3.0f ? *door : *inside;   // The arrow says the laboratory: in through its door
  } else if (now - lastSeenTime_ > kMemorySeconds || flat(lastSeenAt_ - feet).length() < 2.5f) {
    const std::vector<Vec3> haunts = view_.enemyHaunts(feet);
    if (haunts.empty()) {
      walk(Vec3{});
      look(eye + view_.right() * 2.0f + flat(view_.forward()));
      return;
    }
    if (haunt_ < 0 || haunt_ >= static_cast<int>(haunts.size())) {
      haunt_ = 0;   // The nearest first, then round them in order
      float best = 1e9f;
      for (int i = 0; i < static_cast<int>(haunts.size()); ++i)
        if (const float d = flat(haunts[static_cast<std::size_t>(i)] - feet).length(); d < best) best = d, haunt_ = i;
    }
    if (flat(haunts[static_cast<std::size_t>(haunt_)] - feet).length() < 4.0f) {
      haunt_ = (haunt_ + 1) % static_cast<int>(haunts.size());
      nextScan_ = now;   // Arrived: a look round
    }
    goal = haunts[static_cast<std::size_t>(haunt_)];
  }
  goTo(feet, goal);
  look(eye + (heading_.length() > 0.1f ? heading_ : flat(view_.forward())));
}

// Twelve directions around, each scored by how far it keeps from the enemies, how much open
// ground lies ahead (no corners) and how little it turns from the last choice.
Vec3 Autoplay::kiteDirection(Vec3 feet, Vec3 goal) const {
  Vec3 best = heading_;
  float bestScore = -1e9f;
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * 0.5235988f;
    const Vec3 dir{std::cos(a), 0.0f, std::sin(a)};
    const float free = view_.freeAhead(feet, dir, 7.0f);
    if (free < 1.2f) continue;
    const Vec3 p = feet + dir * std::min(free - 0.6f, 2.5f);
    float score = free * 0.8f + 1.5f * dot(dir, heading_);
    for (const SeenEnemy& e : view_.enemies()) {
      const float d = flat(p - e.position).length();
      if (d < kKeepAway) score -= (kKeepAway - d) * (kKeepAway - d) * 0.6f;
    }
    if (goal.length() > 0.1f) {
      score += 8.0f * dot(dir, goal);   // On an errand: the way there counts most
    } else {
      const float toNearest = flat(p - nearestAt_).length();
      if (toNearest > kKeepAway + 3.0f) score -= (toNearest - kKeepAway - 3.0f) * 0.8f;   // Not too far either
    }
    if (score > bestScore) bestScore = score, best = dir;
  }
  return best;
}

// Walking that gets nowhere for two seconds (a wall, a crowd): a sidestep for a second or two.
bool Autoplay::unstick(Vec3 feet) {
  const bool walking = keys_[0] || keys_[1] || keys_[2] || keys_[3];
  stillSeconds_ = walking ? stillSeconds_ + Time::deltaTime() : 0.0f;
  if (!walking || flat(feet - lastPosition_).length() > 1.0f) stillSeconds_ = 0.0f, lastPosition_ = feet;
  if (unstickFrames_ > 0) {
    --unstickFrames_;
    walk(unstickDirection_);
    if (const SeenEnemy* t = target()) aimAt(*t);
    return true;
  }
  if (stillSeconds_ <= 2.0f) return false;
  const Vec3 h = heading_.length() > 0.1f ? heading_ : Vec3{1.0f, 0.0f, 0.0f};
  unstickDirection_ = (kills_ + deaths_ + static_cast<int>(Time::time())) % 2 ? Vec3{h.z, 0.0f, -h.x} : Vec3{-h.z, 0.0f, h.x};
  unstickFrames_ = 60 + 30 * (deaths_ % 3);
  stillSeconds_ = 0.0f;
  lastPosition_ = feet;
  return true;
}

// Reloads in quiet moments and changes to another gun when this one is dry.
void Autoplay::handleGun() {
  if (reloadWait_ > 0) --reloadWait_;
  if (hud_.loaded < 0 || reloadWait_ > 0) return;
  const int rank = gunRank(hud_.gun);
  if (hud_.loaded > 0 || hud_.reserve > 0) dryGuns_ &= ~(1 << rank);
  else dryGuns_ |= 1 << rank;
  if (hud_.loaded == 0 && hud_.reserve == 0 && (ownedGuns_ & ~dryGuns_) != 0 && view_.shown(ui::kSwitchWeaponButton)) {
    tap(ui::kSwitchWeaponButton);   // On to a gun that still has rounds
    reloadWait_ = 120;
    hud_.gun.clear();
    return;
  }
  // A better gun of its own with rounds left, not in hand (after a revive, or a switch when dry
  // that rounds have since come back to): the switch goes on round the guns to it.
  const int better = ownedGuns_ & ~dryGuns_ & ~((2 << rank) - 1);
  if (better != 0 && nearestDistance_ > 6.0f && view_.shown(ui::kSwitchWeaponButton)) {
    tap(ui::kSwitchWeaponButton);
    reloadWait_ = 120;
    hud_.gun.clear();
    return;
  }
  if (hud_.reserve > 0 && magazine_ > 0 && hud_.loaded < magazine_ / 2 && nearestDistance_ > 10.0f) {
    tap(ui::kReloadButton);
    reloadWait_ = 180;
  }
}

// What an item costs with the gun in hand, as the shop's label last said; a guess before.
int Autoplay::priceOf(const std::string& kind) const {
  const std::string key = kind + "|" + kGuns[gunRank(hud_.gun)].name;
  for (const auto& [k, price] : prices_)
    if (k == key) return price;
  const int upgrades = kind == "UPGRADE_DAMAGE" ? damageUpgrades_[gunRank(hud_.gun)] : 0;
  return kGuessedPrice * (upgrades + 1);
}

// The price the label shows for the item of the errand, remembered for the gun in hand.
void Autoplay::readPrice(std::string_view path) {
  const int price = shownPrice(view_.label(path));
  if (price < 0 || errand_.kind.empty()) return;
  const std::string key = errand_.kind + "|" + kGuns[gunRank(hud_.gun)].name;
  for (auto& [k, p] : prices_)
    if (k == key) {
      p = price;
      return;
    }
  prices_.emplace_back(key, price);
}

// What is worth a walk to the shop now: a better gun it has seen on show (free through a video),
// ammunition running low (money, or a video when dry and broke), a damage upgrade with money to
// spare. Dry with no stall in mind, it follows the arrow the game lays on the ground.
Autoplay::Errand Autoplay::nextErrand() const {
  if (hud_.loaded < 0 || hud_.gun.empty() || Time::time() < noErrandsUntil_) return {};
  const Vec3 feet = view_.eye() - Vec3{0.0f, 1.6f, 0.0f};
  const int rank = gunRank(hud_.gun);
  const bool calm = nearestDistance_ > 8.0f;
  for (int better = kGunCount - 1; better > rank; --better)
    if (ownedGuns_ & (1 << better)) continue;
    else if (const SeenShopItem* item = shopItem(kGuns[better].shopKind, feet); item && calm) return {item->id, item->kind, Buy::Video};
  const bool low = hud_.reserve >= 0 && hud_.reserve < std::max(magazine_, 6) * 2;
  const bool dry = hud_.reserve == 0 && hud_.loaded <= std::max(1, magazine_ / 4);
  const bool lastMagazine = hud_.reserve >= 0 && hud_.reserve < std::max(magazine_, 6);
  if ((low && calm) || lastMagazine || dry) {
    const Buy how = hud_.fund >= priceOf("AMMO") ? Buy::Money : dry ? Buy::Video : Buy::None;
    const SeenShopItem* stall = shopItem("AMMO", feet);
    if (how != Buy::None && stall) return {stall->id, stall->kind, how};
    if (how != Buy::None && dry && view_.arrowWay()) return {0, "AMMO", how};
  }
  const int upgrades = damageUpgrades_[rank];
  if (bridgeMission()) return {};   // The bridge first: the shop after
  if (calm && upgrades < 10 && hud_.fund >= priceOf("UPGRADE_DAMAGE") + priceOf("AMMO") + 60)
    if (const SeenShopItem* item = shopItem("UPGRADE_DAMAGE", feet)) return {item->id, item->kind, Buy::Money};
  return {};
}

void Autoplay::startErrand(Errand errand) {
  errand_ = std::move(errand);
  atItemSeconds_ = 0.0f;
  errandStart_ = errandCheck_ = Time::time();
  errandDistance_ = 1e9f;
  goal_ = Vec3{};
}

// The nearest shop item of a kind it remembers seeing.
const SeenShopItem* Autoplay::shopItem(const char* kind, Vec3 from) const {
  if (!kind) return nullptr;
  const SeenShopItem* best = nullptr;
  float bestDistance = 1e9f;
  const std::uintptr_t avoided = Time::time() < avoidUntil_ ? avoid_ : 0;
  for (const SeenShopItem& o : view_.shopItems()) {
    if (o.kind != kind || o.id == avoided) continue;
    const float d = flat(o.position - from).length();
    if (d < bestDistance) bestDistance = d, best = &o;
  }
  return best;
}

// Walks to the spot in front of the item and aims at it; the pop-up that opens does the rest
// (shopStep). Enemies met on the way are shot at.
void Autoplay::runErrand(Vec3 feet, Vec3 eye) {
  const SeenShopItem* item = errand_.item ? view_.shopItem(errand_.item) : nullptr;
  const Vec3 at = item ? item->position : Vec3{};
  const Vec3 stand = at + (item ? item->facing * kStandOff : Vec3{});
  const float d = item ? flat(stand - feet).length() : 1e9f;
  // Dry, it follows the arrow the game lays on the ground, which leads round walls and shut gates
  // to the nearest stall in reach (not always the nearest one as the crow flies): the stall it
  // arrives at is the one it buys from. The straight distance may grow on that way, so it is not
  // held against the stall.
  const std::optional<Vec3> arrow = view_.arrowWay();
  const bool following = arrow && d > 3.0f && errand_.kind == "AMMO";
  if (following && Time::frameCount() % 30 == 0)
    if (const SeenShopItem* stall = shopItem("AMMO", feet); stall && stall->id != errand_.item && flat(stall->position - feet).length() < kArrivedAtStall)
      errand_.item = stall->id, item = stall;
  if (following) errandStart_ = errandCheck_ = Time::time();
  // Progress is checked every ten seconds: an item it gets no nearer to (behind a closed door) is
  // left alone for a while.
  if (item && !following && Time::time() - errandCheck_ > 10.0f) {
    if (d > 3.0f && d > errandDistance_ - 2.0f) avoid_ = errand_.item, avoidUntil_ = Time::time() + 90.0f, item = nullptr;
    errandCheck_ = Time::time();
    errandDistance_ = d;
  }
  if ((!item && !following) || Time::time() - errandStart_ > kErrandSeconds) {
    if (Time::time() - errandStart_ > kErrandSeconds) noErrandsUntil_ = Time::time() + 30.0f;   // Out of reach for now
    errand_ = Errand{};
    return;
  }
  if (following) {
    heading_ = *arrow;   // Nothing to shoot with: straight through whatever is about
    walk(heading_);
    look(eye + heading_ * 3.0f);
    return;
  }
  if (lookAwayFrames_ > 0) {
    --lookAwayFrames_;
    walk(flatDirection(stand - at));
    look(eye + flatDirection(stand - at) * 3.0f + Vec3{0.0f, 1.5f, 0.0f});
    return;
  }
  if (d < 6.0f) readPrice(ui::kItemTitle);
  if (d > 0.5f) {
    travel(feet, stand);
    if (const SeenEnemy* t = target(); t && d > 4.0f) aimAt(*t);
    else look(d < 6.0f ? at + Vec3{0.0f, 0.25f, 0.0f} : eye + heading_);
    return;
  }
  walk(Vec3{});
  look(at + Vec3{0.0f, 0.25f, 0.0f});
  atItemSeconds_ += Time::deltaTime();
  if (atItemSeconds_ > 2.0f) atItemSeconds_ = 0.0f, lookAwayFrames_ = 20;   // The pop-up did not open: look off and back
}

// The shop pop-up (time stands still in it). On an errand: F buys the aimed-at item with money
// when the price on the pop-up is within the fund, or the video button takes it free; then back.
// Any other time it backs out at once.
void Autoplay::shopStep() {
  ++shopFrames_;
  if (errand_.how == Buy::None || shopStage_ == 9 || shopFrames_ > 2400) {
    shopStage_ = 9;
    errand_ = Errand{};
    tap(ui::kShopBack);
    return;
  }
  if (shopStage_ == 0) {
    readHud();
    readPrice(ui::kShopItemTitle);
    fundBefore_ = hud_.fund;
    videoTries_ = 0;
    if (errand_.how == Buy::Money) {
      if (priceOf(errand_.kind) > hud_.fund) {   // Dearer than it thought
        shopStage_ = 9;
        return;
      }
      pressKey(static_cast<int>(Key::F));
      shopStage_ = 1;
      waitFrames_ = 4;
    } else {
      popUpStep(ui::kShopVideoBuy);
      shopStage_ = 2;
    }
  } else if (shopStage_ == 1) {
    readHud();
    if (hud_.fund < fundBefore_) {
      ++moneyPurchases_;
      if (errand_.kind == "UPGRADE_DAMAGE") ++damageUpgrades_[gunRank(hud_.gun)];
    }
    shopStage_ = 9;
  } else if (shopStage_ == 2 && view_.label(game::kShopNoticeTextPath) == game::kOwnedWeaponWarning) {
    if (const int rank = gunRankOfKind(errand_.kind); rank > 0) ownedGuns_ |= 1 << rank;   // The shop says it is ours
    shopStage_ = 9;
  } else if (shopStage_ == 2 && shopFrames_ % 600 == 0) {
    // The video (a second to load, a few to watch) closes the pop-up when its reward arrives; one
    // that never came is asked for again.
    if (++videoTries_ > 2) {
      if (errand_.how == Buy::Video && hud_.fund >= priceOf(errand_.kind)) errand_.how = Buy::Money;   // Pays instead
      shopStage_ = errand_.how == Buy::Money ? 0 : 9;
      return;
    }
    popUpStep(ui::kShopVideoBuy);
  }
}

void Autoplay::trace(Vec3 eye) const {
  int seen = 0;
  for (const SeenEnemy& e : view_.enemies()) seen += e.seen ? 1 : 0;
  std::fprintf(stderr,
               "autoplay trace: t=%.0f mission %d eye=(%.1f %.1f %.1f) kills=%d hp=%d fund=%d ammo=%d/%d gun=%s seen=%d heard=%d nearest=%.1f m at (%.1f %.1f %.1f) "
               "target=%s errand=%s shops=%zu haunt=%d\n",
               Time::time(), mission_, eye.x, eye.y, eye.z, lastCounter_, hud_.health, hud_.fund, hud_.loaded, hud_.reserve, hud_.gun.c_str(), seen,
               static_cast<int>(view_.enemies().size()) - seen, nearestDistance_, nearestAt_.x, nearestAt_.y, nearestAt_.z, target_ ? "yes" : "-",
               errand_.how != Buy::None ? errand_.kind.c_str() : "-", view_.shopItems().size(), haunt_);
  if (nearestDistance_ < 4.0f && !nearestSeen_) std::fprintf(stderr, "autoplay trace: unseen%s\n", view_.describeUnseen().c_str());
}

void Autoplay::checkStuck() {
  if (lastPlace_ == Place::Menu || finished_) return;
  if (Time::time() - lastKillTime_ < kStuckSeconds) return;
  const Vec3 at = view_.hasEyes() ? view_.eye() : Vec3{};
  static constexpr const char* kPlaces[] = {"menu", "lobby", "play", "shop", "mission complete", "down", "game over", "paused", "advertisement", "elsewhere"};
  std::printf("autoplay: stuck in mission %d (%s): no kill for %.0f s of game time, at (%.1f, %.1f, %.1f), kill counter \"%s\"\n",
              mission_, kPlaces[static_cast<int>(lastPlace_)], kStuckSeconds, at.x, at.y, at.z, view_.label(ui::kKills).c_str());
  std::fflush(stdout);
  releaseAll();
  finished_ = true;
  status_ = 3;
}

void Autoplay::pressKey(int key) {
  input_.scriptKey(static_cast<Key>(key), true);
  keyUp_ = key;
}

// Walks toward a place along the mesh, round the enemies near the way.
void Autoplay::travel(Vec3 feet, Vec3 to) {
  if (nearestDistance_ < 6.0f && flat(to - feet).length() > 3.0f) {
    if (thinkIn_ % 15 == 0 || goal_.length() < 0.1f) goal_ = steer(feet, to);
    if (thinkIn_ % 6 == 0) heading_ = kiteDirection(feet, goal_);
    walk(heading_);
  } else {
    goTo(feet, to);
  }
}

// The fifth mission is the bridge fight, as the mission list and the last objective tell a player
// (the objective is not shown again when the game starts anew at that mission).
bool Autoplay::bridgeMission() const {
  return mission_ == kBridgeMission || objective_.find("bridge") != std::string::npos;
}

// The bridge mission: it walks onto the bridge, where the fight starts (and holds it still), and
// shoots what comes over it.
void Autoplay::toTheBridge(Vec3 feet, Vec3 eye) {
  const std::optional<Vec3> deck = view_.landmark(content::anchors::kBridge);
  if (!deck) {
    fight(feet);
    return;
  }
  if (flat(*deck - feet).length() < 3.0f && nearestDistance_ > 1e8f) {
    search(feet);   // On the deck: looks round for what comes
    return;
  }
  travel(feet, *deck);
  if (const SeenEnemy* t = target()) aimAt(*t);
  else if (nearestDistance_ < 1e8f) look(nearestAt_ + Vec3{0.0f, 1.0f, 0.0f});
  else look(eye + (heading_.length() > 0.1f ? heading_ : Vec3{0.0f, 0.0f, 1.0f}));
}

void Autoplay::goTo(Vec3 feet, Vec3 to) {
  const float d = flat(to - feet).length();
  if (d < 3.0f) {
    heading_ = flatDirection(to - feet);
  } else if (thinkIn_ % 15 == 0 || heading_.length() < 0.1f) {
    heading_ = steer(feet, to);
  }
  walk(heading_);
}

bool Autoplay::tap(std::string_view path) {
  const std::optional<Vec2> at = view_.buttonMiddle(path);
  if (!at || fingerUpIn_ >= 0) return false;
  input_.scriptTouchDown(kTapFinger, *at);
  fingerUpIn_ = 0;   // Lifts on the next frame
  waitFrames_ = 3;   // Lets the interface answer before looking again
  return true;
}

void Autoplay::walk(Vec3 worldDirection) {
  bool want[4] = {false, false, false, false};
  if (view_.hasEyes() && worldDirection.length() > 0.1f) {
    const Vec3 d = flat(worldDirection).normalized();
    const float ahead = dot(d, flatDirection(view_.forward()));
    const float side = dot(d, flatDirection(view_.right()));
    want[0] = ahead > 0.38f;
    want[2] = ahead < -0.38f;
    want[1] = side < -0.38f;
    want[3] = side > 0.38f;
  }
  for (int i = 0; i < 4; ++i)
    if (want[i] != keys_[i]) input_.scriptKey(kWalkKeys[i], want[i]), keys_[i] = want[i];
  // The expert runs (shift) when enemies are close or the way is long; the novice never does.
  const bool moving = want[0] || want[1] || want[2] || want[3];
  const bool run = skill_ == Skill::Expert && moving && (nearestDistance_ < 8.0f || (errand_.how != Buy::None && lookAwayFrames_ == 0));
  if (run != running_) input_.scriptKey(Key::LeftShift, run), running_ = run;
}

// The novice's aim: it turns to an enemy it has just noticed only after its reaction time, and
// lands a few degrees off, closing on the mark over a second or so while its hand wanders a little.
void Autoplay::aimAt(const SeenEnemy& enemy) {
  if (skill_ == Skill::Expert) {
    look(enemy.aim);
    return;
  }
  const float now = Time::time();
  if (enemy.id != noticed_) {
    noticed_ = enemy.id;
    noticedAt_ = now;
    std::uniform_real_distribution<float> error(-kNoviceAimError, kNoviceAimError);
    aimError_ = Vec2{error(random_), error(random_) * 0.5f};
  }
  if (now - noticedAt_ < kNoviceReaction) {
    look(view_.eye() + view_.forward() * 10.0f);   // Not yet: keeps looking where it looked
    return;
  }
  const float dt = Time::deltaTime();
  std::normal_distribution<float> wander(0.0f, 0.6f);
  aimError_.x = aimError_.x * std::exp(-dt / 0.9f) + wander(random_) * dt * 3.0f;
  aimError_.y = aimError_.y * std::exp(-dt / 0.9f) + wander(random_) * dt * 1.5f;
  const float d = std::max(1.0f, enemy.distance);
  constexpr float kRadians = 0.0174533f;
  look(enemy.aim + view_.right() * (std::tan(aimError_.x * kRadians) * d) + Vec3{0.0f, std::tan(aimError_.y * kRadians) * d, 0.0f});
}

void Autoplay::look(Vec3 target) {
  if (!view_.hasEyes()) return;
  const Vec2 screen = view_.screenSize();
  const Vec2 middle{screen.x * 0.5f, screen.y * 0.5f};
  const Vec2 anchor{screen.x * 0.72f, screen.y * 0.55f};
  if (!lookDown_) {
    input_.scriptTouchDown(kLookFinger, anchor);
    lookAt_ = anchor;
    lookDown_ = true;
    return;
  }
  const float turnPixels = (skill_ == Skill::Novice ? kThumbTurnScreens : kTurnScreens) * screen.y;
  Vec2 drag;
  if (const std::optional<Vec2> s = view_.onScreen(target)) {
    drag = Vec2{(s->x - middle.x) * kLookGain, (s->y - middle.y) * kLookGain};
  } else {
    // Off screen: a full turn's drag toward its side, and the pitch brought to its height (a
    // point straight ahead at the target's elevation shows how far up or down that is).
    const Vec3 to = target - view_.eye();
    const float side = dot(to, view_.right());
    drag = Vec2{side >= 0.0f ? turnPixels : -turnPixels, 0.0f};
    const float elevation = std::atan2(to.y, std::max(0.01f, flat(to).length()));
    const Vec3 ahead = flatDirection(view_.forward());
    if (ahead.length() > 0.1f)
      if (const std::optional<Vec2> level = view_.projected(view_.eye() + (ahead * std::cos(elevation) + Vec3{0.0f, std::sin(elevation), 0.0f}) * 10.0f))
        drag.y = (level->y - middle.y) * kLookGain;
  }
  drag.x = std::clamp(drag.x, -turnPixels, turnPixels);
  drag.y = std::clamp(drag.y, -turnPixels, turnPixels);
  const Vec2 next = lookAt_ + drag;
  if (next.x < screen.x * 0.5f + 40.0f || next.x > screen.x - 40.0f || next.y < 120.0f || next.y > screen.y - 120.0f) {
    input_.scriptTouchUp(kLookFinger);   // Out of room: lifts, and lands again on the next frame
    lookDown_ = false;
    return;
  }
  input_.scriptTouchMove(kLookFinger, next);
  lookAt_ = next;
}

void Autoplay::releaseAll() {
  walk(Vec3{});
  if (lookDown_) input_.scriptTouchUp(kLookFinger);
  lookDown_ = false;
}

// Tries eight steps of two metres around `from` and keeps the one whose way to `to` along the
// streets is shortest.
Vec3 Autoplay::steer(Vec3 from, Vec3 to) {
  const Vec3 straight = flatDirection(to - from);
  Vec3 start;
  if (!view_.nearestWalkable(from, start)) return straight;
  const float here = view_.pathLength(start, to);
  if (here >= 0.0f && here < 4.0f) return straight;
  Vec3 best = straight;
  float bestLength = here >= 0.0f ? here : 1e9f;
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 0.785398f;
    const Vec3 step{std::cos(a) * 2.0f, 0.0f, std::sin(a) * 2.0f};
    Vec3 point;
    if (!view_.nearestWalkable(start + step, point)) continue;
    // A step onto ground cut off from here (inside a building's walls) would measure a short way
    // that goes nowhere: only a step a walk gets to counts.
    const float reach = view_.reaches(start, point) ? view_.pathLength(start, point) : -1.0f;
    if (reach < 0.0f || reach > 2.8f || flat(point - start).length() < 1.0f) continue;   // Not a straight step
    const float rest = view_.pathLength(point, to);
    if (rest >= 0.0f && rest + reach * 0.5f < bestLength) bestLength = rest + reach * 0.5f, best = flatDirection(point - start);
  }
  return best;
}

// "Kills: 11/12" in a mission, "Kills: 11" in endless play; nothing when the label is not shown.
Autoplay::KillCounter Autoplay::readCounter() const {
  const std::string text = view_.label(ui::kKills);
  KillCounter c;
  c.shown = !text.empty();
  std::size_t i = 0;
  while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size()) c.count = std::atoi(text.c_str() + i);
  if (const std::size_t slash = text.find('/'); slash != std::string::npos) c.target = std::atoi(text.c_str() + slash + 1);
  return c;
}

void Autoplay::printSummary(std::FILE* out) const {
  std::fprintf(out,
               "autoplay: %s: %d missions, %.1f s of game time, kills %d, deaths %d, revives %d, bought %d with money and %d by video, \"%s\", gun \"%s\"\n",
               !finished_ ? "stopped" : status_ == 0 ? "done" : "stuck", missionsDone_, Time::time(), kills_, deaths_, revives_, moneyPurchases_,
               videoPurchases_, lastFund_.c_str(), lastGun_.c_str());
  std::fflush(out);
}

std::string Autoplay::progressLine(double wallSeconds) const {
  char line[160];
  std::snprintf(line, sizeof line, "autoplay: %d missions done, %.0f s simulated in %.0f s (%.1fx real time)",
                missionsDone_, Time::time(), wallSeconds, wallSeconds > 0.0 ? Time::time() / wallSeconds : 0.0);
  return line;
}

}  // namespace ob::app
