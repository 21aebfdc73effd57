// The sound service's game-thread side: voices, their settings each frame, the record, and the
// hand-off to the mixer (mixer_internal.h) on SDL's audio device or offline.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "platform/core/engine_internal.h"
#include "platform/audio/audio.h"
#include "platform/audio/mixer_internal.h"
#include "platform/core/log.h"

namespace ob {
namespace {

// Keeps track of every playing voice in real time on the game thread and turns changes into
// commands for the mixer. A source starts a voice through startVoice(), which adds it to the
// voices and the record and queues its Start. Once a frame onDraw() ends finished voices, advances
// the others, reads their sources' settings again and hands the queued commands over. Without a
// mixer the same bookkeeping runs and no commands are made. Queries work out positions from the
// current time, so they are right between frames too.
constexpr float kMinPitch = 0.05f;
// Pitch is clamped to this range wherever a voice takes it from its source. The lower limit stays
// above 0 because naturalEnd() divides by the pitch.
constexpr float kMaxPitch = 4.0f;
constexpr float kMinDistance = 0.01f;   // Metres; below this a source counts as at the listener
constexpr Uint16 kDeviceFrames = 512;   // Per callback: about 11 ms at 48 kHz

// Voice ids are never reused within an engine, so a source's stale id never names another voice.
struct VoiceIds {
  // Starts at 1 because 0 stands for no voice, both as the result of startVoice() and in a
  // source's main_.
  std::uint32_t next = 1;
};

double now() { return Engine::currentOrNull() ? Time::unscaledTime() : 0.0; }

// Distance attenuation, 0..1.
float attenuation(Rolloff rolloff, float minDistance, float maxDistance, float distance) {
  // Both limits are put in order first, so that the clamp has a valid range and d is never 0,
  // whatever the source has set.
  const float lo = std::max(minDistance, kMinDistance);
  const float hi = std::max(maxDistance, lo);
  const float d = clamp(distance, lo, hi);
  // With minimum 1 and maximum 11, a distance of 6 gives (11 - 6) / 10 = 0.5. Equal limits would
  // divide by zero and give full volume instead.
  if (rolloff == Rolloff::Linear) return hi > lo ? (hi - d) / (hi - lo) : 1.0f;
  // With a minimum of 1, a distance of 4 gives 0.25. Since d stops at the maximum, the sound gets
  // no quieter beyond it.
  return lo / d;
}

}  // namespace

struct AudioSystem::Impl {
  struct Voice {
    std::uint32_t id = 0;
    Ref<AudioSource> source;
    ClipPtr clip;
    float volumeScale = 1.0f;
    bool oneShot = false;
    bool loop = false;
    float pitch = 1.0f;
    // Belongs together with `at`: the position at time t is clipSeconds + (t - at) * pitch. Change
    // both together, as advance() does.
    double clipSeconds = 0.0;    // Position in the clip at `at`
    double at = 0.0;             // Real time of that position
    std::uint64_t serial = 0;    // Its record entry
    bool sent = false;           // The mixer has been told to start it
    // The values last queued for the mixer; refresh() compares against them and queues a Set only
    // when something differs.
    float sentLeft = 0.0f;
    float sentRight = 0.0f;
    float sentPitch = 1.0f;
    bool sentLoop = false;
  };

  AudioBackend backend = AudioBackend::Headless;
  SDL_AudioDeviceID device = 0;
  std::unique_ptr<Mixer> mixer;                             // Device and offline backends
  float master = 1.0f;
  bool inBackground = false;                                // Muted until the app returns
  bool held = false;                                        // Muted while the game is held
  std::array<float, kAudioChannels> channelVolumes{1.0f, 1.0f};   // By AudioChannel
  std::vector<Voice> voices;
  std::vector<Ref<AudioListener>> listeners;
  std::deque<VoiceRecord> record;
  std::uint64_t recordBase = 0;                             // Serial of record.front()
  std::uint64_t nextSerial = 0;
  // Order matters: a voice's Start must reach the mixer before its Set or Stop, so new commands go
  // at the end and leave from the front.
  std::vector<MixCommand> pending;                          // Not yet taken by the queue
  std::unordered_map<std::uint32_t, ClipPtr> retained;      // Clips the mixer may be reading
  bool notedNoListener = false;

