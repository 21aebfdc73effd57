#include "platform/settings/settings_log_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "platform/core/log.h"
#include "platform/settings/settings_internal.h"

namespace ob {

using settings_internal::isBusy;

SettingsStore::LogWorker::LogWorker(std::string path) : path_(std::move(path)) {}

SettingsStore::LogWorker::~LogWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  sqlite3_close(db_);  // The thread's connection, when no thread ran
}

void SettingsStore::LogWorker::requestPass(unsigned logEpoch, int logFrames) {
  {
    const std::lock_guard lock(mutex_);
    logEpoch_ = logEpoch;
    gameFrames_ = logFrames;
  }
  request(passRequested_);
}

void SettingsStore::LogWorker::requestFileSync() { request(fileSyncRequested_); }
void SettingsStore::LogWorker::requestLogSync() { request(logSyncRequested_); }

void SettingsStore::LogWorker::fileReopened() {
  const std::lock_guard lock(mutex_);
  ++generation_;
}

int SettingsStore::LogWorker::framesInFile(unsigned logEpoch) const {
  const std::uint64_t packed = inFile_.load(std::memory_order_acquire);
  if (packed == ~std::uint64_t{0} || static_cast<unsigned>(packed >> 32) != logEpoch) return -1;
  return static_cast<int>(packed & 0xffffffffu);
}

bool SettingsStore::LogWorker::holdPasses(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  held_ = true;
  return idle_.wait_for(lock, wait, [this] { return !working_; });
}

void SettingsStore::LogWorker::releasePasses() {
  {
    const std::lock_guard lock(mutex_);
    held_ = false;
  }
  wake_.notify_one();
}

void SettingsStore::LogWorker::request(bool& flag) {
  {
    const std::lock_guard lock(mutex_);
    flag = true;
  }
#ifdef OB_NO_THREADS
  serveNow();
#else
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  wake_.notify_one();
#endif
}

void SettingsStore::LogWorker::run() {
  PassResult last = PassResult::Done;
  for (;;) {
    std::unique_lock lock(mutex_);
    working_ = false;
    idle_.notify_all();
    const auto requested = [this] { return passRequested_ || fileSyncRequested_ || logSyncRequested_ || stopping_; };
    if (last == PassResult::Later)
      wake_.wait_for(lock, kRetryDelay, requested);
    else if (last == PassResult::Done)
      wake_.wait(lock, requested);
    wake_.wait(lock, [this] { return stopping_ || !held_; });   // The game connection does a pass itself
    if (stopping_) break;
    working_ = true;
    last = serve(lock, last);
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

// Takes the requests made (and the pass that is not done yet) and does them, the lock released.
SettingsStore::LogWorker::PassResult SettingsStore::LogWorker::serve(std::unique_lock<std::mutex>& lock, PassResult last) {
  const bool pass = std::exchange(passRequested_, false) || last != PassResult::Done;
  const bool fileSync = std::exchange(fileSyncRequested_, false);
  const bool logSync = std::exchange(logSyncRequested_, false);
  const unsigned generation = generation_;
  const unsigned logEpoch = logEpoch_;
  lock.unlock();
  if (fileSync) runFileSync(generation);
  last = pass ? runPass(generation, logEpoch) : PassResult::Done;
  if (logSync) runLogSync();
  return last;
}

#ifdef OB_NO_THREADS
// Without threads the work is done as it is asked for, at the end of the frame's commit; a pass
// that found the file busy is tried again at the next request.
void SettingsStore::LogWorker::serveNow() {
  PassResult last = PassResult::Done;
  do {
    std::unique_lock lock(mutex_);
    if (held_) return;   // The game connection is doing a pass itself; the request waits for the next
    last = serve(lock, last);
  } while (last == PassResult::Again);
  if (last == PassResult::Later) {
    const std::lock_guard lock(mutex_);
    passRequested_ = true;
  }
}
#endif

// Opens the thread's connection, again when the game connection opened the file again. Never
// creates the file: one that was moved away stays away.
bool SettingsStore::LogWorker::connect(unsigned generation) {
  if (db_ && generation != openGeneration_) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  if (db_) return true;
  openGeneration_ = generation;
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // NORMAL: a checkpoint syncs the log before copying it and the file after, so what it copied is
  // on the disk before the log may start over.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  if (!warned_)
    log::warning("settings: the background thread cannot open %s (%s)", path_.c_str(),
                 db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
  warned_ = true;
  sqlite3_close(db_);
  db_ = nullptr;
  return false;
}

SettingsStore::LogWorker::PassResult SettingsStore::LogWorker::runPass(unsigned generation, unsigned logEpoch) {
  if (logEpoch != passEpoch_) {
    passEpoch_ = logEpoch;
    passesOverEpoch_ = 0;
    doneWithEpoch_ = false;
  }
  if (doneWithEpoch_) return PassResult::Done;
  if (!connect(generation)) return PassResult::Done;  // Warned; waits for the next request
  int logFrames = 0;
  int copiedFrames = 0;
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
  if (isBusy(rc)) return PassResult::Later;
  if (rc != SQLITE_OK) {
    if (!warned_)
      log::warning("settings: cannot checkpoint %s (%s); the log keeps growing until it can", path_.c_str(),
                   sqlite3_errmsg(db_));
    warned_ = true;
    sqlite3_close(db_);
    db_ = nullptr;
    return PassResult::Done;
  }
  warned_ = false;
  // A commit running at the same time holds back its frames, and SQLite then skips every page
  // whose newest copy is among them, however many older frames it copied: go again until the
  // whole log (as this pass saw it) is in the file.
  if (copiedFrames < logFrames) return PassResult::Again;
  ++passesOverEpoch_;
  // The game went on committing during the pass: go again while that leaves many frames.
  int gameFrames = 0;
  {
    const std::lock_guard lock(mutex_);
    gameFrames = gameFrames_;
  }
  if (gameFrames - logFrames > kFewFrames && passesOverEpoch_ < kMostPasses) {
    passes_.fetch_add(1, std::memory_order_relaxed);
    return PassResult::Again;
  }
  doneWithEpoch_ = true;
  inFile_.store(static_cast<std::uint64_t>(logEpoch) << 32 | static_cast<std::uint32_t>(logFrames),
                std::memory_order_release);
  passes_.fetch_add(1, std::memory_order_release);  // Counted once the game connection can see the result
  return PassResult::Done;
}

// Syncs the main file through the thread's own connection (SQLite's descriptor of it: a
// descriptor opened and closed here would drop the locks SQLite holds on the file).
void SettingsStore::LogWorker::runFileSync(unsigned generation) {
  if (!connect(generation)) return;
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
      file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) != SQLITE_OK)
    log::warning("settings: cannot sync %s", path_.c_str());
  fileSyncs_.fetch_add(1, std::memory_order_relaxed);
}

// Syncs the log through a descriptor of its own. The log file carries none of SQLite's locks
// (those are on the database file and its -shm index, which must never be opened and closed
// behind SQLite's back), so opening and closing it here is safe.
void SettingsStore::LogWorker::runLogSync() {
  const int fd = ::open((path_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;  // No log: nothing committed since the last checkpoint
  if (::fdatasync(fd) != 0) log::warning("settings: cannot sync the log of %s", path_.c_str());
  ::close(fd);
  logSyncs_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace ob
