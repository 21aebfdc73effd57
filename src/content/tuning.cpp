/*
 * Reads the JSON tuning file into a Tuning and refuses it at the first fault, with one message
 * that names the file, the line and the field. The text is parsed first, then LineMap walks the
 * same text to learn on which line each value starts, and a Reader checks the parsed values
 * section by section. The section readers fill a local Tuning that replaces the caller's only when
 * everything has passed, so a failed load leaves the old values untouched. Some sections lean on
 * earlier ones: the bridge check needs the missions to have been read. The lookups on Tuning then
 * serve the finished values.
 */
#include "content/tuning.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "platform/core/data_root.h"
#include "platform/core/file_read.h"
#include "game/shared_types.h"
#include "weapons/shop_detector.h"

namespace ob::content {
namespace {

using json = nlohmann::json;

constexpr int kBridgeMission = 5;   // Won on the bridge: its kill target is the bridge group's size
// The upper limit for numbers that have no tighter one of their own. For aimPos it bounds both
// directions.
constexpr float kHuge = 1.0e6f;
constexpr int kMaxNesting = 16;     // Lists and objects inside each other; deeper than any real field of the file

// ---- Where each value starts: JSON pointer ("/guns/2/damage") to its line ----

// Walks text that has already parsed, noting the line on which every value begins.
class LineMap {
 public:
  // The whole walk happens in the constructor, and lineOf afterwards needs just the finished
  // table. The walk does little checking of its own, so the text must already have passed the JSON
  // parser.
  explicit LineMap(std::string_view text) : text_(text) { value(""); }

  // The line of the value at ptr, or of its nearest enclosing value.
  int lineOf(std::string ptr) const {
    for (;;) {
      if (const auto it = lines_.find(ptr); it != lines_.end()) return it->second;
      const std::size_t slash = ptr.rfind('/');
      if (slash == std::string::npos) return 1;
      ptr.resize(slash);
    }
  }

