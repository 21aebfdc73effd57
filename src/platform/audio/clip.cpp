// Audio clips: made from samples, synthesized, put together, or read from WAV files.
#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>

#include "platform/audio/audio.h"
#include "platform/core/file_read.h"
#include "platform/core/file_write.h"
#include "platform/core/log.h"

namespace ob {

// Holds interleaved samples, so index i belongs to channel i % channels; the other functions here
// rely on the vector holding whole frames.
AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
  assert((channels_ == 1 || channels_ == 2) && "clips are mono or stereo");
  assert(sampleRate_ >= 8000 && sampleRate_ <= 192000 && "clip sample rate out of range");
  // Drops a trailing partial frame: 5 stereo samples become 4, so that samples / channels is an
  // exact frame count.
  samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
}

ClipPtr AudioClip::fromSamples(std::string name, std::vector<float> samples, int channels, int sampleRate) {
  return std::make_shared<const AudioClip>(std::move(name), std::move(samples), channels, sampleRate);
}

// Negative lengths clamp to zero and give an empty clip, which is what the failure paths below
// return instead of null. Half a second at 48000 Hz is 24000 mono frames.
ClipPtr AudioClip::silence(std::string name, float seconds, int sampleRate) {
  const auto frames = static_cast<std::size_t>(std::lround(std::max(0.0f, seconds) * static_cast<float>(sampleRate)));
  return fromSamples(std::move(name), std::vector<float>(frames, 0.0f), 1, sampleRate);
}

namespace {

// One period of a wave at phase 0..1.
float wave(Waveform w, double phase) {
  switch (w) {
    case Waveform::Sine: return static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
    case Waveform::Square: return phase < 0.5 ? 1.0f : -1.0f;
    // Rises from -1 at phase 0 through 0 at 0.25 to 1 at 0.5, then falls back to -1, so
    // consecutive periods join without a jump.
    case Waveform::Triangle: return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
    case Waveform::Saw: return static_cast<float>(2.0 * phase - 1.0);
    case Waveform::Noise: return 0.0f;
  }
  return 0.0f;
}

// xorshift32: a deterministic noise source, -1..1.
float noise(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  // Dividing by 2^31 maps the 32-bit state onto 0..2, and subtracting 1 centres it on zero.
  return static_cast<float>(state) / 2147483648.0f - 1.0f;
}

}  // namespace

ClipPtr AudioClip::synth(std::string name, const ToneSpec& spec, int sampleRate) {
  const double rate = sampleRate;
  const auto frames = static_cast<std::size_t>(std::lround(std::max(0.0f, spec.seconds) * rate));
  std::vector<float> out(frames, 0.0f);
  double phase = 0.0;   // 0..1
  // xorshift maps zero to zero for ever, which would turn noise into a constant -1, so a zero seed
  // becomes 1. The same seed gives the same samples.
  std::uint32_t state = spec.seed ? spec.seed : 1u;
  const double duration = static_cast<double>(frames) / rate;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Runs from 0 on the first frame to exactly 1 on the last, so the sweep ends on endHz. A
    // single frame would divide by zero and takes 0 instead.
    const double u = frames > 1 ? static_cast<double>(i) / static_cast<double>(frames - 1) : 0.0;
    const double hz = spec.startHz + (spec.endHz - spec.startHz) * u;
    const float x = spec.wave == Waveform::Noise ? noise(state) : wave(spec.wave, phase);
    // The phase is accumulated rather than computed as hz * t, because with a changing pitch the
    // product would not follow the sweep. At 48000 Hz a 480 Hz tone advances 0.01 per frame.
    // Removing the whole part keeps the phase in the 0..1 range that wave() expects.
    phase += hz / rate;
    phase -= std::floor(phase);
    double envelope = spec.amplitude * std::exp(-spec.decayPerSecond * t);
    // Linear fade-in: with a 0.01 s attack at 48000 Hz, frame 0 is silent, frame 240 is at half
    // level and frame 480 is at full level. The check also avoids dividing by zero.
    if (spec.attackSeconds > 0.0f) envelope *= std::min(1.0, t / spec.attackSeconds);
    // Multiplies with the attack and the decay, so in a tone shorter than attack plus release the
    // two ramps overlap and full level is not reached.
    if (spec.releaseSeconds > 0.0f) envelope *= std::min(1.0, (duration - t) / spec.releaseSeconds);
    out[i] = static_cast<float>(x * envelope);
  }
  return fromSamples(std::move(name), std::move(out), 1, sampleRate);
}

namespace {
// The rate and channel count a list of parts shares; false (with a warning) when they differ.
bool sameFormat(const char* what, const std::string& name, std::span<const ClipPtr> parts, int& rate, int& channels) {
  // These defaults stand when the list is empty or holds only null parts; the result then counts
  // as matching and the caller builds an empty clip.
  rate = AudioClip::kDefaultRate;
  channels = 1;
  bool first = true;
  for (const ClipPtr& p : parts) {
    // Null parts are skipped, but a clip without samples still counts: an empty mono clip among
    // stereo parts is a mismatch.
    if (!p) continue;
    if (first) {
      rate = p->sampleRate();
      channels = p->channels();
      first = false;
    } else if (p->sampleRate() != rate || p->channels() != channels) {
      log::warning("audio: %s \"%s\": parts differ in rate or channels; silent", what, name.c_str());
      return false;
    }
  }
  return true;
}
}  // namespace

