// Scene 1, the game: the walled town from buildMap(), every template, the scene's singletons and
// managers wired to them, the shop items, gates, laboratory and bridge objects, the music, and the
// in-game interface. Built from code on every load of the scene; the references the components
// rely on are checked once at the end of the build (contentError for each one missing). A tuning
// file that cannot be read or is damaged refuses the scene (refuseScene): one error naming its
// file and line, nothing built, and the game quits.
#pragma once
#include <string>
#include <string_view>

namespace ob::content {

struct GameSceneOptions {
  // A moment to jump to shortly after play starts, for screenshots and checks: "pause", "shop",
  // "complete" (the mission is won), "bridge" (the player stands at the bridge's trigger), "dry"
  // (the gun in hand emptied, the player turned toward the nearest ammunition stall); empty:
  // plain play.
  std::string openAtStart;
};

bool isGameStartMoment(std::string_view name);
void buildGameScene(const GameSceneOptions& options = {});

}  // namespace ob::content
