// FNV-1a, 64 bits: the one hash of the engine's files (the navigation cache's map hash, the kept
// shader programs, the recordings' checksum). It catches a flipped or cut byte and tells one input
// from another; it is no defence against a file made to collide. Stored hashes depend on it: its
// values must never change.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ob {

constexpr std::uint64_t kFnv1aBasis = 14695981039346656037ull;

// Continues the hash h over the bytes (start with kFnv1aBasis).
inline std::uint64_t fnv1a(std::uint64_t h, const void* data, std::size_t size) {
  constexpr std::uint64_t kPrime = 1099511628211ull;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kPrime;
  return h;
}

}  // namespace ob
