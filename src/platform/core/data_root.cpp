/*
 * Finds the folder of game data once per run and joins content paths onto it. dataPath() goes
 * through dataRoot(), whose first call runs lookUp(). That reads the executable's own path and
 * hands it to findDataRoot(), which chooses between the installed folder and the source tree.
 */
#include "platform/core/data_root.h"

#include <filesystem>
#include <system_error>

#include "platform/core/log.h"

// The build sets this to the source tree's content folder; a build without it finds installed data only.
#ifndef OB_CONTENT_SOURCE_DIR
#define OB_CONTENT_SOURCE_DIR ""
#endif

namespace ob {
namespace {

namespace fs = std::filesystem;

// The error_code overload does not throw; a path that cannot be examined counts as no folder.
bool isFolder(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// Path arithmetic only, with nothing checked on disk: /opt/game/bin/app gives the share folder
// under /opt/game.
fs::path installedFolderFor(const fs::path& executable) {
  return executable.lexically_normal().parent_path().parent_path() / "share" / "outbreak";
}

fs::path runningExecutable() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

std::string lookUp() {
  const fs::path exe = runningExecutable();
  const std::string found = findDataRoot(exe.string(), OB_CONTENT_SOURCE_DIR);
  if (!found.empty()) return found;
  const fs::path installed = exe.empty() ? fs::path("share/outbreak") : installedFolderFor(exe);
  log::warning("data: no game data folder (looked in %s and %s); sounds and tuning are missing",
               installed.c_str(), OB_CONTENT_SOURCE_DIR[0] ? OB_CONTENT_SOURCE_DIR : "no source tree");
  return installed.string();
}

}  // namespace

std::string findDataRoot(const std::string& executable, const std::string& sourceContent) {
  if (!executable.empty()) {
    const fs::path installed = installedFolderFor(fs::path(executable));
    if (isFolder(installed)) return installed.string();
  }
  if (!sourceContent.empty() && isFolder(sourceContent)) return fs::path(sourceContent).lexically_normal().string();
  return {};
}

const std::string& dataRoot() {
  static const std::string root = lookUp();
  return root;
}

// The argument must not start with a slash, because joining an absolute path drops the root.
std::string dataPath(std::string_view relative) { return (fs::path(dataRoot()) / fs::path(relative)).string(); }

}  // namespace ob
