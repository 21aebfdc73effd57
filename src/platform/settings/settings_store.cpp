#include "platform/settings/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/log.h"

namespace ob {
namespace {

// One row per key. The value column has no declared type, so each row keeps the storage class it
// was written with (INTEGER, REAL or TEXT), and that is the key's type.
constexpr const char* kCreateTable = "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
// The shape a settings table must have, as pragma_table_info lists it (name:type:pk, by column).
constexpr const char* kTableShapeQuery =
    "SELECT group_concat(name || ':' || upper(type) || ':' || pk, ',') FROM pragma_table_info('settings')";
constexpr const char* kTableShape = "key:TEXT:1,value::0";
constexpr const char* kSchemaQuery =
    "SELECT count(*), coalesce(sum(type = 'table' AND name = 'settings'), 0) FROM sqlite_master";
constexpr const char* kSelectAll = "SELECT key, value FROM settings";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kMovedAsideInfix = ".corrupt-";

constexpr int kBusyRetries = 50;  // Immediate retries of a locked file before a commit gives up

// The background thread's connection holds some of the file's locks for a moment now and then: try
// again at once a few times rather than sleeping. Another process holding the file for longer
// fails the commit, which is retried at the next one.
int retryBriefly(void* /*unused*/, int attempts) {
  if (attempts >= kBusyRetries) return 0;
  std::this_thread::yield();
  return 1;
}

// Damage in the file itself, as opposed to trouble reaching it.
bool isDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Trouble that passes by itself: another connection holds the file for a moment.
bool isBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Equal type and value; reals compare by their bits, so 0.0f and -0.0f differ.
template <class Variant>
bool sameValue(const Variant& a, const Variant& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Renames a file SQLite cannot use, with its log and log index, to "<path>.corrupt-<unix time>"
// (or "...-<n>" when taken), so no moved-aside file is ever replaced. Returns the new name, or
// empty when the file could not be renamed.
std::string moveAside(const std::string& path) {
  const std::string base = path + kMovedAsideInfix + std::to_string(static_cast<long long>(std::time(nullptr)));
  std::string aside = base;
  for (int n = 1; exists(aside) || exists(aside + "-wal") || exists(aside + "-shm"); ++n)
    aside = base + "-" + std::to_string(n);
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  if (ec) return {};
  for (const char* part : {"-wal", "-shm"}) {
    std::error_code partEc;
    if (exists(path + part)) std::filesystem::rename(path + part, aside + part, partEc);
  }
  return aside;
}

// False when the file exists and does not start with SQLite's header, so that a foreign file is
// recognised before SQLite opens it (and perhaps touches its log). An empty file is a new database.
bool hasDatabaseHeader(const std::string& path) {
  constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return true;  // Absent or unreadable: SQLite reports it
  char head[sizeof kMagic] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return got == 0 || (got == sizeof head && std::memcmp(head, kMagic, sizeof head) == 0);
}

// Removes the log index of a closed file, which SQLite rebuilds from the log, and an empty log.
void dropEmptyLogFiles(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path + "-shm", ec);
  if (exists(path + "-wal") && std::filesystem::file_size(path + "-wal", ec) == 0)
    std::filesystem::remove(path + "-wal", ec);
}

// Runs one statement that needs no parameters and returns its first row's first column as text
// (empty when there is none). Returns the SQLite result code.
int queryText(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  out.clear();
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      if (text) out.assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, 0));
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  return rc;
}

}  // namespace

// ---- The game connection ----

