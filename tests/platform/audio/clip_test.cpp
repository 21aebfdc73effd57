// Clips: synthesized waves and envelopes, clips put together, and WAV files good and bad.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"
#include "support/no_wait.h"

namespace ob::test {
namespace {

// Checks the AudioClip factories through what a caller can read back: name, channels, rate,
// frames, length and raw samples. Two tables, kSynthCases and wavCases, turn each row into a test,
// while single tests cover glide, noise, joining and mixing. The WAV rows are built in memory by
// wavFile from little-endian bytes, written to a temporary folder and loaded back, so expected
// samples follow from known input. Where input can't be used, the tests expect a non-null clip
// that keeps its name, holds no samples and logs one warning, counted as a difference in
// log::warningCount().
struct SampleAt {
  int index;
  float value;
};

// One tone and the points at which to probe it. The clips are mono, so a sample index is also a
// frame index, and seconds x rate gives expectedFrames: 0.01 s at 8000 Hz is 80.
struct SynthCase {
  const char* name;
  ToneSpec spec;
  int rate;
  int expectedFrames;
  std::vector<SampleAt> samples;
};

// GoogleTest finds this overload by argument type and prints the row's name in failures instead of
// dumping the struct's bytes.
void PrintTo(const SynthCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr float kHalfSqrt2 = 0.35355339f;   // 0.5 * sin(45 degrees)

// At 8000 Hz a 1000 Hz wave takes 8 samples, so index 1 is 45 degrees and index 8 starts the next
// period. The envelope rows use square waves slow enough to stay in their positive half at every
// probe, which leaves the envelope alone visible. An attack of 0.01 s spans 80 samples, so index
// 40 is at half of 0.8. A release of 0.05 s covers the last 400 samples: index 600 is halfway down
// and 799 has 1/400 left. Decay at 10 per second gives exp(-1) after 800 samples.
const SynthCase kSynthCases[] = {
    {"SineEighthsOfAPeriod",
     {.wave = Waveform::Sine, .startHz = 1000, .endHz = 1000, .seconds = 0.01f, .amplitude = 0.5f,
      .attackSeconds = 0, .releaseSeconds = 0},
     8000, 80,
     {{0, 0.0f}, {1, kHalfSqrt2}, {2, 0.5f}, {4, 0.0f}, {6, -0.5f}, {7, -kHalfSqrt2}, {10, 0.5f}}},
    {"SquareHalves",
     {.wave = Waveform::Square, .startHz = 1000, .endHz = 1000, .seconds = 0.01f, .amplitude = 0.5f,
      .attackSeconds = 0, .releaseSeconds = 0},
     8000, 80,
     {{0, 0.5f}, {3, 0.5f}, {4, -0.5f}, {7, -0.5f}, {8, 0.5f}}},
    {"TriangleRampsUpAndDown",
     {.wave = Waveform::Triangle, .startHz = 1000, .endHz = 1000, .seconds = 0.01f, .amplitude = 1.0f,
      .attackSeconds = 0, .releaseSeconds = 0},
     8000, 80,
     {{0, -1.0f}, {1, -0.5f}, {2, 0.0f}, {4, 1.0f}, {6, 0.0f}}},
    {"SawRises",
     {.wave = Waveform::Saw, .startHz = 1000, .endHz = 1000, .seconds = 0.01f, .amplitude = 1.0f,
      .attackSeconds = 0, .releaseSeconds = 0},
     8000, 80,
     {{0, -1.0f}, {2, -0.5f}, {4, 0.0f}, {6, 0.5f}, {8, -1.0f}}},
    {"AttackFadesIn",
     {.wave = Waveform::Square, .startHz = 10, .endHz = 10, .seconds = 0.1f, .amplitude = 0.8f,
      .attackSeconds = 0.01f, .releaseSeconds = 0},
     8000, 800,
     {{0, 0.0f}, {40, 0.4f}, {80, 0.8f}, {200, 0.8f}}},
    {"ReleaseFadesOutToTheEnd",
     {.wave = Waveform::Square, .startHz = 1, .endHz = 1, .seconds = 0.1f, .amplitude = 0.8f,
      .attackSeconds = 0, .releaseSeconds = 0.05f},
     8000, 800,
     {{0, 0.8f}, {400, 0.8f}, {600, 0.4f}, {799, 0.8f / 400.0f}}},
    {"DecayFallsExponentially",
     {.wave = Waveform::Square, .startHz = 1, .endHz = 1, .seconds = 0.2f, .amplitude = 1.0f,
      .attackSeconds = 0, .releaseSeconds = 0, .decayPerSecond = 10.0f},
     8000, 1600,
     {{0, 1.0f}, {800, 0.36787944f}}},
};

class SynthTest : public ::testing::TestWithParam<SynthCase> {};

TEST_P(SynthTest, SamplesFollowTheWaveAndEnvelope) {
  const SynthCase& c = GetParam();
  const ClipPtr clip = AudioClip::synth(c.name, c.spec, c.rate);
  EXPECT_EQ(clip->name(), c.name);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->sampleRate(), c.rate);
  // Stops the test on a wrong length, because the loop below indexes the samples directly.
  ASSERT_EQ(clip->frames(), c.expectedFrames);
  EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.expectedFrames) / static_cast<float>(c.rate));
  for (const SampleAt& s : c.samples) EXPECT_NEAR(clip->samples()[s.index], s.value, 1e-5f) << "sample " << s.index;
}