  bool silenced() const { return inBackground || held; }
  // Every voice muted or back at once, and the device paused or going again.
  void applySilence() {
    // Muting works by working out the gains again, which queues the changes; they are then handed
    // over at once instead of waiting for the next onDraw(). Voices whose source is gone are
    // skipped because refresh() reads the source.
    for (Voice& v : voices)
      if (v.source) refresh(v, listener());
    handOver();
    if (device != 0) SDL_PauseAudioDevice(device, silenced() ? 1 : 0);
  }

  VoiceRecord* recordOf(const Voice& v) {
    // The entry may have been dropped by the record limit or clearRecord() while the voice plays
    // on, so callers must expect null. With recordBase 100, serial 103 is entry 3 and serial 99 is
    // gone. The first test also keeps the unsigned subtraction from wrapping.
    if (v.serial < recordBase || v.serial - recordBase >= record.size()) return nullptr;
    return &record[static_cast<std::size_t>(v.serial - recordBase)];
  }

  // The voice's position at time t, and whether it has run out by then.
  bool ranOutBy(const Voice& v, double t) const {
    // A looping clip of length 0 does not count as endless, so it falls through and has run out at
    // once.
    if (v.loop && v.clip->length() > 0.0f) return false;
    return v.clipSeconds + (t - v.at) * v.pitch >= v.clip->length();
  }
  // Independent of when the frame notices. A 3 s clip at position 1 at time 10 with pitch 2 ends
  // at 10 + (3 - 1) / 2 = 11.
  double naturalEnd(const Voice& v) const { return v.at + (v.clip->length() - v.clipSeconds) / v.pitch; }

  void advance(Voice& v, double t) {
    // Moves the reference point up to t, so a pitch that refresh() reads afterwards applies from t
    // on and does not alter the time already played. A 2 s loop at position 4.5 wraps to 0.5.
    v.clipSeconds += (t - v.at) * v.pitch;
    const double length = v.clip->length();
    if (v.loop && length > 0.0) v.clipSeconds = std::fmod(v.clipSeconds, length);
    v.at = t;
  }

  // Ends voice i: at its natural end if it ran out by t, else at t (then the mixer is told).
  void end(std::size_t i, double t) {
    Voice& v = voices[i];
    // Worked out before the erase, which leaves v dangling.
    const bool ranOut = ranOutBy(v, t);
    if (VoiceRecord* r = recordOf(v)) r->endTime = ranOut ? naturalEnd(v) : t;
    // Only a voice cut short needs a Stop. Its clip stays in `retained` until the mixer releases
    // it, as the mixer may still be reading the samples.
    if (v.sent && !ranOut) pending.push_back({MixCommand::Type::Stop, v.id});
    voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // The first active listener in order of registration wins; entries whose component is gone are
  // passed over.
  const AudioListener* listener() const {
    for (const Ref<AudioListener>& l : listeners)
      if (l && l->isActiveAndEnabled()) return l.get();
    return nullptr;
  }

  // Reads the source's settings into the voice and its record; tells the mixer what changed.
  void refresh(Voice& v, const AudioListener* ear) {
    const AudioSource& s = *v.source;
    v.pitch = clamp(s.pitch, kMinPitch, kMaxPitch);
    // Follows the source while playing: once loop is cleared, the voice runs out at the end of its
    // current pass. One-shots keep the false they started with.
    if (!v.oneShot) v.loop = s.loop;
    const float volume = clamp01(s.volume) * clamp01(v.volumeScale);
    // The record keeps `volume` apart from this, so a muted voice still shows its own volume
    // beside a gain of 0. Volume 0.8 with master 0.5 and channel 0.5 gives 0.2.
    float gain = s.mute ? 0.0f : volume * (silenced() ? 0.0f : master) * channelVolumes[static_cast<std::size_t>(s.channel)];
    float pan = 0.0f;
    const float blend = clamp01(s.spatialBlend);
    if (blend > 0.0f && ear) {
      const Vec3 offset = s.transform().position() - ear->transform().position();
      const float d = offset.length();
      // The blend mixes between no attenuation and full attenuation: an attenuation of 0.25 at
      // blend 0.5 multiplies the gain by 0.625.
      gain *= lerp(1.0f, attenuation(s.rolloff, s.minDistance, s.maxDistance, d), blend);
      // The direction is offset / d, so a source practically at the listener stays centred instead
      // of dividing by nearly 0. Straight to the right gives a pan of blend, straight ahead gives
      // 0.
      if (d > kMinDistance) pan = blend * clamp(dot(offset / d, ear->transform().right()), -1.0f, 1.0f);
    } else if (blend > 0.0f && !notedNoListener) {
      notedNoListener = true;
      log::info("audio: no active AudioListener; 3D sources play as 2D");
    }
    if (VoiceRecord* r = recordOf(v)) {
      r->volume = volume;
      r->gain = gain;
      r->pan = pan;
      r->loop = v.loop;
    }
    // Comes after the record update, so the headless backend still records volume, gain and pan.
    if (!mixer) return;
    // Panning only lowers the far side: pan 0 leaves both at full gain, and pan 0.5 gives half on
    // the left and full on the right.
    const float left = gain * std::min(1.0f, 1.0f - pan);
    const float right = gain * std::min(1.0f, 1.0f + pan);
    if (!v.sent) {
      const AudioClip& c = *v.clip;
      pending.push_back({MixCommand::Type::Start, v.id, c.samples().data(), c.frames(), c.channels(), c.sampleRate(),
                         left, right, v.pitch, v.loop});
      // The Start command carries a bare pointer to the samples, so this shared pointer has to
      // keep them alive even after the voice has been erased.
      retained[v.id] = v.clip;
      v.sent = true;
    } else if (left != v.sentLeft || right != v.sentRight || v.pitch != v.sentPitch || v.loop != v.sentLoop) {
      pending.push_back({MixCommand::Type::Set, v.id, nullptr, 0, 1, 0, left, right, v.pitch, v.loop});
    }
    v.sentLeft = left;
    v.sentRight = right;
    v.sentPitch = v.pitch;
    v.sentLoop = v.loop;
  }

  // Hands queued commands to the mixer in order, as far as the queue takes them, and lets go of
  // the clips the mixer has finished with.
  void handOver() {
    if (!mixer) return;
    // Stops at the first command the queue refuses. That one and those behind it stay in
    // `pending`, in order, for the next call.
    std::size_t taken = 0;
    while (taken < pending.size() && mixer->send(pending[taken])) ++taken;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(taken));
    std::uint32_t done = 0;
    while (mixer->takeReleased(done)) retained.erase(done);
  }

