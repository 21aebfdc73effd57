#include "platform/core/file_write.h"

#include "platform/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace ob {
namespace {

// Reads errno, so it must come straight after the call that failed.
std::string reason(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".", so the result can be opened as a
// folder.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "<folder>/.<name>.tmp-<pid>-<n>": hidden, and never the name of another writer's file.
std::string temporaryName(const std::string& path) {
  // Tells apart the temporary files of one process, across threads too; the process id tells
  // processes apart.
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// A character device (/dev/null, /dev/full, a terminal) named as the target. Opened without
// blocking and checked again once open, so a FIFO put there meanwhile is refused, not waited on.
bool writeInPlace(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = reason("cannot open", path);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) error = reason("cannot look at", path);
  if (ok && !S_ISCHR(st.st_mode)) {
    error = path + " is " + fileKindName(st.st_mode) + ", not a file";
    ok = false;
  }
  // The device itself may wait (a terminal): from here on writes block as they would anywhere.
  if (ok) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ok = ok && writeAll(fd, bytes.data(), bytes.size(), error);
  if (::close(fd) != 0 && ok) {
    error = reason("cannot finish", path);
    ok = false;
  }
  return ok;
}

}  // namespace

bool writeAll(int fd, const void* data, std::size_t size, std::string& error) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes taken counts as a failure, since trying again could loop for ever.
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeFileSafely(const std::string& path, std::span<const std::uint8_t> bytes, FileSync sync, std::string& error) {
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISCHR(st.st_mode)) return writeInPlace(path, bytes, error);
    // A FIFO would hold the game until something reads it; a folder, socket or disk is no target.
    error = path + " is " + fileKindName(st.st_mode) + ", not a file";
    return false;
  }
  const std::string temp = temporaryName(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = reason("cannot create", temp);
    return false;
  }
  std::string why;
  bool ok = writeAll(fd, bytes.data(), bytes.size(), why);
  if (!ok) why = "cannot write " + temp + ": " + why;
  if (ok && sync == FileSync::ToDisk && ::fsync(fd) != 0) {
    why = reason("cannot sync", temp);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    why = reason("cannot finish", temp);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    why = reason("cannot rename the finished file to", path);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    error = why;
    return false;
  }
  if (sync == FileSync::ToDisk) {
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

}  // namespace ob
