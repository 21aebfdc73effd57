// Shader programs kept between runs: what is read back is the binary kept under the same driver and
// shader source, and nothing else: another driver's, another source's, or a damaged or short file
// is refused (and the program compiled), never handed to the driver. The real driver's side is in
// render_gl_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/program_cache.h"
#include "support/engine_fixture.h"

namespace ob::detail {
namespace {

// Checks the program cache in two layers: encoding and decoding in memory, then saving and loading
// through a real file. One key and one small binary serve as the good case, and the refusal tests
// start from their encoded form and alter the key, the bytes or the lengths. The in-memory tests
// look at the reason given for a refusal, while the file tests tell a missing file from a refused
// one. The source hash is tested by itself, since it is the part of the key that ties a binary to
// its shaders.
const ProgramKey kKey{"Mesa\nllvmpipe (LLVM 15.0.6, 256 bits)\nOpenGL ES 3.2 Mesa 22.3.6", 0x1234abcd5678ef00ull};

// The length of twelve matters: the tests below find fields by counting back from the end, and try
// 11 and 13 as wrong lengths.
ProgramBinary binary() { return ProgramBinary{0x8741, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}; }

TEST(ProgramCacheTest, AProgramKeptUnderTheSameKeyReadsBackAsItWas) {
  ProgramBinary read;
  std::string why;
  ASSERT_TRUE(decodeProgram(encodeProgram(kKey, binary()), kKey, read, why)) << why;
  EXPECT_EQ(read.format, binary().format);
  EXPECT_EQ(read.bytes, binary().bytes);
}

struct RefusedCase {
  const char* name;
  // Both arguments start out matching, and each case alters just one of them, so a refusal has a
  // single cause.
  std::function<void(ProgramKey&, std::vector<std::uint8_t>&)> change;   // The key asked with, or the file
  const char* why;
};

// The last 8 bytes are the checksum and the 12 before them the binary, so size - 12 lands on the
// binary's ninth byte. Cutting 9 bytes takes the checksum and one byte of the binary, which leaves
// the wrong bytes standing where the checksum is read.
const RefusedCase kRefused[] = {
    {"AnotherDriverVersion", [](ProgramKey& k, auto&) { k.driver = "Mesa\nllvmpipe (LLVM 15.0.6, 256 bits)\nOpenGL ES 3.2 Mesa 23.0.1"; }, "another driver"},
    {"AnotherGpu", [](ProgramKey& k, auto&) { k.driver = "NVIDIA Corporation\nGeForce\n4.6.0"; }, "another driver"},
    {"NoDriverName", [](ProgramKey& k, auto&) { k.driver.clear(); }, "another driver"},
    {"AnotherShaderSource", [](ProgramKey& k, auto&) { k.sourceHash ^= 1; }, "another shader source"},
    {"Empty", [](auto&, std::vector<std::uint8_t>& f) { f.clear(); }, "too short"},
    {"NotAProgramFile", [](auto&, std::vector<std::uint8_t>& f) { f[0] = 'X'; }, "not a program file"},
    {"AByteOfTheBinaryChanged", [](auto&, std::vector<std::uint8_t>& f) { f[f.size() - 12] ^= 0x40; }, "damaged"},
    {"TheChecksumChanged", [](auto&, std::vector<std::uint8_t>& f) { f.back() ^= 1; }, "damaged"},
    {"CutShort", [](auto&, std::vector<std::uint8_t>& f) { f.resize(f.size() - 9); }, "damaged"},
};

class ProgramRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ProgramRefusedTest, IsRefusedWithItsReason) {
  ProgramKey asked = kKey;
  std::vector<std::uint8_t> file = encodeProgram(kKey, binary());
  GetParam().change(asked, file);
  ProgramBinary read;
  std::string why;
  EXPECT_FALSE(decodeProgram(file, asked, read, why));
  EXPECT_EQ(why, GetParam().why);
  EXPECT_TRUE(read.bytes.empty()) << "nothing of a refused file is kept";
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// A file whose checksum is right but whose lengths lie (made by hand, or another build's bug)
// never reads past its end, and a binary of no bytes is never handed on.
TEST(ProgramCacheTest, LengthsThatLieAreRefusedEvenWithAGoodChecksum) {
  // 64-bit FNV-1a over the whole body, appended in the machine's own byte order. It has to agree
  // with the encoder's checksum, or decoding would stop there and not reach the lengths.
  const auto withChecksum = [](std::vector<std::uint8_t> body) {
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : body) h = (h ^ b) * 1099511628211ull;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&h);
    body.insert(body.end(), p, p + sizeof h);
    return body;
  };
  std::vector<std::uint8_t> good = encodeProgram(kKey, binary());
  // Drops the old checksum, so that the body ends with the binary and can be sealed again after
  // each change.
  good.resize(good.size() - 8);
  const std::size_t lengthAt = good.size() - binary().bytes.size() - 4;   // The binary's length field
  // The true length is 12: the first value is huge enough to wrap a 32-bit sum, 13 runs one byte
  // past the binary, and 11 leaves one byte over.
  for (const std::uint32_t length : {0xffffffffu, 13u, 11u}) {
    std::vector<std::uint8_t> body = good;
    std::memcpy(&body[lengthAt], &length, sizeof length);
    ProgramBinary read;
    std::string why;
    EXPECT_FALSE(decodeProgram(withChecksum(body), kKey, read, why)) << "a binary length of " << length;
  }
  ProgramBinary read;
  std::string why;
  EXPECT_FALSE(decodeProgram(encodeProgram(kKey, ProgramBinary{7, {}}), kKey, read, why));
  EXPECT_EQ(why, "an empty binary");
  // Stops one short of the full body, which would be valid; size 0 leaves a file that is nothing
  // but a checksum.
  for (std::size_t size = 0; size < good.size(); ++size) {
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(decodeProgram(withChecksum(cut), kKey, read, why)) << "cut at " << size << " bytes";
  }
}

