/*
 * Chooses the folder that read-only game data is loaded from and joins relative paths onto it. The
 * first request runs the search and stores the answer in a function-local static, which later
 * calls share. setDataRoot overwrites that answer and records whether a caller chose it, which
 * builtDataRoot consults before redirecting to the build folder.
 */
#include "platform/core/data_root.h"

#include <filesystem>
#include <system_error>

#include "platform/core/log.h"

// The build sets these to the source tree's content folder and the build folder; a build without
// them finds installed data only.
#ifndef OB_CONTENT_SOURCE_DIR
#define OB_CONTENT_SOURCE_DIR ""
#endif
#ifndef OB_BUILD_DIR
#define OB_BUILD_DIR ""
#endif

namespace ob {
namespace {

namespace fs = std::filesystem;

bool isFolder(const fs::path& p) {
  std::error_code ec;
  // The error_code overload turns a missing or unreadable path into false instead of an exception.
  return !p.empty() && fs::is_directory(p, ec);
}

fs::path installedFolderFor(const fs::path& executable) {
  // Works on the text alone: /opt/game/bin/outbreak gives /opt/game/share/outbreak. Normalizing
  // first keeps "." and ".." parts from being counted as folders.
  return executable.lexically_normal().parent_path().parent_path() / "share" / "outbreak";
}

// True when path lies inside folder, both taken as they stand on disk (links resolved).
bool isInside(const fs::path& path, const fs::path& folder) {
  if (path.empty() || folder.empty()) return false;
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  // Compares whole path components: /src/build-old/outbreak against /src/build yields
  // ../build-old/outbreak and is rejected, where a string prefix test would accept it.
  const fs::path rel = p.lexically_relative(f);
  return !rel.empty() && *rel.begin() != "..";
}

fs::path runningExecutable() {
  std::error_code ec;
  // A Linux path; where it can't be read the empty result makes findDataRoot find nothing.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

std::string lookUp() {
#ifdef __EMSCRIPTEN__
  return OB_CONTENT_SOURCE_DIR;   // The page's packed data
#endif
  const fs::path exe = runningExecutable();
  const std::string found = findDataRoot(exe.string(), OB_CONTENT_SOURCE_DIR, OB_BUILD_DIR);
  if (!found.empty()) return found;
  const fs::path installed = exe.empty() ? fs::path("share/outbreak") : installedFolderFor(exe);
  log::warning("data: no game data folder (looked in %s); sounds and tuning are missing", installed.c_str());
  return installed.string();
}

std::string& root() {
  static std::string folder = lookUp();
  return folder;
}

bool& rootSetByHand() {
  static bool set = false;
  return set;
}

}  // namespace

std::string findDataRoot(const std::string& executable, const std::string& sourceContent, const std::string& buildFolder) {
  if (executable.empty()) return {};
  const fs::path installed = installedFolderFor(fs::path(executable));
  // Tested first, so installed data wins even for an executable inside the build folder.
  if (isFolder(installed)) return installed.string();
  if (isFolder(sourceContent) && isInside(executable, buildFolder)) return fs::path(sourceContent).lexically_normal().string();
  return {};
}

const std::string& dataRoot() { return root(); }

std::string dataPath(std::string_view relative) { return (fs::path(dataRoot()) / fs::path(relative)).string(); }

std::string builtDataRoot() {
  const std::string source = fs::path(OB_CONTENT_SOURCE_DIR).lexically_normal().string();
  const std::string build = OB_BUILD_DIR;
  // The comparison works because findDataRoot returns the source folder normalized in the same
  // way. A folder set by hand is left alone even if it equals the source folder.
  if (!rootSetByHand() && !build.empty() && !source.empty() && dataRoot() == source) return (fs::path(build) / "data").string();
  return dataRoot();
}

std::string builtDataPath(std::string_view relative) { return (fs::path(builtDataRoot()) / fs::path(relative)).string(); }

void setDataRoot(const std::string& folder) {
  // An empty folder repeats the search and clears the flag, restoring the redirect in
  // builtDataRoot.
  root() = folder.empty() ? lookUp() : folder;
  rootSetByHand() = !folder.empty();
}

}  // namespace ob
