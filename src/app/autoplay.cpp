#include "app/autoplay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/shown_label.h"
#include "content/tuning.h"
#include "game/shared_types.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"
#include "weapons/shop_detector.h"

namespace ob::app {
namespace {

constexpr int kTapFinger = 7;
constexpr int kLookFinger = 2;
constexpr Key kWalkKeys[4] = {Key::W, Key::A, Key::S, Key::D};
constexpr float kSightRange = 60.0f;     // Enemies further than this are not aimed at
constexpr float kEngageDistance = 15.0f; // Nearer than this it keeps its distance; further it walks up
constexpr float kKeepAway = 9.0f;        // The distance it keeps from enemies while kiting
constexpr float kLookGain = 0.35f;       // Look drag in pixels per pixel the target is off the middle
constexpr float kTurnScreens = 0.0625f;  // Look drag a frame while the target is off screen, in screen heights (7.5 degrees)
constexpr float kStandOff = 1.3f;        // Where it stands in front of a shop item (its eye within reach of the counter)
constexpr float kArrivedAtStall = 4.0f;   // Metres from an ammunition stall where the arrow's way ends
constexpr float kErrandSeconds = 45.0f;  // Game time an errand may take before it gives up on it
constexpr const char* kShopPop = "UI/InGameUI/ShopPop";
constexpr const char* kAdPage = "ServiceOverlay/Advertisement";

// What the bot has learnt of the guns: their names on the label, best last. Their prices it reads
// from the shop's price table, as a player reads them off the shop's labels.
struct GunFacts {
  const char* name;
  const char* shopKind;   // The shop item that sells it
};
constexpr GunFacts kGuns[] = {
    {"Glock", nullptr},
    {"M870", "WEAPON_M870"},
    {"MP5K", "WEAPON_MP5K"},
    {"AKM", "WEAPON_AKM"},
};

// The price table of the tuning file; the shop's own defaults when it cannot be read.
game::ShopPrices readPrices() {
  content::Tuning tuning;
  std::string error;
  if (!content::loadTuning(content::tuningPath(), tuning, error)) return {};
  return content::shopPrices(tuning);
}
constexpr int kGunCount = 4;

int gunRank(const std::string& label) {
  for (int i = kGunCount - 1; i >= 0; --i)
    if (label.rfind(kGuns[i].name, 0) == 0) return i;
  return 0;
}

int leadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  return i < text.size() ? std::atoi(text.c_str() + i) : -1;
}

Vec3 flat(Vec3 v) { return Vec3{v.x, 0.0f, v.z}; }

Vec3 flatDirection(Vec3 v) {
  const Vec3 f = flat(v);
  return f.length() > 1e-4f ? f.normalized() : Vec3{};
}

bool isPartOf(const GameObject* part, const GameObject* whole) {
  for (const GameObject* o = part; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
    if (o == whole) return true;
  return false;
}

// The height above an enemy's origin where its body is: low for spiders and dogs, the origin
// itself for what flies.
float aimHeight(const GameObject& enemy) {
  const std::string& n = enemy.name;
  if (n.find("Drone") != std::string::npos) return 0.0f;
  if (n.find("Spider") != std::string::npos) return 0.4f;
  if (n.find("Dog") != std::string::npos) return 0.55f;
  if (n.find("Mutant") != std::string::npos) return 1.3f;
  return 1.1f;
}

// Fast enemies are shot first: a dog counts as nearer than it is.
float threatFactor(const GameObject& enemy) { return enemy.name.find("Dog") != std::string::npos ? 0.6f : 1.0f; }

Vec3 aimPoint(const GameObject& enemy) { return enemy.transform().position() + Vec3{0.0f, aimHeight(enemy), 0.0f}; }

// Free ground along a direction at knee height, up to `reach` metres.
float freeAhead(Vec3 feet, Vec3 direction, float reach) {
  RaycastHit hit;
  if (Physics::raycast(feet + Vec3{0.0f, 0.5f, 0.0f}, direction, hit, reach, TriggerMode::Ignore)) return hit.distance;
  return reach;
}

}  // namespace

Autoplay::Autoplay(InputSystem& input, int missions, int endlessSeconds)
    : input_(input),
      missionsWanted_(std::max(1, missions)),
      endlessSeconds_(static_cast<float>(std::max(0, endlessSeconds))),
      tracing_(std::getenv("OB_AUTOPLAY_TRACE") != nullptr),
      prices_(readPrices()) {
  enemies_.reserve(64);
}

// Interface objects by path, kept once found (an object a scene load destroyed is looked up
// again, a missing one every ten frames at most), so looking costs little a frame.
GameObject* Autoplay::object(const char* path) const {
  Cached* entry = nullptr;
  for (Cached& c : cache_)
    if (c.path == path) entry = &c;
  if (!entry) entry = &cache_.emplace_back(Cached{path, nullptr, 0});
  if (GameObject* o = entry->object.get()) return o;
  if (Time::frameCount() < entry->retryAt) return nullptr;
  entry->retryAt = Time::frameCount() + 10;
  const char* slash = std::strchr(path, '/');
  GameObject* root = findObject(slash ? std::string_view(path, static_cast<std::size_t>(slash - path)) : std::string_view(path));
  Transform* found = root && slash ? root->transform().find(slash + 1) : nullptr;
  GameObject* o = slash ? (found ? &found->gameObject() : nullptr) : root;
  entry->object = o;
  return o;
}

bool Autoplay::shown(const char* path) const {
  const GameObject* o = object(path);
  return o && o->activeInHierarchy();
}

std::string Autoplay::labelText(const char* path) const {
  const Text* t = shownLabel(object(path));
  return t ? t->text : std::string();
}

// The main camera, looked up again twice a second (it changes when the player goes down).
Camera* Autoplay::camera() const {
  Camera* c = camera_.get();
  if (!c || !c->isActiveAndEnabled() || Time::frameCount() >= cameraAt_) {
    c = Camera::main();
    camera_ = c;
    cameraAt_ = Time::frameCount() + 30;
  }
  return c;
}

Autoplay::Place Autoplay::place() const {
  // A page in front of the game; headless it is not drawn, but the game stands still behind it.
  if (shown(kAdPage) || Engine::current().gameHeld()) return Place::Advertisement;
  if (shown("UI/MenuUI") || shown("UI/MissionPanel")) return Place::Menu;
  if (shown("UI/LobbyUI")) return Place::Lobby;
  // Of two pop-ups open at once, the one drawn on top (game/pop_ups.h) is where it is.
  if (shown("UI/InGameUI/PausePop")) return Place::Paused;
  if (shown(kShopPop)) return Place::Shop;
  if (shown("UI/InGameUI/MissionCompletePop")) return Place::MissionComplete;
  if (shown("UI/InGameUI/GameOverPop")) return Place::GameOver;
  if (shown("UI/InGameUI/RevivePop")) return Place::Down;
  if (shown("UI/InGameUI")) return Place::Play;
  return Place::Elsewhere;
}

void Autoplay::beforeFrame() {
  if (finished_) return;
  if (fingerUpIn_ >= 0 && fingerUpIn_-- == 0) input_.scriptTouchUp(kTapFinger);
  if (keyUp_ >= 0) input_.scriptKey(static_cast<Key>(keyUp_), false), keyUp_ = -1;
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  const Place now = place();
  // A page in front of the game: nothing moves behind it, and what was under it goes on after.
  if (now == Place::Advertisement) {
    releaseAll();
    advertisementStep();
    return;
  }
  if (now != lastPlace_) {
    if (now == Place::Play && lastPlace_ == Place::Menu) missionStart_ = Time::time(), lastKillTime_ = Time::time();
    if (now == Place::Play && (lastPlace_ == Place::Lobby || lastPlace_ == Place::Menu || lastPlace_ == Place::Elsewhere))
      lastCounter_ = readCounter().count, enemies_.clear(), target_ = nullptr, errand_ = Errand{}, dryGuns_ = 0,
      std::fill(std::begin(damageUpgrades_), std::end(damageUpgrades_), 0);   // A fresh scene: fresh guns
    if (now == Place::Down || now == Place::GameOver) ++deaths_, ++missionDeaths_, standingStill_ = false;
    if (lastPlace_ == Place::Down && now == Place::Play) ++revives_;
    if (lastPlace_ == Place::Shop && shopStage_ == 2 && now == Place::Play) {
      ++videoPurchases_;
      if (errand_.item) ownedGuns_ |= 1 << gunRank(errand_.item->name.substr(std::strlen("Shop_WEAPON_")));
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
    case Place::MissionComplete: popUpStep("UI/InGameUI/MissionCompletePop/Window/ContinueButton"); break;
    case Place::Down: popUpStep("UI/InGameUI/RevivePop/Window/ReviveButton"); break;
    case Place::GameOver: popUpStep("UI/InGameUI/GameOverPop/Window/RestartButton"); break;
    case Place::Paused:
      if (closing_) tap("UI/InGameUI/PausePop/Window/MenuButton");
      else if (restartWanted_) restartWanted_ = false, tap("UI/InGameUI/PausePop/Window/RestartButton");
      else tap("UI/InGameUI/PausePop/Window/ResumeButton");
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
  if (!shown("UI/MissionPanel")) {
    tap("UI/MenuUI/Column/PlayButton");
    return;
  }
  for (int m = 10; m >= 1; --m) {
    const std::string path = "UI/MissionPanel/Window/Missions/Mission" + std::to_string(m);
    const GameObject* tile = findObject(path);
    const Button* b = tile ? tile->getComponent<Button>() : nullptr;
    if (!b || !b->interactable) continue;
    mission_ = m;
    tapObject(tile);
    return;
  }
}

void Autoplay::popUpStep(const char* button) {
  const GameObject* o = object(button);
  const Button* b = o && o->activeInHierarchy() ? o->getComponent<Button>() : nullptr;
  if (b && b->interactable) tap(button);
}

// A test advertisement drawn over the window: closed once its countdown is over, as a player would
// (closing it earlier would forfeit the reward).
void Autoplay::advertisementStep() {
  const std::string countdown = labelText("ServiceOverlay/Advertisement/Countdown");
  if (countdown.rfind("Reward earned", 0) == 0 || countdown.rfind("Close when", 0) == 0) tap("ServiceOverlay/Advertisement/Close");
}

void Autoplay::missionDone() {
  // Won on the bridge, the player stands behind gates that no longer open, far from every shop:
  // the next mission is started again from the pause pop-up, which begins it in the laboratory.
  if (bridgeMission()) restartWanted_ = true;
  objective_ = labelText("UI/InGameUI/MissionCompletePop/Window/ObjectiveText");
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
    tap("UI/InGameUI/MissionCompletePop/Window/ContinueButton");
    if (mission_ > 10 && endlessSeconds_ > 0.0f) endless_ = true;
    else closing_ = true;
  }
}

void Autoplay::playStep() {
  if (closing_) {   // Done: back to the main menu, which also notes the newest mission reached
    tap("UI/InGameUI/PauseButton");
    return;
  }
  const Camera* cam = camera();
  if (!cam) return;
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
    tap("UI/InGameUI/PauseButton");
    return;
  }
  if (Time::frameCount() % 8 == 0 || hud_.gun.empty()) readHud();
  const Vec3 eye = cam->transform().position();
  const Vec3 feet = eye - Vec3{0.0f, 1.6f, 0.0f};
  seeEnemies(eye);
  if (tracing_ && Time::frameCount() % 120 == 0) trace(eye);
  handleGun();

  // Once in a run, when no death has come by itself, it stands still in the open until it goes down.
  if (!fallenOnPurpose_ && deaths_ == 0 && mission_ >= 3 && missionKills_ >= 3 && !errand_.item) {
    fallenOnPurpose_ = true;
    standingStill_ = true;
  }
  if (standingStill_) {
    walk(Vec3{});
    look(eye + flat(cam->transform().forward()) + Vec3{0.0f, 2.0f, 0.0f});   // Looks at the sky: no shot
    if (Time::time() - lastKillTime_ > 60.0f) standingStill_ = false;
    return;
  }
  if (Time::frameCount() % 30 == 0) checkFooting(eye), checkFiring(eye);
  if (leaveFrames_ > 0) {   // Steps back from the counter so the shop does not open again at once
    --leaveFrames_;
    walk(leaveDirection_);
    if (target_) look(aimPoint(*target_));
    else look(eye + leaveDirection_);
    return;
  }
  if (unstick(feet)) return;
  if (--thinkIn_ <= 0) {
    thinkIn_ = 30;
    if (!errand_.item) startErrand(nextErrand());
  }
  if (errand_.item) runErrand(feet, eye);
  else if (bridgeMission()) toTheBridge(feet, eye);
  else fight(feet);
}

// Back from the shop pop-up: on to the next purchase (looking off the counter first, so that the
// next item opens the pop-up again), or a few steps away from the counter.
void Autoplay::leaveShop() {
  readHud();
  startErrand(nextErrand());
  if (errand_.item) {
    lookAwayFrames_ = 20;
    return;
  }
  const Camera* cam = camera();
  if (!cam) return;
  leaveDirection_ = flatDirection(-cam->transform().forward());
  leaveFrames_ = 45;
}

// Standing lower than the eye height (revived inside a crowd, the player can end up half in the
// ground, where the gun's sight meets the ground): a jump, at most every three seconds.
void Autoplay::checkFooting(Vec3 eye) {
  RaycastHit hit;
  const bool low = Physics::raycast(eye, Vec3{0.0f, -1.0f, 0.0f}, hit, 3.0f, TriggerMode::Ignore) && hit.object &&
                   hit.distance < 1.35f && !hit.object->compareTag(game::tags::kEnemy);
  standingLow_ = low;
  if (low && Time::time() - lastJump_ > 3.0f) pressKey(static_cast<int>(Key::Space)), lastJump_ = Time::time();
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
  hud_.health = leadingNumber(labelText("UI/InGameUI/CharacterStatus/HealthText"));
  hud_.fund = std::max(0, leadingNumber(labelText("UI/InGameUI/CharacterStatus/FundText")));
  lastFund_ = labelText("UI/InGameUI/CharacterStatus/FundText");
  const std::string gun = labelText("UI/InGameUI/WeaponStatus/WeaponNameText");
  if (gun != hud_.gun) magazine_ = 0;
  if (!gun.empty()) hud_.gun = gun, lastGun_ = gun;
  const std::string ammo = labelText("UI/InGameUI/WeaponStatus/AmmoText");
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
    kills_ += counter - lastCounter_;
    missionKills_ += counter - lastCounter_;
    lastKillTime_ = Time::time();
  }
  lastCounter_ = counter;
}

