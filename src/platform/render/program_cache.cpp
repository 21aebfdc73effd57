/*
 * Keeps linked shader programs on disk in the driver's binary form and hands them back only when
 * they still fit. Saving encodes key and binary into one checksummed block and writes it; loading
 * reads the file and decodes it against the key the caller expects now. A mismatch in source,
 * driver or layout refuses the file, so the caller compiles instead. Nothing is remembered between
 * calls, and no OpenGL function is called here.
 */
#include "platform/render/program_cache.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/file_read.h"
#include "platform/core/file_write.h"
#include "platform/core/hash.h"
#include "platform/core/log.h"

namespace ob::detail {
namespace {

// No terminating zero, so sizeof is exactly the 8 bytes written and compared.
constexpr char kMagic[8] = {'O', 'B', 'S', 'H', 'A', 'D', 'E', 'R'};
constexpr std::size_t kMaxFileBytes = 64u << 20;   // Far beyond any program's binary

// Copies the value's bytes as they lie in memory, in the machine's byte order; T must be a plain
// fixed-width value.
template <class T> void put(std::vector<std::uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// A 32-bit length goes first, so size must fit in it: 3 bytes of data take 7 in the file.
void putBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
  put(out, static_cast<std::uint32_t>(size));
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

// Reads values from the front of a file's body, never past its end.
class Reader {
 public:
  Reader(const std::vector<std::uint8_t>& bytes, std::size_t end) : bytes_(bytes), end_(end) {}
  template <class T> bool get(T& v) { return take(&v, sizeof v); }
  bool take(void* out, std::size_t size) {
    // at_ never passes end_, so this subtraction cannot wrap, whereas at_ + size could.
    if (size > end_ - at_) return false;
    std::memcpy(out, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  // A length, then that many bytes.
  bool getBytes(std::vector<std::uint8_t>& out) {
    std::uint32_t size = 0;
    // The length is checked before anything is allocated: with 10 bytes left and a stated length
    // of 20, only 6 remain after the length, so it fails.
    if (!get(size) || size > end_ - at_) return false;
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
    at_ += size;
    return true;
  }
  bool atEnd() const { return at_ == end_; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t end_ = 0;
  std::size_t at_ = 0;
};

}  // namespace

std::uint64_t programSourceHash(std::initializer_list<std::string_view> parts) {
  std::uint64_t h = fnv1a(kFnv1aBasis, &kProgramFileFormat, sizeof kProgramFileFormat);
  for (const std::string_view part : parts) {
    const auto size = static_cast<std::uint64_t>(part.size());
    // Hashing each length first keeps the boundaries: {"ab", "c"} and {"a", "bc"} give different
    // input.
    h = fnv1a(h, &size, sizeof size);
    h = fnv1a(h, part.data(), part.size());
  }
  return h;
}

std::string programCacheFile(const std::string& folder, std::string_view programName) {
  return (std::filesystem::path(folder) / (std::string(programName) + ".bin")).string();
}

// Field order must match decodeProgram; a changed layout needs a new kProgramFileFormat, or older
// files would be misread.
std::vector<std::uint8_t> encodeProgram(const ProgramKey& key, const ProgramBinary& program) {
  std::vector<std::uint8_t> out;
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  put(out, kProgramFileFormat);
  put(out, key.sourceHash);
  putBytes(out, key.driver.data(), key.driver.size());
  put(out, program.format);
  putBytes(out, program.bytes.data(), program.bytes.size());
  put(out, fnv1a(kFnv1aBasis, out.data(), out.size()));
  return out;
}

bool decodeProgram(const std::vector<std::uint8_t>& file, const ProgramKey& key, ProgramBinary& out, std::string& why) {
  std::uint64_t checksum = 0;
  // At least 16 bytes, which also keeps the subtraction below from wrapping.
  if (file.size() < sizeof kMagic + sizeof checksum) return why = "too short", false;
  const std::size_t body = file.size() - sizeof checksum;
  std::memcpy(&checksum, file.data() + body, sizeof checksum);
  Reader r(file, body);
  char magic[sizeof kMagic] = {};
  if (!r.get(magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return why = "not a program file", false;
  // Checked before the fields, so a damaged driver name is not reported as another driver.
  if (checksum != fnv1a(kFnv1aBasis, file.data(), body)) return why = "damaged", false;
  std::uint32_t format = 0;
  if (!r.get(format) || format != kProgramFileFormat) return why = "another file format", false;
  std::uint64_t sourceHash = 0;
  if (!r.get(sourceHash)) return why = "short header", false;
  if (sourceHash != key.sourceHash) return why = "another shader source", false;
  std::vector<std::uint8_t> driver;
  if (!r.getBytes(driver)) return why = "short header", false;
  if (std::string_view(reinterpret_cast<const char*>(driver.data()), driver.size()) != key.driver)
    return why = "another driver", false;
  ProgramBinary read;
  // Leftover bytes before the checksum are refused too.
  if (!r.get(read.format) || !r.getBytes(read.bytes) || !r.atEnd()) return why = "bad length", false;
  if (read.bytes.empty()) return why = "an empty binary", false;
  // Assigned only after every check, so a refusal leaves out untouched.
  out = std::move(read);
  return true;
}

ProgramLoad loadProgram(const std::string& path, const ProgramKey& key, ProgramBinary& out) {
  std::error_code ec;
  // Does not follow links: a dangling one counts as present and ends as Refused, not Missing.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return ProgramLoad::Missing;
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!readRegularFile(path, bytes, kMaxFileBytes, why) || !decodeProgram(bytes, key, out, why)) {
    log::info("render: not using the kept program %s (%s); compiling it", path.c_str(), why.c_str());
    return ProgramLoad::Refused;
  }
  return ProgramLoad::Loaded;
}

bool saveProgram(const std::string& path, const ProgramKey& key, const ProgramBinary& program) {
  std::error_code ec;
  const std::filesystem::path target(path);
  // The error is not examined here; the write below decides the result.
  std::filesystem::create_directories(target.parent_path(), ec);
  // The name is the cache's own: whatever else stands there (a folder aside) goes first.
  if (const auto st = std::filesystem::symlink_status(target, ec);
      std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) && !std::filesystem::is_directory(st))
    std::filesystem::remove(target, ec);
  std::string error;
  // An interrupted write costs little: decodeProgram refuses a cut-off file and the program is
  // compiled again.
  if (!writeFileSafely(path, encodeProgram(key, program), FileSync::None, error)) {
    log::warning("render: cannot keep the shader program in %s (%s)", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace ob::detail
