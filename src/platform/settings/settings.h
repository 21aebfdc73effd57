// Settings store: integer, real and text values by key, kept across application restarts.
//
// The one place where state outlives a scene load. A key holds one value of one type; writing a
// value of another type replaces it. Reading an absent key, or a key that holds another type,
// gives 0, 0.0f or the empty text, so callers never test for presence.
//
// Lifetime: the application opens one Store before the first scene loads and destroys it after
// the last one ends; scene loads do not touch it. Reads come from memory. Every write that changes
// a value is committed to the backing file before the call returns (SQLite, write-ahead log,
// synchronous=NORMAL): it survives the application being killed right after, and there is no
// flush to call. Writing the value a key already holds does no I/O. Measured on the development
// machine (bench/settings_bench.cpp): a read about 30 ns, a changed write about 20 us, opening a
// file of 18 keys about 0.3 ms.
//
// Failures never throw and never lose a write for the rest of the run:
// - the file cannot be opened or created (missing folder, no permission, locked), or is
//   read-only: one warning; the store keeps whatever it could read and runs from memory only;
// - the file is not a settings file (damaged, or something else): one warning; it is moved aside
//   to "<path>.bad" and a fresh, empty file takes its place;
// - a write cannot be committed (disk full, another process holding the file): the value stays in
//   memory and is written again on every later write and when the store is destroyed, until it
//   is saved; one warning when the first such value appears, none while any is still unsaved.
//
// Threads: use from one thread at a time (the game thread); nothing is locked.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace ob::settings {

class Store {
 public:
  Store();                                            // Memory only: values last until the store is destroyed
  static Store open(const std::string& path);         // Backed by this file, created when absent (see failures above)
  ~Store();
  Store(Store&&) noexcept;                            // The moved-from store is left empty and memory only
  Store& operator=(Store&&) noexcept;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  int getInt(std::string_view key) const;             // 0 when absent or not an integer
  float getFloat(std::string_view key) const;         // 0.0f when absent or not a real
  std::string getString(std::string_view key) const;  // Empty when absent or not a text

  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);   // NaN is refused with a warning; the key keeps its value
  void setString(std::string_view key, std::string_view value);

  bool persistent() const;                            // False when memory only: writes are not kept past this run
  const std::string& path() const;                    // The file given to open(), even if it failed; empty for Store()

 private:
  using Value = std::variant<int, float, std::string>;
  struct File;                                        // The open SQLite file and its statements (settings.cpp)

  void set(std::string_view key, Value value);
  void saveUnsaved();                                 // Retries the writes that failed; stops at the first failure

  std::map<std::string, Value, std::less<>> values_;  // Every key, as last read or written
  std::unique_ptr<File> file_;                        // Null when memory only
  std::string path_;
};

}  // namespace ob::settings