struct SettingsStore::File {
  enum class Result { Ok, Damaged, Failed };

  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  std::string error;    // What went wrong, for the warning
  bool loaded = false;  // The rows were read
  int badRows = 0;      // Rows read as absent
  std::string firstBadKey;

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    for (sqlite3_stmt* s : {begin, upsert, commit, rollback}) sqlite3_finalize(s);
    sqlite3_close(db);
  }

  // Opens `path` as a settings file: the file checked before anything is written to it, the
  // table made when the file is new, write-ahead log, synchronous=NORMAL, no automatic
  // checkpoint, every statement prepared. With `values` given, reads every row into it first (also
  // from a read-only file) and sets `loaded`.
  Result open(const std::string& path, Map* values) {
    if (exists(path) && ::access(path.c_str(), R_OK) != 0) {
      error = std::string("unreadable: ") + std::strerror(errno);
      return Result::Damaged;
    }
    if (!hasDatabaseHeader(path)) {
      error = "not a database";
      return Result::Damaged;
    }
    const bool hadLogFiles = exists(path + "-wal") || exists(path + "-shm");
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, &retryBriefly, nullptr);
    int tables = 0;
    const Result checked = check(tables);
    if (checked != Result::Ok) return checked;
    if (values) {
      if (tables > 0 && (rc = read(*values)) != SQLITE_OK) return fail(rc);
      loaded = true;
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
      error = "read-only";
      // Reading made log files with the file's read-only permissions; they would keep the file
      // read-only for SQLite once it is writable again. Nothing else uses them: remove them.
      if (!hadLogFiles) {
        sqlite3_close(db);
        db = nullptr;
        for (const char* part : {"-wal", "-shm"}) {
          std::error_code ec;
          std::filesystem::remove(path + part, ec);
        }
      }
      return Result::Failed;
    }
    std::string mode;
    if ((rc = queryText(db, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) return fail(rc);
    if (mode != "wal") {
      error = "no write-ahead log (journal mode " + mode + ")";
      return Result::Failed;
    }
    if ((rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    sqlite3_wal_autocheckpoint(db, 0);
    if (tables == 0 && (rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    for (auto [sql, stmt] : {std::pair{"BEGIN IMMEDIATE", &begin}, std::pair{kUpsert, &upsert},
                             std::pair{"COMMIT", &commit}, std::pair{"ROLLBACK", &rollback}}) {
      if ((rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr)) != SQLITE_OK)
        return fail(rc);
    }
    return startLog();
  }

  // The two moments SQLite syncs the disk on the writing connection besides checkpoints are folding
  // in a log and writing a log's first frame (its header is synced, so that a power cut cannot mix
  // two generations of the log). Both happen here, at opening, and so never during play: a log
  // left by a run that was killed is folded into the file, then the new log is started by
  // counting this opening in the file's user_version. Another connection holding the file only
  // leaves the old log to be appended to.
  Result startLog() {
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && !isBusy(rc)) return fail(rc);
    std::string opens;
    if ((rc = queryText(db, "PRAGMA user_version", opens)) != SQLITE_OK) return fail(rc);
    const long long next = std::atoll(opens.c_str()) % INT_MAX + 1;
    const std::string count = "PRAGMA user_version = " + std::to_string(next);  // A number read from the file
    if ((rc = sqlite3_exec(db, count.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    return Result::Ok;
  }

  // Reads the rows of a file that cannot be opened for writing (a read-only folder, where SQLite
  // cannot make the log index), without the log. Sets `loaded` when it could.
  void readWithoutWriting(const std::string& path, Map& values) {
    std::string uri = "file:";
    for (const char c : path) {
      if (c == '?' || c == '#' || c == '%') {
        constexpr const char* kHex = "0123456789ABCDEF";
        uri += {'%', kHex[(c >> 4) & 0xf], kHex[c & 0xf]};
      } else {
        uri += c;
      }
    }
    uri += "?immutable=1";
    sqlite3* reader = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
      std::swap(db, reader);
      int tables = 0;
      Map rows;
      if (check(tables) == Result::Ok && tables > 0 && read(rows) == SQLITE_OK) {
        values = std::move(rows);
        loaded = true;
      }
      std::swap(db, reader);
    }
    sqlite3_close(reader);
  }

  // Checks that the file is a settings file, or an empty database; counts its tables. The first
  // read of the file: one that is not a database fails here.
  Result check(int& tables) {
    sqlite3_stmt* schema = nullptr;
    int settingsTables = 0;
    int rc = sqlite3_prepare_v2(db, kSchemaQuery, -1, &schema, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(schema)) == SQLITE_ROW) {
      tables = sqlite3_column_int(schema, 0);
      settingsTables = sqlite3_column_int(schema, 1);
      rc = SQLITE_OK;
    }
    sqlite3_finalize(schema);
    if (rc != SQLITE_OK) return fail(rc);
    if (tables == 0) return Result::Ok;
    if (settingsTables == 0) {
      error = "a database without a settings table";
      return Result::Damaged;
    }
    std::string text;
    if ((rc = queryText(db, kTableShapeQuery, text)) != SQLITE_OK) return fail(rc);
    if (text != kTableShape) {
      error = "a settings table of another shape (" + text + ")";
      return Result::Damaged;
    }
    if ((rc = queryText(db, "PRAGMA quick_check(1)", text)) != SQLITE_OK) return fail(rc);
    if (text != "ok") {
      error = "damaged: " + text;
      return Result::Damaged;
    }
    return Result::Ok;
  }

  // True when the file was removed or replaced since it was opened.
  bool moved() {
    int movedAway = 0;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &movedAway) == SQLITE_OK && movedAway != 0;
  }

  Result fail(int rc) {
    error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return isDamage(rc) ? Result::Damaged : Result::Failed;
  }

  // Reads every row into `values`. Rows without an integer, a real or a text are left out.
  int read(Map& values) {
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &select, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
      rc = SQLITE_OK;
      const unsigned char* keyText = sqlite3_column_text(select, 0);
      std::string key = keyText ? std::string(reinterpret_cast<const char*>(keyText), sqlite3_column_bytes(select, 0))
                                : std::string();
      switch (sqlite3_column_type(select, 1)) {
        case SQLITE_INTEGER: {
          const std::int64_t v = sqlite3_column_int64(select, 1);
          if (v >= INT_MIN && v <= INT_MAX)
            values[key].value = static_cast<int>(v);
          else
            noteBadRow(key);
          break;
        }
        case SQLITE_FLOAT:
          values[key].value = static_cast<float>(sqlite3_column_double(select, 1));
          break;
        case SQLITE_TEXT: {
          const unsigned char* v = sqlite3_column_text(select, 1);
          values[key].value = std::string(reinterpret_cast<const char*>(v), sqlite3_column_bytes(select, 1));
          break;
        }
        default:
          noteBadRow(key);
          break;
      }
    }
    sqlite3_finalize(select);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  void noteBadRow(const std::string& key) {
    if (badRows++ == 0) firstBadKey = key;
  }

  // Writes the listed keys in one transaction. On failure rolls back, sets `error` and returns
  // the SQLite result code.
  int write(const std::vector<Map::iterator>& keys) {
    int rc = stepOnce(begin);
    for (std::size_t i = 0; rc == SQLITE_DONE && i < keys.size(); ++i) {
      const std::string& key = keys[i]->first;
      const Value& value = keys[i]->second.value;
      sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (const int* n = std::get_if<int>(&value)) {
        sqlite3_bind_int(upsert, 2, *n);
      } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(upsert, 2, static_cast<double>(*f));
      } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_text(upsert, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
      rc = stepOnce(upsert);
    }
    if (rc == SQLITE_DONE) rc = stepOnce(commit);
    if (rc == SQLITE_DONE) return SQLITE_OK;
    error = sqlite3_errmsg(db);
    if (!sqlite3_get_autocommit(db)) stepOnce(rollback);
    return rc;
  }

  static int stepOnce(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc;
  }
};

// ---- The background thread ----

// Runs the disk work that must not happen on the game thread, each job on request: a passive
// checkpoint through a connection of its own, and a sync of the log.
class SettingsStore::LogWorker {
 public:
  explicit LogWorker(std::string path) : path_(std::move(path)) {}
  LogWorker(const LogWorker&) = delete;
  LogWorker& operator=(const LogWorker&) = delete;

  ~LogWorker() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Wake the thread (starting it the first time). The lock is only ever held to read or change
  // the flags, never across disk work, so these never wait for a job in progress.
  void requestCheckpoint() { request(checkpointRequested_); }
  void requestSync() { request(syncRequested_); }

  // The game connection opened the file again (it may be a new file): reopen before the next checkpoint.
  void fileReopened() {
    const std::lock_guard lock(mutex_);
    ++generation_;
  }

  int checkpoints() const { return checkpoints_.load(std::memory_order_relaxed); }
  int syncs() const { return syncs_.load(std::memory_order_relaxed); }

 private:
  void request(bool& flag) {
    {
      const std::lock_guard lock(mutex_);
      flag = true;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_one();
  }

  void run() {
    bool retryCheckpoint = false;
    for (;;) {
      std::unique_lock lock(mutex_);
      const auto requested = [this] { return checkpointRequested_ || syncRequested_ || stopping_; };
      if (retryCheckpoint)
        wake_.wait_for(lock, kCheckpointRetryDelay, requested);
      else
        wake_.wait(lock, requested);
      if (stopping_) break;
      const bool checkpoint = std::exchange(checkpointRequested_, false) || retryCheckpoint;
      const bool sync = std::exchange(syncRequested_, false);
      const unsigned generation = generation_;
      lock.unlock();
      retryCheckpoint = checkpoint && !runCheckpoint(generation);
      if (sync) runSync();
    }
    sqlite3_close(db_);
  }

  // A checkpoint that found the file busy, or could not copy the whole log, is tried again after this.
  static constexpr std::chrono::milliseconds kCheckpointRetryDelay{20};

  // False when the checkpoint should be tried again soon: the file was busy or part of the log
  // is not in the file yet. A real failure warns once and waits for the next request.
  bool runCheckpoint(unsigned generation) {
    if (db_ && generation != openGeneration_) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
    int rc = SQLITE_OK;
    if (!db_) {
      // Never creates the file: one that was moved away stays away.
      rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
      openGeneration_ = generation;
    }
    int logFrames = 0;
    int copiedFrames = 0;
    if (rc == SQLITE_OK)
      rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
    if (isBusy(rc)) return false;
    if (rc == SQLITE_OK) {
      checkpointWarned_ = false;
      // A commit running at the same time holds back its frames, and SQLite then skips every page
      // whose newest copy is among them, however many older frames it copied: try again until
      // the whole log is in the file.
      if (copiedFrames < logFrames) return false;
      checkpoints_.fetch_add(1, std::memory_order_relaxed);
      return true;
    }
    if (!checkpointWarned_)
      log::warning("settings: cannot checkpoint %s (%s); the log keeps growing until it can", path_.c_str(),
                   db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    checkpointWarned_ = true;
    sqlite3_close(db_);
    db_ = nullptr;
    return true;
  }

  // Syncs the log through a descriptor of its own. The log file carries none of SQLite's locks
  // (those are on the database file and its -shm index, which must never be opened and closed
  // behind SQLite's back), so opening and closing it here is safe.
  void runSync() {
    const int fd = ::open((path_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;  // No log: nothing committed since the last checkpoint
    if (::fdatasync(fd) != 0) log::warning("settings: cannot sync the log of %s", path_.c_str());
    ::close(fd);
    syncs_.fetch_add(1, std::memory_order_relaxed);
  }

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool checkpointRequested_ = false;
  bool syncRequested_ = false;
  bool stopping_ = false;
  unsigned generation_ = 0;
  std::atomic<int> checkpoints_{0};
  std::atomic<int> syncs_{0};
  std::thread thread_;
  // The thread's own.
  sqlite3* db_ = nullptr;
  unsigned openGeneration_ = 0;
  bool checkpointWarned_ = false;
};

// ---- The store ----

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() { close(); }

bool SettingsStore::open(const std::string& path, const SettingsStoreOptions& options) {
  close();
  values_.clear();
  pending_.clear();
  path_ = path;
  options_ = options;
  failing_ = false;
  changed_ = false;
  logPagesAtRequest_ = 0;
  logWorker_ = std::make_unique<LogWorker>(path_);
  const bool ok = connect(true);
  if (ok) log::info("settings: %s open, %d keys", path_.c_str(), static_cast<int>(values_.size()));
  return ok;
}

bool SettingsStore::connect(bool loadValues) {
  auto file = std::make_unique<File>();
  Map loaded;
  File::Result result = file->open(path_, loadValues ? &loaded : nullptr);
  if (result == File::Result::Damaged) {
    const std::string why = file->error;
    // Moved while still open: closing the last connection to a file may fold its log into it and
    // delete the log by name, which must then find nothing of the fresh file to delete.
    const std::string aside = moveAside(path_);
    file = std::make_unique<File>();
    if (aside.empty()) {
      file->error = why + ", and it cannot be moved aside";
      result = File::Result::Failed;
    } else {
      dropEmptyLogFiles(aside);
      log::warning("settings: %s cannot be used (%s); kept as %s, starting a fresh file", path_.c_str(), why.c_str(),
                   aside.c_str());
      loaded.clear();
      result = file->open(path_, loadValues ? &loaded : nullptr);
    }
  }
  if (loadValues && result == File::Result::Failed && !file->loaded) file->readWithoutWriting(path_, loaded);
  if (loadValues) values_ = std::move(loaded);
  if (file->badRows > 0)
    log::warning("settings: %d rows of %s hold no integer, real or text (the first is \"%s\"); read as absent",
                 file->badRows, path_.c_str(), file->firstBadKey.c_str());
  if (result != File::Result::Ok) {
    if (!failing_)
      log::warning("settings: cannot write %s (%s); values kept in memory, tried again at every commit", path_.c_str(),
                   file->error.c_str());
    failing_ = true;
    return false;
  }
  file_ = std::move(file);
  sqlite3_wal_hook(file_->db, &SettingsStore::onLogCommit, this);
  logWorker_->fileReopened();
  logPagesAtRequest_ = 0;
  // A file opened again after a failure may be a new one, or miss writes made meanwhile: give it everything.
  if (!loadValues) markAllPending();
  return true;
}

void SettingsStore::close() {
  if (path_.empty()) return;
  commit();
  if (hasPendingWrites())
    log::warning("settings: %d values could not be saved to %s before closing", static_cast<int>(pending_.size()),
                 path_.c_str());
  logWorker_.reset();  // Stops the thread first, so the game connection is the last one and checkpoints
  file_.reset();
  for (const Map::iterator& it : pending_) it->second.pending = false;
  pending_.clear();
  path_.clear();
  failing_ = false;
  changed_ = false;
}

int SettingsStore::getInt(std::string_view key) const {
  const auto it = values_.find(key);
  const int* v = it == values_.end() ? nullptr : std::get_if<int>(&it->second.value);
  return v ? *v : 0;
}

float SettingsStore::getFloat(std::string_view key) const {
  const auto it = values_.find(key);
  const float* v = it == values_.end() ? nullptr : std::get_if<float>(&it->second.value);
  return v ? *v : 0.0f;
}

std::string SettingsStore::getString(std::string_view key) const {
  const auto it = values_.find(key);
  const std::string* v = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second.value);
  return v ? *v : std::string();
}

void SettingsStore::setInt(std::string_view key, int value) { set(key, value); }

void SettingsStore::setFloat(std::string_view key, float value) {
  if (std::isnan(value)) {
    log::warning("settings: NaN refused for \"%.*s\"; it keeps its value", static_cast<int>(key.size()), key.data());
    return;
  }
  set(key, value);
}

void SettingsStore::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

void SettingsStore::set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it != values_.end() && sameValue(it->second.value, value)) return;
  if (it == values_.end())
    it = values_.emplace(std::string(key), Entry{std::move(value)}).first;
  else
    it->second.value = std::move(value);
  changed_ = true;
  if (path_.empty() || it->second.pending) return;
  it->second.pending = true;
  pending_.push_back(it);
}

void SettingsStore::markAllPending() {
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (it->second.pending) continue;
    it->second.pending = true;
    pending_.push_back(it);
  }
}

bool SettingsStore::commit() {
  changed_ = false;
  if (path_.empty()) return false;
  if (file_ && file_->moved()) {
    log::warning("settings: %s was removed or replaced while open; writing every value to a new file", path_.c_str());
    file_.reset();
  }
  if (!file_ && !connect(false)) return false;
  if (pending_.empty()) return true;
  const int rc = file_->write(pending_);
  if (rc != SQLITE_OK) {
    if (!failing_)
      log::warning("settings: cannot save to %s (%s); values kept in memory, tried again at every commit",
                   path_.c_str(), file_->error.c_str());
    failing_ = true;
    if (!isBusy(rc)) file_.reset();  // Open the file afresh next time: it may have been moved, or turned read-only
    return false;
  }
  for (const Map::iterator& it : pending_) it->second.pending = false;
  pending_.clear();
  if (failing_) log::info("settings: saving to %s again", path_.c_str());
  failing_ = false;
  return true;
}

bool SettingsStore::hasPendingWrites() const { return !pending_.empty(); }
bool SettingsStore::changedSinceCommit() const { return changed_; }

void SettingsStore::syncInBackground() {
  if (file_ && logWorker_) logWorker_->requestSync();
}

bool SettingsStore::persistent() const { return file_ != nullptr; }
const std::string& SettingsStore::path() const { return path_; }
int SettingsStore::checkpointCount() const { return logWorker_ ? logWorker_->checkpoints() : 0; }
int SettingsStore::syncCount() const { return logWorker_ ? logWorker_->syncs() : 0; }

int SettingsStore::onLogCommit(void* store, sqlite3* /*db*/, const char* /*schema*/, int pages) {
  static_cast<SettingsStore*>(store)->noteLogPages(pages);
  return SQLITE_OK;
}

void SettingsStore::noteLogPages(int pages) {
  if (options_.checkpointPages <= 0 || !logWorker_) return;
  if (pages < logPagesAtRequest_) logPagesAtRequest_ = 0;  // The log started over after a checkpoint
  if (pages - logPagesAtRequest_ < options_.checkpointPages) return;
  logPagesAtRequest_ = pages;
  logWorker_->requestCheckpoint();
}

}  // namespace ob
