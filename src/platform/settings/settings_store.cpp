#include "platform/settings/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/file_write.h"
#include "platform/core/log.h"
#include "platform/settings/settings_internal.h"
#include "platform/settings/settings_log_worker.h"

namespace ob {
namespace {

using settings_internal::isBusy;
using settings_internal::isDamage;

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
constexpr int kOpenWaitMs = 3000;  // How long opening waits for another program holding the file
constexpr int kBoundWaitMs = 2000;  // How long a commit at the log's hard bound waits for a background pass

// The background thread's connection holds some of the file's locks for a moment now and then: try
// again at once a few times rather than sleeping. Another process holding the file for longer
// fails the commit, which is retried at the next one.
int retryBriefly(void* /*unused*/, int attempts) {
  if (attempts >= kBusyRetries) return 0;
  std::this_thread::yield();
  return 1;
}

// Equal type and value; reals compare by their bits, so 0.0f and -0.0f differ.
template <class Variant>
bool sameValue(const Variant& a, const Variant& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

// Present in the folder, whatever it is (a dangling link too).
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Why the file or one of its log files is something SQLite must not open (a FIFO would hang the
// game, a folder or a socket fails in odd ways); empty when each is absent or a regular file (a
// link to one will do).
std::string notRegular(const std::string& path) {
  for (const char* part : {"", "-wal", "-shm"}) {
    const std::string p = path + part;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    if (::stat(p.c_str(), &st) != 0) return p + " is a link to nothing";
    if (!S_ISREG(st.st_mode)) return p + " is not a regular file";
  }
  return {};
}

// A regular file (or a link to one), or nothing at all.
bool fileOrAbsent(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return true;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool hasLogContent(const std::string& path) {
  struct stat st {};
  return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// A name no moved-aside file has: "<path>.corrupt-<unix time>" (or "...-<n>" when taken), with
// room for its log and log index beside it.
std::string asideName(const std::string& path) {
  const std::string base = path + kMovedAsideInfix + std::to_string(static_cast<long long>(std::time(nullptr)));
  std::string aside = base;
  for (int n = 1; exists(aside) || exists(aside + "-wal") || exists(aside + "-shm"); ++n)
    aside = base + "-" + std::to_string(n);
  return aside;
}

// Renames a file SQLite cannot use, with its log and log index, to its aside name, so no
// moved-aside file is ever replaced. Returns the new name, or empty when the file could not be
// renamed.
std::string moveAside(const std::string& path) {
  const std::string aside = asideName(path);
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  if (ec) return {};
  for (const char* part : {"-wal", "-shm"}) {
    std::error_code partEc;
    if (exists(path + part)) std::filesystem::rename(path + part, aside + part, partEc);
  }
  return aside;
}

// The log and its index are the game's, in the game's folder; they are put right before SQLite
// opens the file, whose own state they never hold on their own:
// - one that is not a regular file (a FIFO, a folder, a socket, a link to nothing) is moved aside
//   alone: such a thing holds no log, and the index never holds data (SQLite rebuilds it);
// - one left read-only by another program (a reader of a read-only file makes them with the
//   file's permissions) would keep the file read-only for SQLite: it is made writable again, or,
//   when it belongs to someone else, the index is dropped and the log replaced by a copy.
// Returns why one of them could not be put right (then the file must not be opened); the moves
// are noted in `moved` for the warning.
std::string mendLogFiles(const std::string& path, std::string& moved) {
  for (const char* part : {"-wal", "-shm"}) {
    const std::string p = path + part;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    const bool file = ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!file) {
      const std::string aside = asideName(path) + part;
      std::error_code ec;
      std::filesystem::rename(p, aside, ec);
      if (ec) return p + " is not a regular file and cannot be moved aside (" + ec.message() + ")";
      moved += (moved.empty() ? "" : ", ") + p + " (not a regular file) kept as " + aside;
      continue;
    }
    if (::access(p.c_str(), R_OK | W_OK) == 0) continue;
    if (::chmod(p.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0 && ::access(p.c_str(), R_OK | W_OK) == 0) {
      log::info("settings: %s was read-only; made writable again", p.c_str());
      continue;
    }
    std::error_code ec;
    if (std::string(part) == "-shm") {
      std::filesystem::remove(p, ec);
      if (ec) return p + " is read-only and cannot be removed (" + ec.message() + ")";
      log::info("settings: %s was read-only and not the game's; dropped (SQLite makes it again)", p.c_str());
      continue;
    }
    std::ifstream in(p, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::string error = in.bad() || !in.is_open() ? "it cannot be read" : "";
    if (error.empty() && !writeFileSafely(p, bytes, FileSync::ToDisk, error)) error = "a copy cannot be written: " + error;
    if (!error.empty()) return p + " is read-only and not the game's, and " + error;
    log::info("settings: %s was read-only and not the game's; replaced by a copy", p.c_str());
  }
  return {};
}

// False when the file exists and does not start with SQLite's header, so that a foreign file is
// recognised before SQLite opens it (and perhaps touches its log). An empty file is a new database.
bool hasDatabaseHeader(const std::string& path) {
  constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // Absent or unreadable: SQLite reports it
  char head[sizeof kMagic] = {};
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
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
  // Busy: another program held the file past the wait, so it could not be read whole.
  enum class Result { Ok, Damaged, Failed, Busy };

  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  std::string error;    // What went wrong, for the warning
  bool loaded = false;  // The rows were read
  bool syncOff = false;  // Open for play, with synchronous=OFF
  int badRows = 0;      // Rows read as absent
  std::string firstBadKey;

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    for (sqlite3_stmt* s : {begin, upsert, commit, rollback}) sqlite3_finalize(s);
    // The last connection to close checkpoints the log into the file: synced, as at opening.
    if (syncOff) sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  // Opens `path` as a settings file: the file checked before anything is written to it, the
  // table made when the file is new, write-ahead log, no automatic checkpoint, every statement
  // prepared. With `values` given, reads every row into it first (also from a read-only file) and
  // sets `loaded`; reading waits a while for another program holding the file (`Busy` after that).
  // During play the connection never syncs (synchronous=OFF): commits in write-ahead-log mode
  // do not sync with NORMAL either, and OFF also leaves out the sync of the log's header when the
  // log starts over, which happens only after the background thread synced everything before it.
  Result open(const std::string& path, Map* values) {
    if (const std::string why = notRegular(path); !why.empty()) {
      error = why;
      return Result::Damaged;
    }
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
    if (values)
      sqlite3_busy_timeout(db, kOpenWaitMs);
    else
      sqlite3_busy_handler(db, &retryBriefly, nullptr);
    int tables = 0;
    const Result checked = check(tables);
    if (checked != Result::Ok) return checked;
    if (values) {
      if (tables > 0 && (rc = read(*values)) != SQLITE_OK) return fail(rc);
      loaded = true;
    }
    sqlite3_busy_handler(db, &retryBriefly, nullptr);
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
    const Result started = startLog();
    if (started != Result::Ok) return started;
    if ((rc = sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    syncOff = true;
    return Result::Ok;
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

  // Reads the rows of a file that cannot be opened for writing: through a read-only connection,
  // which reads the log too and waits for another program holding the file like open(); where
  // even that cannot be opened (a read-only folder, where SQLite cannot make the log index) and
  // there is no log to miss, from the main file alone. Sets `loaded` when it could.
  void readWithoutWriting(const std::string& path, Map& values) {
    if (!readThrough(path, SQLITE_OPEN_READONLY, values) && !hasLogContent(path)) readFileAlone(path, values);
  }

  // Reads the rows of the main file alone, never touching its log or log index.
  void readFileAlone(const std::string& path, Map& values) {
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
    readThrough(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, values);
  }

  bool readThrough(const std::string& name, int flags, Map& values) {
    sqlite3* reader = nullptr;
    if (sqlite3_open_v2(name.c_str(), &reader, flags | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(reader, kOpenWaitMs);
      std::swap(db, reader);
      int tables = 0;
      Map rows;
      if (check(tables) == Result::Ok && (tables == 0 || read(rows) == SQLITE_OK)) {
        values = std::move(rows);
        loaded = true;
      }
      std::swap(db, reader);
    }
    sqlite3_close(reader);
    return loaded;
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
    if (isDamage(rc)) return Result::Damaged;
    return isBusy(rc) && !loaded ? Result::Busy : Result::Failed;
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
  memoryOnly_ = false;
  inUseElsewhere_ = false;
  logEpoch_ = 0;
  logFrames_ = 0;
  hardBounds_ = 0;
  logDue_ = false;
  copiedHere_ = false;
  logWorker_ = std::make_unique<LogWorker>(path_);
  if (const std::string why = pathTooLong(path_); !why.empty()) {
    playWithoutSaving(why);
    return false;
  }
  if (!lockFolder()) {
    inUseElsewhere_ = true;
    File reader;
    reader.readWithoutWriting(path_, values_);
    const bool read = reader.loaded || !exists(path_);
    playWithoutSaving(read ? "is in use by another game" : "is in use by another game and cannot be read");
    return false;
  }
  const bool ok = connect(true);
  if (ok) log::info("settings: %s open, %d keys", path_.c_str(), static_cast<int>(values_.size()));
  return ok;
}

// SQLite opens a file only by a full path of at most mxPathname bytes (its log's name is 4 more).
std::string SettingsStore::pathTooLong(const std::string& path) {
  std::error_code ec;
  const std::string full = std::filesystem::absolute(path, ec).string();
  const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  const std::size_t limit = vfs ? static_cast<std::size_t>(vfs->mxPathname) : 512;
  if (full.size() + 4 < limit) return {};
  return "has a path of " + std::to_string(full.size()) + " bytes, longer than SQLite can open (" +
         std::to_string(limit - 5) + " at most)";
}

// One game a data folder: an exclusive lock on "<path>.lock", held until close() (the system
// drops it when the process ends, however it ends). False only when another game holds it; a
// folder where the lock cannot be made (missing, read-only) cannot be saved to either, and the
// lock is tried again whenever the file is.
bool SettingsStore::lockFolder() {
  if (lockFd_ >= 0) return true;
  const int fd = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  lockFd_ = fd;
  return true;
}

void SettingsStore::playWithoutSaving(const std::string& why) {
  log::warning("settings: %s %s; playing without saving", path_.c_str(), why.c_str());
  memoryOnly_ = true;
  file_.reset();
}

bool SettingsStore::connect(bool loadValues) {
  if (!lockFolder()) {
    inUseElsewhere_ = true;
    playWithoutSaving("is in use by another game");
    return false;
  }
  auto file = std::make_unique<File>();
  Map loaded;
  if (fileOrAbsent(path_)) {
    std::string moved;
    const std::string why = mendLogFiles(path_, moved);
    if (!moved.empty()) log::warning("settings: %s; the file itself is kept", moved.c_str());
    if (!why.empty()) {
      // A log that is not a file holds no values: the file alone holds them all, but SQLite must
      // never open it beside such a thing.
      if (loadValues) file->readFileAlone(path_, values_);
      playWithoutSaving("cannot be opened (" + why + ")");
      return false;
    }
  }
  File::Result result = file->open(path_, loadValues ? &loaded : nullptr);
  if (result == File::Result::Damaged) {
    const std::string why = file->error;
    // Moved while still open: closing the last connection to a file may fold its log into it and
    // delete the log by name, which must then find nothing of the fresh file to delete.
    const std::string aside = moveAside(path_);
    file = std::make_unique<File>();
    if (aside.empty()) {
      // Something that is not a file is never opened, however long the game runs.
      if (!notRegular(path_).empty()) {
        playWithoutSaving("cannot be used (" + why + ") and cannot be moved aside");
        return false;
      }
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
  if (result == File::Result::Busy) {
    if (loadValues) {
      // Values read without the file's latest commits would be written back over them later.
      playWithoutSaving("is held by another program (" + file->error + "), so it cannot be read");
      return false;
    }
    result = File::Result::Failed;
  }
  if (loadValues && result == File::Result::Failed && !file->loaded) file->readWithoutWriting(path_, loaded);
  if (loadValues && !file->loaded && exists(path_)) {
    playWithoutSaving("cannot be read whole (" + file->error + ")");
    return false;
  }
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
  ++logEpoch_;
  logFrames_ = 0;
  logDue_ = false;
  copiedHere_ = false;
  // A file opened again after a failure may be a new one, or miss writes made meanwhile: give it everything.
  if (!loadValues) markAllPending();
  return true;
}

void SettingsStore::close() {
  if (path_.empty()) return;
  commit();
  if (hasPendingWrites() && !memoryOnly_)   // Playing without saving was told at the start
    log::warning("settings: %d values could not be saved to %s before closing", static_cast<int>(pending_.size()),
                 path_.c_str());
  logWorker_.reset();  // Stops the thread first, so the game connection is the last one and checkpoints
  file_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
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
  // Playing without saving, the value is still listed as not saved; another game's folder is that game's to save.
  if (path_.empty() || inUseElsewhere_ || it->second.pending) return;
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
  if (path_.empty() || memoryOnly_) return false;
  if (file_ && file_->moved()) {
    log::warning("settings: %s was removed or replaced while open; writing every value to a new file", path_.c_str());
    file_.reset();
  }
  if (!file_ && !connect(false)) return false;
  if (pending_.empty()) return true;
  boundLog();
  catchUpLog();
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
int SettingsStore::unsavedValues() const { return static_cast<int>(pending_.size()); }
bool SettingsStore::cannotSave() const { return !path_.empty() && (memoryOnly_ || failing_); }
bool SettingsStore::changedSinceCommit() const { return changed_; }

void SettingsStore::syncInBackground() {
  if (file_ && logWorker_) logWorker_->requestLogSync();
}

bool SettingsStore::persistent() const { return file_ != nullptr; }
bool SettingsStore::inUseElsewhere() const { return inUseElsewhere_; }
const std::string& SettingsStore::path() const { return path_; }
int SettingsStore::checkpointCount() const { return logWorker_ ? logWorker_->passes() : 0; }
int SettingsStore::syncCount() const { return logWorker_ ? logWorker_->logSyncs() : 0; }
int SettingsStore::logFrames() const { return logFrames_; }
int SettingsStore::hardBounds() const { return hardBounds_; }

int SettingsStore::onLogCommit(void* store, sqlite3* /*db*/, const char* /*schema*/, int pages) {
  static_cast<SettingsStore*>(store)->noteLogPages(pages);
  return SQLITE_OK;
}

// After each commit: the log's size tells whether it started over, and whether it is long
// enough to want it in the file. Until the game connection can take over (see catchUpLog), every
// commit asks for a background pass, so passes follow the commits closely and most finish before
// the next commit begins.
void SettingsStore::noteLogPages(int pages) {
  if (pages < logFrames_) {
    ++logEpoch_;
    logDue_ = false;
    if (copiedHere_) logWorker_->requestFileSync();  // What the game connection copied, on the disk soon
    copiedHere_ = false;
  }
  logFrames_ = pages;
  if (options_.checkpointPages <= 0 || !logWorker_) return;
  if (!logDue_ && pages >= options_.checkpointPages) {
    logDue_ = true;
  }
  if (logDue_ && logWorker_->framesInFile(logEpoch_) < 0) logWorker_->requestPass(logEpoch_, pages);
}

// Past the hard bound the game connection does the whole job itself: every frame of the log into
// the file (no sync: the connection runs with synchronous=OFF) and the log truncated, so the next
// commit starts a new one. A background pass holding the file is waited for; the background
// thread syncs the file once the new log has begun. Tried again at the next commit if it fails.
void SettingsStore::boundLog() {
  if (options_.hardLogPages <= 0 || logFrames_ < options_.hardLogPages || !logWorker_) return;
  int rc = SQLITE_BUSY;
  if (logWorker_->holdPasses(std::chrono::milliseconds(kBoundWaitMs)))
    rc = sqlite3_wal_checkpoint_v2(file_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  logWorker_->releasePasses();
  if (rc != SQLITE_OK) return;
  copiedHere_ = true;
  ++hardBounds_;
}

// The log starts over at the first commit that finds all of it in the file. Commits that come
// faster than the background passes would always find a few frames more; once a pass has put all
// but a few in the file, the game connection copies those few itself, without a sync: a few pages
// into the system's cache, which the background thread syncs just after the log starts over.
void SettingsStore::catchUpLog() {
  if (!logDue_ || !logWorker_) return;
  const int inFile = logWorker_->framesInFile(logEpoch_);
  if (inFile < 0 || logFrames_ <= inFile) return;  // All of it is in the file: this commit starts the log over
  int logSize = 0;
  int copied = 0;
  if (sqlite3_wal_checkpoint_v2(file_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logSize, &copied) == SQLITE_OK &&
      copied > inFile)
    copiedHere_ = true;
}

}  // namespace ob
