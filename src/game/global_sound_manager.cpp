/*
 * Plays a random player-hit sound, by direct call or by the message name "PlayerHit", and finds
 * the manager through its scene object's name.
 */
#include "game/global_sound_manager.h"

#include "game/shared_types.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace ob::game {

void GlobalSoundManager::PlayerHit() {
  // An empty list has no index to draw from.
  if (!PlayerHitSound.empty()) Play(PlayerHitSound[Random::range(0, static_cast<int>(PlayerHitSound.size()))]);
  log::info("Player Hit sound");
}

GlobalSoundManager* GlobalSoundManager::Get() {
  GameObject* object = findObject(names::kGlobalSoundManager);
  return object ? object->getComponent<GlobalSoundManager>() : nullptr;
}

MessageTable GlobalSoundManager::messages() const {
  static constexpr MessageEntry table[] = {message<&GlobalSoundManager::PlayerHit>("PlayerHit")};
  return table;
}

}  // namespace ob::game
