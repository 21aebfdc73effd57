// Where the game's read-only data lives (voice clips, the tuning file): the installed copy
// beside the executable, or the source tree's content folder when the game runs from the build
// folder it was built in. Every content loader builds its paths with dataPath().
//
//   <prefix>/bin/outbreak  reads  <prefix>/share/outbreak/tuning.json, .../voices/*.wav
//   build/outbreak         reads  <source>/src/content/tuning.json,    .../voices/*.wav
//
// An installed copy never reads the source tree it was built from, even when its own data is
// missing: it then warns and its loaders report the installed folder's files as missing.
#pragma once
#include <string>
#include <string_view>

namespace ob {

// Found on the first call and kept for the run. When neither folder exists it warns once and
// answers the installed folder's path, so later "cannot read" messages name where data belongs.
const std::string& dataRoot();

// dataRoot() joined with a path inside it ("voices/hit.wav").
std::string dataPath(std::string_view relative);

// Where the files the build makes from the game's own code are (the town's navigation mesh, the
// rendered sounds): the data root of an installed copy, or <build folder>/data for an executable
// run from the build folder it was built in (which reads the rest from the source tree). After
// setDataRoot, the folder set.
std::string builtDataRoot();
std::string builtDataPath(std::string_view relative);

// Points dataRoot() at another folder from now on (tests that need damaged data); empty: the
// folder found for this executable again.
void setDataRoot(const std::string& folder);

// The rule itself, for any executable path: <exe dir>/../share/outbreak when it is a folder, else
// sourceContent when it is a folder and the executable lies inside buildFolder, else empty.
std::string findDataRoot(const std::string& executable, const std::string& sourceContent, const std::string& buildFolder);

}  // namespace ob