  // Returns voices.size() when the id is unknown, so callers compare against the size before
  // indexing.
  std::size_t find(std::uint32_t id) const {
    for (std::size_t i = 0; i < voices.size(); ++i)
      if (voices[i].id == id) return i;
    return voices.size();
  }

  // On either failure the mixer stays empty, device stays 0 and backend stays Headless, which is
  // all the rest needs to carry on silently.
  void openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log::warning("audio: no sound device (%s); playing silently", SDL_GetError());
      return;
    }
    mixer = std::make_unique<Mixer>(kOutputRate);
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &Mixer::sdlCallback;
    // The callback gets a bare pointer to the mixer, so the device must be closed before the mixer
    // is destroyed; the destructor of AudioSystem does this.
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // Only the rate may differ from the request; SDL converts format and channel count itself. The
    // mixer therefore takes its rate from have.freq below.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
      log::warning("audio: cannot open the sound device (%s); playing silently", SDL_GetError());
      mixer.reset();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    mixer->setOutputRate(have.freq);   // The device is still paused: nothing mixes yet
    backend = AudioBackend::Device;
    log::info("audio: %s at %d Hz", SDL_GetCurrentAudioDriver(), have.freq);
    SDL_PauseAudioDevice(device, 0);
  }
};

// ---- The service ----

AudioSystem::AudioSystem(AudioBackend wanted) : impl_(std::make_unique<Impl>()) {
  if (wanted == AudioBackend::Device) impl_->openDevice();
  if (wanted == AudioBackend::Offline) {
    impl_->mixer = std::make_unique<Mixer>(kOutputRate);
    impl_->backend = AudioBackend::Offline;
  }
}

