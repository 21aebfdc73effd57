#include "platform/settings/settings.h"

#include <sqlite3.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "platform/core/log.h"

namespace ob::settings {
namespace {

// Write-ahead log with synchronous=NORMAL: a commit does not wait for the disk, and a committed
// write survives the application being killed (it may be lost on power loss).
constexpr const char* kSetup =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;";
// One row per key; the value column has no declared type, so each row keeps the storage class it
// was written with (INTEGER, REAL or TEXT), and that is the key's type.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, value FROM settings";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)";
constexpr int kBusyTimeoutMs = 50;  // Longest a call waits for another process that holds the file [ms]
constexpr const char* kMovedAsideSuffix = ".bad";

bool isNotSettingsFile(int rc) { return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT; }

// Moves a file that SQLite cannot read, with its log files, to "<path>.bad" (replacing an older one).
void moveAside(const std::string& path) {
  for (const char* part : {"", "-wal", "-shm"}) {
    std::error_code ec;
    std::filesystem::rename(path + part, path + kMovedAsideSuffix + part, ec);
  }
}

// Equal type and value; reals compare by their bits, so 0.0f and -0.0f differ.
template <class Variant>
bool sameValue(const Variant& a, const Variant& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

}  // namespace

struct Store::File {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;                // Null when the file is read-only
  std::set<std::string, std::less<>> unsaved;    // Keys whose last write failed, retried on the next write

  ~File() {
    sqlite3_finalize(upsert);
    sqlite3_close(db);
  }

  // Opens (or creates) the file, reads every row into `values` and prepares the write.
  // Returns SQLITE_OK, or the failing result code with `error` set.
  int open(const std::string& path, std::map<std::string, Value, std::less<>>& values, std::string& error) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
      rc = sqlite3_exec(db, kSetup, nullptr, nullptr, nullptr);
    }
    const bool readOnly = rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1;
    if (rc == SQLITE_OK && !readOnly) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = read(values);
    if (rc == SQLITE_OK && !readOnly)
      rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return rc;
  }

  // Reads every row into `values`. Rows whose value is not an integer, a real or a text are skipped.
  int read(std::map<std::string, Value, std::less<>>& values) {
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &select, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
      rc = SQLITE_OK;
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)), sqlite3_column_bytes(select, 0));
      switch (sqlite3_column_type(select, 1)) {
        case SQLITE_INTEGER: {
          const std::int64_t v = sqlite3_column_int64(select, 1);
          if (v >= INT_MIN && v <= INT_MAX) values[key] = int(v);
          else log::warning("settings: \"%s\" holds %lld, beyond an integer; read as absent", key.c_str(),
                            static_cast<long long>(v));
          break;
        }
        case SQLITE_FLOAT: values[key] = float(sqlite3_column_double(select, 1)); break;
        case SQLITE_TEXT:
          values[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                                    sqlite3_column_bytes(select, 1));
          break;
        default: log::warning("settings: \"%s\" holds no integer, real or text; read as absent", key.c_str()); break;
      }
    }
    sqlite3_finalize(select);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Commits one key's value. Returns false with `error` set when it could not.
  bool write(std::string_view key, const Value& value, std::string& error) {
    sqlite3_bind_text(upsert, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (const int* i = std::get_if<int>(&value)) sqlite3_bind_int(upsert, 2, *i);
    else if (const float* f = std::get_if<float>(&value)) sqlite3_bind_double(upsert, 2, double(*f));
    else {
      const std::string& s = std::get<std::string>(value);
      sqlite3_bind_text(upsert, 2, s.data(), int(s.size()), SQLITE_STATIC);
    }
    const int rc = sqlite3_step(upsert);
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
    if (rc == SQLITE_DONE) return true;
    error = sqlite3_errmsg(db);
    return false;
  }
};

Store::Store() = default;

Store::Store(Store&& other) noexcept
    : values_(std::exchange(other.values_, {})), file_(std::move(other.file_)), path_(std::exchange(other.path_, {})) {}

Store& Store::operator=(Store&& other) noexcept {
  if (this == &other) return *this;
  if (file_ && !file_->unsaved.empty()) saveUnsaved();
  values_ = std::exchange(other.values_, {});
  file_ = std::move(other.file_);
  path_ = std::exchange(other.path_, {});
  return *this;
}

Store::~Store() {
  if (file_ && !file_->unsaved.empty()) saveUnsaved();
}

Store Store::open(const std::string& path) {
  Store store;
  store.path_ = path;
  auto file = std::make_unique<File>();
  std::string error;
  int rc = file->open(path, store.values_, error);
  if (isNotSettingsFile(rc)) {
    log::warning("settings: %s is not a settings file (%s); moved to %s%s, starting empty", path.c_str(),
                 error.c_str(), path.c_str(), kMovedAsideSuffix);
    file = std::make_unique<File>();
    store.values_.clear();
    moveAside(path);
    rc = file->open(path, store.values_, error);
  }
  if (rc != SQLITE_OK) {
    log::warning("settings: cannot open %s (%s); settings last for this run only", path.c_str(), error.c_str());
    return store;
  }
  if (!file->upsert) {
    log::warning("settings: %s is read-only; changes last for this run only", path.c_str());
    return store;
  }
  log::info("settings: %s open, %d keys", path.c_str(), int(store.values_.size()));
  store.file_ = std::move(file);
  return store;
}

int Store::getInt(std::string_view key) const {
  const auto it = values_.find(key);
  const int* v = it == values_.end() ? nullptr : std::get_if<int>(&it->second);
  return v ? *v : 0;
}

float Store::getFloat(std::string_view key) const {
  const auto it = values_.find(key);
  const float* v = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
  return v ? *v : 0.0f;
}

std::string Store::getString(std::string_view key) const {
  const auto it = values_.find(key);
  const std::string* v = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
  return v ? *v : std::string();
}

void Store::setInt(std::string_view key, int value) { set(key, value); }

void Store::setFloat(std::string_view key, float value) {
  if (std::isnan(value)) {
    log::warning("settings: NaN refused for \"%.*s\"; it keeps its value", int(key.size()), key.data());
    return;
  }
  set(key, value);
}

void Store::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

bool Store::persistent() const { return file_ != nullptr; }
const std::string& Store::path() const { return path_; }

void Store::set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it != values_.end() && sameValue(it->second, value)) return;
  if (it == values_.end()) it = values_.emplace(std::string(key), std::move(value)).first;
  else it->second = std::move(value);
  if (!file_) return;

  std::string error;
  if (!file_->write(key, it->second, error)) {
    if (file_->unsaved.empty())
      log::warning("settings: cannot save \"%.*s\" to %s (%s); kept in memory, retried on the next write",
                   int(key.size()), key.data(), path_.c_str(), error.c_str());
    file_->unsaved.emplace(key);
    return;
  }
  if (const auto pending = file_->unsaved.find(key); pending != file_->unsaved.end()) file_->unsaved.erase(pending);
  if (!file_->unsaved.empty()) saveUnsaved();
}

void Store::saveUnsaved() {
  std::string error;
  for (auto it = file_->unsaved.begin(); it != file_->unsaved.end();) {
    if (!file_->write(*it, values_.find(*it)->second, error)) return;
    it = file_->unsaved.erase(it);
  }
  log::info("settings: earlier unsaved values are now saved to %s", path_.c_str());
}

}  // namespace ob::settings
