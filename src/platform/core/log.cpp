#include "platform/core/log.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace ob::log {
namespace {

constexpr long kRotateBytes = 1024 * 1024;

struct LogState {
  std::mutex mutex;
  bool enabled = true;
  bool echo = true;
  std::string path;
  std::FILE* file = nullptr;
  std::atomic<int> warnings{0};
  ~LogState() {
    if (file) std::fclose(file);
  }
};

LogState& state() {
  static LogState s;
  return s;
}

void rotateIfLarge(LogState& s) {
  if (!s.file || std::ftell(s.file) < kRotateBytes) return;
  std::fclose(s.file);
  std::error_code ec;
  std::filesystem::rename(s.path, s.path + ".1", ec);
  s.file = std::fopen(s.path.c_str(), "a");
}

}  // namespace

void setEnabled(bool on) { state().enabled = on; }
bool enabled() { return state().enabled; }
void setEcho(bool toStderr) { state().echo = toStderr; }
int warningCount() { return state().warnings.load(); }

void setFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.path = path;
  if (path.empty()) return;
  s.file = std::fopen(path.c_str(), "a");
  if (!s.file) std::fprintf(stderr, "warning: cannot open log file %s\n", path.c_str());
}

void write(bool warning, std::string_view line) {
  LogState& s = state();
  if (warning) s.warnings++;
  std::lock_guard lock(s.mutex);
  const char* prefix = warning ? "warning: " : "";
  if (s.echo) std::fprintf(stderr, "%s%.*s\n", prefix, int(line.size()), line.data());
  if (s.file) {
    std::fprintf(s.file, "%s%.*s\n", prefix, int(line.size()), line.data());
    std::fflush(s.file);
    rotateIfLarge(s);
  }
}

}  // namespace ob::log