// Every fourth frame the list of enemies about is refreshed and the nearest one in sight chosen
// as the target; the other frames only measure the distances again.
void Autoplay::seeEnemies(Vec3 eye) {
  if (Time::frameCount() % 4 == 0) {
    enemies_.clear();
    for (GameObject* e : findAllWithTag(game::tags::kEnemy))
      if (e->activeInHierarchy()) enemies_.emplace_back(e);
  }
  nearestDistance_ = 1e9f;
  GameObject* nearest = nullptr;
  for (const Ref<GameObject>& r : enemies_) {
    GameObject* e = r.get();
    if (!e || !e->activeInHierarchy()) continue;
    const float d = (e->transform().position() - eye).length();
    if (d < nearestDistance_) nearestDistance_ = d, nearest = e, nearestAt_ = e->transform().position();
  }
  if (target_ && (!target_->activeInHierarchy() || (Time::frameCount() % 4 == 0 && !inSight(eye, *target_)))) target_ = nullptr;
  if (Time::frameCount() % 4 != 0) return;
  // The nearest few in sight: the nearest of them is the target (the greatest threat).
  GameObject* best = nullptr;
  float bestDistance = kSightRange;
  int checked = 0;
  for (const Ref<GameObject>& r : enemies_) {
    GameObject* e = r.get();
    if (!e || !e->activeInHierarchy()) continue;
    const float d = (e->transform().position() - eye).length() * threatFactor(*e);
    if (d >= bestDistance || (d > nearestDistance_ + 8.0f && checked > 2)) continue;
    ++checked;
    if (inSight(eye, *e)) best = e, bestDistance = d;
  }
  if (best) target_ = best;
  else if (!target_ && nearest && nearestDistance_ < 3.0f) target_ = nearest;   // At arm's length, whatever is in between
}

