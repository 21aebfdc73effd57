// Settings store: integer, real and text values by key in one SQLite file, kept across runs.
//
// The one place where state outlives a scene load. A key holds one value of one type; writing a
// value of another type replaces it. Reading an absent key, or a key that holds another type,
// gives 0, 0.0f or the empty text, so callers never test for presence. Keys and texts are bytes
// (UTF-8 by convention; an embedded NUL is kept) and are compared exactly, case included.
//
// Reads and writes act on an in-memory copy of every key: a write is visible to the next read at
// once and does no disk I/O at all. commit() writes every key changed since the last successful
// commit in ONE transaction, through statements prepared once, with keys and values bound as
// parameters. The engine commits at the end of each frame that wrote something, on a scene load,
// when the app loses focus or goes to the background, and on quit (SettingsSystem, settings.h), so
// a frame's writes reach the file together or not at all.
//
// Durability. The file is in write-ahead-log mode with synchronous=NORMAL: a commit appends to
// the log and returns without waiting for the disk, and a committed frame survives the process
// being killed right after it. A power cut may lose what was committed since the log was last
// synced (see syncInBackground()), never the file's consistency.
//
// Disk syncs, and where they happen. The game thread never waits for the disk during play:
// - SQLite's automatic checkpoint (copying the log into the file, which syncs) is off on the game
//   connection;
// - open() folds in a log left by a run that was killed and starts the new log by writing its
//   first frame: the two other moments SQLite syncs on the writing connection, both at start-up
//   (a commit that reopens the file after a failure does the same, in that frame);
// - close() leaves the last checkpoint to SQLite, on the calling thread, at quit;
// - syncInBackground() (the app going to the background) has a background thread sync the log;
// - a safety valve for long sessions: once the log has grown by checkpointPages pages, a
//   background thread with its own connection runs a passive checkpoint, which never blocks the
//   game connection's commits (and is tried again every 20 ms until the whole log is in the
//   file, since a commit running alongside holds back its pages). The log then starts over, and
//   the commit that starts it syncs the log's header, once (about 1 ms on the development
//   machine). With the default of 4096 pages
//   (one page per frame that wrote something, so a log of 16 MiB) play hardly ever gets there.
//
// Failures never throw and never crash:
// - the file is damaged, truncated, unreadable (no permission to read it), or not a settings file
//   (garbage, another SQLite database, a table of another shape): one warning; it is renamed "<path>.corrupt-<unix time>" (with "-<n>"
//   added when that name is taken; every moved-aside file is kept) together with its log, and a
//   fresh, empty file takes its place;
// - the file cannot be opened, created or written (missing folder, read-only file or folder,
//   failing or full disk, another process holding it): one warning; the store keeps every value in
//   memory, and every later commit() tries the file again (reopening it when needed) until it
//   succeeds, then writes all it holds; one plain line when it is saving again;
// - rows that hold no usable value (a blob, a null, an integer beyond 32 bits): read as absent,
//   one warning for the whole file; the next write of such a key replaces the row.
//
// Threads: call from one thread (the game thread); only the store's background thread runs beside it.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace ob {

struct SettingsStoreOptions {
  // Log growth that starts a background checkpoint [pages of 4 KiB, about one per committed
  // frame; <= 0: checkpoints only at open and close].
  int checkpointPages = 4096;
};

class SettingsStore {
 public:
  SettingsStore();                                     // Memory only until open()
  ~SettingsStore();                                    // close()
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Opens or creates the file at `path` and reads every key into memory; a file that was open
  // before is closed first and the keys held before are dropped. A damaged or foreign file is moved
  // aside and a fresh one made (see above); returns false only when no file could be opened for
  // writing, in which case the store runs from memory (with whatever it could read) and every
  // commit() tries again.
  bool open(const std::string& path, const SettingsStoreOptions& options = {});
  // Commits, stops the background thread and closes the file (SQLite checkpoints and syncs here,
  // so this waits for the disk). Values stay readable; later writes stay in memory only.
  void close();

  int getInt(std::string_view key) const;              // 0 when absent or not an integer
  float getFloat(std::string_view key) const;          // 0.0f when absent or not a real
  std::string getString(std::string_view key) const;   // Empty when absent or not a text

  void setInt(std::string_view key, int value);        // Visible at once; reaches the file at the next commit()
  void setFloat(std::string_view key, float value);    // NaN is refused with a warning; the key keeps its value
  void setString(std::string_view key, std::string_view value);

  // Writes every value not yet in the file in one transaction, without waiting for the disk.
  // True when the file now holds every value (also when there was nothing to write); false when the
  // file failed (values kept for the next commit) or the store is memory only without a path.
  bool commit();
  bool hasPendingWrites() const;       // Some value is not in the file yet (new, or its commit failed)
  bool changedSinceCommit() const;     // A value changed since the last commit() call, whatever came of it
  void syncInBackground();             // A background thread syncs the log to the disk; returns at once

  bool persistent() const;             // A file is open for writing
  const std::string& path() const;     // The path given to open(), even if it failed; empty when memory only
  int checkpointCount() const;         // Background checkpoints that copied the whole log since open() (tests and benchmarks)
  int syncCount() const;               // Background syncs of the log finished since open() (tests)

 private:
  using Value = std::variant<int, float, std::string>;
  struct Entry {
    Value value;
    bool pending = false;              // Not in the file yet; listed in pending_
  };
  using Map = std::map<std::string, Entry, std::less<>>;
  struct File;                         // The game connection and its statements (settings_store.cpp)
  class LogWorker;                     // The background thread and its connection (settings_store.cpp)

  void set(std::string_view key, Value value);
  bool connect(bool loadValues);       // Opens path_ into file_; moves a damaged file aside
  void markAllPending();
  void noteLogPages(int pages);        // After each commit, from SQLite's log hook
  static int onLogCommit(void* store, sqlite3* db, const char* schema, int pages);

  Map values_;                         // Every key, as last read or written
  std::vector<Map::iterator> pending_; // Keys to write at the next commit, each listed once
  std::unique_ptr<File> file_;         // Null when memory only or while the file is failing
  std::unique_ptr<LogWorker> logWorker_;
  std::string path_;
  SettingsStoreOptions options_;
  int logPagesAtRequest_ = 0;          // Log size when a checkpoint was last asked for [pages]
  bool changed_ = false;
  bool failing_ = false;               // A warning was given for the file; cleared when it saves again
};

}  // namespace ob
