// Helpers for the settings tests: a temporary folder, and a second SQLite connection that looks at
// the settings file the way another process would.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "support/engine_fixture.h"

namespace ob::test {

// A fresh folder, removed with everything in it when this goes away.
struct TempFolder {
  TempFolder() : dir(makeTempDir()) {}
  ~TempFolder() {
    std::error_code ec;
    if (dir != std::filesystem::temp_directory_path()) std::filesystem::remove_all(dir, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string file(const std::string& name) const { return (dir / name).string(); }

  std::filesystem::path dir;
};

// How a row is stored, as text: "absent", "int:5", "real:2.5", "text:MP5K", "blob", "null".
inline std::string storedInt(long long v) { return "int:" + std::to_string(v); }
inline std::string storedReal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "real:%.17g", v);
  return buf;
}
inline std::string storedText(const std::string& v) { return "text:" + v; }

// A second connection to a settings file. Opening never creates the file.
class FileReader {
 public:
  explicit FileReader(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~FileReader() { sqlite3_close(db_); }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // The row of `key` as the file holds it now (committed transactions only).
  std::string stored(const std::string& key) const {
    if (!db_) return "no file";
    sqlite3_stmt* s = nullptr;
    std::string out = "absent";
    if (sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &s, nullptr) != SQLITE_OK)
      return std::string("error: ") + sqlite3_errmsg(db_);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) {
      switch (sqlite3_column_type(s, 0)) {
        case SQLITE_INTEGER:
          out = storedInt(sqlite3_column_int64(s, 0));
          break;
        case SQLITE_FLOAT:
          out = storedReal(sqlite3_column_double(s, 0));
          break;
        case SQLITE_TEXT:
          out = storedText(
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0)));
          break;
        case SQLITE_BLOB:
          out = "blob";
          break;
        default:
          out = "null";
          break;
      }
    }
    sqlite3_finalize(s);
    return out;
  }

  int rows() const { return queryInt("SELECT count(*) FROM settings"); }
  // Changes whenever another connection commits to the file.
  int dataVersion() const { return queryInt("PRAGMA data_version"); }
  std::string integrity() const {
    if (!db_) return "no file";
    sqlite3_stmt* s = nullptr;
    std::string out = "error";
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return out;
  }
  void exec(const char* sql) const {
    ASSERT_NE(db_, nullptr);
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
  }

 private:
  int queryInt(const char* sql) const {
    if (!db_) return -1;
    sqlite3_stmt* s = nullptr;
    int out = -1;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      out = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return out;
  }

  sqlite3* db_ = nullptr;
};

// Another connection holding the file's write lock, as another process writing to it would.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  ~WriteLock() {
    release();
    sqlite3_close(db_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  void release() {
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
  }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = true;
};

// A test of one settings file, "settings.db" in a fresh folder.
class StoreTest : public testing::Test {
 protected:
  TempFolder folder;
  const std::string path = folder.file("settings.db");
};

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Waits for work on another thread (the store's background thread) to be done; false after
// 20 s. A way to meet another thread, not a speed check.
inline bool eventually(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace ob::test