bool Autoplay::inSight(Vec3 eye, const GameObject& enemy) const {
  const Vec3 to = aimPoint(enemy) - eye;
  const float d = to.length();
  if (d > kSightRange || d < 0.01f) return d <= kSightRange;
  RaycastHit hit;
  return !Physics::raycast(eye, to * (1.0f / d), hit, d + 0.5f, TriggerMode::Ignore) || !hit.object || isPartOf(hit.object, &enemy);
}

// Far enemies are walked up to along the mesh; near ones are kept at a distance, backing off into
// open ground, while the gun fires at the target.
void Autoplay::fight(Vec3 feet) {
  const Camera* cam = camera();
  const Vec3 eye = cam->transform().position();
  if (nearestDistance_ > kEngageDistance || (!target_ && nearestDistance_ < 1e8f)) {
    if (thinkIn_ % 15 == 0) heading_ = steer(feet, nearestAt_);
    walk(heading_);
  } else if (nearestDistance_ < 1e8f) {
    if (thinkIn_ % 6 == 0) heading_ = kiteDirection(feet, Vec3{});
    walk(heading_);
  } else {
    walk(Vec3{});
  }
  if (target_) look(aimPoint(*target_));
  else if (nearestDistance_ < 1e8f) look(eye + (heading_.length() > 0.1f ? heading_ : flatDirection(nearestAt_ - eye)));
  else look(eye + cam->transform().right() + flat(cam->transform().forward()));   // Looks around
}

