// PLACEHOLDER for scene 1, the game: a dark screen saying "Loading...", so that starting a
// mission from the menu lands somewhere while the game scene is being written. The game scene's
// builder replaces this file and its registration in src/app.
#pragma once

namespace ob::content {

void buildGameScenePlaceholder();

}  // namespace ob::content
