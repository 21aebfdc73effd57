/*
 * Turns enemy deaths into mission progress, and mission progress into pop-up, unlocks, laboratory
 * and bridge fight. CountKill is the entry point: it feeds GameManager's counters and calls
 * MissionComplete on the target kill, which schedules the later steps by name through the message
 * table. Mission state lives twice, in Level and in the stored level setting;
 * InvokeMissionComplete raises both together, while cue and laboratory start read the stored one.
 * GameManager's CanMove and CanSpawn are shared state: CanMove being false is also what marks a
 * bridge fight as running, so the bridge methods and CountKill must agree on it.
 */
#include "game/game_progression.h"

#include <array>
#include <utility>

#include "game/game_manager.h"
#include "game/global_sound_manager.h"
#include "game/pop_ups.h"
#include "game/saved_progress.h"
#include "game/scene_util.h"
#include "game/shared_types.h"
#include "ads/google_ad_manager.h"
#include "enemies/chasing.h"
#include "player/mobile_manager.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/render/camera.h"
#include "platform/render/tween_fov.h"
#include "platform/settings/settings.h"

namespace ob::game {
namespace {

constexpr float kCompletionDelay = 1.0f;     // Target kill to pop-up, scaled seconds
constexpr float kAdDelay = 1.5f;             // Target kill to the interstitial request, scaled seconds
constexpr float kBridgeZoomDelay = 2.0f;     // First bridge enemy to the slow-down
constexpr float kBridgeSlowScale = 0.5f;
constexpr float kBridgeEnemyInterval = 5.0f; // Between bridge enemies, scaled seconds
constexpr const char* kAllMissionsCompleted = "ALL MISSIONS COMPLETED";

// The new-creature cues: continuing into this mission plays the cue once, marked by its key.
constexpr std::array<std::pair<int, int>, 4> kNewCreatureMissions = {{{3, 0}, {5, 1}, {6, 2}, {9, 3}}};

// Takes a pointer to the clip member rather than the clip, so the member is read only after the
// sound manager is known to exist; without a manager the cue is skipped.
void playCue(ClipPtr GlobalSoundManager::*cue) {
  if (GlobalSoundManager* sounds = GlobalSoundManager::Instance.get()) sounds->Play(sounds->*cue);
}

void setJoystickActive(bool on) {
  MobileManager* mobile = MobileManager::Instance.get();
  if (mobile && mobile->v_Joystick) mobile->v_Joystick->gameObject().setActive(on);
}

}  // namespace

void GameProgression::awake() {
  if (!registerInstance(this)) return;
  if (static_cast<int>(EnemySpawnAmount.size()) < kMissions)
    contentError("GameProgression: EnemySpawnAmount needs a kill target for each of the ten missions");
  // A target must be above 0 because MissionTarget returns 0 to mean that the level has no target.
  // The loop covers entries beyond the tenth as well.
  for (const int target : EnemySpawnAmount)
    if (target <= 0) contentError("GameProgression: a mission's kill target in EnemySpawnAmount is not above 0");
  if (static_cast<int>(Objectives.size()) < kMissions)
    contentError("GameProgression: Objectives needs an objective for each of the ten missions");
  AwakeShop();
}

void GameProgression::start() {
  const int stored = Settings::getInt(saved::kLevel);
  if (stored != storedMission())
    log::warning("GameProgression: stored \"Level\" %d is not a mission (1 to 11); playing mission 1", stored);
  Level = storedMission();
  StartShop();
}

void GameProgression::update() { UpdateShop(); }

MessageTable GameProgression::messages() const {
  // Built on the first call and kept in static storage, so the entries outlive the call. The names
  // must match the strings given to invoke and isInvoking.
  static const std::vector<MessageEntry> table = [] {
    std::vector<MessageEntry> t = {
        message<&GameProgression::InvokeMissionComplete>("InvokeMissionComplete"),
        message<&GameProgression::MissionCompleteAd>("MissionCompleteAd"),
        message<&GameProgression::NextMission>("NextMission"),
        message<&GameProgression::InitialPrefValue>("InitialPrefValue"),
    };
    for (const MessageEntry& e : ShopMessages()) t.push_back(e);
    return t;
  }();
  return table;
}

void GameProgression::MissionComplete() {
  // The two tests cover different spans: isInvoking the second between target kill and pop-up,
  // CurrentMissionComplete the time the pop-up is open.
  if (CurrentMissionComplete || isInvoking("InvokeMissionComplete")) return;
  if (Level == kLabMission) EnableLab();
  invoke("InvokeMissionComplete", kCompletionDelay);
  // Level is still the mission just won, since it rises only in InvokeMissionComplete: winning
  // mission 4 asks for an ad, winning 5 does not. The pop-up freezes scaled time at 1.0 s, so the
  // remaining 0.5 s of this delay runs only once play resumes.
  if (Level <= kMissions && Level % 2 == 0) invoke("MissionCompleteAd", kAdDelay);
}

void GameProgression::InvokeMissionComplete() {
  if (Level <= kMissions) {
    ++Level;
    Settings::setInt(saved::kLevel, Level);
    // Switched off before UnlockGun, which turns it on again only when this completion unlocks a
    // gun; otherwise an earlier notice would still show.
    setActive(GunUnlockedText, false);
    UnlockGun();
    log::info("Gun pref: %d", Settings::getInt(saved::kGuns));
  }
  CurrentMissionComplete = true;
  Time::setTimeScale(0.0f);
  setActive(MissionCompletePop, true);
  if (UpgradeButton) UpgradeButton->interactable = Level > 1;
  std::string objective = kAllMissionsCompleted;
  // Level has already been raised, so this is the next mission's text: after mission 3, Level is 4
  // and entry 3 is shown. After mission 10, Level is 11 and the all-completed text stays. A
  // missing entry gives an empty label.
  if (Level <= kMissions) objective = Objective(Level) ? *Objective(Level) : std::string();
  setLabel(ObjectiveText, objective);
  for (const Ref<GameObject>& item : shop_Ammo) setActive(item, true);
  ActivateGuns();
}

// Completing mission 1, 5 and 7 makes the next extra gun available, each only once.
void GameProgression::UnlockGun() {
  // The stored count must be exactly one step behind, so each unlock depends on the one before.
  // Completing mission 5 makes Level 6: a count of 1 becomes 2, while any other count is left
  // alone.
  const int guns = Settings::getInt(saved::kGuns);
  int unlocked = -1;
  if (Level == 2 && guns == 0) unlocked = 1;
  else if (Level == 6 && guns == 1) unlocked = 2;
  else if (Level == 8 && guns == 2) unlocked = 3;
  if (unlocked < 0) return;
  Settings::setInt(saved::kGuns, unlocked);
  setActive(GunUnlockedText, true);
  playCue(&GlobalSoundManager::WeaponUnlock);
}

void GameProgression::MissionCompleteAd() {
  if (GoogleAdManager* ads = GoogleAdManager::Instance.get()) ads->ShowInterstitial();
}

void GameProgression::NextMission() {
  setActive(MissionCompletePop, false);
  ResumePlayUnlessFrozen();
  // Lets MissionComplete accept the next completion.
  CurrentMissionComplete = false;
  if (Level > kMissions) UnlimitedEnemies = true;
  else PlayNewCreatureCue();
  Reload();
}

void GameProgression::PlayNewCreatureCue() {
  const int stored = storedMission();
  for (const auto& [mission, marker] : kNewCreatureMissions) {
    if (stored != mission) continue;
    // The marker is an index into the stored keys, not a mission: reaching mission 5 uses marker
    // 1. Once that key is nonzero the cue stays silent, even if the mission is started again.
    if (Settings::getInt(saved::kNewCreature[marker]) == 0) {
      playCue(&GlobalSoundManager::NewCreature);
      Settings::setInt(saved::kNewCreature[marker], 1);
    }
    return;
  }
}

void GameProgression::EnableLab() {
  isLab = true;
  if (Settings::getInt(saved::kLabUnlocked) == 0) Settings::setInt(saved::kLabUnlocked, 1);
  GameManager::Get().CanSpawn = false;
  for (const Ref<GameObject>* o : {&Lab, &LabDoor, &LabDoorIndicator, &DoorUnlockText, &LabArrowIndicator})
    setActive(*o, true);
  playCue(&GlobalSoundManager::LabDoorUnlocked);
}

void GameProgression::StartFromLab() {
  // Stored mission 5 keeps ordinary spawning off and arms the bridge trigger; 11 spawns without a
  // kill target; other missions spawn normally. Unlike EnableLab, this removes the door and its
  // marker.
  const int stored = storedMission();
  const bool bridge = stored == kBridgeMission;
  GameManager::Get().CanSpawn = !bridge;
  setActive(BridgeTrigger, bridge);
  UnlimitedEnemies = stored == kEndlessLevel;
  setActive(Lab, true);
  isLab = true;
  setActive(LabDoor, false);
  setActive(LabDoorIndicator, false);
}

void GameProgression::BridgeSpawnSequence() {
  GameManager& gm = GameManager::Get();
  if (!gm.CanMove) return;
  // Also switches CountKill to bridge counting, so it has to be false before the first enemy is
  // released. The test above makes a repeated trigger harmless while the fight runs.
  gm.CanMove = false;
  setJoystickActive(false);
  startRoutine(SpawnOnBridge());
}

// The bridge enemies are placed in the scene before the player is made, so a released one is
// given the player to chase; without it a zombie would stand where it was put, out of reach.
void GameProgression::ReleaseBridgeEnemy(const Ref<GameObject>& enemy) {
  if (Chasing* chasing = enemy ? enemy->getComponent<Chasing>() : nullptr; chasing && !chasing->target)
    chasing->SetTarget(GameManager::Get().Player);
  setActive(enemy, true);
}

Routine GameProgression::SpawnOnBridge() {
  for (std::size_t i = 0; i < BridgeEnemies.size(); ++i) {
    ReleaseBridgeEnemy(BridgeEnemies[i]);
    // Only the first enemy gets the slow-down and camera work. Counted in scaled seconds, enemy 0
    // comes at 0, enemy 1 at 2 + 5 = 7 and enemy 2 at 12; at half speed each 5 s interval lasts 10
    // real seconds.
    if (i > 0) {
      co_await waitSeconds(kBridgeEnemyInterval);
      continue;
    }
    log::info("Cam Zoom");
    co_await waitSeconds(kBridgeZoomDelay);
    Time::setTimeScale(kBridgeSlowScale);
    const GameManager& gm = GameManager::Get();
    if (gm.Player && CamZoom_Bridge) {
      Transform& player = gm.Player->transform();
      const Vec3 target = CamZoom_Bridge->transform().position();
      // With both points practically equal there is no direction to look in, so the turn is
      // skipped.
      if (distance(target, player.position()) > 1e-4f) player.lookAt(target);
    }
    if (Camera* camera = Camera::main())
      if (auto* zoom = camera->gameObject().getComponent<TweenFov>()) zoom->restart();
    co_await waitSeconds(kBridgeEnemyInterval);
  }
}

void GameProgression::BridgeSequenceEnd() {
  GameManager& gm = GameManager::Get();
  if (gm.CanMove) return;
  // BridgeClear and the movement flags are set before MissionComplete, so kills made from here on
  // take CountKill's normal path instead of the bridge branch.
  BridgeClear = true;
  gm.CanMove = true;
  gm.CanSpawn = true;
  setJoystickActive(true);
  MissionComplete();
}

void GameProgression::SetDifficultyThreshold(int mission) { DifficultyIncreaseThreshold = mission; }

void GameProgression::ShowSpawnerLine(std::string line) { setLabel(test, std::move(line)); }

void GameProgression::InitialPrefValue() {
  // Changes the store only. Level in memory keeps its value until start runs again, and the gun
  // settings are not touched.
  Settings::setInt(saved::kLevel, 1);
  Settings::setFloat(saved::kZombieHp, 100.0f);
  Settings::setInt(saved::kDifficulty, 1);
  Settings::setFloat(saved::kZombieSpeed, 1.0f);
}

void GameProgression::CountKill(const GameObject& enemy) {
  if (!enemy.compareTag(tags::kEnemy)) return;
  GameManager& gm = GameManager::Get();
  if (!gm.CanMove) {
    // During the fight other deaths are dropped entirely: they reach neither the kill counters nor
    // the vibration.
    if (!IsBridgeEnemy(enemy)) return;
    ++BridgeKills;
    if (BridgeKills == static_cast<int>(BridgeEnemies.size())) BridgeSequenceEnd();
    return;
  }
  gm.AddKill();
  if (saved::switchOn(saved::kVibration)) Device::vibrate();
  // The bridge mission is won on the bridge. Enemies left over from mission 4 still count as
  // kills but complete nothing: completing it here would leave spawning off for good, and no
  // laboratory mission could be played to its end.
  if (Level == kBridgeMission && !BridgeClear) return;
  // In endless play 0 is passed as the target. Further kills after the target are absorbed by
  // MissionComplete's guard.
  if (gm.AddMissionKill(UnlimitedEnemies ? 0 : MissionTarget())) MissionComplete();
}

int GameProgression::MissionTarget() const {
  if (Level < 1 || Level > kMissions || Level > static_cast<int>(EnemySpawnAmount.size())) return 0;
  return EnemySpawnAmount[static_cast<std::size_t>(Level - 1)];
}

int GameProgression::storedMission() {
  const int stored = Settings::getInt(saved::kLevel);
  return stored >= 1 && stored <= kEndlessLevel ? stored : 1;
}

bool GameProgression::IsBridgeEnemy(const GameObject& enemy) const {
  // Climbs from the dead object through its parents, because the listed bridge enemy may be an
  // ancestor of the object that reports the death. The match is by identity, not by name.
  for (const Transform* t = &enemy.transform(); t; t = t->parent())
    for (const Ref<GameObject>& entry : BridgeEnemies)
      if (entry && entry.get() == &t->gameObject()) return true;
  return false;
}

const std::string* GameProgression::Objective(int level) const {
  // The pointer refers into Objectives, so it must not be kept across a change to that vector.
  if (level < 1 || level > static_cast<int>(Objectives.size())) return nullptr;
  return &Objectives[static_cast<std::size_t>(level - 1)];
}

}  // namespace ob::game
