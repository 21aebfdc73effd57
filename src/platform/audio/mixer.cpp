// The audio thread's side of the sound service: commands in, voices mixed, finished voices out.
#include <algorithm>
#include <cmath>

#include "platform/audio/mixer_internal.h"

namespace ob {

Mixer::Voice* Mixer::find(std::uint32_t id) {
  for (Voice& v : voices_)
    if (v.active && v.id == id) return &v;
  return nullptr;
}

// Frees the slot for a later Start and reports the id to the game thread. If the released queue is
// full, releasePending keeps the slot and its id reserved, and mix() tries the push again in later
// buffers.
void Mixer::release(Voice& v) {
  v.active = false;
  v.stopping = false;
  v.releasePending = !released_.push(v.id);
}

void Mixer::apply(const MixCommand& c) {
  switch (c.type) {
    case MixCommand::Type::Start: {
      Voice* slot = nullptr;
      for (Voice& v : voices_)
        if (!v.active && !v.releasePending) {
          slot = &v;
          break;
        }
      if (!slot) {   // Every voice busy: this one stays silent, and goes straight back
        released_.push(c.voice);
        return;
      }
      Voice& v = *slot;
      // Wipes what the slot's previous voice left, so position starts at 0. The gains below start
      // at their targets, so a new voice has no fade-in.
      v = Voice{};
      v.active = true;
      v.id = c.voice;
      v.samples = c.samples;
      v.frames = c.frames;
      v.channels = c.channels == 2 ? 2 : 1;
      v.rateRatio = static_cast<double>(c.sampleRate) / static_cast<double>(rate_);
      v.pitch = c.pitch;
      v.gainLeft = v.targetLeft = c.gainLeft;
      v.gainRight = v.targetRight = c.gainRight;
      v.loop = c.loop;
      if (v.frames <= 0 || !v.samples) release(v);
      return;
    }
    case MixCommand::Type::Set: {
      Voice* v = find(c.voice);
      // A stopping voice ignores Set, since new targets would lift the gain it is fading to zero.
      if (!v || v->stopping) return;
      v->targetLeft = c.gainLeft;
      v->targetRight = c.gainRight;
      v->pitch = c.pitch;
      v->loop = c.loop;
      return;
    }
    case MixCommand::Type::Stop: {
      Voice* v = find(c.voice);
      if (!v) return;   // Already ran out
      v->stopping = true;
      v->loop = false;
      v->targetLeft = v->targetRight = 0.0f;
      return;
    }
  }
}

void Mixer::mixVoice(Voice& v, float* out, int frames) {
  // Clip frames advanced per output frame: a 24000 Hz clip at 48000 Hz output with pitch 1.5 gives
  // 0.5 * 1.5 = 0.75.
  const double step = v.rateRatio * static_cast<double>(v.pitch);
  const int ramp = std::min(frames, kRampFrames);
  const float fromLeft = v.gainLeft;
  const float fromRight = v.gainRight;
  const float deltaLeft = v.targetLeft - fromLeft;
  const float deltaRight = v.targetRight - fromRight;
  const float* s = v.samples;
  bool ranOut = false;
  int i = 0;
  for (; i < frames; ++i) {
    if (v.position >= v.frames) {
      if (!v.loop) {
        ranOut = true;
        break;
      }
      // Keeps the fraction past the end so the loop does not drift: with 100 frames, position
      // 100.5 becomes 0.5.
      v.position = std::fmod(v.position, static_cast<double>(v.frames));
    }
    // Reaches exactly 1 on the ramp's last frame. A buffer shorter than kRampFrames ramps over its
    // whole length, so the glide fits in one buffer.
    const float t = i < ramp ? static_cast<float>(i + 1) / static_cast<float>(ramp) : 1.0f;
    const float gl = fromLeft + deltaLeft * t;
    const float gr = fromRight + deltaRight * t;
    const int i0 = static_cast<int>(v.position);
    // The neighbour to interpolate toward. Past the last frame it is frame 0 when looping, else
    // the last frame itself, so the read stays inside the clip.
    const int i1 = i0 + 1 < v.frames ? i0 + 1 : (v.loop ? 0 : i0);
    const float frac = static_cast<float>(v.position - i0);
    if (v.channels == 1) {
      const float x = s[i0] + (s[i1] - s[i0]) * frac;
      out[2 * i] += x * gl;
      out[2 * i + 1] += x * gr;
    } else {
      const float l = s[2 * i0] + (s[2 * i1] - s[2 * i0]) * frac;
      const float r = s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * frac;
      out[2 * i] += l * gl;
      out[2 * i + 1] += r * gr;
    }
    v.position += step;
  }
  if (!v.loop && v.position >= v.frames) ranOut = true;   // The last sample went out in this buffer
  v.gainLeft = v.targetLeft;
  v.gainRight = v.targetRight;
  if (ranOut || (v.stopping && i >= ramp)) release(v);
}

void Mixer::mix(float* out, int frames) {
  // Queued commands are applied before any mixing, so they take effect in this buffer.
  MixCommand c;
  while (commands_.pop(c)) apply(c);
  std::fill(out, out + 2 * frames, 0.0f);
  for (Voice& v : voices_) {
    if (v.releasePending) {
      v.releasePending = !released_.push(v.id);
      continue;
    }
    if (v.active) mixVoice(v, out, frames);
  }
  // Clamped only after the voices are summed: 0.8 + 0.7 - 0.6 gives 0.9, where clamping the
  // running sum would give 0.4.
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::sdlCallback(void* mixer, std::uint8_t* stream, int bytes) {
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  static_cast<Mixer*>(mixer)->mix(reinterpret_cast<float*>(stream), frames);
}

int Mixer::activeVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

}  // namespace ob
