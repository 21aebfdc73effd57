// Debug log: plain and warning lines, to stderr and to a rotating file in the data folder.
// Lines carry no effect on play. When disabled, a call costs one branch and formats nothing.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace ob::log {

void setEnabled(bool enabled);                     // Off: plain lines are dropped (warnings still print)
bool enabled();                                    // True when plain lines are written
void setFile(const std::string& path);             // Also write to this file; rotates at 1 MiB (path.1 kept)
void setEcho(bool toStderr);                       // Write to stderr too (default true)
void write(bool warning, std::string_view line);   // Write one line as given

int warningCount();                                // Warnings written since start (tests look at it)

template <class... Args>
void info(const char* fmt, Args... args) {         // A plain line, printf-style
  if (!enabled()) return;
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt, args...);
  write(false, buf);
}

template <class... Args>
void warning(const char* fmt, Args... args) {      // A warning line, printf-style; always written
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt, args...);
  write(true, buf);
}

}  // namespace ob::log
