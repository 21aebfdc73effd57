// The settings store's background thread: the disk work that must never happen on the game thread.
// Only settings_store.cpp uses it.
//
// Jobs, each run on request:
// - passes over the current log: passive checkpoints through a connection of its own (each syncs
//   the log, copies it into the file and syncs the file), tried again every 20 ms while the file
//   is busy, and at once while part of the log is not in the file or the game has committed more
//   than a few frames since; then the log is handed back to the game connection with the number
//   of its frames that are in the file (see SettingsStore::catchUpLog), and no further pass runs
//   over that log;
// - a sync of the main file, after the game connection copied the last few log frames into it
//   itself (see SettingsStore::commit);
// - a sync of the log (the app going to the background).
// A build without threads (the browser's, OB_NO_THREADS) does each job at once, when asked.
#pragma once
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/settings/settings_store.h"

namespace ob {

class SettingsStore::LogWorker {
 public:
  explicit LogWorker(std::string path);
  ~LogWorker();  // Waits for the job in progress, then stops the thread
  LogWorker(const LogWorker&) = delete;
  LogWorker& operator=(const LogWorker&) = delete;

  // Wake the thread (starting it the first time). The lock is only ever held to read or change
  // the flags, never across disk work, so these never wait for a job in progress.
  // `logEpoch` names the log as it is now (it changes when the log starts over); `logFrames` is its size.
  void requestPass(unsigned logEpoch, int logFrames);
  void requestFileSync();
  void requestLogSync();
  // The game connection opened the file again (it may be a new file): reopen before the next pass.
  void fileReopened();
  // The game connection does a pass itself (the log at its hard bound): no job starts until
  // releasePasses(), and this waits up to `wait` for the job in progress; false if it is not done.
  bool holdPasses(std::chrono::milliseconds wait);
  void releasePasses();

  // The frames of the log `logEpoch` that the passes put in the file (synced), once they are
  // done with it; -1 until then.
  int framesInFile(unsigned logEpoch) const;
  int passes() const { return passes_.load(std::memory_order_relaxed); }
  int logSyncs() const { return logSyncs_.load(std::memory_order_relaxed); }
  int fileSyncs() const { return fileSyncs_.load(std::memory_order_relaxed); }

 private:
  static constexpr std::chrono::milliseconds kRetryDelay{20};   // After finding the file busy
  // The game connection copies this many frames itself at most, unless passes were tried this often.
  static constexpr int kFewFrames = 64;
  static constexpr int kMostPasses = 2;

  void request(bool& flag);
  enum class PassResult { Done, Again, Later };
  void run();
  PassResult serve(std::unique_lock<std::mutex>& lock, PassResult last);
#ifdef OB_NO_THREADS
  void serveNow();
#endif
  PassResult runPass(unsigned generation, unsigned logEpoch);
  bool connect(unsigned generation);
  void runFileSync(unsigned generation);
  void runLogSync();

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;     // A job ended
  bool held_ = false;                // The game connection is doing a pass itself
  bool working_ = false;             // A job is in progress
  bool passRequested_ = false;
  bool fileSyncRequested_ = false;
  bool logSyncRequested_ = false;
  bool stopping_ = false;
  unsigned generation_ = 0;
  unsigned logEpoch_ = 0;
  int gameFrames_ = 0;
  std::atomic<std::uint64_t> inFile_{~std::uint64_t{0}};   // Log epoch << 32 | frames in the file
  std::atomic<int> passes_{0};
  std::atomic<int> logSyncs_{0};
  std::atomic<int> fileSyncs_{0};
  std::thread thread_;
  // The thread's own.
  sqlite3* db_ = nullptr;
  unsigned openGeneration_ = 0;
  unsigned passEpoch_ = 0;       // The log the passes below count for
  int passesOverEpoch_ = 0;
  bool doneWithEpoch_ = false;
  bool warned_ = false;
};

}  // namespace ob
