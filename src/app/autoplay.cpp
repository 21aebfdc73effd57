#include "app/autoplay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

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

namespace ob::app {
namespace {

constexpr int kTapFinger = 7;
constexpr int kLookFinger = 2;
constexpr Key kWalkKeys[4] = {Key::W, Key::A, Key::S, Key::D};
constexpr float kAimHeight = 1.1f;      // Metres above an enemy's feet the bot aims at
constexpr float kSightRange = 60.0f;    // Enemies further than this are not aimed at
constexpr float kLookGain = 0.35f;      // Look drag in pixels per pixel the target is off the middle
constexpr float kTurnPixels = 45.0f;    // Look drag a frame while the target is off screen

bool shown(const char* path) {
  const GameObject* o = findObject(path);
  return o && o->activeInHierarchy();
}

std::string labelText(const char* path) {
  const GameObject* o = findObject(path);
  const Text* t = o && o->activeInHierarchy() ? o->getComponent<Text>() : nullptr;
  return t ? t->text : std::string();
}

Vec3 flat(Vec3 v) { return Vec3{v.x, 0.0f, v.z}; }

float nearestEnemyDistance(Vec3 eye) {
  float best = 1e9f;
  for (const GameObject* e : findAllWithTag(game::tags::kEnemy))
    if (e->activeInHierarchy()) best = std::min(best, (e->transform().position() - eye).length());
  return best;
}

bool isPartOf(const GameObject* part, const GameObject* whole) {
  for (const GameObject* o = part; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
    if (o == whole) return true;
  return false;
}

}  // namespace

Autoplay::Autoplay(InputSystem& input, int missions) : input_(input), missionsWanted_(std::max(1, missions)) {}

Autoplay::Place Autoplay::place() const {
  if (shown("UI/MenuUI") || shown("UI/MissionPanel")) return Place::Menu;
  if (shown("UI/LobbyUI")) return Place::Lobby;
  if (shown("UI/InGameUI/MissionCompletePop")) return Place::MissionComplete;
  if (shown("UI/InGameUI/RevivePop")) return Place::Down;
  if (shown("UI/InGameUI/GameOverPop")) return Place::GameOver;
  if (shown("UI/InGameUI/ShopPop")) return Place::Shop;
  if (shown("UI/InGameUI")) return Place::Play;
  return Place::Elsewhere;
}

void Autoplay::beforeFrame() {
  if (finished_) return;
  if (fingerUpIn_ >= 0 && fingerUpIn_-- == 0) input_.scriptTouchUp(kTapFinger);
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  const Place now = place();
  if (now != lastPlace_) {
    if (now == Place::Play && (lastPlace_ == Place::Lobby || lastPlace_ == Place::Menu || lastPlace_ == Place::Elsewhere))
      missionStart_ = Time::time(), lastKillTime_ = Time::time(), lastCounter_ = readKills();
    if (now == Place::Down || now == Place::GameOver) ++deaths_, ++missionDeaths_;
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
    case Place::Lobby:
    case Place::Elsewhere: break;
  }
  checkStuck();
}

// The menu: the play button opens the missions; the newest one open is tapped.
void Autoplay::menuStep() {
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
    tap(path.c_str());
    return;
  }
}

void Autoplay::popUpStep(const char* button) {
  const GameObject* o = findObject(button);
  const Button* b = o ? o->getComponent<Button>() : nullptr;
  if (b && b->interactable) tap(button);
}

void Autoplay::missionDone() {
  const int counter = readKills();
  if (counter > lastCounter_) kills_ += counter - lastCounter_, missionKills_ += counter - lastCounter_;
  lastCounter_ = 0;
  ++missionsDone_;
  std::printf("autoplay: mission %d done in %.1f s of game time, kills %d, deaths %d, \"%s\", gun \"%s\"\n", mission_,
              Time::time() - missionStart_, missionKills_, missionDeaths_, lastFund_.c_str(), lastGun_.c_str());
  std::fflush(stdout);
  missionKills_ = 0;
  missionDeaths_ = 0;
  missionStart_ = Time::time();
  ++mission_;
  if (missionsDone_ >= missionsWanted_) {
    // The pop-up's continue is still tapped, and a few frames let the store write the mission.
    tap("UI/InGameUI/MissionCompletePop/Window/ContinueButton");
    closing_ = true;
  }
}

void Autoplay::playStep() {
  if (closing_) {
    finished_ = true;
    return;
  }
  const Camera* cam = Camera::main();
  if (!cam) return;
  lastFund_ = labelText("UI/InGameUI/CharacterStatus/FundText");
  const std::string gun = labelText("UI/InGameUI/WeaponStatus/WeaponNameText");
  if (!gun.empty()) lastGun_ = gun;
  const int counter = readKills();
  if (counter > lastCounter_) {
    kills_ += counter - lastCounter_;
    missionKills_ += counter - lastCounter_;
    lastKillTime_ = Time::time();
  }
  lastCounter_ = counter;

  const Vec3 eye = cam->transform().position();
  if (std::getenv("OB_AUTOPLAY_TRACE") && Time::frameCount() % 120 == 0)
    std::fprintf(stderr, "autoplay trace: t=%.0f eye=(%.1f %.1f %.1f) kills=%s health=%s ammo=%s enemies=%zu nearest=%.1f m\n", Time::time(), eye.x, eye.y, eye.z,
                 labelText("UI/InGameUI/KillsText").c_str(), labelText("UI/InGameUI/CharacterStatus/HealthText").c_str(), labelText("UI/InGameUI/WeaponStatus/AmmoText").c_str(),
                 findAllWithTag(game::tags::kEnemy).size(), nearestEnemyDistance(eye));
  GameObject* nearest = nullptr;
  GameObject* inSight = nullptr;
  float nearestDistance = 1e9f;
  float sightDistance = 1e9f;
  for (GameObject* e : findAllWithTag(game::tags::kEnemy)) {
    if (!e->activeInHierarchy()) continue;
    const Vec3 at = e->transform().position();
    const float d = (at - eye).length();
    if (d < nearestDistance) nearestDistance = d, nearest = e;
    if (d > kSightRange || d >= sightDistance) continue;
    const Vec3 aim = at + Vec3{0.0f, kAimHeight, 0.0f};
    RaycastHit hit;
    const Vec3 dir = (aim - eye).normalized();
    if (Physics::raycast(eye, dir, hit, d + 1.0f) && hit.object && !isPartOf(hit.object, e)) continue;
    sightDistance = d;
    inSight = e;
  }

  const Vec3 feet = eye - Vec3{0.0f, 1.6f, 0.0f};
  // Progress over two-second spans: walking that gets nowhere (a wall, a crowd) is stuck.
  const bool walking = keys_[0] || keys_[1] || keys_[2] || keys_[3];
  stillSeconds_ = walking ? stillSeconds_ + Time::deltaTime() : 0.0f;
  if (!walking || flat(feet - lastPosition_).length() > 1.0f) stillSeconds_ = 0.0f, lastPosition_ = feet;

  if (unstickFrames_ > 0) {
    --unstickFrames_;
    walk(unstickDirection_);
  } else if (stillSeconds_ > 2.0f) {
    const Vec3 f = flat(cam->transform().forward()).normalized();
    unstickDirection_ = (kills_ + deaths_ + static_cast<int>(Time::time())) % 2 ? Vec3{f.z, 0.0f, -f.x} : Vec3{-f.z, 0.0f, f.x};
    unstickFrames_ = 60 + 30 * (deaths_ % 3);
    stillSeconds_ = 0.0f;
    lastPosition_ = feet;
  } else if (GameObject* stall = outOfAmmo() ? ammoStall(feet) : nullptr) {
    const Vec3 target = stall->transform().position();
    if (--steerIn_ <= 0) heading_ = steer(feet, target), steerIn_ = 15;
    const float d = flat(target - feet).length();
    // Stands a step from the stall facing it; too close (or there too long without the shop
    // opening) it backs off and comes again.
    atStallSeconds_ = d < 2.6f ? atStallSeconds_ + Time::deltaTime() : 0.0f;
    if (atStallSeconds_ > 4.0f) {
      unstickDirection_ = flat(feet - target).normalized();
      unstickFrames_ = 90;
      atStallSeconds_ = 0.0f;
    }
    walk(d > 2.6f ? heading_ : d < 1.6f ? flat(feet - target).normalized() : Vec3{});
    if (d < 8.0f || !inSight) look(d < 8.0f ? Vec3{target.x, eye.y - 0.3f, target.z} : eye + heading_);
    else look(inSight->transform().position() + Vec3{0.0f, kAimHeight, 0.0f});   // Shoots its way there
    return;
  } else if (nearest) {
    const Vec3 target = nearest->transform().position();
    if (nearestDistance < 3.0f && nearest == inSight) {
      walk(flat(feet - target).normalized());   // Back off a little while shooting at arm's length
    } else {
      if (--steerIn_ <= 0) heading_ = steer(feet, target), steerIn_ = 15;
      walk(heading_);
    }
  } else {
    walk(Vec3{});
  }

  if (inSight) {
    look(inSight->transform().position() + Vec3{0.0f, kAimHeight, 0.0f});
  } else if (nearest) {
    look(eye + flat(heading_.length() > 0.1f ? heading_ : nearest->transform().position() - eye));
  } else {
    look(eye + cam->transform().right() + flat(cam->transform().forward()));   // Looks around
  }
}

// The shop pop-up opens when the player faces a stall. Out of ammunition, the bot presses the buy
// key; when that buys nothing (too little money) it takes the free offer through a video; then it
// backs out. Any other time it backs out at once.
void Autoplay::shopStep() {
  constexpr const char* kBack = "UI/InGameUI/ShopPop/Window/BackButton";
  ++shopFrames_;
  if (!outOfAmmo() || shopFrames_ > 1200) {
    if (shopStage_ > 0) ++purchases_;
    shopStage_ = 9;
    tap(kBack);
    return;
  }
  if (shopStage_ == 0) {
    input_.scriptKey(Key::F, true);
    shopStage_ = 1;
  } else if (shopStage_ == 1) {
    input_.scriptKey(Key::F, false);
    shopStage_ = 2;
    waitFrames_ = 5;
  } else if (shopStage_ == 2) {
    popUpStep("UI/InGameUI/ShopPop/Window/VideoBuyButton");
    shopStage_ = 3;
  }
}

GameObject* Autoplay::ammoStall(Vec3 from) const {
  GameObject* best = nullptr;
  float bestDistance = 1e9f;
  for (GameObject* o : findAllWithTag(game::tags::kShop)) {
    if (!o->activeInHierarchy() || o->name.find("AMMO") == std::string::npos) continue;
    const float d = flat(o->transform().position() - from).length();
    if (d < bestDistance) bestDistance = d, best = o;
  }
  return best;
}

bool Autoplay::outOfAmmo() const {
  const std::string text = labelText("UI/InGameUI/WeaponStatus/AmmoText");
  int loaded = -1, left = -1;
  return std::sscanf(text.c_str(), "%d / %d", &loaded, &left) == 2 && left == 0 && loaded < 8;
}

void Autoplay::checkStuck() {
  if (lastPlace_ == Place::Menu || finished_) return;
  if (Time::time() - lastKillTime_ < kStuckSeconds) return;
  const Camera* cam = Camera::main();
  const Vec3 at = cam ? cam->transform().position() : Vec3{};
  std::printf("autoplay: stuck in mission %d: no kill for %.0f s of game time, at (%.1f, %.1f, %.1f), kill counter \"%s\"\n",
              mission_, kStuckSeconds, at.x, at.y, at.z, labelText("UI/InGameUI/KillsText").c_str());
  std::fflush(stdout);
  releaseAll();
  finished_ = true;
  status_ = 3;
}

bool Autoplay::tap(const char* path) {
  const GameObject* o = findObject(path);
  const RectTransform* rt = o && o->activeInHierarchy() ? o->getComponent<RectTransform>() : nullptr;
  if (!rt || fingerUpIn_ >= 0) return false;
  input_.scriptTouchDown(kTapFinger, rt->screenRect().center());
  fingerUpIn_ = 0;   // Lifts on the next frame
  waitFrames_ = 3;   // Lets the interface answer before looking again
  return true;
}

void Autoplay::walk(Vec3 worldDirection) {
  const Camera* cam = Camera::main();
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
}

void Autoplay::look(Vec3 target) {
  const Camera* cam = Camera::main();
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
  Vec2 drag;
  if (s.z > 0.0f && s.x >= 0.0f && s.x <= screen.x && s.y >= 0.0f && s.y <= screen.y) {
    drag = Vec2{(s.x - middle.x) * kLookGain, (s.y - middle.y) * kLookGain};
  } else {
    const float side = dot(target - cam->transform().position(), cam->transform().right());
    drag = Vec2{side >= 0.0f ? kTurnPixels : -kTurnPixels, 0.0f};
  }
  drag.x = std::clamp(drag.x, -kTurnPixels, kTurnPixels);
  drag.y = std::clamp(drag.y, -kTurnPixels, kTurnPixels);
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

int Autoplay::readKills() const {
  const std::string text = labelText("UI/InGameUI/KillsText");
  std::size_t i = 0;
  while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  return i < text.size() ? std::atoi(text.c_str() + i) : 0;
}

void Autoplay::printSummary(std::FILE* out) const {
  std::fprintf(out, "autoplay: %s: %d missions, %.1f s of game time, kills %d, deaths %d, shop visits %d, \"%s\", gun \"%s\"\n",
               !finished_ ? "stopped" : status_ == 0 ? "done" : "stuck", missionsDone_, Time::time(), kills_, deaths_, purchases_, lastFund_.c_str(),
               lastGun_.c_str());
  std::fflush(out);
}

std::string Autoplay::progressLine(double wallSeconds) const {
  char line[160];
  std::snprintf(line, sizeof line, "autoplay: %d missions done, %.0f s simulated in %.0f s (%.1fx real time)",
                missionsDone_, Time::time(), wallSeconds, wallSeconds > 0.0 ? Time::time() / wallSeconds : 0.0);
  return line;
}

}  // namespace ob::app
