/*
 * Each frame update() decides whether the gun in hand is out of rounds and Show() turns that into
 * the label and the arrow. Show() starts a path search when the gun runs dry and repeats it at
 * intervals, keeping the result in found_ and heading_ for the frames between. The search compares
 * stalls by walking distance and drops those whose path has a blocked leg.
 */
#include "weapons/ammo_guide.h"

#include <string>

#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/gate.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace ob::game {

namespace {
constexpr float kReachSlack = 1.5f;    // Metres between a path's end and the stall's spot that still count as there
constexpr float kKneeHeight = 0.5f;    // Legs are checked for gates this high above the path
constexpr float kArrowLift = 0.05f;

Vec3 flat(Vec3 v) { return {v.x, 0.0f, v.z}; }
}  // namespace

void AmmoGuide::update() {
  const WeaponBase* gun = GunInHand();
  const GameManager& game = GameManager::Get();
  // An empty magazine with rounds in reserve is not dry. The zero vector passed otherwise is never
  // read, as Show() uses the feet only while dry.
  const bool dry = gun && game.Player && gun->loadedBullets <= 0 && gun->bulletsLeft <= 0;
  Show(dry, dry ? game.Player->transform().position() : Vec3{});
}

void AmmoGuide::Show(bool dry, Vec3 feet) {
  // dry_ still holds the last frame's state here, so a gun that has just run dry is searched for
  // at once. With 0.5 seconds, a search at 10.0 is followed by one in the first frame from 10.5
  // on.
  if (dry && (!dry_ || Time::unscaledTime() >= searchAt_)) {
    found_ = NearestStallInReach(feet, heading_) != nullptr;
    searchAt_ = Time::unscaledTime() + searchSeconds;
  }
  dry_ = dry;
  if (outOfAmmoText) outOfAmmoText->text = !dry ? std::string() : std::string(found_ ? kOutOfAmmoText : kNoAmmoInReachText);
  if (!arrow) return;
  const bool pointing = dry && found_;
  if (arrow->activeSelf() != pointing) arrow->setActive(pointing);
  // The position follows the feet every frame, while the heading is as old as the last search.
  if (pointing)
    arrow->transform().setPositionAndRotation(feet + heading_ * arrowAhead + Vec3{0.0f, kArrowLift, 0.0f}, Quat::lookRotation(heading_));
}

const GameObject* AmmoGuide::NearestStallInReach(Vec3 feet, Vec3& heading) const {
  const GameProgression* progression = &GameProgression::Get();
  const NavigationSystem* nav = Engine::current().findSystem<NavigationSystem>();
  if (!nav || !nav->hasMesh()) return nullptr;
  const GameObject* best = nullptr;
  float bestLength = 0.0f;
  std::vector<Vec3> corners;
  for (const Ref<GameObject>& item : progression->shop_Ammo) {
    if (!item || !item->activeInHierarchy()) continue;
    // The stall's forward is flattened before it is normalized, so a tilted stall still gets a
    // spot the full standOff away horizontally.
    const Vec3 spot = item->transform().position() + flat(item->transform().forward()).normalized() * standOff;
    if (nav->findPath(feet, spot, corners) != NavPathStatus::Complete || corners.size() < 2) continue;
    if (flat(corners.back() - spot).length() > kReachSlack) continue;
    float length = 0.0f;
    bool blocked = false;
    for (std::size_t i = 1; i < corners.size() && !blocked; ++i) {
      length += (corners[i] - corners[i - 1]).length();
      blocked = LegBlocked(corners[i - 1], corners[i]);
    }
    // A blocked path leaves the leg loop early with a partial length, which is dropped here. On
    // equal lengths the earlier stall stays.
    if (blocked || (best && length >= bestLength)) continue;
    // Corners within 0.3 metres of the feet would give an erratic direction. With corners 0.1 and
    // 4 metres away the second one sets the heading; the last corner is taken at any distance.
    for (std::size_t i = 1; i < corners.size(); ++i) {   // The first leg long enough to show a way
      const Vec3 leg = flat(corners[i] - feet);
      if (leg.length() > 0.3f || i + 1 == corners.size()) {
        heading = leg.length() > kEpsilon ? leg.normalized() : flat(spot - feet).normalized();
        break;
      }
    }
    best = item.get();
    bestLength = length;
  }
  return best;
}

// The mesh runs through gates (their doors are left out of it): the laboratory door is shut
// until the laboratory opens, and once the bridge is won no gate opens any more.
bool AmmoGuide::LegBlocked(Vec3 from, Vec3 to) const {
  const Vec3 along = to - from;
  const float length = along.length();
  RaycastHit hit;
  // The epsilon test comes first because the direction is divided by the length.
  if (length < kEpsilon || !Physics::raycast(from + Vec3{0.0f, kKneeHeight, 0.0f}, along * (1.0f / length), hit, length, TriggerMode::Ignore) ||
      !hit.object)
    return false;
  const GameProgression* progression = &GameProgression::Get();
  const Gate* labGate = progression->LabDoor ? progression->LabDoor->getComponent<Gate>() : nullptr;
  if (labGate && hit.object == labGate->GateObject.get() && !progression->isLab) return true;
  if (!progression->BridgeClear) return false;
  for (const Gate* gate : findComponents<Gate>())
    if (gate->GateObject.get() == hit.object) return true;
  return false;
}

const WeaponBase* AmmoGuide::GunInHand() const {
  const GameManager& game = GameManager::Get();
  if (!game.Player) return nullptr;
  const Transform& player = game.Player->transform();
  // The weapon holder is expected as the second child of the player's first child; the counts are
  // checked before either child is read.
  if (player.childCount() < 1 || player.child(0).childCount() < 2) return nullptr;
  const WeaponManager* holder = player.child(0).child(1).gameObject().getComponent<WeaponManager>();
  return holder ? holder->CurrentGun() : nullptr;
}

}  // namespace ob::game
