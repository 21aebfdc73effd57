// Settings: the saved progress and switches, by key, as the game code reads and writes them.
//
//   ob::Settings::setInt(saved::kLevel, 2);   // visible at once, saved at the end of the frame
//   const int level = ob::Settings::getInt(saved::kLevel);   // 0 when never written
//
// The game code uses the free functions of ob::Settings; they act on the store of the
// SettingsSystem plugged into the running engine. The app makes one SettingsSystem before the
// first scene loads, adds it to the engine and destroys it after the last frame; scene loads do not
// touch it, so it is the one place where state outlives a scene:
//
//   ob::SettingsSystem settings(dataDir.empty() ? ob::defaultDataFolder() : dataDir);
//   engine.addSystem(&settings);
//
// The keys the game keeps are listed in game/saved_progress.h; the store's rules (types, defaults,
// the file and its failures) are in settings_store.h.
//
// When the frame's writes reach the file (one transaction each time, never waiting for the disk):
// - at the end of every frame that wrote something (onFrameEnd);
// - when a scene load starts, before the old scene is destroyed (onSceneUnloading);
// - when the app loses focus, goes to the background or quits (onAppEvent); going to the
//   background also has the log synced to the disk on the store's background thread;
// - when the SettingsSystem is destroyed (the file is closed and checkpointed then).
// Values whose commit failed (see settings_store.h) are tried again at the next of these moments.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"

namespace ob {

class SettingsSystem : public System {
 public:
  // Opens "<dataFolder>/settings.db" (made when absent; a missing folder is not made). Failures
  // leave the store running from memory, as SettingsStore::open describes.
  explicit SettingsSystem(const std::string& dataFolder, const SettingsStoreOptions& options = {});
  ~SettingsSystem() override;          // Commits and closes the file

  SettingsStore& store() { return store_; }
  const SettingsStore& store() const { return store_; }
  const std::string& path() const { return store_.path(); }

  void onFrameEnd() override;
  void onSceneUnloading() override;
  void onAppEvent(AppEvent event) override;

 private:
  SettingsStore store_;
};

// The folder for the settings file and the logs: "$XDG_DATA_HOME/outbreak" when XDG_DATA_HOME is an
// absolute path, else "$HOME/.local/share/outbreak"; made when missing (a warning if it cannot be).
// No trailing separator.
std::string defaultDataFolder();

}  // namespace ob

// The game's reads and writes. With no SettingsSystem running, reads give 0, 0.0f or the empty text
// and writes are dropped, with one warning until a SettingsSystem runs again.
namespace ob::Settings {

int getInt(std::string_view key);              // 0 when absent or not an integer
void setInt(std::string_view key, int value);
float getFloat(std::string_view key);          // 0.0f when absent or not a real
void setFloat(std::string_view key, float value);  // NaN is refused with a warning
std::string getString(std::string_view key);   // Empty when absent or not a text
void setString(std::string_view key, std::string_view value);

}  // namespace ob::Settings
