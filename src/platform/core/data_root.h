// Where the game's read-only data lives (voice clips, the tuning file): the installed copy
// beside the executable, or the source tree's content folder when the game runs from its build
// folder. Content loaders build their paths with dataPath().
//
//   <prefix>/bin/outbreak  reads  <prefix>/share/outbreak/tuning.json, .../voices/*.wav
//   build/outbreak         reads  <source>/src/content/tuning.json,    .../voices/*.wav
#pragma once
#include <string>
#include <string_view>

namespace ob {

// Found on the first call and kept for the run. When neither folder exists it warns once and
// answers the installed folder's path, so later "cannot read" messages name where data belongs.
const std::string& dataRoot();

// dataRoot() joined with a path inside it ("voices/hit.wav").
std::string dataPath(std::string_view relative);

// The rule itself, for any executable path and source content folder: <exe dir>/../share/outbreak
// when it is a folder, else sourceContent when that is one, else empty.
std::string findDataRoot(const std::string& executable, const std::string& sourceContent);

}  // namespace ob