INSTANTIATE_TEST_SUITE_P(Cases, SynthTest, ::testing::ValuesIn(kSynthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SynthGlideTest, FrequencyGlidesFromStartToEnd) {
  // 100 Hz to 300 Hz over one second: 200 cycles, two sign changes each.
  const ClipPtr c = AudioClip::synth(
      "Glide", {.wave = Waveform::Square, .startHz = 100, .endHz = 300, .seconds = 1.0f, .attackSeconds = 0, .releaseSeconds = 0},
      8000);
  int changes = 0;
  int firstTenth = 0;
  const auto& s = c->samples();
  // Starts at 1 because each sample is compared with the one before it. Zero counts as not
  // positive.
  for (std::size_t i = 1; i < s.size(); ++i)
    if ((s[i] > 0) != (s[i - 1] > 0)) {
      ++changes;
      if (i < s.size() / 10) ++firstTenth;
    }
  // The total pins a linear glide: one rising by a constant ratio would average 200 / ln 3, about
  // 182 Hz, and give only some 364 changes.
  EXPECT_NEAR(changes, 400, 2);
  // Fixes the direction too. A glide from 300 down to 100 Hz has the same total, but its first
  // tenth averages 290 Hz and would show about 58 changes.
  EXPECT_NEAR(firstTenth, 22, 2);   // 0.1 s averaging 110 Hz
}

TEST(SynthNoiseTest, NoiseIsRepeatableBySeedAndStaysInRange) {
  const ToneSpec spec{.wave = Waveform::Noise, .seconds = 0.5f, .amplitude = 0.6f, .attackSeconds = 0, .releaseSeconds = 0, .seed = 42};
  const ClipPtr a = AudioClip::synth("A", spec, 8000);
  const ClipPtr b = AudioClip::synth("B", spec, 8000);
  ToneSpec other = spec;
  other.seed = 43;
  const ClipPtr c = AudioClip::synth("C", other, 8000);
  // The two clips differ in name only, so the samples must depend on the spec and rate, not on the
  // name or on earlier calls.
  EXPECT_EQ(a->samples(), b->samples());
  EXPECT_NE(a->samples(), c->samples());
  double sum = 0.0;
  for (float x : a->samples()) {
    EXPECT_LE(std::fabs(x), 0.6f);
    sum += x;
  }
  // Noise must centre on zero. For 4000 samples spread evenly over +/-0.6 the mean typically
  // strays by about 0.005, so 0.03 leaves ample room.
  EXPECT_NEAR(sum / static_cast<double>(a->samples().size()), 0.0, 0.03);
}

TEST(ClipTest, SequenceAndLayerPutClipsTogether) {
  const ClipPtr a = AudioClip::fromSamples("a", {0.1f, 0.2f}, 1, 8000);
  const ClipPtr b = AudioClip::fromSamples("b", {0.5f, 0.6f, 0.7f}, 1, 8000);
  // The null entry must add nothing: the sequence below still has 2 + 3 samples.
  const ClipPtr parts[] = {a, b, nullptr};
  const ClipPtr seq = AudioClip::sequence("Beeps", parts);
  EXPECT_EQ(seq->samples(), (std::vector<float>{0.1f, 0.2f, 0.5f, 0.6f, 0.7f}));
  const ClipPtr loud = AudioClip::fromSamples("loud", {0.9f}, 1, 8000);
  // The parts differ in length on purpose. The sum lasts as long as the longer one, and past the
  // end of "loud" the samples of b come through unchanged.
  const ClipPtr layered[] = {b, loud};
  const ClipPtr sum = AudioClip::layer("Shot", layered);
  ASSERT_EQ(sum->frames(), 3);
  EXPECT_FLOAT_EQ(sum->samples()[0], 1.0f);   // 1.4, clamped
  EXPECT_FLOAT_EQ(sum->samples()[1], 0.6f);
  EXPECT_FLOAT_EQ(sum->samples()[2], 0.7f);
}

TEST(ClipTest, PartsOfDifferentFormatsGiveOneWarningAndSilence) {
  const ClipPtr a = AudioClip::fromSamples("a", {0.1f, 0.2f}, 1, 8000);
  const ClipPtr b = AudioClip::fromSamples("b", {0.1f, 0.2f}, 1, 16000);
  const ClipPtr parts[] = {a, b};
  const int before = log::warningCount();
  const ClipPtr c = AudioClip::sequence("Mixed", parts);
  // The parts differ only in sample rate, and that is enough to refuse them: the result is empty
  // rather than resampled or partly joined.
  EXPECT_EQ(log::warningCount() - before, 1);
  EXPECT_EQ(c->frames(), 0);
  EXPECT_EQ(c->name(), "Mixed");
}

TEST(ClipTest, StereoFramesAndLength) {
  // Five samples at two channels make two whole frames, so four samples stay. Length counts
  // frames, not samples: 2 / 8000 s.
  const ClipPtr c = AudioClip::fromSamples("s", {0.1f, -0.1f, 0.2f, -0.2f, 0.3f}, 2, 8000);   // The odd sample is dropped
  EXPECT_EQ(c->frames(), 2);
  EXPECT_EQ(c->samples().size(), 4u);
  EXPECT_FLOAT_EQ(c->length(), 2.0f / 8000.0f);
  EXPECT_FLOAT_EQ(AudioClip::silence("q", 0.5f, 8000)->length(), 0.5f);
}

// ---- WAV files ----

void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  // RIFF stores numbers low byte first. Shifting the value out byte by byte gives that order on
  // any host.
  b.push_back(static_cast<std::uint8_t>(v & 0xff));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  // The low half goes first as well, so 0x12345678 becomes 78 56 34 12.
  put16(b, static_cast<std::uint16_t>(v & 0xffff));
  put16(b, static_cast<std::uint16_t>(v >> 16));
}

