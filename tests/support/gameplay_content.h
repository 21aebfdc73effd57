// Scene content that the gameplay suites give the real components they build, so that a scene
// made for one subsystem's tests is valid for every other component in it: the mission
// controller's ten-mission tables, the player's two footstep lists, and the mission the menu
// leaves in the store before the game scene loads. Also the restart of the settings store that
// the tests of stored choices share.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game_progression.h"
#include "game/saved_progress.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/settings/settings.h"
#include "player/player.h"

namespace ob::test {

// Kill targets of the ten missions: mission m needs m + 2 kills.
inline std::vector<int> fixtureTargets() { return {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; }
inline std::vector<std::string> fixtureObjectives() {
  std::vector<std::string> o;
  for (int m = 1; m <= 10; ++m) o.push_back("Objective " + std::to_string(m));
  return o;
}

inline void giveMissionTables(game::GameProgression& gp) {
  gp.EnemySpawnAmount = fixtureTargets();
  gp.Objectives = fixtureObjectives();
}

// Two silent footsteps for each floor: "lab0", "lab1" and "normal0", "normal1".
inline void giveFootsteps(game::Player& player) {
  constexpr float kStepSeconds = 0.05f;
  player.lab_Footstep = {AudioClip::silence("lab0", kStepSeconds), AudioClip::silence("lab1", kStepSeconds)};
  player.normal_Footstep = {AudioClip::silence("normal0", kStepSeconds), AudioClip::silence("normal1", kStepSeconds)};
}

// The menu writes the chosen mission before it loads the game scene; tests start on mission 1.
inline void storeFirstMission() { Settings::setInt(game::saved::kLevel, 1); }

// Closes the running settings store and opens its file again in a fresh SettingsSystem, as the
// next start of the game does; the caller keeps the new one running.
inline std::unique_ptr<SettingsSystem> reopenStore(Engine& engine, SettingsSystem& running) {
  const std::string folder = std::filesystem::path(running.path()).parent_path().string();
  running.store().close();
  engine.removeSystem(&running);
  auto reopened = std::make_unique<SettingsSystem>(folder);
  engine.addSystem(reopened.get());
  return reopened;
}

}  // namespace ob::test
