// Sound: clips, sources, the listener and the mixer.
//
//   ClipPtr beep = AudioClip::synth("Beep", {.startHz = 880, .endHz = 880, .seconds = 0.15f});
//   AudioSource* s = object->addComponent<AudioSource>();
//   s->playOneShot(beep);                       // Layered; the source keeps playing its own clip
//   s->clip = music; s->loop = true; s->play(); // The source's own clip, restarted by each play()
//
// Time: a voice follows real (unscaled) time, so sounds keep playing while the game is paused
// at time scale 0, as players expect of a pause menu; pitch alone sets the playback speed.
// Only the components that schedule removal (in scaled time) notice the pause.
//
// Channels: every source plays on one of two channels, effects (the default) or music, and
// each channel has its own volume on top of the master volume, so the two can be set apart.
//
// Backends: the device backend mixes on SDL's audio thread; the headless one (tests, CI, the
// autoplay) keeps the same playback bookkeeping without making sound; the offline one runs the
// real mixer without a device so tests can pull the mixed samples. Every backend keeps the
// record of voices (clip, source object, start and end in real seconds, volume, one-shot).
// A device that cannot be opened gives one warning and the headless backend.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace ob {

class AudioClip;
using ClipPtr = std::shared_ptr<const AudioClip>;   // Clips are shared and never change

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// A synthesized sound: one wave with a frequency glide and a simple envelope.
struct ToneSpec {
  Waveform wave = Waveform::Sine;
  float startHz = 440.0f;          // Frequency at the start, Hz (not used by noise)
  float endHz = 440.0f;            // Frequency at the end; a glide when it differs
  float seconds = 0.2f;            // Length, > 0
  float amplitude = 0.5f;          // Peak, 0..1
  float attackSeconds = 0.005f;    // Linear fade in from 0
  float releaseSeconds = 0.02f;    // Linear fade out to 0 at the end
  float decayPerSecond = 0.0f;     // Exponential fall: amplitude * exp(-decay * t); 0 holds
  std::uint32_t seed = 1;          // Noise: same seed, same samples
};

class AudioClip {
 public:
  static constexpr int kDefaultRate = 44100;   // Samples per second of made clips

  // Interleaved samples in -1..1; channels 1 or 2; sampleRate 8000..192000 Hz.
  static ClipPtr fromSamples(std::string name, std::vector<float> samples, int channels, int sampleRate);
  static ClipPtr silence(std::string name, float seconds, int sampleRate = kDefaultRate);
  static ClipPtr synth(std::string name, const ToneSpec& spec, int sampleRate = kDefaultRate);   // Mono
  static ClipPtr sequence(std::string name, std::span<const ClipPtr> parts);   // One after another
  static ClipPtr layer(std::string name, std::span<const ClipPtr> parts);      // Summed, as long as the longest
  // A WAV file (PCM 8/16/24/32-bit, float, ADPCM; more than 2 channels are mixed down to 2).
  // A missing, empty or damaged file, one with no audio data, or anything that is not a regular
  // file (a FIFO is refused, never waited on) gives one warning and a silent clip of length 0;
  // the name is the file's name without folder and extension.
  static ClipPtr loadWav(const std::string& path);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  int frames() const { return static_cast<int>(samples_.size()) / channels_; }   // Samples per channel
  float length() const { return static_cast<float>(frames()) / static_cast<float>(sampleRate_); }   // Seconds
  const std::vector<float>& samples() const { return samples_; }   // Interleaved

  AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);   // Use the makers

 private:
  std::string name_;
  std::vector<float> samples_;
  int channels_ = 1;
  int sampleRate_ = kDefaultRate;
};

// Writes the clip as a WAV file of 32-bit float samples, which loadWav reads back sample for
// sample (through writeFileSafely: never half a file under the name). False, with why in error,
// when it cannot be written.
bool writeWav(const AudioClip& clip, const std::string& path, std::string& error);

// The mixer's volume channels; a source's voices take its channel's volume.
enum class AudioChannel { Effects, Music };
inline constexpr int kAudioChannels = 2;

enum class Rolloff {
  Logarithmic,   // minDistance / distance: natural; never quite silent
  Linear,        // Full at minDistance, silent at maxDistance
};

