#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/engine_fixture.h"

namespace ob::test {

std::string makeTempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "outbreak-test-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : base.string();
}

}  // namespace ob::test