TEST(ProgramCacheTest, TheSourceHashSeesEveryPartAndWhereItEnds) {
  const std::uint64_t h = programSourceHash({"#version 300 es\n", "void main() {}", "aPos,"});
  EXPECT_EQ(programSourceHash({"#version 300 es\n", "void main() {}", "aPos,"}), h);
  EXPECT_NE(programSourceHash({"#version 330 core\n", "void main() {}", "aPos,"}), h);
  EXPECT_NE(programSourceHash({"#version 300 es\n", "void main() { }", "aPos,"}), h);
  EXPECT_NE(programSourceHash({"#version 300 es\n", "void main() {}", "aUv,"}), h) << "the attribute bindings count";
  EXPECT_NE(programSourceHash({"#version 300 es\nvoid", " main() {}", "aPos,"}), h) << "where a part ends counts";
}

class ProgramFileTest : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, and the shaders folder under this one is not made
  // here, so saving has to create it.
  const std::string dir = test::makeTempDir();
  std::string file() const { return programCacheFile(dir + "/shaders", "mesh"); }
};

TEST_F(ProgramFileTest, SavedThenLoadedIntoAFolderMadeOnTheWay) {
  ProgramBinary read;
  EXPECT_EQ(loadProgram(file(), kKey, read), ProgramLoad::Missing);
  ASSERT_TRUE(saveProgram(file(), kKey, binary()));
  ASSERT_EQ(loadProgram(file(), kKey, read), ProgramLoad::Loaded);
  EXPECT_EQ(read.bytes, binary().bytes);
  ProgramKey other = kKey;
  other.driver += " (updated)";
  EXPECT_EQ(loadProgram(file(), other, read), ProgramLoad::Refused);
  // The path does not depend on the key, so this save replaces the first driver's file.
  ASSERT_TRUE(saveProgram(file(), other, binary())) << "written again for the new driver";
  EXPECT_EQ(loadProgram(file(), other, read), ProgramLoad::Loaded);
}

TEST_F(ProgramFileTest, WhatElseStandsUnderItsNameIsRefusedWithoutACrash) {
  std::filesystem::create_directories(dir + "/shaders");
  std::ofstream(file(), std::ios::binary) << "garbage that is no program";
  ProgramBinary read;
  EXPECT_EQ(loadProgram(file(), kKey, read), ProgramLoad::Refused);
  // The file must go first, because a folder cannot be made where a file has the same name.
  std::filesystem::remove(file());
  std::filesystem::create_directories(file());   // A folder in its place
  EXPECT_EQ(loadProgram(file(), kKey, read), ProgramLoad::Refused);
  EXPECT_FALSE(saveProgram(file(), kKey, binary())) << "a folder is left alone";
  EXPECT_TRUE(std::filesystem::is_directory(file()));
}

}  // namespace
}  // namespace ob::detail
