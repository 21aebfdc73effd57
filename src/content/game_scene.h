// Scene 1, the game: the walled town from buildMap(), every template, the scene's singletons and
// managers wired to them, the shop items, gates, laboratory and bridge objects, the music, and the
// in-game interface. Built from code on every load of the scene; the references the components
// rely on are checked once at the end of the build (contentError for each one missing). A tuning
// file that cannot be read or is damaged refuses the scene (refuseScene): one error naming its
// file and line, nothing built, and the game quits.
#pragma once

namespace ob::content {

// The --game-moment jumps are the app's (app/start_moment.h), added once the scene is built.
void buildGameScene();

}  // namespace ob::content