ClipPtr AudioClip::sequence(std::string name, std::span<const ClipPtr> parts) {
  int rate = kDefaultRate;
  int channels = 1;
  if (!sameFormat("sequence", name, parts, rate, channels)) return silence(std::move(name), 0.0f);
  std::vector<float> out;
  for (const ClipPtr& p : parts)
    if (p) out.insert(out.end(), p->samples().begin(), p->samples().end());
  return fromSamples(std::move(name), std::move(out), channels, rate);
}

ClipPtr AudioClip::layer(std::string name, std::span<const ClipPtr> parts) {
  int rate = kDefaultRate;
  int channels = 1;
  if (!sameFormat("layer", name, parts, rate, channels)) return silence(std::move(name), 0.0f);
  std::vector<float> out;
  for (const ClipPtr& p : parts) {
    if (!p) continue;
    // Grows to the longest part so far. The added zeros let shorter parts simply end while the
    // longer ones play on.
    if (out.size() < p->samples().size()) out.resize(p->samples().size(), 0.0f);
    for (std::size_t i = 0; i < p->samples().size(); ++i) out[i] += p->samples()[i];
  }
  // Clamps once, after all parts are summed. With 0.8, 0.7 and -0.6 the sum 0.9 survives; clamping
  // after each part would give 0.4 and make the order matter.
  for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
  return fromSamples(std::move(name), std::move(out), channels, rate);
}

// Failures are logged and answered with an empty clip named after the file's stem, so the caller
// gets a clip rather than null.
ClipPtr AudioClip::loadWav(const std::string& path) {
  const std::string name = std::filesystem::path(path).stem().string();
  const auto silent = [&](const char* what, const std::string& why) {
    log::warning("audio: cannot %s \"%s\" (%s); a silent clip instead", what, path.c_str(), why.c_str());
    return silence(name, 0.0f);
  };
  constexpr std::size_t kMaxBytes = 64u << 20;   // Minutes of sound; far beyond any clip of the game
  std::vector<std::uint8_t> file;
  std::string why;
  if (!readRegularFile(path, file, kMaxBytes, why)) return silent("read", why);
  if (file.empty()) return silent("read", "an empty file");
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  // SDL reads straight from this memory without copying it, so file has to outlive the load. The 1
  // passed to SDL_LoadWAV_RW makes it close rw, even when loading fails.
  SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &data, &bytes)) return silent("read", SDL_GetError());
  // SDL allocated the buffer, so it must go back through SDL_FreeWAV; the owner does that on each
  // return below.
  const std::unique_ptr<Uint8, void (*)(Uint8*)> owned(data, SDL_FreeWAV);
  if (!data || bytes == 0) return silent("read", "no audio data");
  if (spec.channels < 1) return silent("read", "no channels");
  // Clips are mono or stereo, so a file with more channels is mixed down to two by the conversion.
  const int channels = std::min<int>(spec.channels, 2);
  SDL_AudioCVT cvt{};
  // Source and target rate are the same, so only sample format and channel count change. The rate
  // limits match those the constructor asserts.
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, static_cast<Uint8>(channels),
                        spec.freq) < 0 ||
      spec.freq < 8000 || spec.freq > 192000)
    return silent("convert", SDL_GetError());
  // SDL converts in place and may need more room than the input while doing so; len_mult is the
  // factor it asks for. 16-bit mono input of 1000 bytes ends as 2000 bytes of float.
  std::vector<Uint8> buffer(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(buffer.data(), data, bytes);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(bytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return silent("convert", SDL_GetError());
  // len_cvt is only filled in by SDL_ConvertAudio. Without a conversion the input is already
  // native float and its own length holds.
  const int converted = cvt.needed ? cvt.len_cvt : static_cast<int>(bytes);
  std::vector<float> samples(static_cast<std::size_t>(converted) / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(float));
  return fromSamples(name, std::move(samples), channels, spec.freq);
}

namespace {
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Shifting emits the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}
// The array of 5 makes the compiler insist on four-character tags; the terminating zero is not
// copied.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

// Stores the float samples bit for bit, with no rounding to integers. The file is assembled in
// memory first, then handed over in one write whose result and error text go to the caller.
bool writeWav(const AudioClip& clip, const std::string& path, std::string& error) {
  const std::vector<float>& samples = clip.samples();
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
  const auto channels = static_cast<std::uint16_t>(clip.channels());
  const auto rate = static_cast<std::uint32_t>(clip.sampleRate());
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // Counts what follows this field: the 44 header bytes less the first 8, plus the data. 100 mono
  // samples give 400 data bytes, 436 here and a 444-byte file.
  putU32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  putU32(out, 16);
  putU16(out, 3);   // IEEE float
  putU16(out, channels);
  putU32(out, rate);
  // Bytes per second, then bytes per frame: stereo at 48000 Hz gives 384000 and 8.
  putU32(out, rate * channels * 4);
  putU16(out, static_cast<std::uint16_t>(channels * 4));
  putU16(out, 32);
  putTag(out, "data");
  putU32(out, dataBytes);
  for (const float f : samples) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    putU32(out, bits);   // Little-endian, as the format has it
  }
  return writeFileSafely(path, out, FileSync::None, error);
}

}  // namespace ob