AudioSystem::~AudioSystem() {
  if (impl_->device != 0) {
    SDL_CloseAudioDevice(impl_->device);   // Waits for the audio thread to leave the mixer
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

AudioBackend AudioSystem::backend() const { return impl_->backend; }
// Voices already playing take the new value at their next refresh(), normally in the next
// onDraw().
void AudioSystem::setMasterVolume(float volume) { impl_->master = clamp01(volume); }
float AudioSystem::masterVolume() const { return impl_->master; }
void AudioSystem::setChannelVolume(AudioChannel channel, float volume) {
  impl_->channelVolumes[static_cast<std::size_t>(channel)] = clamp01(volume);
}
float AudioSystem::channelVolume(AudioChannel channel) const {
  return impl_->channelVolumes[static_cast<std::size_t>(channel)];
}
const std::deque<VoiceRecord>& AudioSystem::record() const { return impl_->record; }

void AudioSystem::clearRecord() {
  // Keeps recordBase + record.size() equal to nextSerial, so the next voice finds its entry.
  // Voices still playing lose theirs, and recordOf() returns null for them.
  impl_->recordBase += impl_->record.size();
  impl_->record.clear();
}

int AudioSystem::playingVoiceCount() const {
  const double t = now();
  return static_cast<int>(std::count_if(impl_->voices.begin(), impl_->voices.end(),
                                        [&](const Impl::Voice& v) { return !impl_->ranOutBy(v, t); }));
}

void AudioSystem::render(float* stereoOut, int frames) {
  if (!impl_->mixer || impl_->backend != AudioBackend::Offline) {
    std::fill(stereoOut, stereoOut + 2 * frames, 0.0f);
    return;
  }
  // The first hand-over lets this mix include everything asked for so far; the second collects the
  // voices that finished during it and lets go of their clips.
  impl_->handOver();
  impl_->mixer->mix(stereoOut, frames);
  impl_->handOver();
}

void AudioSystem::onDraw() {
  Impl& m = *impl_;
  const double t = now();
  // Runs backwards because end() erases the voice at i. The source is tested for existence before
  // it is asked whether it is active.
  for (std::size_t i = m.voices.size(); i-- > 0;) {
    Impl::Voice& v = m.voices[i];
    if (!v.source || !v.source->isActiveAndEnabled() || m.ranOutBy(v, t)) m.end(i, t);
    else m.advance(v, t);
  }
  const AudioListener* ear = m.listener();
  // May use v.source without a test, since the loop above has removed the voices whose source is
  // gone.
  const bool spatial = std::any_of(m.voices.begin(), m.voices.end(), [](const Impl::Voice& v) { return v.source->spatialBlend > 0.0f; });
  if (!ear && spatial) {   // A listener made before this system was added registers here
    if (AudioListener* found = findComponent<AudioListener>()) {
      addListener(*found);
      ear = found;
    }
  }
  // Comes after advance(), so new settings count from this frame's time on, and after the listener
  // search, so a listener just found is heard in the same frame.
  for (Impl::Voice& v : m.voices) m.refresh(v, ear);
  m.handOver();
}

// In the background every voice is silent at once, whether or not frames go on; the player's
// master volume comes back with the app.
void AudioSystem::onAppEvent(AppEvent e) {
  if (e != AppEvent::EnteringBackground && e != AppEvent::EnteredForeground) return;
  impl_->inBackground = e == AppEvent::EnteringBackground;
  impl_->applySilence();
}

void AudioSystem::onHoldChanged(bool held) {
  impl_->held = held;
  impl_->applySilence();
}

std::uint32_t AudioSystem::startVoice(AudioSource& source, const ClipPtr& clip, float volumeScale, bool oneShot) {
  if (!clip) return 0;
  Impl& m = *impl_;
  const double t = now();
  Impl::Voice v;
  v.id = detail::engineState<VoiceIds>().next++;
  v.source = &source;
  v.clip = clip;
  v.volumeScale = volumeScale;
  v.oneShot = oneShot;
  v.loop = !oneShot && source.loop;
  v.pitch = clamp(source.pitch, kMinPitch, kMaxPitch);
  v.at = t;
  // Must be taken together with the push to the record below, as the serial is what locates the
  // entry.
  v.serial = m.nextSerial++;
  VoiceRecord r;
  r.voice = v.id;
  r.clip = clip->name();
  r.source = source.gameObject().name;
  r.startTime = t;
  r.oneShot = oneShot;
  m.record.push_back(std::move(r));
  // The oldest entries go even if their voice is still playing; recordBase moves along so that the
  // remaining serials still point to the right entries.
  while (m.record.size() > kRecordLimit) {
    m.record.pop_front();
    ++m.recordBase;
  }
  m.voices.push_back(std::move(v));
  // Fills in the record's volume, gain and pan and queues the Start at once. It needs the entry
  // and the voice in place, and the mixer hears of it at the next hand-over.
  m.refresh(m.voices.back(), m.listener());
  return m.voices.back().id;
}

// An id of a voice that has already ended is simply not found, so a source may pass a stale one.
void AudioSystem::stopVoice(std::uint32_t voice) {
  const std::size_t i = impl_->find(voice);
  if (i < impl_->voices.size()) impl_->end(i, now());
}

void AudioSystem::stopVoicesOf(const AudioSource& source) {
  const double t = now();
  for (std::size_t i = impl_->voices.size(); i-- > 0;)
    if (impl_->voices[i].source.get() == &source) impl_->end(i, t);
}

// A voice that has run out counts as stopped even before onDraw() removes it.
bool AudioSystem::voicePlaying(std::uint32_t voice) const {
  const std::size_t i = impl_->find(voice);
  return i < impl_->voices.size() && !impl_->ranOutBy(impl_->voices[i], now());
}

float AudioSystem::voiceTime(std::uint32_t voice) const {
  const std::size_t i = impl_->find(voice);
  if (i >= impl_->voices.size()) return 0.0f;
  const Impl::Voice& v = impl_->voices[i];
  const double t = now();
  if (impl_->ranOutBy(v, t)) return 0.0f;
  const double at = v.clipSeconds + (t - v.at) * v.pitch;
  const double length = v.clip->length();
  return static_cast<float>(v.loop && length > 0.0 ? std::fmod(at, length) : at);
}

int AudioSystem::voiceCountOf(const AudioSource& source) const {
  const double t = now();
  return static_cast<int>(std::count_if(impl_->voices.begin(), impl_->voices.end(), [&](const Impl::Voice& v) {
    return v.source.get() == &source && !impl_->ranOutBy(v, t);
  }));
}

// Ignores a listener that is already there, as both its onEnable() and the search in onDraw() can
// register it.
void AudioSystem::addListener(AudioListener& listener) {
  for (const Ref<AudioListener>& l : impl_->listeners)
    if (l.get() == &listener) return;
  impl_->listeners.emplace_back(&listener);
}

// Also clears out entries whose listener no longer exists.
void AudioSystem::removeListener(const AudioListener& listener) {
  std::erase_if(impl_->listeners, [&](const Ref<AudioListener>& l) { return !l || l.get() == &listener; });
}

// ---- Components ----

namespace {
AudioSystem* audioSystem(bool warnIfMissing) {
  AudioSystem* a = detail::runningSystem<AudioSystem>();
  // warnIfMissing is tested before firstTime(), so a quiet query does not use up the single
  // warning.
  if (!a && warnIfMissing && firstTime("audio without AudioSystem")) {
    log::warning("audio: no AudioSystem running; sounds are not played");
  }
  return a;
}
}  // namespace

void AudioSource::play() {
  AudioSystem* a = audioSystem(true);
  if (!a) return;
  // Ends the previous voice before the checks below, so play() without a clip or on an inactive
  // source still stops what was playing.
  if (main_.get()) a->stopVoice(main_.get());
  main_.get() = 0;
  if (!clip || !isActiveAndEnabled() || gameObject().isTemplate()) return;
  main_.get() = a->startVoice(*this, clip, 1.0f, false);
}

// Leaves main_ alone, so isPlaying() and time() keep describing the voice of play().
void AudioSource::playOneShot(const ClipPtr& oneShot, float volumeScale) {
  AudioSystem* a = audioSystem(true);
  if (!a || !oneShot || !isActiveAndEnabled() || gameObject().isTemplate()) return;
  a->startVoice(*this, oneShot, volumeScale, true);
}

void AudioSource::stop() {
  if (AudioSystem* a = audioSystem(false)) a->stopVoicesOf(*this);
  main_.get() = 0;
}

// main_ may still hold the id of a voice that ran out; voicePlaying() answers false for it.
bool AudioSource::isPlaying() const {
  const AudioSystem* a = audioSystem(false);
  return a && main_.get() && a->voicePlaying(main_.get());
}

int AudioSource::voiceCount() const {
  const AudioSystem* a = audioSystem(false);
  return a ? a->voiceCountOf(*this) : 0;
}

float AudioSource::time() const {
  const AudioSystem* a = audioSystem(false);
  return a && main_.get() ? a->voiceTime(main_.get()) : 0.0f;
}

void AudioSource::onEnable() {
  if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

// When no system is running yet nothing is registered; onDraw() finds the listener later, once a
// 3D source plays.
void AudioListener::onEnable() {
  if (AudioSystem* a = audioSystem(false)) a->addListener(*this);
}

void AudioListener::onDisable() {
  if (AudioSystem* a = audioSystem(false)) a->removeListener(*this);
}

}  // namespace ob
