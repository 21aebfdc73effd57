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
//   connection, which runs with synchronous=OFF during play (in this mode its commits would not
//   sync anyway; OFF also leaves out the sync of the log's header when the log starts over);
// - open() folds in a log left by a run that was killed and starts the new log by writing its
//   first frame, with syncs, at start-up (a commit that reopens the file after a failure does the
//   same, in that frame);
// - close() leaves the last checkpoint to SQLite, synced, on the calling thread, at quit;
// - syncInBackground() (the app going to the background) has a background thread sync the log;
// - the log is kept short: once it holds checkpointPages pages, every commit asks a background
//   thread with its own connection for a pass: a passive checkpoint, which syncs the log, copies
//   it into the file and syncs the file, and never blocks the game connection's commits. The
//   first commit that finds the whole log in the file starts it over. When commits come faster
//   than passes, a whole pass still leaves the frames committed meanwhile; once those are few (or
//   after a few passes), the game connection copies them into the file itself without a sync (a
//   few pages into the system's cache) and the background thread syncs the file right after the
//   log has started over. The log's file so stays near checkpointPages pages, however long the
//   game writes every frame;
// - whatever the commit rate (commits flat out, a disk slow to sync), the log never grows past
//   hardLogPages: there the game connection copies it into the file and truncates it itself,
//   without a sync, waiting for a background pass in progress (that commit is the slowest; see
//   docs/performance.md), and the background thread syncs the file right after.
//
// Failures never throw and never crash:
// - the file is damaged, truncated, unreadable (no permission to read it), or not a settings file
//   (garbage, another SQLite database, a table of another shape): one warning; it is renamed "<path>.corrupt-<unix time>" (with "-<n>"
//   added when that name is taken; every moved-aside file is kept) together with its log, and a
//   fresh, empty file takes its place;
// - the file is not a regular file (a FIFO, a folder, a socket, a link to nothing): moved aside the
//   same way; where it cannot be moved, the store plays from memory and never touches the file
//   (one warning);
// - only its log or log index is not a regular file: that one alone is moved aside (such a thing
//   holds no log, and the index holds no data) and the file keeps every value (one warning); where
//   it cannot be moved, the store reads the file alone and plays from memory without saving;
// - its log or log index was left read-only by another program (a reader of a file that was
//   read-only): made writable again, or, when it is someone else's, the index dropped and the log
//   replaced by a copy, before SQLite opens the file (plain lines, no warning);
// - another game holds the data folder ("<path>.lock", taken at open and held until close): the
//   store reads the file as it is, plays from memory and never writes (inUseElsewhere(); one
//   warning). The app tells the player and quits instead;
// - another program holds the file (a backup, a database tool): opening waits up to 3 s for it;
//   when the file still cannot be read whole, the store plays from memory and never writes, so
//   values read without the file's latest commits are never written back over them (one warning);
// - a path longer than SQLite can open: plays from memory without saving (one warning);
// - the file cannot be opened, created or written (missing folder, read-only file or folder,
//   failing or full disk, another process holding it): one warning; the store keeps every value in
//   memory, and every later commit() tries the file again (reopening it when needed) until it
//   succeeds, then writes all it holds; one plain line when it is saving again;
// - rows that hold no usable value (a blob, a null, an integer beyond 32 bits): read as absent,
//   one warning for the whole file; the next write of such a key replaces the row.
// Whatever the failure, cannotSave() tells the game to show the player that progress is not being
// saved, and close() warns once with the number of values that never reached the file (unless
// the store said at the start that it plays without saving); unsavedValues() counts them for the
// app's exit status.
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
  // Log size from which the log is copied into the file and started over [pages of 4 KiB, about
  // one per committed frame, so the default is 2 MiB; <= 0: checkpoints only at open and close].
  int checkpointPages = 512;
  // Log size at which the game connection copies the whole log into the file and truncates it
  // itself, waiting for a background pass in progress, so the log stays bounded whatever the
  // commit rate [pages; <= 0: no such bound]. Reached only when commits come far faster than
  // frames (or the disk is very slow): then that one commit waits.
  int hardLogPages = 2048;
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
  int unsavedValues() const;           // Values written but not in the file yet, also when playing without saving (not inUseElsewhere)
  bool cannotSave() const;             // A file was asked for, but values are not reaching it now (the player is told)
  bool changedSinceCommit() const;     // A value changed since the last commit() call, whatever came of it
  void syncInBackground();             // A background thread syncs the log to the disk; returns at once

  // Why SQLite could never open a file at `path` (a path longer than it takes); empty when it can.
  static std::string pathTooLong(const std::string& path);

  bool persistent() const;             // A file is open for writing
  bool inUseElsewhere() const;         // Another game held the data folder: nothing is saved until open() again
  const std::string& path() const;     // The path given to open(), even if it failed; empty when memory only
  int checkpointCount() const;         // Background passes that copied the whole log since open() (tests and benchmarks)
  int syncCount() const;               // Background syncs of the log finished since open() (tests)
  int logFrames() const;               // Frames in the log as of the last commit (tests and benchmarks)
  int hardBounds() const;              // Times the game connection bounded the log itself since open() (benchmarks)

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
  bool lockFolder();                   // False when another game holds the data folder
  void playWithoutSaving(const std::string& why);  // One warning; the file is never touched again
  void markAllPending();
  void catchUpLog();                   // Before a commit: copies the last few frames of a long log
  void boundLog();                     // Before a commit: copies and truncates a log past hardLogPages
  void noteLogPages(int pages);        // After each commit, from SQLite's log hook
  static int onLogCommit(void* store, sqlite3* db, const char* schema, int pages);

  Map values_;                         // Every key, as last read or written
  std::vector<Map::iterator> pending_; // Keys to write at the next commit, each listed once
  std::unique_ptr<File> file_;         // Null when memory only or while the file is failing
  std::unique_ptr<LogWorker> logWorker_;
  std::string path_;
  SettingsStoreOptions options_;
  int lockFd_ = -1;                    // Holds the data folder's lock
  unsigned logEpoch_ = 0;              // Counts the log's new starts (and reopenings of the file)
  int logFrames_ = 0;                  // Log size after the last commit [frames]
  int hardBounds_ = 0;
  bool logDue_ = false;                // The log reached checkpointPages and has not started over yet
  bool copiedHere_ = false;            // The game connection copied frames into the file unsynced
  bool changed_ = false;
  bool failing_ = false;               // A warning was given for the file; cleared when it saves again
  bool memoryOnly_ = false;            // The file is never written (in use, unreadable, not a file)
  bool inUseElsewhere_ = false;
};

}  // namespace ob
