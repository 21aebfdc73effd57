#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace ob::test {
namespace {

// Removes the folders this test process made when it exits (forked children leave them alone).
struct TempDirs {
  pid_t owner = getpid();
  std::vector<std::string> made;
  ~TempDirs() {
    if (getpid() != owner) return;
    std::error_code ec;
    for (const std::string& d : made) std::filesystem::remove_all(d, ec);
  }
};

TempDirs& tempDirs() {
  static TempDirs dirs;
  return dirs;
}

}  // namespace

std::string makeTempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "outbreak-test-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  if (!made) return base.string();
  tempDirs().made.emplace_back(made);
  return std::string(made);
}

}  // namespace ob::test
