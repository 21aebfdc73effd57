// Declared for callers; its own issue fills it in.
#include "game/game_progression.h"

namespace ob::game {

void GameProgression::Reload() {}
void GameProgression::ActivateGuns() {}
void GameProgression::startShop() {}
void GameProgression::updateShop() {}
MessageTable GameProgression::shopMessages() { return {}; }

}  // namespace ob::game
