#include "game/application_manager.h"

#include "platform/core/engine.h"

namespace ob::game {

void quitApplication() {
  if (Engine* engine = Engine::currentOrNull()) engine->quit();
}

MessageTable ApplicationManager::messages() const {
  static constexpr MessageEntry table[] = {message<&ApplicationManager::Quit>("Quit")};
  return table;
}

}  // namespace ob::game
