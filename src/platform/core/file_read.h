// Reading a whole file without ever blocking, for everything the game reads from disk (the tuning
// file, voice clips, the navigation cache).
//
//   std::vector<std::uint8_t> bytes;
//   std::string why;
//   if (!ob::readRegularFile(path, bytes, 1 << 20, why)) log::warning("cannot read %s (%s)", path.c_str(), why.c_str());
//
// Only a regular file is read: the file is opened without blocking and checked with fstat, so a
// FIFO, a socket, a device or a folder in its place is refused at once with the reason
// ("a FIFO, not a file") instead of stopping the game until someone writes to it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ob {

// False with the reason in `error` (without the path): missing, not permitted, not a regular
// file, or longer than maxBytes. On success `out` holds every byte of the file.
bool readRegularFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes, std::string& error);

// "a FIFO", "a socket", "a folder", "a character device", "a block device" or "a file", for messages.
const char* fileKindName(mode_t mode);

}  // namespace ob