// Plays sounds from its object. Lifecycle: plays its clip when it becomes active if
// playOnAwake is set and a clip is there; disabling, deactivating or destroying it stops every
// voice it plays. Settings changed while a voice plays (volume, pitch, mute, 3D settings, the
// object's position) take effect at the end of the frame. A source that is not active and
// enabled (or sits in a template) plays nothing. Without an AudioSystem nothing plays (one
// warning).
class AudioSource : public Component {
 public:
  ClipPtr clip;                           // What play() plays
  float volume = 1.0f;                    // 0..1
  float pitch = 1.0f;                     // Playback speed (and tone), 0.05..4
  bool loop = false;                      // play() repeats the clip until stop()
  bool playOnAwake = true;                // Play the clip when the component becomes active
  bool mute = false;                      // Voices go on silently
  float spatialBlend = 0.0f;              // 0 = 2D (no attenuation, centred) .. 1 = 3D from the object's position
  float minDistance = 1.0f;               // Metres: full volume up to here; > 0
  float maxDistance = 500.0f;             // Metres: attenuation ends here (linear: silent); >= minDistance
  Rolloff rolloff = Rolloff::Logarithmic;
  AudioChannel channel = AudioChannel::Effects;   // Whose channel volume applies

  void play();                            // Restart the clip from its start (ends the previous one)
  void playOneShot(const ClipPtr& oneShot, float volumeScale = 1.0f);   // Layered, never loops; volumeScale 0..1
  void stop();                            // End every voice of this source, one-shots included
  bool isPlaying() const;                 // The clip of play() is playing (one-shots not counted)
  int voiceCount() const;                 // Voices playing now, one-shots included
  float time() const;                     // Seconds into the clip of play(); 0 when not playing

  void onEnable() override;
  void onDisable() override;

 private:
  NotCopied<std::uint32_t> main_;     // The voice play() started; a copy starts with none
};

// Where the sound is heard from: put one on the camera's object. With none active, 3D
// sources play as 2D.
class AudioListener : public Component {
 public:
  void onEnable() override;
  void onDisable() override;
};

enum class AudioBackend { Device, Offline, Headless };

// One voice, as the mixer's record keeps it. Times are real seconds (Time::unscaledTime()).
struct VoiceRecord {
  std::uint32_t voice = 0;
  std::string clip;          // The clip's name
  std::string source;        // The source's object name when the voice started
  double startTime = 0.0;
  double endTime = -1.0;     // Negative while it plays; for a voice that ran out, exactly start + length / pitch
  float volume = 1.0f;       // Source volume * one-shot scale (latest)
  float gain = 1.0f;         // Volume after mute, distance, channel and master volume (latest)
  float pan = 0.0f;          // -1 left .. 1 right (latest)
  bool oneShot = false;
  bool loop = false;
  bool playing() const { return endTime < 0.0; }
};

// The sound service. Voices are bookkept on the game thread; the device's audio thread only
// mixes. The game thread hands it commands through a lock-free single-producer, single-consumer
// queue at the end of each frame (onDraw), and the audio thread hands back the voices it is done
// with through another, so a clip's samples stay alive while they are being mixed. The audio
// thread never waits for the game thread; when the queue is full the rest waits a frame.
class AudioSystem : public System {
 public:
  static constexpr int kOutputRate = 48000;   // Hz, stereo, 32-bit float

  explicit AudioSystem(AudioBackend wanted = AudioBackend::Device);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  AudioBackend backend() const;              // What is running (Headless after a device failure)

  void setMasterVolume(float volume);        // 0..1, on every voice
  float masterVolume() const;                // As set: the background mute leaves it alone
  void setChannelVolume(AudioChannel channel, float volume);   // 0..1, on every voice of that channel
  float channelVolume(AudioChannel channel) const;
  int playingVoiceCount() const;

  const std::deque<VoiceRecord>& record() const;   // Oldest first; the oldest go past kRecordLimit
  void clearRecord();
  static constexpr std::size_t kRecordLimit = 20000;

  // Offline backend: mix this many frames (interleaved stereo at kOutputRate) as the device
  // would, after handing over what the game asked for so far.
  void render(float* stereoOut, int frames);

  void onDraw() override;                    // Advances voices, applies settings, hands over to the mixer
  // In the background (EnteringBackground until EnteredForeground) every voice is muted and the
  // device paused; coming back restores the master volume.
  void onAppEvent(AppEvent e) override;
  // While the game is held behind a service's page (engine.h) the same: muted, the device
  // paused, and the voices standing with the game's clock.
  void onHoldChanged(bool held) override;

  // Used by AudioSource.
  std::uint32_t startVoice(AudioSource& source, const ClipPtr& clip, float volumeScale, bool oneShot);
  void stopVoice(std::uint32_t voice);
  void stopVoicesOf(const AudioSource& source);
  bool voicePlaying(std::uint32_t voice) const;
  float voiceTime(std::uint32_t voice) const;   // Seconds into its clip
  int voiceCountOf(const AudioSource& source) const;
  void addListener(AudioListener& listener);
  void removeListener(const AudioListener& listener);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ob
