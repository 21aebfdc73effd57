// What the game flow told the outside services, read back from their headless records: the
// event names in one of the two analytics files (one JSON line per event) in the data folder.
#pragma once
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ob::test {

inline std::vector<std::string> analyticsEvents(const std::string& dataFolder, std::string_view file) {
  std::vector<std::string> names;
  std::ifstream in(std::filesystem::path(dataFolder) / file);
  for (std::string line; std::getline(in, line);) names.push_back(nlohmann::json::parse(line).at("event"));
  return names;
}

}  // namespace ob::test
