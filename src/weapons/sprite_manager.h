// SpriteManager: a keyed table of sprites.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/sprite.h"

namespace ob::game {

struct SpriteItem {
  std::string key;   // Lookup key, exact
  Sprite sprite;
};

class SpriteManager : public Component {
 public:
  std::vector<SpriteItem> sprites;   // Looked up by exact key, first match

  // The sprite of the first entry with exactly this key, or null.
  const Sprite* GetSprite(std::string_view key) const {
    for (const SpriteItem& item : sprites)
      if (item.key == key) return &item.sprite;
    return nullptr;
  }
};

}  // namespace ob::game
