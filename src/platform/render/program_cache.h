// Inside the render service: linked shader programs kept between runs, in the driver's own binary
// form (glGetProgramBinary), so a later start loads them (glProgramBinary) instead of compiling.
//
// One file a program, "<cache folder>/<program name>.bin":
//   8 bytes  "OBSHADER"
//   u32      file format (kProgramFileFormat)
//   u64      hash of the program's source: both shaders' text and its attribute bindings
//   u32, ... the driver that made it: its length, then "GL_VENDOR\nGL_RENDERER\nGL_VERSION"
//   u32      the driver's binary format
//   u32, ... the binary: its length, then its bytes
//   u64      FNV-1a 64 of everything before it
// A file from another driver (another GPU, another driver version) or another source, or one that
// is short, damaged or not a regular file, is refused, and the program is compiled and the file
// written again. What is read never reaches the driver unchecked, and a binary the driver refuses
// all the same (glProgramBinary's link status) is compiled too. No promise of stability: only
// src/platform/render and its tests include this.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ob::detail {

inline constexpr std::uint32_t kProgramFileFormat = 1;

struct ProgramBinary {
  std::uint32_t format = 0;            // The driver's binary format
  std::vector<std::uint8_t> bytes;
};

// What a kept program is checked against: the driver, and the program's source.
struct ProgramKey {
  std::string driver;                  // "vendor\nrenderer\nversion"
  std::uint64_t sourceHash = 0;
};

// The hash of a program's parts (shader texts, attribute names), in order; a part's end counts,
// so moving text from one part to the next gives another hash.
std::uint64_t programSourceHash(std::initializer_list<std::string_view> parts);
std::string programCacheFile(const std::string& folder, std::string_view programName);

std::vector<std::uint8_t> encodeProgram(const ProgramKey& key, const ProgramBinary& program);
// The binary kept under that key; false with why (another driver, another source, damaged...)
// for anything else.
bool decodeProgram(const std::vector<std::uint8_t>& file, const ProgramKey& key, ProgramBinary& out, std::string& why);

enum class ProgramLoad { Loaded, Missing, Refused };
ProgramLoad loadProgram(const std::string& path, const ProgramKey& key, ProgramBinary& out);   // Refused: logged
bool saveProgram(const std::string& path, const ProgramKey& key, const ProgramBinary& program);   // Logged on failure

}  // namespace ob::detail
