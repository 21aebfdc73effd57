// What the settings store's parts share and nothing else uses: how SQLite's result codes are read.
#pragma once
#include <sqlite3.h>

namespace ob::settings_internal {

// Damage in the file itself, as opposed to trouble reaching it.
inline bool isDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Trouble that passes by itself: another connection holds the file for a moment.
inline bool isBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace ob::settings_internal
