/*
 * Reads a regular file into memory up to a size limit, checking the opened descriptor rather than
 * the path, so the file checked is the file read.
 */
#include "platform/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ob {

const char* fileKindName(mode_t mode) {
  if (S_ISREG(mode)) return "a file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a file";
}

// `out` is emptied first and ends empty on every failure; `error` is written only on failure.
bool readRegularFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes, std::string& error) {
  out.clear();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = std::string(fileKindName(st.st_mode)) + ", not a file";
    ok = false;
  }
  std::size_t got = 0;
  while (ok) {
    // Read until the end, whatever fstat said of the size: the file may change meanwhile.
    if (out.size() - got < 4096) out.resize(got + 65536);
    // A read interrupted by a signal is retried. The limit is checked after each read: with
    // maxBytes 10, ten bytes pass and an eleventh fails.
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if ((got += static_cast<std::size_t>(n)) > maxBytes) {
      error = "longer than " + std::to_string(maxBytes) + " bytes";
      ok = false;
    }
  }
  // Cuts off the unused tail of the buffer, which grows 64 KiB past the data.
  out.resize(ok ? got : 0);
  ::close(fd);
  return ok;
}

}  // namespace ob