 private:
  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n')) {
      // Lines are counted here and in skipNested alone. That is enough because valid JSON allows
      // raw line breaks only between tokens, not inside strings.
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }
  // Expects to stand on the opening quote and ends just past the closing one. Escapes are stepped
  // over but not decoded, so the result is good for finding a key and not for showing a text.
  std::string string() {
    std::string out;
    ++pos_;   // Opening quote
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] == '\\') ++pos_;   // Escapes never hold a quote that ends the string
      if (pos_ < text_.size()) out += text_[pos_++];
    }
    ++pos_;   // Closing quote
    return out;
  }
  // A slash inside a key must not look like a separator, so "a/b" becomes "a~1b", and the tilde is
  // escaped too to keep the two apart.
  static std::string escape(const std::string& key) {   // As JSON pointers write keys
    std::string out;
    for (const char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return out;
  }
  // Passes over a nested value without noting its parts (no recursion, so depth costs no stack).
  void skipNested() {
    // Starts on the opening bracket, which is why the test comes at the end: the first pass raises
    // the depth to 1 and the matching bracket brings it back to 0. Strings are passed over whole,
    // so brackets inside them do not count.
    int depth = 0;
    do {
      const char c = text_[pos_];
      if (c == '"') {
        string();
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      if (c == '\n') ++line_;
      ++pos_;
    } while (depth > 0 && pos_ < text_.size());
  }
  // Notes the line of the value at the current position, then moves just past it, calling itself
  // for each entry of a list or object. Callers rely on that end position to find the comma or
  // closing bracket that follows.
  void value(const std::string& ptr, int depth = 0) {
    skipSpace();
    if (pos_ >= text_.size()) return;
    lines_.emplace(ptr, line_);
    const char c = text_[pos_];
    // The root has depth 0, so a container arriving with depth 16 would be the seventeenth level.
    // This bounds the recursion by the same limit as the parser's.
    if ((c == '{' || c == '[') && depth >= kMaxNesting) {
      skipNested();
    } else if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++pos_;
      // The index serves lists; objects build their pointers from the key instead. Commas are
      // stepped over wherever they turn up, as the parser has already refused misplaced ones.
      for (int index = 0;; ++index) {
        skipSpace();
        if (pos_ >= text_.size() || text_[pos_] == close) break;
        if (c == '{') {
          const std::string key = string();
          skipSpace();
          ++pos_;   // Colon
          value(ptr + "/" + escape(key), depth + 1);
        } else {
          value(ptr + "/" + std::to_string(index), depth + 1);
        }
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
      }
      ++pos_;
    } else if (c == '"') {
      string();
    } else {
      while (pos_ < text_.size() && std::string_view(",]} \t\r\n").find(text_[pos_]) == std::string_view::npos) ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::unordered_map<std::string, int> lines_;
};

// ---- Parsing without exceptions: the DOM builder, with the error's position kept ----

// The parse stops at a list or object nested deeper than kMaxNesting, so nothing built from the
// file (the values, their destruction, a message) ever walks a deep tree.
struct PositionedSax {
  // The false turns off the library's exceptions, so faults come back as return values. The
  // builder writes into the given json, which therefore has to outlive this object.
  explicit PositionedSax(json& out) : dom(out, false) {}
  // This class sits in the library's detail namespace, which is not part of its public interface,
  // so check this struct when upgrading the library.
  nlohmann::detail::json_sax_dom_parser<json> dom;
  std::size_t errorAt = 0;
  std::string errorText;
  int depth = 0;
  bool tooDeep = false;

  bool null() { return dom.null(); }
  bool boolean(bool v) { return dom.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return dom.number_float(v, s); }
  bool string(json::string_t& v) { return dom.string(v); }
  bool binary(json::binary_t& v) { return dom.binary(v); }
  // enter() comes first so that a container that is too deep is not even begun in the tree.
  // Returning false from a handler ends the parse without a call to parse_error, and so tooDeep is
  // the only trace of this case.
  bool start_object(std::size_t n) { return enter() && dom.start_object(n); }
  bool key(json::string_t& v) { return dom.key(v); }
  bool end_object() {
    --depth;
    return dom.end_object();
  }
  bool start_array(std::size_t n) { return enter() && dom.start_array(n); }
  bool end_array() {
    --depth;
    return dom.end_array();
  }
  bool enter() {
    // Sixteen open containers are accepted, the seventeenth is not. The flag cannot be overwritten
    // by a later call, because the parse stops as soon as it is set.
    tooDeep = ++depth > kMaxNesting;
    return !tooDeep;
  }
  // Keeps the position and the reason for parseTuning to put into its message; returning false
  // stops the parse at this first error.
  bool parse_error(std::size_t position, const std::string& /*token*/, const nlohmann::detail::exception& ex) {
    errorAt = position;
    errorText = ex.what();
    // The library's text reads "[json.exception...] parse error at line L, column C: what"; keep the what.
    if (const std::size_t column = errorText.find("column"); column != std::string::npos)
      if (const std::size_t colon = errorText.find(": ", column); colon != std::string::npos)
        errorText = errorText.substr(colon + 2);
    return false;
  }
};

// Where the first list or object nested deeper than kMaxNesting opens (the text before it parsed,
// so its strings are whole); the text's end if none does.
std::size_t tooDeepAt(std::string_view text) {
  // Counts as PositionedSax::enter does, so it stops at the very bracket that made the parser give
  // up. It is needed because that refusal comes without a position.
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Steps over a string so that its brackets are not counted. A backslash skips the character
    // after it, so an escaped quote does not end the string, and the outer loop then moves past
    // the closing quote.
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxNesting) return i;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return text.size();
}

// A value as a message shows it: a number, text or the like as written (a long one cut short); a
// list or an object by its kind alone, however much it holds.
std::string describe(const json& v) {
  if (v.is_array()) return "a list";
  if (v.is_object()) return "an object";
  constexpr std::size_t kLongest = 40;
  // Written on a single line to suit the message. The replace handler matters because dump throws
  // by default on bytes that are not valid UTF-8.
  const std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
  return s.size() <= kLongest ? s : s.substr(0, kLongest) + "...";
}

int lineAtOffset(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// "/guns/2/damage" as "guns[2].damage", for messages.
std::string readable(const std::string& ptr) {
  std::string out;
  // Starts behind the leading slash. The root's pointer is empty, skips the loop and is shown as
  // "the file". A part made of digits alone is taken for a list index.
  std::size_t i = 1;
  while (i <= ptr.size() && !ptr.empty()) {
    const std::size_t next = std::min(ptr.find('/', i), ptr.size());
    const std::string part = ptr.substr(i, next - i);
    const bool index = !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    out += index ? "[" + part + "]" : (out.empty() ? "" : ".") + part;
    i = next + 1;
  }
  return out.empty() ? "the file" : out;
}

// The position found is what the tuning stores for an enum, so the order of the name table carries
// meaning and must not be changed on its own.
template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& names) {
  std::string out;
  for (const std::string_view n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

// ---- Checked reading: the first fault stops everything and becomes the one message ----

class Reader {
 public:
  // Keeps a reference to the line table, so the LineMap has to live as long as the Reader. The
  // file name is copied.
  Reader(std::string_view fileName, const LineMap& lines) : file_(fileName), lines_(lines) {}

  bool fail(const std::string& ptr, const std::string& what) {
    // The first fault wins and later calls leave it alone. The message reads like "tuning.json:12:
    // guns[2].damage: expected a number". The constant false lets a check report and give up in
    // one return statement.
    if (error_.empty()) error_ = file_ + ":" + std::to_string(lines_.lineOf(ptr)) + ": " + readable(ptr) + ": " + what;
    return false;
  }
  const std::string& error() const { return error_; }

  // An object holding only the keys listed.
  bool object(const json& v, const std::string& ptr, std::initializer_list<std::string_view> keys) {
    // Refuses unknown keys, so a misspelt field is reported instead of being ignored. Missing keys
    // are not noticed here; they come up when the field is read.
    if (!v.is_object()) return fail(ptr, "expected an object");
    for (const auto& [key, item] : v.items())
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) return fail(ptr + "/" + key, "unknown field");
    return true;
  }
  // Fetches nothing: it proves that the list is there and its size is within bounds, after which
  // callers index into it directly without further tests.
  bool array(const json& obj, const std::string& ptr, const char* key, std::size_t minSize, std::size_t maxSize) {
    const json* v = member(obj, ptr, key);
    if (!v) return false;
    if (!v->is_array()) return fail(ptr + "/" + key, "expected a list");
    if (v->size() < minSize || v->size() > maxSize)
      return fail(ptr + "/" + key, minSize == maxSize ? "expected " + std::to_string(minSize) + " entries, found " + std::to_string(v->size())
                                                      : "expected " + std::to_string(minSize) + " to " + std::to_string(maxSize) +
                                                            " entries, found " + std::to_string(v->size()));
    return true;
  }
  bool number(const json& obj, const std::string& ptr, const char* key, float& out, float lo, float hi, bool loOpen = false) {
    const json* v = member(obj, ptr, key);
    if (!v) return false;
    return numberValue(*v, ptr + "/" + key, out, lo, hi, loOpen);
  }
  bool numberValue(const json& v, const std::string& ptr, float& out, float lo, float hi, bool loOpen = false) {
    if (!v.is_number()) return fail(ptr, "expected a number");
    const double d = v.get<double>();
    // Compared as a double, before the conversion to float, so a huge number is refused rather
    // than turned into infinity. With loOpen the lower limit is excluded too: a fireRate in 0 to
    // 60 may be 60 but not 0.
    if (d < lo || d > hi || (loOpen && d <= lo))
      return fail(ptr, "expected a number " + std::string(loOpen ? "above " : "from ") + trim(lo) + (loOpen ? " up to " : " to ") + trim(hi) + ", found " + describe(v));
    out = static_cast<float>(d);
    return true;
  }
  bool integer(const json& obj, const std::string& ptr, const char* key, int& out, int lo, int hi) {
    const json* v = member(obj, ptr, key);
    if (!v) return false;
    return integerValue(*v, ptr + "/" + key, out, lo, hi);
  }
  bool integerValue(const json& v, const std::string& ptr, int& out, int lo, int hi) {
    // Goes by how the number is written: 3 is accepted, 3.0 counts as a fraction and is refused.
    if (!v.is_number_integer()) return fail(ptr, "expected a whole number, found " + describe(v));
    // Read wider than an int, so the range test sees the true size of a number that the cast below
    // would cut down.
    const long long n = v.get<long long>();
    if (n < lo || n > hi) return fail(ptr, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", found " + describe(v));
    out = static_cast<int>(n);
    return true;
  }
  bool boolean(const json& obj, const std::string& ptr, const char* key, bool& out) {
    const json* v = member(obj, ptr, key);
    if (!v) return false;
    if (!v->is_boolean()) return fail(ptr + "/" + key, "expected true or false");
    out = v->get<bool>();
    return true;
  }
  bool text(const json& obj, const std::string& ptr, const char* key, std::string& out, bool allowEmpty = false) {
    const json* v = member(obj, ptr, key);
    if (!v) return false;
    return textValue(*v, ptr + "/" + key, out, allowEmpty);
  }
  bool textValue(const json& v, const std::string& ptr, std::string& out, bool allowEmpty = false) {
    if (!v.is_string()) return fail(ptr, "expected a text in quotes");
    out = v.get<std::string>();
    // Empty texts are refused unless the caller allows them, as it does for a mission's Objective
    // and a shop item's description.
    if (!allowEmpty && out.empty()) return fail(ptr, "expected a text, found an empty one");
    return true;
  }
  template <std::size_t N>
  bool name(const json& obj, const std::string& ptr, const char* key, const std::array<std::string_view, N>& names, int& out) {
    std::string s;
    if (!text(obj, ptr, key, s)) return false;
    return nameValue(s, ptr + "/" + key, names, out);
  }
  template <std::size_t N>
  bool nameValue(const std::string& s, const std::string& ptr, const std::array<std::string_view, N>& names, int& out) {
    // On failure out is left at -1, which is no valid position, so callers must stop at the false.
    out = indexOf(names, s);
    if (out < 0) return fail(ptr, "\"" + s + "\" is not one of " + joined(names));
    return true;
  }
  bool vec3(const json& obj, const std::string& ptr, const char* key, Vec3& out) {
    // With exactly three entries proven, the lookups below need no checks. The result is assigned
    // at the end, so a fault in the third number leaves out unchanged.
    if (!array(obj, ptr, key, 3, 3)) return false;
    const json& v = obj[key];
    float c[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
      if (!numberValue(v[static_cast<std::size_t>(i)], ptr + "/" + key + "/" + std::to_string(i), c[i], -kHuge, kHuge)) return false;
    out = {c[0], c[1], c[2]};
    return true;
  }

 private:
  const json* member(const json& obj, const std::string& ptr, const char* key) {
    // The test has to come first, because reading an absent key from a const json object is
    // undefined in this library. The fault is reported on the enclosing object, since a missing
    // field has no line.
    if (!obj.contains(key)) {
      fail(ptr, std::string("the field \"") + key + "\" is missing");
      return nullptr;
    }
    return &obj[key];
  }
  static std::string trim(float v) {
    // A stream drops trailing zeros, so a limit shows as 60, where std::to_string would give
    // 60.000000.
    std::ostringstream s;
    s << v;
    return s.str();
  }

  std::string file_;
  const LineMap& lines_;
  std::string error_;
};

// One chain of checks that ends at the first failure. The key list and the reads below must be
// kept in step: a field that is read but not listed is refused as unknown, and one that is listed
// but not read is accepted and ignored. Every field here is required.
bool readGun(Reader& r, const json& v, const std::string& p, GunTuning& g) {
  return r.object(v, p,
                  {"weaponName", "weaponType", "reloadType", "crosshairType", "fireMode", "damage", "fireRate", "range",
                   "bulletsPerMag", "startBullets", "pellets", "spread", "bulletEjectingSpeed", "hasLastFire", "recoil", "aimPos",
                   "aimingSpeed", "upgradeDamageFactor", "upgradeMagFactor", "upgradeMaxAmmoFactor", "upgradeRangeFactor",
                   "upgradeRecoilFactor", "upgradeReloadFactor", "upgradeSteadyFactor"}) &&
         r.text(v, p, "weaponName", g.weaponName) && r.name(v, p, "weaponType", kWeaponTypes, g.weaponType) &&
         r.name(v, p, "reloadType", kReloadTypes, g.reloadType) && r.name(v, p, "crosshairType", kCrosshairTypes, g.crosshairType) &&
         r.name(v, p, "fireMode", kFireModes, g.fireMode) && r.number(v, p, "damage", g.damage, 0.0f, kHuge) &&
         r.number(v, p, "fireRate", g.fireRate, 0.0f, 60.0f, true) && r.number(v, p, "range", g.range, 0.0f, 10000.0f, true) &&
         r.integer(v, p, "bulletsPerMag", g.bulletsPerMag, 1, 1000) && r.integer(v, p, "startBullets", g.startBullets, 0, 100000) &&
         r.integer(v, p, "pellets", g.pellets, 1, 64) && r.number(v, p, "spread", g.spread, 0.0f, 10.0f) &&
         r.number(v, p, "bulletEjectingSpeed", g.bulletEjectingSpeed, 0.0f, 100.0f) && r.boolean(v, p, "hasLastFire", g.hasLastFire) &&
         r.number(v, p, "recoil", g.recoil, 0.0f, 90.0f) && r.vec3(v, p, "aimPos", g.aimPos) &&
         r.number(v, p, "aimingSpeed", g.aimingSpeed, 0.0f, 1000.0f) &&
         r.number(v, p, "upgradeDamageFactor", g.upgradeDamageFactor, 0.0f, kHuge) &&
         r.number(v, p, "upgradeMagFactor", g.upgradeMagFactor, 0.0f, kHuge) &&
         r.number(v, p, "upgradeMaxAmmoFactor", g.upgradeMaxAmmoFactor, 0.0f, kHuge) &&
         r.number(v, p, "upgradeRangeFactor", g.upgradeRangeFactor, 0.0f, kHuge) &&
         r.number(v, p, "upgradeRecoilFactor", g.upgradeRecoilFactor, 0.0f, kHuge) &&
         r.number(v, p, "upgradeReloadFactor", g.upgradeReloadFactor, 0.0f, kHuge) &&
         r.number(v, p, "upgradeSteadyFactor", g.upgradeSteadyFactor, 0.0f, kHuge);
}

bool readGuns(Reader& r, const json& root, Tuning& t) {
  if (!r.array(root, "", "guns", kGunOrder.size(), kGunOrder.size())) return false;
  for (std::size_t i = 0; i < kGunOrder.size(); ++i) {
    const std::string p = "/guns/" + std::to_string(i);
    GunTuning g;
    if (!readGun(r, root["guns"][i], p, g)) return false;
    // The order is checked as well as the name, because the prices follow the same order and the
    // player's guns are built in it.
    if (g.weaponName != kGunOrder[i])
      return r.fail(p + "/weaponName", "entry " + std::to_string(i) + " must be the " + std::string(kGunOrder[i]) +
                                           " (the guns go in the order " + joined(kGunOrder) + ")");
    t.guns.push_back(g);
  }
  return true;
}

// The position in kEnemyKinds is used for the check and then dropped; enemies are kept by name.
bool readKind(Reader& r, const json& v, const std::string& p, std::string& out) {
  int kind = -1;
  return r.textValue(v, p, out) && r.nameValue(out, p, kEnemyKinds, kind);
}

bool readMissions(Reader& r, const json& root, Tuning& t) {
  // Three lists run in parallel with one entry per mission. Their lengths are settled here, before
  // the loop indexes them side by side.
  if (!r.array(root, "", "EnemySpawnAmount", kMissionCount, kMissionCount) || !r.array(root, "", "Objectives", kMissionCount, kMissionCount) ||
      !r.array(root, "", "LevelEnemies", kMissionCount, kMissionCount))
    return false;
  for (int i = 0; i < kMissionCount; ++i) {
    const auto u = static_cast<std::size_t>(i);
    int amount = 0;
    std::string objective;
    if (!r.integerValue(root["EnemySpawnAmount"][u], "/EnemySpawnAmount/" + std::to_string(i), amount, 1, 100000) ||
        !r.textValue(root["Objectives"][u], "/Objectives/" + std::to_string(i), objective))
      return false;
    t.EnemySpawnAmount.push_back(amount);
    t.Objectives.push_back(objective);

    const std::string p = "/LevelEnemies/" + std::to_string(i);
    const json& v = root["LevelEnemies"][u];
    LevelEnemiesTuning e;
    if (!r.object(v, p, {"Objective", "Level", "EnemiesAmount", "Enemies"}) || !r.text(v, p, "Objective", e.Objective, true) ||
        !r.integer(v, p, "Level", e.Level, 1, kMissionCount) || !r.array(v, p, "EnemiesAmount", 1, 64) || !r.array(v, p, "Enemies", 1, 64))
      return false;
    // Levels count from 1 and entries from 0, so entry 3 must say Level 4. This catches tables
    // that were swapped or left out of order.
    if (e.Level != i + 1) return r.fail(p + "/Level", "entry " + std::to_string(i) + " belongs to mission " + std::to_string(i + 1));
    // The two lists are read as pairs, so entry k of one gives the number for the kind at entry k
    // of the other.
    if (v["EnemiesAmount"].size() != v["Enemies"].size())
      return r.fail(p + "/Enemies", "expected as many entries as EnemiesAmount (" + std::to_string(v["EnemiesAmount"].size()) + ")");
    int total = 0;
    for (std::size_t k = 0; k < v["Enemies"].size(); ++k) {
      int count = 0;
      std::string kind;
      if (!r.integerValue(v["EnemiesAmount"][k], p + "/EnemiesAmount/" + std::to_string(k), count, 0, 100000) ||
          !readKind(r, v["Enemies"][k], p + "/Enemies/" + std::to_string(k), kind))
        return false;
      e.EnemiesAmount.push_back(count);
      e.Enemies.push_back(kind);
      // At most 64 rows of 100000 make 6.4 million, so the sum fits an int. With a target of 20,
      // rows of 10 and 6 give 16 and are refused below. The bridge mission is exempt from that and
      // is checked in readBridge.
      total += count;
    }
    // The table is used up once per scene: fewer enemies than kills needed would leave the mission unwinnable.
    if (i + 1 != kBridgeMission && total < amount)
      return r.fail(p + "/EnemiesAmount", "mission " + std::to_string(i + 1) + " needs " + std::to_string(amount) +
                                              " kills but its table creates only " + std::to_string(total) + " enemies");
    t.LevelEnemies.push_back(e);
  }
  return true;
}

bool readBridge(Reader& r, const json& root, Tuning& t) {
  if (!r.array(root, "", "BridgeEnemies", 1, 64)) return false;
  for (std::size_t k = 0; k < root["BridgeEnemies"].size(); ++k) {
    std::string kind;
    if (!readKind(r, root["BridgeEnemies"][k], "/BridgeEnemies/" + std::to_string(k), kind)) return false;
    t.BridgeEnemies.push_back(kind);
  }
  // Needs readMissions to have run, as it indexes the list filled there. Mission 5 is entry 4.
  const int target = t.EnemySpawnAmount[kBridgeMission - 1];
  if (target != static_cast<int>(t.BridgeEnemies.size()))
    return r.fail("/EnemySpawnAmount/" + std::to_string(kBridgeMission - 1),
                  "the bridge mission's kill target must equal the number of BridgeEnemies (" + std::to_string(t.BridgeEnemies.size()) + ")");
  return true;
}

bool readSpawner(Reader& r, const json& root, Tuning& t) {
  const std::string p = "/EnemySpawner";
  if (!root.contains("EnemySpawner")) return r.fail("", "the field \"EnemySpawner\" is missing");
  const json& v = root["EnemySpawner"];
  // Writes straight into the result. If a later field fails, the earlier ones are already set,
  // which does no harm because parseTuning then drops the whole Tuning.
  SpawnerTuning& s = t.EnemySpawner;
  return r.object(v, p, {"respawnDuration", "startHealth", "startMoveSpeed", "startDamage", "startEXP", "startFund"}) &&
         r.number(v, p, "respawnDuration", s.respawnDuration, 0.0f, 600.0f, true) &&
         r.number(v, p, "startHealth", s.startHealth, 0.0f, kHuge, true) && r.number(v, p, "startMoveSpeed", s.startMoveSpeed, 0.0f, 100.0f, true) &&
         r.number(v, p, "startDamage", s.startDamage, 0.0f, kHuge) && r.integer(v, p, "startEXP", s.startEXP, 0, 1000000) &&
         r.integer(v, p, "startFund", s.startFund, 0, 1000000);
}

bool readEnemies(Reader& r, const json& root, Tuning& t) {
  if (!root.contains("enemies")) return r.fail("", "the field \"enemies\" is missing");
  const json& all = root["enemies"];
  if (!r.object(all, "/enemies", {"Zombie", "Spider", "ZombieNew", "Mutant", "ZombieDog", "Drone"})) return false;
  for (const std::string_view kindName : kEnemyKinds) {
    const std::string kind(kindName);
    if (!all.contains(kind)) return r.fail("/enemies", "the kind \"" + kind + "\" is missing");
    const std::string p = "/enemies/" + kind;
    const json& v = all[kind];
    // Starts from the defaults, so fields that a kind may not list keep their default values.
    EnemyTuning e;
    // The spawner stamps health, speed, damage and rewards on the zombie-like kinds; the drone's
    // speed, hold distance and bullet damage are the drone's own, so each kind lists only what counts.
    const bool stamped = isStampedKind(kind);
    const bool drone = kind == "Drone";
    // Checked before the general key test, which would just say "unknown field", to tell the
    // reader why the field does not belong. A value that is not an object falls through to that
    // test and its message.
    if (stamped && v.is_object())
      for (const char* k : {"health", "speed", "damage", "exp", "fund"})
        if (v.contains(k)) return r.fail(p + "/" + k, "the spawner sets this on every " + kind + "; leave it out");
    const bool ok = stamped ? r.object(v, p, {"AttackDistance", "acceleration", "stoppingDistance"})
                    : drone ? r.object(v, p, {"health", "exp", "fund", "acceleration"})
                            : r.object(v, p, {"health", "speed", "damage", "exp", "fund", "AttackDistance", "acceleration", "stoppingDistance"});
    if (!ok) return false;
    // Health must be above 0, while the rewards may be 0. The groups below follow the key lists
    // above, so a field moved between kinds has to change in both.
    if (!stamped && !(r.number(v, p, "health", e.health, 0.0f, kHuge, true) && r.integer(v, p, "exp", e.exp, 0, 1000000) &&
                      r.integer(v, p, "fund", e.fund, 0, 1000000)))
      return false;
    if (!stamped && !drone && !(r.number(v, p, "speed", e.speed, 0.0f, 100.0f) && r.number(v, p, "damage", e.damage, 0.0f, kHuge)))
      return false;
    if (!r.number(v, p, "acceleration", e.acceleration, 0.0f, 1000.0f, true)) return false;
    // The drone has neither distance in its key list, so reading them would report a missing field
    // that the file is not allowed to hold.
    if (!drone && !(r.number(v, p, "AttackDistance", e.AttackDistance, 0.0f, 100.0f, true) &&
                    r.number(v, p, "stoppingDistance", e.stoppingDistance, 0.0f, 100.0f)))
      return false;
    t.enemies[kind] = e;
  }
  return true;
}

bool readDroneAndGate(Reader& r, const json& root, Tuning& t) {
  if (!root.contains("Drone")) return r.fail("", "the field \"Drone\" is missing");
  if (!root.contains("Gate")) return r.fail("", "the field \"Gate\" is missing");
  const json& d = root["Drone"];
  const json& g = root["Gate"];
  // Turn and bullet speed must be above 0, but hoverHeight and GateSpeed may be 0.
  return r.object(d, "/Drone", {"TurnSpeed", "bulletSpeed", "hoverHeight"}) &&
         r.number(d, "/Drone", "TurnSpeed", t.Drone.TurnSpeed, 0.0f, 100.0f, true) &&
         r.number(d, "/Drone", "bulletSpeed", t.Drone.bulletSpeed, 0.0f, 1000.0f, true) &&
         r.number(d, "/Drone", "hoverHeight", t.Drone.hoverHeight, 0.0f, 20.0f) && r.object(g, "/Gate", {"GateSpeed"}) &&
         r.number(g, "/Gate", "GateSpeed", t.GateSpeed, 0.0f, 100.0f);
}

bool readPrices(Reader& r, const json& root, Tuning& t) {
  if (!r.array(root, "", "prices", kGunOrder.size(), kGunOrder.size())) return false;
  for (std::size_t i = 0; i < kGunOrder.size(); ++i) {
    const std::string p = "/prices/" + std::to_string(i);
    const json& v = root["prices"][i];
    PriceTuning row;
    if (!r.object(v, p, {"weapon", "gun", "ammo", "upgrade"}) || !r.text(v, p, "weapon", row.weapon) ||
        !r.integer(v, p, "gun", row.gun, 0, 1000000) || !r.integer(v, p, "ammo", row.ammo, 1, 1000000) ||
        !r.integer(v, p, "upgrade", row.upgrade, 1, 1000000))
      return false;
    if (row.weapon != kGunOrder[i])
      return r.fail(p + "/weapon", "expected \"" + std::string(kGunOrder[i]) + "\" (the guns in the order " + joined(kGunOrder) + ")");
    // Just the first gun may cost 0. The range check above already keeps ammo and upgrade prices
    // at 1 or more.
    if (i > 0 && row.gun < 1) return r.fail(p + "/gun", "a gun on sale needs a price above 0");
    t.prices.push_back(row);
  }
  return true;
}

bool readShop(Reader& r, const json& root, Tuning& t) {
  if (!r.array(root, "", "shop", 1, kShopTypes.size())) return false;
  for (std::size_t i = 0; i < root["shop"].size(); ++i) {
    const std::string p = "/shop/" + std::to_string(i);
    const json& v = root["shop"][i];
    ShopItemTuning s;
    if (!r.object(v, p, {"shopType", "title", "description"}) || !r.name(v, p, "shopType", kShopTypes, s.shopType) ||
        !r.text(v, p, "title", s.title) || !r.text(v, p, "description", s.description, true))
      return false;
    // Asked before the entry is added, so it finds earlier entries and not this one. Not every
    // shop type has to be listed, but none may appear twice.
    if (t.shopItem(s.shopType)) return r.fail(p + "/shopType", "\"" + std::string(kShopTypes[static_cast<std::size_t>(s.shopType)]) + "\" is listed twice");
    t.shop.push_back(s);
  }
  return true;
}

}  // namespace

// Decides which fields readEnemies demands and which it refuses. It has to match the kinds the
// spawner stamps its values on.
bool isStampedKind(std::string_view kind) { return kind == "Zombie" || kind == "Spider" || kind == "ZombieNew"; }

// The pointer leads into the guns vector, so it holds only until that vector is changed or the
// Tuning goes away. Callers must handle null.
const GunTuning* Tuning::gun(std::string_view weaponName) const {
  for (const GunTuning& g : guns)
    if (g.weaponName == weaponName) return &g;
  return nullptr;
}

const EnemyTuning& Tuning::enemy(std::string_view kind) const {
  // A shared set of defaults for kinds that are not in the table, so callers such as buildEnemy
  // get usable values without a null check. Being static, it stays valid after the call.
  static const EnemyTuning kDefaults;
  const auto it = enemies.find(kind);
  return it == enemies.end() ? kDefaults : it->second;
}

const ShopItemTuning* Tuning::shopItem(int shopType) const {
  for (const ShopItemTuning& s : shop)
    if (s.shopType == shopType) return &s;
  return nullptr;
}

int Tuning::gunPrice(std::string_view weaponName) const {
  for (const PriceTuning& p : prices)
    if (p.weapon == weaponName) return p.gun;
  // An unknown name gives 0, the same as a gun that costs nothing, so the result does not tell the
  // two apart.
  return 0;
}

game::ShopPrices shopPrices(const Tuning& tuning) {
  game::ShopPrices out;
  for (const PriceTuning& p : tuning.prices) {
    const auto row = static_cast<std::size_t>(game::weaponFromName(p.weapon));
    // Row 0 and rows past the end are skipped. A negative result would become a huge number in the
    // cast and be caught by the same test. Only the ammo table's size is compared, so upgradeBase
    // must be at least as long.
    if (row == 0 || row >= out.ammo.size()) continue;
    out.ammo[row] = p.ammo;
    out.upgradeBase[row] = p.upgrade;
  }
  return out;
}

bool parseTuning(std::string_view text, std::string_view fileName, Tuning& out, std::string& error) {
  json root;
  PositionedSax sax(root);
  if (!json::sax_parse(text.begin(), text.end(), &sax)) {
    if (sax.tooDeep) {
      error = std::string(fileName) + ":" + std::to_string(lineAtOffset(text, tooDeepAt(text))) + ": lists and objects nested more than " +
              std::to_string(kMaxNesting) + " deep";
      return false;
    }
    // The position counts characters read, so the last one read lies one before it. The test for 0
    // keeps the unsigned subtraction from wrapping round.
    error = std::string(fileName) + ":" + std::to_string(lineAtOffset(text, sax.errorAt > 0 ? sax.errorAt - 1 : 0)) + ": " +
            (sax.errorText.empty() ? "not valid JSON" : sax.errorText);
    return false;
  }
  const LineMap lines(text);
  Reader r(fileName, lines);
  Tuning t;
  // The root is checked first, which makes the readers' lookups on it valid. The chain then runs
  // from left to right and stops at the first fault, and readBridge has to stay behind
  // readMissions.
  const bool ok = r.object(root, "", {"guns", "EnemySpawnAmount", "Objectives", "LevelEnemies", "BridgeEnemies", "EnemySpawner", "enemies",
                                      "Drone", "Gate", "prices", "shop"}) &&
                  readGuns(r, root, t) && readMissions(r, root, t) && readBridge(r, root, t) && readSpawner(r, root, t) &&
                  readEnemies(r, root, t) && readDroneAndGate(r, root, t) && readPrices(r, root, t) && readShop(r, root, t);
  if (!ok) {
    error = r.error();
    return false;
  }
  // The caller's Tuning is replaced in one step, after everything has passed.
  out = std::move(t);
  return true;
}

bool loadTuning(const std::string& path, Tuning& out, std::string& error) {
  constexpr std::size_t kMaxBytes = 16u << 20;   // Far beyond any real tuning file
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!readRegularFile(path, bytes, kMaxBytes, why)) {
    error = path + ":1: the tuning file cannot be read (" + why + ")";
    return false;
  }
  // The view borrows the bytes just for the duration of the call; the texts that end up in out are
  // copies.
  return parseTuning(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path, out, error);
}

std::string tuningPath() { return dataPath("tuning.json"); }

}  // namespace ob::content
