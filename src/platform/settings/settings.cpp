/*
 * Routes the game's key-based reads and writes to the store of whichever SettingsSystem the engine
 * is running, looked up afresh on each call. Writes change the store's memory at once; the
 * engine's callbacks later commit them to the file. The system must therefore be running before
 * the first read, or that read gives a default.
 */
#include "platform/settings/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace ob {
namespace {

constexpr const char* kFileName = "settings.db";
constexpr const char* kAppFolder = "outbreak";

bool g_warnedNoSystem = false;  // Game thread only

SettingsStore* runningStore() {
  SettingsSystem* const system = detail::runningSystem<SettingsSystem>();
  if (!system) return nullptr;
  // Any access that finds a system, even a read, rearms the warning for the next time none is
  // running.
  g_warnedNoSystem = false;
  return &system->store();
}

void dropWrite(std::string_view key) {
  if (g_warnedNoSystem) return;
  g_warnedNoSystem = true;
  log::warning("settings: no SettingsSystem is running; \"%.*s\" and later writes are not kept",
               static_cast<int>(key.size()), key.data());
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  if (entry && entry->pw_dir && entry->pw_dir[0] != '\0') return entry->pw_dir;
  return {};
}

}  // namespace

SettingsSystem::SettingsSystem(const std::string& dataFolder, const SettingsStoreOptions& options) {
  store_.open((std::filesystem::path(dataFolder) / kFileName).string(), options);
}

SettingsSystem::~SettingsSystem() { store_.close(); }

void SettingsSystem::onFrameEnd() {
  // commit() clears the changed flag even when it fails, so a failed write is not retried every
  // frame, only after another change or at an unconditional commit below.
  if (store_.changedSinceCommit()) store_.commit();
}

void SettingsSystem::onSceneUnloading() { store_.commit(); }

void SettingsSystem::onAppEvent(AppEvent event) {
  switch (event) {
    case AppEvent::FocusLost:
    case AppEvent::Quit:
      store_.commit();
      break;
    case AppEvent::EnteringBackground:
      store_.commit();
      // Must follow the commit: commits during play do not sync, so this is what pushes the frames
      // just written to the disk.
      store_.syncInBackground();
      break;
    case AppEvent::FocusGained:
    case AppEvent::EnteredForeground:
      break;
  }
}

std::string defaultDataFolder() {
  namespace fs = std::filesystem;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  // A relative value such as "data" is ignored, since it would depend on the working folder.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const std::string home = homeFolder();
    if (home.empty()) log::warning("settings: no home folder; the data folder is made in the working folder");
    base = fs::path(home.empty() ? "." : home) / ".local" / "share";
  }
  const fs::path folder = base / kAppFolder;
  std::error_code ec;
  // The error_code overload reports failure without throwing; the path is returned regardless.
  fs::create_directories(folder, ec);
  if (ec) log::warning("settings: cannot make the data folder %s (%s)", folder.c_str(), ec.message().c_str());
  return folder.string();
}

}  // namespace ob

namespace ob::Settings {

int getInt(std::string_view key) {
  const SettingsStore* store = runningStore();
  return store ? store->getInt(key) : 0;
}

// The last write decides the key's type: after setFloat then setInt, getFloat gives 0.0f.
void setInt(std::string_view key, int value) {
  if (SettingsStore* store = runningStore())
    store->setInt(key, value);
  else
    dropWrite(key);
}

float getFloat(std::string_view key) {
  const SettingsStore* store = runningStore();
  return store ? store->getFloat(key) : 0.0f;
}

void setFloat(std::string_view key, float value) {
  if (SettingsStore* store = runningStore())
    store->setFloat(key, value);
  else
    dropWrite(key);
}

// Returns a copy, so later writes cannot change it.
std::string getString(std::string_view key) {
  const SettingsStore* store = runningStore();
  return store ? store->getString(key) : std::string();
}

void setString(std::string_view key, std::string_view value) {
  if (SettingsStore* store = runningStore())
    store->setString(key, value);
  else
    dropWrite(key);
}

}  // namespace ob::Settings
