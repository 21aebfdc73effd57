// Scene 1, the game: the walled town from buildMap(), every template, the scene's singletons and
// managers wired to them, the shop items, gates, laboratory and bridge objects, the music, and the
// in-game interface. Built from code on every load of the scene; the references the components
// rely on are checked once at the end of the build (contentError for each one missing).
#pragma once

namespace ob::content {

void buildGameScene();

}  // namespace ob::content
