/*
 * Waits out a delay in real time, then drives the running game once into a named situation by
 * calling the game's own operations. AddTo attaches the component when the name is in the table
 * and the scene was not refused. From then on update counts the delay, fetches the two managers
 * and picks a branch by comparing the name, handing the longer ones to Shop, Complete and Dry. A
 * manager, player or trigger that is absent ends the work quietly, with no second try.
 */
#include "app/start_moment.h"

#include "enemies/health_manager.h"
#include "game/game_manager.h"
#include "game/game_progression.h"
#include "game/shared_types.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "player/mobile_manager.h"
#include "player/player.h"
#include "weapons/ammo_guide.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace ob::app {
namespace {

// A name added here also needs a branch in update; without one it is accepted and does nothing.
constexpr std::string_view kMoments[] = {"pause", "shop", "complete", "bridge", "down", "dry"};

game::Player* playerOf(const game::GameManager& gm) {
  return gm.Player ? gm.Player->getComponent<game::Player>() : nullptr;
}

}  // namespace

bool StartMoment::IsMoment(std::string_view name) {
  for (std::string_view m : kMoments)
    if (m == name) return true;
  return false;
}

void StartMoment::AddTo(std::string_view name) {
  if (!IsMoment(name) || !Engine::current().refusal().empty()) return;
  createObject("StartMoment")->addComponent<StartMoment>()->moment = std::string(name);
}

void StartMoment::update() {
  // Unscaled time keeps the count going while play is paused or slowed.
  if (done_ || (elapsed_ += Time::unscaledDeltaTime()) < after) return;
  // Set before the managers are looked up, so a frame without them uses up the single attempt.
  done_ = true;
  game::GameManager* gm = game::GameManager::Instance.get();
  game::GameProgression* gp = game::GameProgression::Instance.get();
  if (!gm || !gp) return;
  if (moment == "pause") gm->Pause();
  if (moment == "shop") Shop(*gm, *gp);
  if (moment == "complete") Complete(*gm, *gp);
  // One point more than the health left: 100 health takes 101 damage.
  if (moment == "down" && gm->Player)
    if (auto* health = gm->Player->getComponent<game::HealthManager>()) health->ApplyDamage(health->health + 1.0f);
  if (moment == "dry") Dry(*gm);
  if (moment == "bridge" && gp->BridgeTrigger)
    if (game::Player* player = playerOf(*gm)) player->MoveTo(gp->BridgeTrigger->transform().position() - Vec3{0.0f, 1.0f, 0.0f});
}

// In front of the street's stall, looking at its goods, as a player walking up to it.
void StartMoment::Shop(game::GameManager& gm, const game::GameProgression& gp) {
  if (game::Player* player = playerOf(gm)) {
    // The fixed point serves when the list is empty or its first entry is gone. From it the player
    // goes to x 6.4, z -50.1.
    const Vec3 box = gp.shop_Ammo.empty() || !gp.shop_Ammo[0] ? Vec3{9.0f, 1.0f, -51.1f} : gp.shop_Ammo[0]->transform().position();
    const float feet = player->transform().position().y;
    player->MoveTo({box.x - 2.6f, feet, box.z + 1.0f});
    player->Face({box.x, feet, box.z + 1.0f}, box + Vec3{0.0f, 0.3f, 0.0f});
  }
  if (game::MobileManager::Instance) game::MobileManager::Instance->BuyButton();
}

void StartMoment::Complete(game::GameManager& gm, game::GameProgression& gp) {
  const bool killsComplete = gp.MissionTarget() > 0 && !gp.UnlimitedEnemies &&
                             !(gp.Level == game::GameProgression::kBridgeMission && !gp.BridgeClear) && gm.CanMove;
  if (!killsComplete) return gp.MissionComplete();
  GameObject* standIn = createObject("StandInEnemy");
  standIn->tag = std::string(game::tags::kEnemy);
  // With a target of 10 and 7 kills so far, up to 3 are counted; the loop ends early once a count
  // has scheduled the completion.
  for (int left = gp.MissionTarget() - gm.tempKills; left > 0 && !gp.isInvoking("InvokeMissionComplete"); --left)
    gp.CountKill(*standIn);
  destroyImmediate(standIn);
  gp.MissionComplete();   // Nothing more once the target kill has scheduled the completion
}

// Every round fired, turned toward the way to the nearest stall and looking at the ground.
void StartMoment::Dry(game::GameManager& gm) {
  game::Player* player = playerOf(gm);
  if (!player) return;
  const Transform* holder = player->transform().find("Camera/WeaponHolder");
  const game::WeaponManager* guns = holder ? holder->gameObject().getComponent<game::WeaponManager>() : nullptr;
  if (game::WeaponBase* gun = guns ? guns->CurrentGun() : nullptr) gun->EmptyAmmunition();
  const Vec3 feet = player->transform().position();
  Vec3 way;
  // The way is an offset from the feet: (1, 0, 0) gives points 1 and 5 units ahead. With no stall
  // in reach the facing is left alone.
  if (const game::AmmoGuide* guide = findComponent<game::AmmoGuide>(); guide && guide->NearestStallInReach(feet, way))
    player->Face(feet + way, feet + way * 5.0f);
}

}  // namespace ob::app
