#include "platform/core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/core/file_write.h"

namespace ob::log {
namespace {

constexpr off_t kRotateBytes = 1024 * 1024;
constexpr std::size_t kEarlyBytes = 256 * 1024;

struct LogState {
  std::mutex mutex;
  bool enabled = true;
  bool echo = true;
  std::string path;
  int fd = -1;
  off_t size = 0;
  bool fileChosen = false;   // setFile() was called: lines are no longer kept for later
  std::string early;         // Lines written before that
  int earlyDropped = 0;
  std::atomic<int> warnings{0};
  std::string last;          // The last line written, prefix and newline included
  long long repeats = 0;     // Lines like it written since, not yet told
  ~LogState();
};

LogState& state() {
  static LogState s;
  return s;
}

bool openFile(LogState& s) {
  s.fd = ::open(s.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
  if (s.fd < 0) return false;
  struct stat st {};
  // An existing file is continued, so what it already holds counts towards rotation.
  s.size = ::fstat(s.fd, &st) == 0 ? st.st_size : 0;
  return true;
}

// Prints directly, since write() would wait for the mutex the caller holds. With fd at -1, later
// lines skip the file until setFile() is called again.
void dropFile(LogState& s, const std::string& why) {
  std::fprintf(stderr, "warning: cannot write the log file %s (%s); the log goes to standard error only\n",
               s.path.c_str(), why.c_str());
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
}

void appendToFile(LogState& s, const std::string& text) {
  if (s.fd < 0) return;
  std::string error;
  if (!writeAll(s.fd, text.data(), text.size(), error)) {
    dropFile(s, error);
    return;
  }
  s.size += static_cast<off_t>(text.size());
  // Checked after the write, so no line is split between files: at 1,048,000 bytes a 1,000-byte
  // line still goes in, and then the file is rotated.
  if (s.size < kRotateBytes) return;
  ::close(s.fd);
  s.fd = -1;
  if (std::rename(s.path.c_str(), (s.path + ".1").c_str()) != 0 || !openFile(s))
    dropFile(s, std::strerror(errno));
}

// One line (prefix and newline included) to the terminal and the file, or kept for the file.
void emit(LogState& s, const std::string& text) {
  if (s.echo) std::fwrite(text.data(), 1, text.size(), stderr);
  if (!s.fileChosen) {
    if (s.early.size() + text.size() <= kEarlyBytes)
      s.early += text;
    else
      ++s.earlyDropped;
    return;
  }
  appendToFile(s, text);
}

// Tells how often the last line came again, once its run has ended (a line that came twice is
// simply written twice).
void endRun(LogState& s) {
  if (s.repeats == 1) emit(s, s.last);
  if (s.repeats > 1) emit(s, "(repeated " + std::to_string(s.repeats) + " times)\n");
  s.repeats = 0;
  s.last.clear();
}

LogState::~LogState() {
  endRun(*this);   // A run of lines going on at exit is told too
  if (fd >= 0) ::close(fd);
}

}  // namespace

void setEnabled(bool on) { state().enabled = on; }
bool enabled() { return state().enabled; }
void setEcho(bool toStderr) { state().echo = toStderr; }
int warningCount() { return state().warnings.load(); }

void setFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  endRun(s);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.path = path;
  const bool first = !s.fileChosen;
  s.fileChosen = true;
  std::string early = std::move(s.early);
  s.early.clear();
  if (path.empty()) return;
  if (!openFile(s)) {
    std::fprintf(stderr, "warning: cannot open the log file %s (%s)\n", path.c_str(), std::strerror(errno));
    return;
  }
  if (!first) return;
  if (s.earlyDropped > 0) early += "(" + std::to_string(s.earlyDropped) + " more lines of start-up were not kept)\n";
  appendToFile(s, early);
}

void write(bool warning, std::string_view line) {
  LogState& s = state();
  if (warning) s.warnings++;
  std::lock_guard lock(s.mutex);
  std::string text = warning ? "warning: " : "";
  text.append(line);
  text += '\n';
  if (text == s.last) {
    ++s.repeats;
    return;
  }
  endRun(s);
  emit(s, text);
  s.last = std::move(text);
}

void endRepeats() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  endRun(s);
}

}  // namespace ob::log
