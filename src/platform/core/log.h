// Debug log: plain and warning lines, to stderr and to a rotating file in the data folder.
// Lines carry no effect on play. When disabled, a call costs one branch and formats nothing.
//
// Lines written before the first setFile() are kept (up to 256 KiB) and written to the file when
// it opens, so that the warnings of start-up (a settings file moved aside, no audio device) reach
// it too. A line is never cut, however long. A file that cannot be written (a full disk, a
// file-size limit) gives one warning on stderr, and the log goes on on stderr only.
//
// A run of identical lines (the same text, the same kind) is written once, then, when another line
// comes, the file changes or the program ends, "(repeated N times)" for the N lines like it that
// followed (a line that comes just twice is written twice), in the file and on stderr alike.
// Every line still counts (warningCount()).
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace ob::log {

void setEnabled(bool enabled);                     // Off: plain lines are dropped (warnings still print)
bool enabled();                                    // True when plain lines are written
void setFile(const std::string& path);             // Also write to this file; rotates at 1 MiB (path.1 kept); empty: none
void setEcho(bool toStderr);                       // Write to stderr too (default true)
void write(bool warning, std::string_view line);   // Write one line as given
void endRepeats();                                 // Write the count of a run of identical lines going on now

int warningCount();                                // Warnings written since start (tests look at it)

namespace detail {
template <class... Args>
void format(bool warning, const char* fmt, Args... args) {
  char buf[1024];
  const int n = std::snprintf(buf, sizeof buf, fmt, args...);
  if (n < static_cast<int>(sizeof buf)) {
    write(warning, buf);
    return;
  }
  std::string line(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(line.data(), line.size(), fmt, args...);
  line.pop_back();
  write(warning, line);
}
}  // namespace detail

template <class... Args>
void info(const char* fmt, Args... args) {         // A plain line, printf-style
  if (!enabled()) return;
  detail::format(false, fmt, args...);
}

template <class... Args>
void warning(const char* fmt, Args... args) {      // A warning line, printf-style; always written
  detail::format(true, fmt, args...);
}

}  // namespace ob::log