// Twelve directions around, each scored by how far it keeps from the enemies, how much open
// ground lies ahead (no corners) and how little it turns from the last choice.
Vec3 Autoplay::kiteDirection(Vec3 feet, Vec3 goal) const {
  Vec3 best = heading_;
  float bestScore = -1e9f;
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * 0.5235988f;
    const Vec3 dir{std::cos(a), 0.0f, std::sin(a)};
    const float free = freeAhead(feet, dir, 7.0f);
    if (free < 1.2f) continue;
    const Vec3 p = feet + dir * std::min(free - 0.6f, 2.5f);
    float score = free * 0.8f + 1.5f * dot(dir, heading_);
    for (const Ref<GameObject>& r : enemies_) {
      const GameObject* e = r.get();
      if (!e || !e->activeInHierarchy()) continue;
      const float d = flat(p - e->transform().position()).length();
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
    if (target_) look(aimPoint(*target_));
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
  if (hud_.loaded == 0 && hud_.reserve == 0 && (ownedGuns_ & ~dryGuns_) != 0 && shown("UI/InGameUI/SwitchWeaponButton")) {
    tap("UI/InGameUI/SwitchWeaponButton");   // On to a gun that still has rounds
    reloadWait_ = 120;
    hud_.gun.clear();
    return;
  }
  if (hud_.reserve > 0 && magazine_ > 0 && hud_.loaded < magazine_ / 2 && nearestDistance_ > 10.0f) {
    tap("UI/InGameUI/ReloadButton");
    reloadWait_ = 180;
  }
}

// What is worth a walk to the shop now: a better gun that the shop shows (free through a video),
// ammunition running low (money, or a video when dry and broke), a damage upgrade with money to spare.
Autoplay::Errand Autoplay::nextErrand() const {
  if (hud_.loaded < 0 || hud_.gun.empty() || Time::time() < noErrandsUntil_) return {};
  const Vec3 feet = camera()->transform().position() - Vec3{0.0f, 1.6f, 0.0f};
  const int rank = gunRank(hud_.gun);
  const game::Weapon gun = game::weaponFromName(kGuns[rank].name);
  const int ammoPrice = prices_.Ammo(gun);
  const bool calm = nearestDistance_ > 8.0f;
  for (int better = kGunCount - 1; better > rank; --better)
    if (GameObject* item = shopItem(kGuns[better].shopKind, feet); item && calm) return {item, Buy::Video};
  const bool low = hud_.reserve >= 0 && hud_.reserve < std::max(magazine_, 6) * 2;
  const bool dry = hud_.reserve == 0 && hud_.loaded <= std::max(1, magazine_ / 4);
  const bool lastMagazine = hud_.reserve >= 0 && hud_.reserve < std::max(magazine_, 6);
  if ((low && calm) || lastMagazine || dry) {
    if (hud_.fund >= ammoPrice) return {shopItem("AMMO", feet), Buy::Money};
    if (dry) return {shopItem("AMMO", feet), Buy::Video};
  }
  const int upgrades = damageUpgrades_[rank];
  if (calm && upgrades < 10 && hud_.fund >= prices_.Upgrade(gun, upgrades) + ammoPrice + 60)
    return {shopItem("UPGRADE_DAMAGE", feet), Buy::Money};
  return {};
}

void Autoplay::startErrand(Errand errand) {
  errand_ = std::move(errand);
  atItemSeconds_ = 0.0f;
  errandStart_ = errandCheck_ = Time::time();
  errandDistance_ = 1e9f;
  goal_ = Vec3{};
}

// The nearest shop item of a kind on show, by its name ("Shop_AMMO_Item").
GameObject* Autoplay::shopItem(const char* kind, Vec3 from) const {
  if (!kind) return nullptr;
  const std::string name = std::string("Shop_") + kind + "_Item";
  GameObject* best = nullptr;
  float bestDistance = 1e9f;
  const GameObject* avoided = Time::time() < avoidUntil_ ? avoid_.get() : nullptr;
  for (GameObject* o : findAllWithTag(game::tags::kShop)) {
    if (!o->activeInHierarchy() || o->name != name || o == avoided) continue;
    const float d = flat(o->transform().position() - from).length();
    if (d < bestDistance) bestDistance = d, best = o;
  }
  return best;
}

// Walks to the spot in front of the item and aims at it; the pop-up that opens does the rest
// (shopStep). Enemies met on the way are shot at.
void Autoplay::runErrand(Vec3 feet, Vec3 eye) {
  GameObject* item = errand_.item.get();
  const Vec3 at = item ? item->transform().position() : Vec3{};
  const Vec3 stand = at + (item ? flatDirection(item->transform().forward()) * kStandOff : Vec3{});
  const float d = flat(stand - feet).length();
  // Dry, it follows the arrow the game lays on the ground, which leads round walls and shut gates
  // to the nearest stall in reach (not always the nearest one as the crow flies): the stall it
  // arrives at is the one it buys from. The straight distance may grow on that way, so it is not
  // held against the stall.
  const GameObject* arrow = object("AmmoArrow");
  const bool following = item && arrow && arrow->activeInHierarchy() && d > 3.0f;
  if (following && Time::frameCount() % 30 == 0)
    if (GameObject* stall = shopItem("AMMO", feet); stall && stall != item && flat(stall->transform().position() - feet).length() < kArrivedAtStall)
      errand_.item = item = stall;
  if (following) errandStart_ = errandCheck_ = Time::time();
  // Progress is checked every ten seconds: an item it gets no nearer to (behind a closed door) is
  // left alone for a while.
  if (item && Time::time() - errandCheck_ > 10.0f) {
    if (d > 3.0f && d > errandDistance_ - 2.0f) avoid_ = errand_.item, avoidUntil_ = Time::time() + 90.0f, item = nullptr;
    errandCheck_ = Time::time();
    errandDistance_ = d;
  }
  if (!item || !item->activeInHierarchy() || Time::time() - errandStart_ > kErrandSeconds) {
    if (item && Time::time() - errandStart_ > kErrandSeconds) noErrandsUntil_ = Time::time() + 30.0f;   // Out of reach for now
    errand_ = Errand{};
    return;
  }
  if (lookAwayFrames_ > 0) {
    --lookAwayFrames_;
    walk(flatDirection(stand - at));
    look(eye + flatDirection(stand - at) * 3.0f + Vec3{0.0f, 1.5f, 0.0f});
    return;
  }
  if (following) {
    const Vec3 way = flatDirection(arrow->transform().forward());
    heading_ = way;   // Nothing to shoot with: straight through whatever is about
    walk(heading_);
    look(eye + heading_ * 3.0f);
    return;
  }
  if (d > 0.5f) {
    travel(feet, stand);
    if (target_ && d > 4.0f) look(aimPoint(*target_));
    else look(d < 6.0f ? at + Vec3{0.0f, 0.25f, 0.0f} : eye + heading_);
    return;
  }
  walk(Vec3{});
  look(at + Vec3{0.0f, 0.25f, 0.0f});
  atItemSeconds_ += Time::deltaTime();
  if (atItemSeconds_ > 2.0f) atItemSeconds_ = 0.0f, lookAwayFrames_ = 20;   // The pop-up did not open: look off and back
}

// The shop pop-up (time stands still in it). On an errand: F buys the aimed-at item with money,
// or the video button takes it free; then back. Any other time it backs out at once.
void Autoplay::shopStep() {
  constexpr const char* kBack = "UI/InGameUI/ShopPop/Window/BackButton";
  ++shopFrames_;
  if (!errand_.item || shopStage_ == 9 || shopFrames_ > 2400) {
    shopStage_ = 9;
    errand_ = Errand{};
    tap(kBack);
    return;
  }
  if (shopStage_ == 0) {
    readHud();
    fundBefore_ = hud_.fund;
    videoTries_ = 0;
    if (errand_.how == Buy::Money) {
      pressKey(static_cast<int>(Key::F));
      shopStage_ = 1;
      waitFrames_ = 4;
    } else {
      popUpStep("UI/InGameUI/ShopPop/Window/VideoBuyButton");
      shopStage_ = 2;
    }
  } else if (shopStage_ == 1) {
    readHud();
    if (hud_.fund < fundBefore_) {
      ++moneyPurchases_;
      if (errand_.item->name.find("UPGRADE_DAMAGE") != std::string::npos) ++damageUpgrades_[gunRank(hud_.gun)];
    }
    shopStage_ = 9;
  } else if (shopStage_ == 2 && shopFrames_ % 600 == 0) {
    // The video (a second to load, a few to watch) closes the pop-up when its reward arrives; one
    // that never came is asked for again.
    if (++videoTries_ > 2) {
      if (errand_.how == Buy::Video && hud_.fund >= 150) errand_.how = Buy::Money;   // Pays instead
      shopStage_ = errand_.how == Buy::Money ? 0 : 9;
      return;
    }
    popUpStep("UI/InGameUI/ShopPop/Window/VideoBuyButton");
  }
}

void Autoplay::trace(Vec3 eye) const {
  std::fprintf(stderr,
               "autoplay trace: t=%.0f mission %d eye=(%.1f %.1f %.1f) kills=%d hp=%d fund=%d ammo=%d/%d gun=%s enemies=%zu nearest=%.1f m at (%.1f %.1f %.1f) "
               "target=%s errand=%s\n",
               Time::time(), mission_, eye.x, eye.y, eye.z, lastCounter_, hud_.health, hud_.fund, hud_.loaded, hud_.reserve,
               hud_.gun.c_str(), enemies_.size(), nearestDistance_, nearestAt_.x, nearestAt_.y, nearestAt_.z, target_ ? target_->name.c_str() : "-",
               errand_.item ? errand_.item->name.c_str() : "-");
}

void Autoplay::checkStuck() {
  if (lastPlace_ == Place::Menu || finished_) return;
  if (Time::time() - lastKillTime_ < kStuckSeconds) return;
  const Camera* cam = camera();
  const Vec3 at = cam ? cam->transform().position() : Vec3{};
  static constexpr const char* kPlaces[] = {"menu", "lobby", "play", "shop", "mission complete", "down", "game over", "paused", "advertisement", "elsewhere"};
  std::printf("autoplay: stuck in mission %d (%s): no kill for %.0f s of game time, at (%.1f, %.1f, %.1f), kill counter \"%s\"\n",
              mission_, kPlaces[static_cast<int>(lastPlace_)], kStuckSeconds, at.x, at.y, at.z, labelText("UI/InGameUI/KillsText").c_str());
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
  const GameObject* deck = object("Map/Statics/BridgeDeck");
  if (!deck) {
    fight(feet);
    return;
  }
  travel(feet, deck->transform().position());
  if (target_) look(aimPoint(*target_));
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

bool Autoplay::tap(const char* path) { return tapObject(object(path)); }

bool Autoplay::tapObject(const GameObject* o) {
  const RectTransform* rt = o && o->activeInHierarchy() ? o->getComponent<RectTransform>() : nullptr;
  if (!rt || fingerUpIn_ >= 0) return false;
  input_.scriptTouchDown(kTapFinger, rt->screenRect().center());
  fingerUpIn_ = 0;   // Lifts on the next frame
  waitFrames_ = 3;   // Lets the interface answer before looking again
  return true;
}

void Autoplay::walk(Vec3 worldDirection) {
  const Camera* cam = camera();
  bool want[4] = {false, false, false, false};
  if (cam && worldDirection.length() > 0.1f) {
    const Vec3 d = flat(worldDirection).normalized();
    const float ahead = dot(d, flat(cam->transform().forward()).normalized());
    const float side = dot(d, flat(cam->transform().right()).normalized());
    want[0] = ahead > 0.38f;
    want[2] = ahead < -0.38f;
    want[1] = side < -0.38f;
    want[3] = side > 0.38f;
  }
  for (int i = 0; i < 4; ++i)
    if (want[i] != keys_[i]) input_.scriptKey(kWalkKeys[i], want[i]), keys_[i] = want[i];
  // It runs (shift) when enemies are close or the way is long.
  const bool run = (want[0] || want[1] || want[2] || want[3]) && (nearestDistance_ < 8.0f || (errand_.item && lookAwayFrames_ == 0));
  if (run != running_) input_.scriptKey(Key::LeftShift, run), running_ = run;
}

void Autoplay::look(Vec3 target) {
  const Camera* cam = camera();
  if (!cam) return;
  const Vec2 screen = Input::screenSize();
  const Vec2 middle{screen.x * 0.5f, screen.y * 0.5f};
  const Vec2 anchor{screen.x * 0.72f, screen.y * 0.55f};
  if (!lookDown_) {
    input_.scriptTouchDown(kLookFinger, anchor);
    lookAt_ = anchor;
    lookDown_ = true;
    return;
  }
  const Vec3 s = cam->worldToScreenPoint(target);
  const float turnPixels = kTurnScreens * screen.y;
  Vec2 drag;
  if (s.z > 0.0f && s.x >= 0.0f && s.x <= screen.x && s.y >= 0.0f && s.y <= screen.y) {
    drag = Vec2{(s.x - middle.x) * kLookGain, (s.y - middle.y) * kLookGain};
  } else {
    const float side = dot(target - cam->transform().position(), cam->transform().right());
    drag = Vec2{side >= 0.0f ? turnPixels : -turnPixels, 0.0f};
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

// Tries eight steps of two metres around `from` and keeps the one whose path to `to` is shortest.
Vec3 Autoplay::steer(Vec3 from, Vec3 to) {
  const NavigationSystem* nav = Engine::current().findSystem<NavigationSystem>();
  const Vec3 straight = flat(to - from).normalized();
  if (!nav || !nav->hasMesh()) return straight;
  Vec3 start;
  if (!nav->nearestPoint(from, start)) return straight;
  const float here = nav->pathLength(start, to);
  if (here >= 0.0f && here < 4.0f) return straight;
  Vec3 best = straight;
  float bestLength = here >= 0.0f ? here : 1e9f;
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 0.785398f;
    const Vec3 step{std::cos(a) * 2.0f, 0.0f, std::sin(a) * 2.0f};
    Vec3 point;
    if (!nav->nearestPoint(start + step, point)) continue;
    const float reach = nav->pathLength(start, point);
    if (reach < 0.0f || reach > 2.8f || flat(point - start).length() < 1.0f) continue;   // Not a straight step
    const float rest = nav->pathLength(point, to);
    if (rest >= 0.0f && rest + reach * 0.5f < bestLength) bestLength = rest + reach * 0.5f, best = flat(point - start).normalized();
  }
  return best;
}

// "Kills: 11/12" in a mission, "Kills: 11" in endless play; nothing when the label is not shown.
Autoplay::KillCounter Autoplay::readCounter() const {
  const std::string text = labelText("UI/InGameUI/KillsText");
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
