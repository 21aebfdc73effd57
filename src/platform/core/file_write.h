// Writing files so that a failure never leaves a half file under the real name.
//
//   std::string error;
//   if (!ob::writeFileSafely(path, bytes, ob::FileSync::None, error)) log::warning("...: %s", error.c_str());
//
// writeFileSafely writes the bytes to a temporary file beside the target, checks every write and
// the close (a full disk, a file-size limit, an I/O error), syncs the file when asked, and only
// then renames it over the target; on failure the temporary file is removed and the target is left
// as it was. A character device named as the target (/dev/null, /dev/full, a terminal) is written
// in place instead, with the same checks, and never replaced; any other target that is not a
// regular file (a FIFO, a socket, a folder, a block device) is refused at once with the reason,
// never opened in a way that could wait.
// writeAll is the checked write of every byte that it and the debug log use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ob {

enum class FileSync {
  None,      // Enough for files that can be made again (screenshots, caches): a kill keeps them
  ToDisk,    // Synced before the rename, and the folder after it: a power cut keeps them too
};

bool writeFileSafely(const std::string& path, std::span<const std::uint8_t> bytes, FileSync sync, std::string& error);

// Writes every byte to `fd`, going on after short writes and interruptions. False with the
// reason in `error` on the first failure.
bool writeAll(int fd, const void* data, std::size_t size, std::string& error);

}  // namespace ob
