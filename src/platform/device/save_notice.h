// The player's notice that progress is not being saved.
//
// When the settings store cannot save (a read-only or full folder, a file that cannot be opened,
// another program holding it: SettingsStore::cannotSave), a small line at the top of the screen
// says so for as long as it lasts, above the game's interface and below the outside services'
// pages; the log holds the reason. It is an interface object kept across scene loads
// ("SaveNotice"), made on first need. Add it after the settings and interface services; it runs
// headless too, where nothing is drawn but the label can be read.
#pragma once
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace ob {

class SettingsSystem;
class GameObject;

class SaveNotice : public System {
 public:
  static constexpr const char* kRootName = "SaveNotice";
  static constexpr const char* kText = "Progress is not being saved (see outbreak.log)";
  static constexpr int kSortingOrder = 29000;   // Above the game's canvases, below ServiceOverlay's

  explicit SaveNotice(const SettingsSystem& settings) : settings_(settings) {}

  void onUpdate(float dtSeconds) override;
  bool shown() const;                  // The notice is on screen

 private:
  void build();

  const SettingsSystem& settings_;
  Ref<GameObject> root_;
};

}  // namespace ob
