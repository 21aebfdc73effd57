// Declared for callers; its own issue fills it in.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"

namespace ob::game {

struct PrefabItem {
  std::string key;           // Lookup key, exact
  Ref<GameObject> prefab;    // The template
};

class PrefabManager : public Component {
 public:
  std::vector<PrefabItem> prefabs;   // Keyed templates

  // The template of the first entry with exactly this key, or null.
  GameObject* GetPrefab(std::string_view key) const {
    for (const PrefabItem& item : prefabs)
      if (item.key == key) return item.prefab.get();
    return nullptr;
  }
};

}  // namespace ob::game
