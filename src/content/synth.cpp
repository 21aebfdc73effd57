/*
 * Each sound starts as a Track of float samples. noise(), tone(), voice(), ping() and click() add
 * layers into it, and finish() scales the sum to the clip's peak and turns it into a mono clip.
 * makers() pairs a clip's name with the function that builds it, and forEachSound() pairs the same
 * name with its place in Sounds; making, writing and reading a set all walk through these two, so
 * their names must agree. SoundsReader fills a set from rendered files and changes over to the
 * makers for good at the first file it cannot use. MusicOutside goes its own way there: the reader
 * takes the one clip kept for the whole process.
 */
#include "content/synth.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/core/data_root.h"
#include "platform/core/log.h"

namespace ob::content {
namespace {

constexpr int kRate = 44100;        // Effects
// At this rate nothing above 11025 Hz can be represented, so noise cut-offs in the music stay
// below that (the hat's is 10000).
constexpr int kMusicRate = 22050;   // Music: soft, long, half the memory
constexpr float kTwoPi = 6.28318530718f;

// A small deterministic generator: the same seed always gives the same noise.
class Noise {
 public:
  // The + 1 gives seed 0 the state 1: an xorshift generator that starts at 0 stays at 0.
  explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  float next() {   // -1..1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Dividing by 2^31 maps the 32-bit state to 0..2, then the shift centres it: a state of
    // 2147483648 gives 0.
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// A buffer being written. Looping tracks wrap what runs past the end round to the start, so the
// loop joins without a seam.
struct Track {
  // Layers may sum far beyond 1 while mixing; finish() brings the whole buffer down at the end.
  std::vector<float> s;
  int rate = kRate;
  bool loop = false;

  // At least one sample, however short the time, so that the modulo in add() never divides by
  // zero.
  Track(float seconds, int sampleRate, bool looping = false)
      : s(static_cast<std::size_t>(std::max(1.0f, seconds * static_cast<float>(sampleRate)))), rate(sampleRate), loop(looping) {}
  // A negative start time is pulled to 0, as a negative float must not be converted to an unsigned
  // size.
  std::size_t index(float seconds) const { return static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(rate)); }
  // Mixes by adding, so layers can be written in any order. Past the end, a looping track wraps
  // and a one-shot drops the sample, which lets callers write tails without checking the length.
  void add(std::size_t i, float v) {
    if (loop) i %= s.size();
    if (i < s.size()) s[i] += v;
  }
  // Not clamped as index() is: the length passed in must not be negative. 0.3 s at 22050 Hz is
  // 6615 samples.
  std::size_t count(float seconds) const { return static_cast<std::size_t>(seconds * static_cast<float>(rate)); }
};

// One-pole low-pass coefficient for a cut-off in Hz.
float onePole(float hz, int rate) { return 1.0f - std::exp(-kTwoPi * hz / static_cast<float>(rate)); }

// A band-pass filter (constant peak gain), for formants and resonances.
struct BandPass {
  // Coefficients already divided by a0. The middle input coefficient of this filter is zero, so
  // there is no b1, and x1 is kept only to become x2.
  float b0 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // hz must lie between 0 and half the rate, and q above 0. A larger q narrows the band: alpha
  // shrinks and the filter rings longer.
  BandPass(float hz, float q, int rate) {
    const float w = kTwoPi * hz / static_cast<float>(rate);
    const float alpha = std::sin(w) / (2.0f * q);
    const float a0 = 1.0f + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2.0f * std::cos(w) / a0;
    a2 = (1.0f - alpha) / a0;
  }
  // Keeps its history between calls, so it must be fed consecutive samples of one signal; each
  // sound needs its own instance.
  float operator()(float x) {
    const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Noise from `at` for `seconds`, band-limited between lowHz and highHz, fading by decay per second.
void noise(Track& t, float at, float seconds, float amp, float decay, float lowHz, float highHz, std::uint32_t seed, float attack = 0.001f) {
  Noise n(seed);
  const float aHigh = onePole(highHz, t.rate);
  const float aLow = onePole(lowHz, t.rate);
  float lp = 0.0f, lp2 = 0.0f, lpLow = 0.0f;   // Two low-pass stages: 12 dB an octave above highHz
  const std::size_t start = t.index(at);
  const std::size_t len = t.count(seconds);
  // One multiplication per sample replaces an exp() per sample in the loop.
  const float fall = std::exp(-decay / static_cast<float>(t.rate));   // The decay, one sample's worth
  float level = amp;
  for (std::size_t i = 0; i < len; ++i) {
    const float time = static_cast<float>(i) / static_cast<float>(t.rate);
    lp += aHigh * (n.next() - lp);
    lp2 += aHigh * (lp - lp2);
    lpLow += aLow * (lp2 - lpLow);
    // Ramps up over attack and down over the last 5 ms (1 / 200 s), so that the cut at the end
    // does not click. A 12 ms burst thus starts fading at 7 ms. attack is a divisor here and has
    // to be above 0.
    const float env = std::min(1.0f, time / attack) * std::min(1.0f, (seconds - time) * 200.0f);
    t.add(start + i, (lp2 - lpLow) * level * env);
    level *= fall;
  }
}

enum class Wave { Sine, Saw, Square, Triangle };

float wave(Wave w, float phase) {   // phase in cycles
  // Keeps only the fraction of the cycle, so phase may grow without limit; floor also brings
  // negative phases into 0..1.
  const float p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine: return std::sin(kTwoPi * p);
    case Wave::Saw: return 2.0f * p - 1.0f;
    case Wave::Square: return p < 0.5f ? 1.0f : -1.0f;
    // Rises from -1 at 0 to 1 at half a cycle, then falls back to -1; both halves meet at 1, so
    // there is no jump.
    case Wave::Triangle: return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
  }
  // Reached only with a value outside the four enumerators.
  return 0.0f;
}

// hz0 and hz1 must both be above 0, since the glide works on their ratio. Attack and release lie
// inside the tone's length and do not extend it.
struct Tone {
  Wave w = Wave::Sine;
  float hz0 = 440, hz1 = 440;   // Glide from hz0 to hz1 (exponential)
  float amp = 0.5f;
  float attack = 0.005f;
  float decay = 0.0f;           // Per second
  float release = 0.02f;
  float vibratoHz = 0.0f, vibratoDepth = 0.0f;   // Depth as a fraction of the pitch
  float lowPassHz = 0.0f;       // 0: none
};

// Adds one oscillator with glide, vibrato, low-pass and envelope. The phase is accumulated from
// the current pitch instead of computed from time, so the wave stays continuous while the pitch
// moves.
void tone(Track& t, float at, float seconds, const Tone& k) {
  const std::size_t start = t.index(at);
  const std::size_t len = t.count(seconds);
  // A double, because rounding errors of a float would add up over the many samples of a long
  // tone.
  double phase = 0.0;
  float lp = 0.0f;
  // A coefficient of 1 makes lp equal to the input, which is how lowPassHz 0 switches the filter
  // off.
  const float a = k.lowPassHz > 0 ? onePole(k.lowPassHz, t.rate) : 1.0f;
  // The glide and the decay as per-sample multipliers (no pow or exp in the loop).
  const double glide = len > 0 ? std::pow(static_cast<double>(k.hz1) / k.hz0, 1.0 / static_cast<double>(len)) : 1.0;
  const float fall = std::exp(-k.decay / static_cast<float>(t.rate));
  double hzNow = k.hz0;
  float level = k.amp;
  for (std::size_t i = 0; i < len; ++i) {
    const float time = static_cast<float>(i) / static_cast<float>(t.rate);
    float hz = static_cast<float>(hzNow);
    // Applied to this sample's copy only; hzNow keeps the plain glide, otherwise the vibrato would
    // build up in it.
    if (k.vibratoHz > 0) hz *= 1.0f + k.vibratoDepth * std::sin(kTwoPi * k.vibratoHz * time);
    phase += hz / static_cast<float>(t.rate);
    lp += a * (wave(k.w, static_cast<float>(phase)) - lp);
    // The floor of 0.1 ms lets callers pass 0 for attack or release without a division by zero. A
    // pad of 2.4 s with attack 0.4 and release 0.6 is at full level from 0.4 to 1.8 s.
    const float env = std::min(1.0f, time / std::max(k.attack, 1e-4f)) * std::min(1.0f, (seconds - time) / std::max(k.release, 1e-4f));
    t.add(start + i, lp * level * env);
    hzNow *= glide;
    level *= fall;
  }
}

// A voiced sound: a saw through two formant filters, with a pitch contour and a growl.
void voice(Track& t, float at, float seconds, float hz0, float hz1, float f1, float f2, float amp, float growlHz, std::uint32_t seed) {
  Noise n(seed);
  BandPass a(f1, 4.0f, t.rate), b(f2, 6.0f, t.rate);
  const std::size_t start = t.index(at);
  const std::size_t len = t.count(seconds);
  double phase = 0.0;
  for (std::size_t i = 0; i < len; ++i) {
    const float time = static_cast<float>(i) / static_cast<float>(t.rate);
    const float f = time / seconds;
    // Up to 3 % of random pitch jitter per sample roughens the voice. The generator is drawn from
    // here first and for the breath below second; swapping them changes every sample that follows.
    const float hz = (hz0 + (hz1 - hz0) * f) * (1.0f + 0.03f * n.next());
    phase += hz / static_cast<float>(t.rate);
    const float src = wave(Wave::Saw, static_cast<float>(phase)) + 0.3f * n.next();
    // Swings the level between 0.2 and 1.0 at growlHz; 0 leaves it steady.
    const float growl = growlHz > 0 ? 0.6f + 0.4f * std::sin(kTwoPi * growlHz * time) : 1.0f;
    // Half a sine over the whole length: silent at both ends and loudest in the middle, so no
    // attack or release is needed.
    const float env = std::sin(kPi * std::min(1.0f, f)) * growl;
    t.add(start + i, (a(src) * 1.0f + b(src) * 0.6f) * amp * env);
  }
}

// A struck piece of metal: a few inharmonic partials ringing down.
void ping(Track& t, float at, float hz, float amp, float decay, float seconds = 0.3f) {
  for (const float ratio : {1.0f, 2.76f, 5.4f}) {
    Tone k;
    k.hz0 = k.hz1 = hz * ratio;
    k.amp = amp / ratio;
    k.attack = 0.0005f;
    k.decay = decay * ratio;
    k.release = 0.01f;
    tone(t, at, seconds, k);
  }
}

// A short mechanical click: a resonant tick.
void click(Track& t, float at, float hz, float amp, std::uint32_t seed) {
  noise(t, at, 0.03f, amp, 140.0f, hz * 0.6f, hz * 1.6f, seed, 0.0003f);
  ping(t, at, hz, amp * 0.3f, 60.0f, 0.05f);
}

// Scales so that the loudest sample is exactly peak: a top of 1.5 and a peak of 0.6 multiply
// everything by 0.4. The amplitudes inside a sound therefore only set its layers' balance, and
// loudness is changed through peak. A silent track is left alone, as its top of 0 cannot divide.
// The track's samples are moved out, so it is spent afterwards.
ClipPtr finish(const char* name, Track&& t, float peak) {
  float top = 0.0f;
  for (const float v : t.s) top = std::max(top, std::abs(v));
  if (top > 0.0f)
    for (float& v : t.s) v *= peak / top;
  return AudioClip::fromSamples(name, std::move(t.s), 1, t.rate);
}

// ---- Guns ----

struct ShotSpec {
  // Filled by position in shotFor(), so the order matters. crackHz caps the blast layer and bodyHz
  // the tail; the crack itself has a fixed band.
  float seconds, crackHz, bodyHz, thumpHz, thumpDecay, tailDecay;
};

ClipPtr shot(const char* name, const ShotSpec& s, std::uint32_t seed) {
  Track t(s.seconds, kRate);
  noise(t, 0.0f, 0.012f, 1.0f, 50.0f, 1500.0f, 12000.0f, seed, 0.0002f);            // The crack
  noise(t, 0.0f, s.seconds * 0.5f, 0.9f, 18.0f, 120.0f, s.crackHz, seed + 1, 0.0005f);   // The blast
  noise(t, 0.0f, s.seconds, 0.35f, s.tailDecay, 60.0f, s.bodyHz, seed + 2, 0.003f);    // The tail in the street
  Tone thump;
  thump.hz0 = s.thumpHz * 1.8f;
  thump.hz1 = s.thumpHz;
  thump.amp = 0.9f;
  thump.attack = 0.001f;
  thump.decay = s.thumpDecay;
  thump.release = 0.05f;
  tone(t, 0.0f, s.seconds * 0.6f, thump);
  return finish(name, std::move(t), kPeak);
}

// Names must match exactly, including case; any other name gives null.
ClipPtr shotFor(std::string_view weapon) {
  if (weapon == "Glock") return shot("GlockShot", {0.35f, 5000, 1800, 110, 22, 9}, 11);
  if (weapon == "MP5K") return shot("MP5KShot", {0.22f, 6500, 2400, 140, 30, 14}, 12);
  if (weapon == "M870") return shot("M870Shot", {0.75f, 3200, 1200, 55, 7, 5}, 13);
  if (weapon == "AKM") return shot("AKMShot", {0.5f, 4200, 1600, 80, 14, 7}, 14);
  return nullptr;
}

// Each click is a pair of start time and pitch. The seed is stepped before every use, so clicks
// and slide all get their own noise. With slideSeconds 0 there is no slide and slideAt is ignored.
ClipPtr mechanism(const char* name, float seconds, std::initializer_list<std::pair<float, float>> clicks, float slideAt, float slideSeconds,
                  std::uint32_t seed) {
  Track t(seconds, kRate);
  std::uint32_t k = seed;
  for (const auto& [at, hz] : clicks) click(t, at, hz, 0.8f, ++k);
  if (slideSeconds > 0) noise(t, slideAt, slideSeconds, 0.25f, 4.0f, 800.0f, 5000.0f, ++k, slideSeconds * 0.4f);
  return finish(name, std::move(t), 0.55f);
}

ClipPtr shellDrop() {
  Track t(0.7f, kRate);
  // The gaps shrink (0.16, 0.11, 0.07 s) while the level goes 0.6, 0.3, 0.2, 0.15, as with a case
  // losing height at each bounce. The last ping ends at 0.59 s, inside the track.
  const float bounces[] = {0.0f, 0.16f, 0.27f, 0.34f};
  for (int i = 0; i < 4; ++i) ping(t, bounces[i], 3100.0f + 230.0f * static_cast<float>(i), 0.6f / static_cast<float>(i + 1), 25.0f, 0.25f);
  return finish("ShellDrop", std::move(t), 0.35f);
}

// ---- Steps ----

ClipPtr step(const char* name, bool tiles, std::uint32_t seed) {
  Track t(0.2f, kRate);
  if (tiles) {
    noise(t, 0.0f, 0.05f, 0.8f, 90.0f, 900.0f, 7000.0f, seed, 0.0005f);   // The heel's tap
    // The seed also tunes the tap: 90, 91 and 92 give 1700, 1790 and 1880 Hz, so the variants
    // differ in pitch as well as in noise.
    ping(t, 0.0f, 1700.0f + 90.0f * static_cast<float>(seed % 5), 0.25f, 70.0f, 0.08f);
    noise(t, 0.035f, 0.08f, 0.4f, 50.0f, 300.0f, 3000.0f, seed + 7, 0.002f);   // The sole
  } else {
    noise(t, 0.0f, 0.16f, 0.9f, 28.0f, 80.0f, 1400.0f, seed, 0.004f);   // The thud
    noise(t, 0.01f, 0.12f, 0.5f, 35.0f, 1500.0f, 6000.0f, seed + 3, 0.01f);   // Grit underfoot
  }
  return finish(name, std::move(t), 0.35f);
}

// ---- Creatures ----

ClipPtr groan(const char* name, float seconds, float hz0, float hz1, float f1, float f2, float growl, std::uint32_t seed, float peak = 0.6f) {
  Track t(seconds, kRate);
  voice(t, 0.0f, seconds, hz0, hz1, f1, f2, 1.0f, growl, seed);
  noise(t, 0.0f, seconds, 0.15f, 1.0f, 200.0f, 2500.0f, seed + 9, seconds * 0.3f);   // Breath
  return finish(name, std::move(t), peak);
}

ClipPtr hiss(const char* name, float seconds, std::uint32_t seed) {
  Track t(seconds, kRate);
  noise(t, 0.0f, seconds, 1.0f, 3.0f, 2500.0f, 9000.0f, seed, 0.03f);
  // Six clicks 40 ms apart, cycling through 2500, 2800 and 3100 Hz; the last starts at 0.2 s, so a
  // clip should be longer than that to hold them.
  for (int i = 0; i < 6; ++i) click(t, 0.04f * static_cast<float>(i), 2500.0f + 300.0f * static_cast<float>(i % 3), 0.5f, seed + static_cast<std::uint32_t>(i));
  return finish(name, std::move(t), 0.5f);
}

// Two falling yelps, the second at 0.25 s and a little lower, each with a burst of noise on its
// onset.
ClipPtr bark() {
  Track t(0.55f, kRate);
  voice(t, 0.0f, 0.14f, 420.0f, 260.0f, 900.0f, 2100.0f, 1.0f, 0.0f, 31);
  noise(t, 0.0f, 0.1f, 0.4f, 20.0f, 400.0f, 3000.0f, 32);
  voice(t, 0.25f, 0.16f, 400.0f, 240.0f, 850.0f, 2000.0f, 1.0f, 0.0f, 33);
  noise(t, 0.25f, 0.1f, 0.4f, 20.0f, 400.0f, 3000.0f, 34);
  return finish("DogBark", std::move(t), 0.6f);
}

// Low-passed noise for the slap, with a sine falling from 160 to 70 Hz for the weight beneath it.
ClipPtr bulletHit() {
  Track t(0.18f, kRate);
  noise(t, 0.0f, 0.18f, 1.0f, 30.0f, 60.0f, 900.0f, 41, 0.001f);
  Tone k;
  k.hz0 = 160;
  k.hz1 = 70;
  k.amp = 0.8f;
  k.attack = 0.001f;
  k.decay = 25.0f;
  tone(t, 0.0f, 0.15f, k);
  return finish("BulletHit", std::move(t), 0.6f);
}

ClipPtr ricochet() {
  Track t(0.5f, kRate);
  noise(t, 0.0f, 0.05f, 0.8f, 60.0f, 2000.0f, 10000.0f, 42, 0.0003f);
  Tone k;
  k.hz0 = 3800;
  k.hz1 = 1900;
  k.amp = 0.35f;
  k.decay = 6.0f;
  // A fast, shallow wobble, about 76 Hz either way at the start of the glide, makes the whine
  // flutter.
  k.vibratoHz = 35.0f;
  k.vibratoDepth = 0.02f;
  tone(t, 0.02f, 0.45f, k);
  return finish("Ricochet", std::move(t), 0.45f);
}

ClipPtr droneHum() {
  Track t(2.0f, kRate, true);   // A loop
  // Each pitch completes a whole number of cycles in the 2 s (300, 450 and 600), so the saws end
  // at the phase they began with. Another pitch or length must keep this, or the loop will jump at
  // the join.
  for (const float hz : {150.0f, 225.0f, 300.0f}) {
    Tone k;
    k.w = Wave::Saw;
    k.hz0 = k.hz1 = hz;
    k.amp = 0.3f;
    // With tone()'s default attack and release the hum would dip audibly each time round; 0 leaves
    // only the 0.1 ms floor.
    k.attack = 0.0f;
    k.release = 0.0f;
    k.lowPassHz = 900.0f;
    tone(t, 0.0f, 2.0f, k);
  }
  noise(t, 0.0f, 2.0f, 0.15f, 0.0f, 300.0f, 3000.0f, 51, 0.0001f);
  return finish("DroneHum", std::move(t), 0.35f);
}

ClipPtr explosion(const char* name, float seconds, std::uint32_t seed) {
  Track t(seconds, kRate);
  noise(t, 0.0f, seconds, 1.0f, 5.0f, 30.0f, 2500.0f, seed, 0.002f);
  noise(t, 0.0f, 0.08f, 0.7f, 40.0f, 1000.0f, 9000.0f, seed + 1, 0.0005f);
  // Debris: five pings 70 ms apart, rising from 1200 to 2800 Hz, the last ending at 0.58 s.
  for (int i = 0; i < 5; ++i) ping(t, 0.1f + 0.07f * static_cast<float>(i), 1200.0f + 400.0f * static_cast<float>(i), 0.2f, 20.0f, 0.2f);
  return finish(name, std::move(t), kPeak);
}

// ---- Interface ----

ClipPtr beep() {
  Track t(0.16f, kRate);
  Tone k;
  k.w = Wave::Square;
  k.hz0 = k.hz1 = 880.0f;
  k.amp = 0.4f;
  // Softens the square's upper harmonics; the third, at 2640 Hz, still lies under the cut-off.
  k.lowPassHz = 3000.0f;
  k.release = 0.03f;
  tone(t, 0.0f, 0.16f, k);
  return finish("Beep", std::move(t), 0.45f);
}

ClipPtr door() {
  Track t(1.3f, kRate);
  noise(t, 0.0f, 1.1f, 0.6f, 0.5f, 60.0f, 700.0f, 61, 0.2f);   // Rumble of the slide
  Tone k;
  k.w = Wave::Saw;
  k.hz0 = 70;
  k.hz1 = 90;
  k.amp = 0.25f;
  k.attack = 0.2f;
  k.lowPassHz = 400;
  k.release = 0.2f;
  tone(t, 0.0f, 1.1f, k);
  // Starts 50 ms before the rumble and the motor end, so that the stop lands on the movement and
  // not after a gap.
  click(t, 1.05f, 900.0f, 1.0f, 62);   // The stop
  noise(t, 1.05f, 0.25f, 0.8f, 18.0f, 50.0f, 600.0f, 63, 0.001f);
  return finish("Door", std::move(t), 0.6f);
}

ClipPtr purchase() {
  Track t(0.9f, kRate);
  const float notes[] = {1318.5f, 1568.0f, 2093.0f};   // E6, G6, C7
  for (int i = 0; i < 3; ++i) {
    Tone k;
    k.hz0 = k.hz1 = notes[i];
    k.amp = 0.5f;
    k.attack = 0.002f;
    k.decay = 5.0f;
    k.release = 0.05f;
    // Each note begins 90 ms after the one before and rings to the end of the clip, hence the
    // shorter length for later notes.
    tone(t, 0.09f * static_cast<float>(i), 0.9f - 0.09f * static_cast<float>(i), k);
    // The same Tone is used again for a faint overtone an octave up; its attack and release carry
    // over from the note.
    k.hz0 = k.hz1 = notes[i] * 2.0f;
    k.amp = 0.15f;
    k.decay = 9.0f;
    tone(t, 0.09f * static_cast<float>(i), 0.5f, k);
  }
  return finish("Purchase", std::move(t), 0.5f);
}

// ---- Music ----

float noteHz(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

void kick(Track& t, float at) {
  Tone k;
  k.hz0 = 120;
  k.hz1 = 45;
  k.amp = 0.9f;
  k.attack = 0.001f;
  k.decay = 12.0f;
  k.release = 0.02f;
  tone(t, at, 0.3f, k);
}

// Outside: a low, driving loop in D minor, 100 beats a minute, eight bars.
ClipPtr musicOutside() {
  // 60 / 100 of a second; 32 of these make a loop of 19.2 s, or 423360 samples at the music rate.
  const float beat = 0.6f;
  const int beats = 32;
  Track t(beat * beats, kMusicRate, true);
  const int bass[] = {-31, -31, -26, -28};   // D2, D2, G2, F2 a bar each (semitones from A4)
  for (int b = 0; b < beats; ++b) {
    const float at = beat * static_cast<float>(b);
    kick(t, at);
    if (b % 2 == 1) noise(t, at, 0.15f, 0.18f, 25.0f, 1500.0f, 6000.0f, 100u + static_cast<std::uint32_t>(b), 0.001f);   // Snare
    noise(t, at + beat * 0.5f, 0.04f, 0.06f, 80.0f, 5000.0f, 10000.0f, 200u + static_cast<std::uint32_t>(b), 0.0005f);   // Hat
    // One root per four beats, so the pattern runs twice in the loop: beat 9 gives index 2, which
    // is -26.
    const int root = bass[(b / 4) % 4];
    for (int e = 0; e < 2; ++e) {
      Tone k;
      k.w = Wave::Saw;
      k.hz0 = k.hz1 = noteHz(root);
      k.amp = 0.35f;
      k.attack = 0.005f;
      k.decay = 4.0f;
      k.release = 0.03f;
      k.lowPassHz = 500.0f;
      // Each bass note lasts 0.27 s on a grid of 0.3, which leaves a short gap and keeps the line
      // pulsing.
      tone(t, at + beat * 0.5f * static_cast<float>(e), beat * 0.45f, k);
    }
  }
  // A dark pad over each pair of bars.
  const int pads[][3] = {{-19, -16, -12}, {-19, -16, -12}, {-14, -11, -7}, {-16, -12, -9}};
  // Chords change every second bar, so the four are heard once in a loop: bar 5 takes index 2.
  // Every bar starts its own swell, and the last one fades out exactly at the loop's end.
  for (int bar = 0; bar < 8; ++bar)
    for (const int n : pads[(bar / 2) % 4]) {
      Tone k;
      k.w = Wave::Triangle;
      k.hz0 = k.hz1 = noteHz(n);
      k.amp = 0.08f;
      k.attack = 0.4f;
      k.release = 0.6f;
      k.vibratoHz = 4.5f;
      k.vibratoDepth = 0.004f;
      tone(t, beat * 4.0f * static_cast<float>(bar), beat * 4.0f, k);
    }
  return finish("MusicOutside", std::move(t), 0.5f);
}

// Laboratory: slow and cold, 80 beats a minute, a glassy arpeggio over a pulse and drips.
ClipPtr musicLab() {
  const float beat = 0.75f;
  const int beats = 24;
  Track t(beat * beats, kMusicRate, true);
  const int arp[] = {-9, -2, 3, 7, 3, -2};   // C4 G4 C5 E5 ... in A minor colours
  for (int b = 0; b < beats; ++b) {
    const float at = beat * static_cast<float>(b);
    Tone pulse;
    pulse.hz0 = pulse.hz1 = noteHz(-33);   // C2
    pulse.amp = 0.4f;
    pulse.attack = 0.02f;
    pulse.decay = 3.0f;
    tone(t, at, beat * 0.9f, pulse);
    for (int s = 0; s < 2; ++s) {
      // The six notes go round every three beats, and the last eight of the 24 beats sound two
      // semitones lower. Beat 17, second half: index 35 % 6 = 5 gives -2, lowered to -4.
      const int n = arp[(b * 2 + s) % 6] + ((b / 8) % 3 == 2 ? -2 : 0);
      Tone k;
      // Plays an octave above the table: its -9 becomes 3, about 523 Hz.
      k.hz0 = k.hz1 = noteHz(n + 12);
      k.amp = 0.16f;
      k.attack = 0.003f;
      k.decay = 3.5f;
      k.release = 0.05f;
      const float when = at + beat * 0.5f * static_cast<float>(s);
      tone(t, when, beat * 1.5f, k);
      k.amp = 0.06f;   // An echo a beat and a half later
      // Late notes run past the loop's end and rely on the wrap in add(). The last one starts at
      // 17.625 s; its echo, due at 18.75 s, sounds 0.75 s into the loop.
      tone(t, when + beat * 1.5f, beat * 1.5f, k);
    }
    // Falls on beats 2, 7, 12, 17 and 22, a spacing of five that keeps the drips from settling
    // into the bar.
    if (b % 5 == 2) ping(t, at + beat * 0.25f, 2400.0f + 150.0f * static_cast<float>(b % 3), 0.05f, 12.0f, 0.4f);   // A drip
  }
  noise(t, 0.0f, beat * beats, 0.04f, 0.0f, 100.0f, 600.0f, 300, 0.0001f);   // Air handling
  return finish("MusicLab", std::move(t), 0.45f);
}

}  // namespace

// Synthesises a new clip on every call, as nothing is kept here; callers should hold on to the
// result.
ClipPtr gunShot(std::string_view weaponName) { return shotFor(weaponName); }

// The static's initialiser runs once, even with several threads calling, and later calls return
// the same clip. A file that is absent, unreadable, empty or not mono falls through to synthesis,
// which can take far longer than a plain call.
ClipPtr makeMusicOutside() {
  // Once a process, for the menu and the game alike; from the build's rendering when it is there.
  static const ClipPtr once = [] {
    const std::string file = builtDataPath("sounds/MusicOutside.wav");
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec))
      if (ClipPtr read = AudioClip::loadWav(file); read && read->frames() > 0 && read->channels() == 1) return read;
    return musicOutside();
  }();
  return once;
}

ClipPtr makeButtonClick() { return mechanism("ButtonClick", 0.08f, {{0.0f, 1800.0f}, {0.02f, 2600.0f}}, 0, 0, 78); }

namespace {

// What makes each clip of the set, by its name (forEachSound's names).
using Maker = ClipPtr (*)();
// Built on first use, so it does not depend on the order in which static objects are initialised.
// Each entry repeats its key as the clip's own name, and the two should stay the same.
const std::map<std::string, Maker>& makers() {
  static const std::map<std::string, Maker> table = {
      {"GlockShot", [] { return shotFor("Glock"); }},
      {"MP5KShot", [] { return shotFor("MP5K"); }},
      {"M870Shot", [] { return shotFor("M870"); }},
      {"AKMShot", [] { return shotFor("AKM"); }},
      {"DryFire", [] { return mechanism("DryFire", 0.08f, {{0.0f, 3200.0f}}, 0, 0, 70); }},
      {"MagOut", [] { return mechanism("MagOut", 0.35f, {{0.0f, 2200.0f}, {0.05f, 1500.0f}}, 0.05f, 0.25f, 71); }},
      {"MagIn", [] { return mechanism("MagIn", 0.3f, {{0.12f, 1800.0f}, {0.14f, 2600.0f}}, 0.0f, 0.12f, 72); }},
      {"SlideReleased", [] { return mechanism("SlideReleased", 0.25f, {{0.0f, 2800.0f}, {0.06f, 2000.0f}}, 0, 0, 73); }},
      {"SlideDraw", [] { return mechanism("SlideDraw", 0.4f, {{0.15f, 2400.0f}, {0.3f, 3000.0f}}, 0.0f, 0.15f, 74); }},
      {"Bolt", [] { return mechanism("Bolt", 0.45f, {{0.0f, 1900.0f}, {0.2f, 2300.0f}, {0.24f, 1700.0f}}, 0.02f, 0.18f, 75); }},
      {"ShellInsert", [] { return mechanism("ShellInsert", 0.25f, {{0.12f, 1400.0f}}, 0.0f, 0.12f, 76); }},
      {"Pump", [] { return mechanism("Pump", 0.5f, {{0.0f, 1200.0f}, {0.2f, 1100.0f}, {0.42f, 1500.0f}}, 0.02f, 0.4f, 77); }},
      {"ShellDrop", [] { return shellDrop(); }},
      {"StepStreet1", [] { return step("StepStreet1", false, 80); }},
      {"StepStreet2", [] { return step("StepStreet2", false, 81); }},
      {"StepStreet3", [] { return step("StepStreet3", false, 82); }},
      {"StepLab1", [] { return step("StepLab1", true, 90); }},
      {"StepLab2", [] { return step("StepLab2", true, 91); }},
      {"StepLab3", [] { return step("StepLab3", true, 92); }},
      {"ZombieGroan1", [] { return groan("ZombieGroan1", 1.3f, 95.0f, 80.0f, 480.0f, 1150.0f, 7.0f, 101); }},
      {"ZombieGroan2", [] { return groan("ZombieGroan2", 1.6f, 85.0f, 100.0f, 420.0f, 1000.0f, 5.0f, 102); }},
      {"ZombieAttack", [] { return groan("ZombieAttack", 0.6f, 160.0f, 120.0f, 650.0f, 1500.0f, 28.0f, 103, 0.75f); }},
      {"ZombieDeath", [] { return groan("ZombieDeath", 1.5f, 110.0f, 55.0f, 450.0f, 1000.0f, 9.0f, 104); }},
      {"SpiderAttack", [] { return hiss("SpiderAttack", 0.45f, 105); }},
      {"SpiderDeath", [] { return hiss("SpiderDeath", 0.9f, 106); }},
      {"MutantAttack", [] { return groan("MutantAttack", 0.8f, 70.0f, 55.0f, 300.0f, 800.0f, 22.0f, 107, 0.85f); }},
      {"MutantDeath", [] { return groan("MutantDeath", 2.0f, 65.0f, 35.0f, 280.0f, 750.0f, 6.0f, 108, 0.8f); }},
      {"DogBark", [] { return bark(); }},
      {"DogDeath", [] { return groan("DogDeath", 0.7f, 520.0f, 200.0f, 1000.0f, 2400.0f, 0.0f, 109); }},
      {"BulletHit", [] { return bulletHit(); }},
      {"Ricochet", [] { return ricochet(); }},
      {"PlayerHit1", [] { return groan("PlayerHit1", 0.3f, 150.0f, 120.0f, 700.0f, 1200.0f, 0.0f, 111, 0.6f); }},
      {"PlayerHit2", [] { return groan("PlayerHit2", 0.35f, 135.0f, 105.0f, 650.0f, 1100.0f, 0.0f, 112, 0.6f); }},
      {"DroneShot", [] { return shot("DroneShot", {0.25f, 9000, 3000, 300, 40, 20}, 113); }},
      {"DroneHum", [] { return droneHum(); }},
      {"DroneDeath", [] { return explosion("DroneDeath", 1.2f, 114); }},
      {"Beep", [] { return beep(); }},
      {"Door", [] { return door(); }},
      {"Purchase", [] { return purchase(); }},
      {"ButtonClick", [] { return makeButtonClick(); }},
      {"MusicOutside", [] { return musicOutside(); }},   // Made here: this set is what the build renders
      {"MusicLab", [] { return musicLab(); }}};
  return table;
}

// The name must be a key of makers(); a clip added to forEachSound() needs an entry there too.
ClipPtr makeSound(const std::string& name) {
  const auto it = makers().find(name);
  assert(it != makers().end() && "every clip of the set has its maker");
  return it->second();
}

}  // namespace

// Synthesises everything, MusicOutside included, without looking at files on disk, so a new
// rendering never copies an earlier one.
Sounds makeSounds() {
  Sounds s;
  forEachSound(s, [](const std::string& name, ClipPtr& clip) { clip = makeSound(name); });
  return s;
}

// The order here has to follow all(): single clips first, then the lists. Adding a clip means a
// field in Sounds, a line here, a maker, and an entry in all().
void forEachSound(Sounds& set, const std::function<void(const std::string& name, ClipPtr& clip)>& f) {
  const std::pair<const char*, ClipPtr Sounds::*> single[] = {
      {"GlockShot", &Sounds::GlockShot},       {"MP5KShot", &Sounds::MP5KShot},       {"M870Shot", &Sounds::M870Shot},
      {"AKMShot", &Sounds::AKMShot},           {"DryFire", &Sounds::DryFire},         {"MagOut", &Sounds::MagOut},
      {"MagIn", &Sounds::MagIn},               {"SlideReleased", &Sounds::SlideReleased}, {"SlideDraw", &Sounds::SlideDraw},
      {"Bolt", &Sounds::Bolt},                 {"ShellInsert", &Sounds::ShellInsert}, {"Pump", &Sounds::Pump},
      {"ShellDrop", &Sounds::ShellDrop},       {"ZombieAttack", &Sounds::ZombieAttack}, {"ZombieDeath", &Sounds::ZombieDeath},
      {"SpiderAttack", &Sounds::SpiderAttack}, {"SpiderDeath", &Sounds::SpiderDeath}, {"MutantAttack", &Sounds::MutantAttack},
      {"MutantDeath", &Sounds::MutantDeath},   {"DogBark", &Sounds::DogBark},         {"DogDeath", &Sounds::DogDeath},
      {"BulletHit", &Sounds::BulletHit},       {"Ricochet", &Sounds::Ricochet},       {"DroneShot", &Sounds::DroneShot},
      {"DroneHum", &Sounds::DroneHum},         {"DroneDeath", &Sounds::DroneDeath},   {"Beep", &Sounds::Beep},
      {"Door", &Sounds::Door},                 {"Purchase", &Sounds::Purchase},       {"ButtonClick", &Sounds::ButtonClick},
      {"MusicOutside", &Sounds::MusicOutside}, {"MusicLab", &Sounds::MusicLab}};
  for (const auto& [name, slot] : single) f(name, set.*slot);
  const std::tuple<const char*, std::vector<ClipPtr> Sounds::*, std::size_t> lists[] = {
      {"StepStreet", &Sounds::StepsStreet, 3}, {"StepLab", &Sounds::StepsLab, 3},
      {"ZombieGroan", &Sounds::ZombieGroans, 2}, {"PlayerHit", &Sounds::PlayerHit, 2}};
  // Sizing comes before any call of f, because SoundsReader keeps the addresses of the elements
  // and a later resize could move them. A second walk finds the lists at their size already and
  // leaves them in place.
  for (const auto& [stem, list, count] : lists) {
    (set.*list).resize(count);
    for (std::size_t i = 0; i < count; ++i) f(stem + std::to_string(i + 1), (set.*list)[i]);
  }
}

bool writeSounds(const Sounds& set, const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // forEachSound() wants a set it may change and resizes its lists, so the caller's const set is
  // walked through a copy. A list that is too short shows up as an empty place: two lab steps give
  // "no clip StepLab3".
  Sounds copy = set;
  bool ok = true;
  forEachSound(copy, [&](const std::string& name, ClipPtr& clip) {
    // The walk cannot be stopped from inside, so after a failure the remaining calls do nothing
    // and the first error is kept. Files written before it stay on disk.
    if (!ok) return;
    if (!clip) {
      error = "no clip " + name;
      ok = false;
      return;
    }
    ok = writeWav(*clip, (std::filesystem::path(folder) / (name + ".wav")).string(), error);
  });
  return ok;
}

// Records where each clip goes, by address inside set_. These stay valid because the lists are
// sized during this walk and the reader can be neither copied nor moved.
SoundsReader::SoundsReader(std::string folder) : folder_(std::move(folder)) {
  forEachSound(set_, [&](const std::string& name, ClipPtr& clip) { slots_.emplace_back(name, &clip); });
  std::error_code ec;
  if (!std::filesystem::is_directory(folder_, ec)) {
    log::info("sounds: no rendered set in %s; making them in code", folder_.c_str());
    making_ = true;
  }
}

// The budget is checked before a clip, not during one, so a call may overshoot by the last clip.
// Made in code, the first two clips are about 62 and 39 kB: with bytes at 100000 both are done and
// the call stops. A budget of 0 still does one, so repeated calls always finish.
bool SoundsReader::readSome(std::size_t bytes) {
  std::size_t done = 0;
  while (next_ < slots_.size() && (done == 0 || done < bytes)) {
    const auto& [name, clip] = slots_[next_++];
    const std::string path = (std::filesystem::path(folder_) / (name + ".wav")).string();
    std::error_code ec;
    // Tested before making_, so the set gets the process's shared clip even when everything else
    // is made in code.
    if (name == "MusicOutside") {
      *clip = makeMusicOutside();   // The menu's, read or made once a process
    } else if (making_) {
      *clip = makeSound(name);
    } else if (!std::filesystem::is_regular_file(path, ec)) {
      // Setting making_ skips the file checks for all later clips, so this warning appears once
      // and not for each missing file.
      log::warning("sounds: %s is missing; making it and the rest in code", path.c_str());
      making_ = true;
      *clip = makeSound(name);
    } else if (*clip = AudioClip::loadWav(path); !*clip || (*clip)->frames() == 0 || (*clip)->channels() != 1) {
      // A file that loads but is empty or not mono counts as damaged too; the clip made below
      // replaces it in the same place.
      log::warning("sounds: %s cannot be read; making it and the rest in code", path.c_str());
      making_ = true;
      *clip = makeSound(name);
    }
    // Counts sample memory, not file size, and does so for made clips as well as read ones.
    done += (*clip)->samples().size() * sizeof(float);
  }
  return next_ == slots_.size();
}

// With the largest budget there is, one call normally does the whole set. take() empties the
// reader, which is then thrown away.
Sounds loadSounds(const std::string& folder) {
  SoundsReader reader(folder);
  while (!reader.readSome(SIZE_MAX)) {
  }
  return reader.take();
}

// Lists are appended after the single clips, in the order forEachSound() visits them. Places not
// yet filled come out as null.
std::vector<ClipPtr> Sounds::all() const {
  std::vector<ClipPtr> out = {GlockShot, MP5KShot, M870Shot, AKMShot, DryFire, MagOut, MagIn, SlideReleased, SlideDraw, Bolt, ShellInsert,
                              Pump, ShellDrop, ZombieAttack, ZombieDeath, SpiderAttack, SpiderDeath, MutantAttack, MutantDeath, DogBark,
                              DogDeath, BulletHit, Ricochet, DroneShot, DroneHum, DroneDeath, Beep, Door, Purchase, ButtonClick, MusicOutside, MusicLab};
  for (const auto* list : {&StepsStreet, &StepsLab, &ZombieGroans, &PlayerHit}) out.insert(out.end(), list->begin(), list->end());
  return out;
}

}  // namespace ob::content