// A minimal RIFF WAVE file: format 1 (integer PCM) or 3 (float).
std::vector<std::uint8_t> wavFile(int format, int channels, int rate, int bits, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b;
  const auto tag = [&b](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  // The RIFF size leaves out the tag and the size field themselves: 4 bytes for "WAVE", 8 + 16 for
  // the fmt chunk and 8 for the data chunk's header make 36, plus the data.
  put32(b, static_cast<std::uint32_t>(36 + data.size()));
  tag("WAVE");
  tag("fmt ");
  put32(b, 16);
  put16(b, static_cast<std::uint16_t>(format));
  put16(b, static_cast<std::uint16_t>(channels));
  put32(b, static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
  put32(b, static_cast<std::uint32_t>(rate * channels * bits / 8));
  put16(b, static_cast<std::uint16_t>(channels * bits / 8));
  put16(b, static_cast<std::uint16_t>(bits));
  tag("data");
  put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<std::uint8_t> int16s(std::initializer_list<int> values) {
  std::vector<std::uint8_t> b;
  // Passing through int16_t keeps the two's complement bits: -32768 becomes 0x8000, written as 00
  // 80.
  for (int v : values) put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  return b;
}

std::vector<std::uint8_t> floats(std::initializer_list<float> values) {
  std::vector<std::uint8_t> b;
  for (float v : values) {
    std::uint32_t u = 0;
    // Copies the bit pattern. A numeric cast would turn 0.25 into 0.
    std::memcpy(&u, &v, sizeof u);
    put32(b, u);
  }
  return b;
}

struct WavCase {
  const char* name;
  std::vector<std::uint8_t> file;   // Empty: no file at all
  int channels;                     // Expected
  int rate;
  std::vector<float> samples;       // Expected, interleaved
  int warnings;
};

void PrintTo(const WavCase& c, std::ostream* os) {
  *os << c.name;
}

// Twenty bytes hold "RIFF", its size, "WAVE", "fmt " and the chunk size, so the file ends just
// before the format fields it announces.
std::vector<std::uint8_t> truncated() {
  std::vector<std::uint8_t> f = wavFile(1, 1, 8000, 16, int16s({1, 2, 3}));
  f.resize(20);
  return f;
}

const std::vector<WavCase>& wavCases() {
  // Integer samples are scaled by the size of the negative half: 16384 / 32768 is 0.5, and 32767
  // falls just short of 1. 8-bit samples are unsigned around 128, so 0 gives -1 and 192 gives 0.5.
  // The rows that fail expect one channel at the default rate, whatever the header claimed.
  static const std::vector<WavCase> cases = {
      {"Pcm16Mono", wavFile(1, 1, 8000, 16, int16s({0, 16384, -32768, 32767})), 1, 8000,
       {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}, 0},
      {"Pcm16Stereo", wavFile(1, 2, 44100, 16, int16s({16384, -16384, 8192, -8192})), 2, 44100,
       {0.5f, -0.5f, 0.25f, -0.25f}, 0},
      {"Pcm8Mono", wavFile(1, 1, 22050, 8, {128, 255, 0, 192}), 1, 22050, {0.0f, 127.0f / 128.0f, -1.0f, 0.5f}, 0},
      {"Float32Mono", wavFile(3, 1, 48000, 32, floats({0.25f, -0.75f, 1.0f})), 1, 48000, {0.25f, -0.75f, 1.0f}, 0},
      {"MissingFile", {}, 1, AudioClip::kDefaultRate, {}, 1},
      {"NotAWavFile", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, 1, AudioClip::kDefaultRate, {}, 1},
      {"TruncatedHeader", truncated(), 1, AudioClip::kDefaultRate, {}, 1},
      {"NoAudioData", wavFile(1, 1, 8000, 16, {}), 1, AudioClip::kDefaultRate, {}, 1},
      {"NoChannels", wavFile(1, 0, 8000, 16, int16s({1, 2})), 1, AudioClip::kDefaultRate, {}, 1},
      {"HalfASample", wavFile(1, 1, 8000, 16, {7}), 1, AudioClip::kDefaultRate, {}, 1},
  };
  return cases;
}

class WavTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavTest, LoadsAsFloatSamplesOrASilentClipWithOneWarning) {
  const WavCase& c = GetParam();
  const std::string dir = makeTempDir();
  const std::string path = dir + "/" + c.name + ".wav";
  if (!c.file.empty()) {
    // The stream closes at the end of this block, which flushes the bytes before loadWav opens the
    // file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
  }
  const int before = log::warningCount();
  const ClipPtr clip = AudioClip::loadWav(path);
  EXPECT_EQ(log::warningCount() - before, c.warnings);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), c.name);
  EXPECT_EQ(clip->channels(), c.channels);
  EXPECT_EQ(clip->sampleRate(), c.rate);
  ASSERT_EQ(clip->samples().size(), c.samples.size());
  for (std::size_t i = 0; i < c.samples.size(); ++i) EXPECT_FLOAT_EQ(clip->samples()[i], c.samples[i]) << i;
  // Dividing by the channels first turns interleaved samples into frames. For the silent rows this
  // is 0 / 1, a length of zero.
  EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.samples.size() / c.channels) / static_cast<float>(c.rate));
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, WavTest, ::testing::ValuesIn(wavCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What is not a clip file is silent at once: an empty file, a folder, a FIFO nobody writes to.
TEST(WavFileTest, AnythingButAClipFileIsSilentAtOnce) {
  const std::string dir = makeTempDir();
  std::ofstream(dir + "/Empty.wav").close();
  std::filesystem::create_directory(dir + "/Folder.wav");
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
  // hence the time limit on the load below.
  ASSERT_EQ(::mkfifo((dir + "/Fifo.wav").c_str(), 0644), 0);
  for (const char* name : {"Empty", "Folder", "Fifo"}) {
    SCOPED_TRACE(name);
    const int before = log::warningCount();
    ClipPtr clip;
    EXPECT_LT(secondsTaken([&] { clip = AudioClip::loadWav(dir + "/" + name + ".wav"); }), 1.0) << "reading waited";
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frames(), 0);
    EXPECT_EQ(clip->name(), name);
    EXPECT_EQ(log::warningCount() - before, 1);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ob::test
