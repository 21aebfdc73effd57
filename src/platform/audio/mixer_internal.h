// The mixer that runs on the audio thread, and the lock-free queues that feed it. Internal to
// the audio service; no promise of stability.
//
// Threads: exactly one producer (the game thread) calls send() and takeReleased(); exactly one
// consumer (SDL's audio thread, or the game thread itself for the offline backend) calls mix().
// mix() takes no lock, allocates nothing and frees nothing: the samples a voice reads belong to
// a clip the game thread keeps alive until the voice comes back through takeReleased().
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ob {

// A fixed ring for one producer and one consumer. N is a power of two.
template <class T, std::size_t N>
class SpscRing {
  static_assert((N & (N - 1)) == 0, "ring size must be a power of two");

 public:
  bool push(const T& v) {   // Producer; false when full
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == N) return false;
    slots_[tail & (N - 1)] = v;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  bool pop(T& out) {        // Consumer; false when empty
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    out = slots_[head & (N - 1)];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

 private:
  std::array<T, N> slots_{};
  alignas(64) std::atomic<std::size_t> head_{0};   // Written by the consumer
  alignas(64) std::atomic<std::size_t> tail_{0};   // Written by the producer
};

struct MixCommand {
  enum class Type : std::uint8_t { Start, Set, Stop };
  Type type = Type::Stop;
  std::uint32_t voice = 0;
  const float* samples = nullptr;   // Start: interleaved, owned by the game thread's clip
  int frames = 0;                   // Start: samples per channel
  int channels = 1;                 // Start: 1 or 2
  int sampleRate = 48000;           // Start: of the clip, Hz
  float gainLeft = 1.0f;            // Start, Set
  float gainRight = 1.0f;
  float pitch = 1.0f;               // Start, Set: playback speed
  bool loop = false;                // Start, Set
};

class Mixer {
 public:
  static constexpr int kMaxVoices = 128;          // Voices mixed at once; a start beyond is dropped
  static constexpr std::size_t kQueueSize = 1024;
  static constexpr int kRampFrames = 256;         // Gain changes and stops glide over this many frames

  explicit Mixer(int outputRate) : rate_(outputRate) {}
  Mixer(const Mixer&) = delete;

  int outputRate() const { return rate_; }
  void setOutputRate(int hz) { rate_ = hz; }      // Only while nothing mixes (before the device runs)

  // Game thread.
  bool send(const MixCommand& c) { return commands_.push(c); }   // False when the queue is full
  bool takeReleased(std::uint32_t& voice) { return released_.pop(voice); }

  // Audio thread: overwrite `frames` frames of interleaved stereo with the mix, in -1..1.
  void mix(float* out, int frames);
  static void sdlCallback(void* mixer, std::uint8_t* stream, int bytes);   // SDL_AudioCallback
  int activeVoices() const;                       // Audio thread (and tests)

 private:
  struct Voice {
    bool active = false;
    bool stopping = false;          // Fading out, then released
    bool releasePending = false;    // Done, but the release queue was full
    std::uint32_t id = 0;
    const float* samples = nullptr;
    int frames = 0;
    int channels = 1;
    double position = 0.0;          // In clip frames
    double rateRatio = 1.0;         // Clip rate / output rate
    float pitch = 1.0f;
    float gainLeft = 0.0f;          // Now
    float gainRight = 0.0f;
    float targetLeft = 0.0f;        // Gliding toward
    float targetRight = 0.0f;
    bool loop = false;
  };
  void apply(const MixCommand& c);
  Voice* find(std::uint32_t id);
  void mixVoice(Voice& v, float* out, int frames);   // Adds into out; deactivates the voice when done
  void release(Voice& v);

  SpscRing<MixCommand, kQueueSize> commands_;
  SpscRing<std::uint32_t, kQueueSize> released_;
  std::array<Voice, kMaxVoices> voices_{};
  int rate_ = 48000;
};

}  // namespace ob
