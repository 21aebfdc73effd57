/*
 * Turns a Recording into bytes and back, moves those bytes to and from disk, and hands records out
 * again by frame for a replay. Writer and Reader mirror each other: the format carries no field
 * names and no record sizes, so writeRecord and readRecord must name the same fields in the same
 * order for each kind. Loading runs from loadRecording through decodeRecording to readRecord, and
 * a failure at any stage stops it with a message. Records store the distance in frames from the
 * one before, so both directions keep a running frame.
 */
#include "platform/input/input_record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/file_write.h"
#include "platform/core/hash.h"
#include "platform/core/time.h"
#include "platform/input/input_internal.h"

namespace ob {
namespace {

// Listed letter by letter so there is no closing zero: sizeof kMagic is exactly 8, and
// decodeRecording uses it as the offset of the version.
constexpr char kMagic[8] = {'O', 'B', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr std::size_t kMaxText = 4096;                 // Longer build names or options are damage
constexpr std::size_t kMaxFileBytes = 256u << 20;      // Far beyond any real recording
constexpr std::size_t kChecksumBytes = 8;
constexpr float kMaxScreenPixels = 65536.0f;           // A screen side beyond this is damage

// Catches a flipped or cut byte, which is all it is asked to do.
std::uint64_t checksum(std::span<const std::uint8_t> bytes) { return fnv1a(kFnv1aBasis, bytes.data(), bytes.size()); }

class Writer {
 public:
  void u8(std::uint8_t v) { out.push_back(v); }
  // Lowest byte first by shifting, so the result does not depend on the machine's byte order:
  // 0x01020304 is written as 04 03 02 01.
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void vec(Vec2 v) { f32(v.x), f32(v.y); }
  // Seven bits per byte, lowest first, with the top bit set while more follow. 300 becomes AC 02:
  // the low seven bits (2C) with the top bit added, then 300 >> 7 = 2.
  void varint(std::uint64_t v) {
    while (v >= 0x80) u8(static_cast<std::uint8_t>(v | 0x80)), v >>= 7;
    u8(static_cast<std::uint8_t>(v));
  }
  void text(const std::string& s) {
    varint(s.size());
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> out;
};

// Reads with every length checked; after the first failure everything reads as 0 and ok() is false.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : in_(bytes) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == in_.size(); }
  std::size_t left() const { return in_.size() - pos_; }
  // Jumping to the end makes left() 0 and every later u8() fail too. It also makes atEnd() true,
  // so atEnd() alone does not prove success; ok() must be asked as well.
  void fail() { ok_ = false, pos_ = in_.size(); }
  std::uint8_t u8() {
    if (pos_ >= in_.size()) return fail(), 0;
    return in_[pos_++];
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
    return v;
  }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
    return v;
  }
  int i32() { return static_cast<int>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  float f32() {
    const float v = std::bit_cast<float>(u32());
    // NaN and infinity have valid bit patterns but would pass into the game's arithmetic, so they
    // count as damage.
    if (!std::isfinite(v)) fail();
    return ok_ ? v : 0.0f;
  }
  Vec2 vec() {
    const float x = f32();
    return {x, f32()};
  }
  bool flag() {
    const std::uint8_t v = u8();
    if (v > 1) fail();
    return v == 1;
  }
  // Reverses Writer::varint: AC 02 gives 0x2C + (2 << 7) = 300. Ten bytes is the limit for 64
  // bits; a tenth that still asks for more fails. At the end of the data u8() gives 0, whose clear
  // top bit ends the loop.
  std::uint64_t varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = u8();
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    fail();
    return 0;
  }
  std::string text() {
    const std::uint64_t n = varint();
    // The length is compared as 64 bits before it is narrowed or used, so the string below cannot
    // reach past the input.
    if (n > kMaxText || n > left()) return fail(), std::string();
    std::string s(reinterpret_cast<const char*>(in_.data() + pos_), static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return s;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

using Kind = InputRecord::Kind;

// The kind is stored as its enumerator's number, so reordering or inserting kinds changes the
// meaning of existing files unless the format version changes too.
void writeRecord(Writer& w, const InputRecord& r) {
  w.u8(static_cast<std::uint8_t>(r.kind));
  switch (r.kind) {
    case Kind::Finger: w.u8(static_cast<std::uint8_t>(r.code)), w.i64(r.device), w.i64(r.finger), w.vec(r.a); break;
    case Kind::TouchDown:
    case Kind::TouchMove: w.i32(r.id), w.vec(r.a); break;
    case Kind::TouchUp: w.i32(r.id); break;
    case Kind::MouseMotion: w.vec(r.a), w.vec(r.b); break;
    case Kind::MouseButton: w.u8(static_cast<std::uint8_t>(r.id)), w.u8(r.down), w.vec(r.a); break;
    case Kind::Key: w.u8(static_cast<std::uint8_t>(r.id)), w.u8(r.down); break;
    case Kind::FocusLost: break;
    case Kind::PadAdded:
    case Kind::PadRemoved: w.i32(r.id); break;
    case Kind::PadButton: w.i32(r.id), w.u8(static_cast<std::uint8_t>(r.code)), w.u8(r.down); break;
    case Kind::PadAxis: w.i32(r.id), w.u8(static_cast<std::uint8_t>(r.code)), w.f32(r.a.x); break;
    case Kind::ScreenSize: w.vec(r.a); break;
    case Kind::FrameTime: w.f32(r.a.x); break;
    case Kind::AppEvent:
    case Kind::AppAction: w.u8(static_cast<std::uint8_t>(r.code)); break;
    case Kind::Check: w.u64(r.value); break;
    case Kind::Count: break;
  }
}

// One record's payload; false when a value is out of its range.
bool readRecord(Reader& in, InputRecord& r) {
  const std::uint8_t kind = in.u8();
  // Checked before the cast, so the switch only sees named kinds.
  if (kind >= static_cast<std::uint8_t>(Kind::Count)) return false;
  r.kind = static_cast<Kind>(kind);
  switch (r.kind) {
    case Kind::Finger:
      r.code = in.u8(), r.device = in.i64(), r.finger = in.i64(), r.a = in.vec();
      return r.code <= 2;
    case Kind::TouchDown:
    case Kind::TouchMove: r.id = in.i32(), r.a = in.vec(); return true;
    case Kind::TouchUp: r.id = in.i32(); return true;
    case Kind::MouseMotion: r.a = in.vec(), r.b = in.vec(); return true;
    // The id comes from an unsigned byte and cannot be negative; the upper bound is enough.
    case Kind::MouseButton: r.id = in.u8(), r.down = in.flag(), r.a = in.vec(); return r.id < kMouseButtons;
    case Kind::Key: r.id = in.u8(), r.down = in.flag(); return r.id < kKeyCount;
    case Kind::FocusLost: return true;
    case Kind::PadAdded:
    case Kind::PadRemoved: r.id = in.i32(); return true;
    case Kind::PadButton: r.id = in.i32(), r.code = in.u8(), r.down = in.flag(); return r.code < kPadButtons;
    case Kind::PadAxis:
      r.id = in.i32(), r.code = in.u8(), r.a.x = in.f32();
      return r.code > static_cast<int>(PadAxis::None) && r.code < kPadAxes;
    case Kind::ScreenSize:
      r.a = in.vec();
      return r.a.x >= 1.0f && r.a.y >= 1.0f && r.a.x <= kMaxScreenPixels && r.a.y <= kMaxScreenPixels;
    case Kind::FrameTime: r.a.x = in.f32(); return r.a.x >= 0.0f && r.a.x <= Time::kMaxFrameSeconds;   // As the clock takes it
    case Kind::AppEvent:
    case Kind::AppAction: r.code = in.u8(); return true;   // The app checks its own codes
    case Kind::Check: r.value = in.u64(); return true;
    case Kind::Count: return false;
  }
  return false;
}

}  // namespace

std::string Recording::option(const std::string& name) const {
  // The first of several equal names wins, and an option stored with an empty value looks the same
  // as an absent one.
  for (const auto& [n, v] : options)
    if (n == name) return v;
  return {};
}

std::vector<std::uint8_t> encodeRecording(const Recording& r) {
  Writer w;
  for (const char c : kMagic) w.u8(static_cast<std::uint8_t>(c));
  w.u32(Recording::kFormatVersion);
  w.text(r.build);
  w.u64(r.seed);
  w.varint(r.options.size());
  for (const auto& [name, value] : r.options) w.text(name), w.text(value);
  w.i64(r.frames);
  w.varint(r.records.size());
  std::int64_t frame = 0;
  for (const InputRecord& rec : r.records) {
    // Keeps the unsigned step below from wrapping. Frames 5, 3, 7 are written as steps 5, 0, 2 and
    // come back as 5, 5, 7.
    const std::int64_t at = std::max(rec.frame, frame);   // Frames never run backwards
    w.varint(static_cast<std::uint64_t>(at - frame));
    frame = at;
    writeRecord(w, rec);
  }
  // The checksum is computed before u64() appends it, so it covers everything from the magic to
  // the last record.
  w.u64(checksum(w.out));
  // A member of a local is not moved by itself; without std::move the whole buffer would be
  // copied.
  return std::move(w.out);
}

// Builds into a local and assigns `out` only at the very end, so a refused file leaves the
// caller's recording as it was.
bool decodeRecording(std::span<const std::uint8_t> bytes, Recording& out, std::string& error) {
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return error = "not a recording of this game", false;
  if (bytes.size() < sizeof kMagic + 4 + kChecksumBytes) return error = "the file is cut short", false;
  const std::span<const std::uint8_t> body = bytes.first(bytes.size() - kChecksumBytes);
  Reader tail(bytes.last(kChecksumBytes));
  Reader in(body.subspan(sizeof kMagic));
  const std::uint32_t version = in.u32();
  // Tested before the checksum, so a file in another format is named as such instead of being
  // called damaged.
  if (version != Recording::kFormatVersion)
    return error = "recording format " + std::to_string(version) + ", this game reads format " +
                   std::to_string(Recording::kFormatVersion), false;
  if (tail.u64() != checksum(body)) return error = "the file is damaged or cut short (its checksum does not match)", false;
  Recording r;
  r.build = in.text();
  r.seed = in.u64();
  const std::uint64_t optionCount = in.varint();
  // An option takes at least two bytes, one length for each text, so a larger count cannot be
  // true.
  if (optionCount > in.left() / 2) return error = "the header is damaged", false;
  for (std::uint64_t i = 0; i < optionCount && in.ok(); ++i) {
    // Read in its own statement: the order in which function arguments are evaluated is not fixed,
    // and name and value could swap.
    std::string name = in.text();
    r.options.emplace_back(std::move(name), in.text());
  }
  r.frames = in.i64();
  const std::uint64_t count = in.varint();
  // The smallest record is two bytes, a step and a kind (FocusLost). This keeps reserve() in
  // proportion to the file's size, whatever count it claims.
  if (!in.ok() || r.frames < 0 || count > in.left() / 2) return error = "the header is damaged", false;
  r.records.reserve(static_cast<std::size_t>(count));
  std::int64_t frame = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t step = in.varint();
    // `frame` never passes r.frames, so the difference is not negative, and comparing before
    // adding avoids overflow. With 100 frames and frame at 90, a step of 10 is accepted and 11
    // refused.
    if (step > static_cast<std::uint64_t>(r.frames - frame)) return error = "record " + std::to_string(i) + " lies past the last frame", false;
    frame += static_cast<std::int64_t>(step);
    InputRecord rec;
    rec.frame = frame;
    if (!readRecord(in, rec) || !in.ok()) return error = "record " + std::to_string(i) + " is damaged", false;
    r.records.push_back(rec);
  }
  if (!in.atEnd()) return error = "unexpected bytes after the last record", false;
  out = std::move(r);
  return true;
}

ReplayLoad loadRecording(const std::string& path, const std::string& build, Recording& out, std::string& message) {
  std::error_code ec;
  std::ifstream file(path, std::ios::binary);
  // Some platforms open a directory as a stream without complaint, so that is asked separately;
  // passing `ec` keeps the question from throwing.
  if (!file || std::filesystem::is_directory(path, ec)) return message = "cannot read the recording " + path, ReplayLoad::Unreadable;
  std::vector<std::uint8_t> bytes;
  char buf[65536];
  // The last, short read sets the fail state but still delivers bytes, which gcount() reports. A
  // file of 100000 bytes arrives as 65536 and 34464; the next read gives 0 and ends the loop.
  while (file.read(buf, sizeof buf) || file.gcount() > 0) {
    bytes.insert(bytes.end(), buf, buf + file.gcount());
    if (bytes.size() > kMaxFileBytes) return message = "the recording " + path + " is too large", ReplayLoad::Damaged;
  }
  if (file.bad()) return message = "cannot read the recording " + path, ReplayLoad::Unreadable;
  std::string why;
  if (!decodeRecording(bytes, out, why)) return message = "the recording " + path + " cannot be played: " + why, ReplayLoad::Damaged;
  if (out.build != build) {
    message = "the recording " + path + " was made by another build of the game (" + out.build + "; this is " + build +
              "): it would not play the same game, so it is not played";
    return ReplayLoad::OtherBuild;
  }
  message.clear();
  return ReplayLoad::Ok;
}

bool saveRecording(const std::string& path, const Recording& r, std::string& error) {
  const std::vector<std::uint8_t> bytes = encodeRecording(r);
  return writeFileSafely(path, bytes, FileSync::None, error);
}

// Keeps the header's build, seed and options but drops any records that came with it.
InputRecorder::InputRecorder(Recording header) : recording_(std::move(header)) { recording_.records.clear(); }

// Gives one record per call, so the caller repeats it until false. With records at frames 3, 3 and
// 5, next(3) succeeds twice, then fails until frame 5. This relies on frames that never decrease,
// as decodeRecording produces them.
bool InputPlayer::next(std::int64_t frame, InputRecord& out) {
  if (next_ >= recording_.records.size() || recording_.records[next_].frame > frame) return false;
  out = recording_.records[next_++];
  return true;
}

}  // namespace ob
