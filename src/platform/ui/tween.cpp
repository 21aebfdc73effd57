/*
 * Turns elapsed seconds into a linear 0..1 position, eases it and hands the result to the
 * subclass. advance() uses up the delay, moves the position by direction and duration, applies the
 * style, then calls resolveTarget() and onTween() in that order, so a subclass has looked for its
 * target before it shows a value. resetToBeginning() and sample() end with the same two calls but
 * let no time pass. Curve evaluation relies on keys sorted by time, an order addKey() keeps.
 */
#include "platform/ui/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"

namespace ob {

// ---- AnimationCurve ----

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

// Zero slopes at both keys make the value start and stop gently: with the default 0 to 1 range, t
// = 0.25 gives 3/16 - 2/64 = 0.156.
AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::constant(float value) { return AnimationCurve({{0.0f, value, 0.0f, 0.0f}}); }

float AnimationCurve::evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The checks above leave t strictly between the first and last key times, so the key found has a
  // predecessor and is not end().
  const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
  const CurveKey& k1 = *next;
  const CurveKey& k0 = *(next - 1);
  const float span = k1.time - k0.time;
  if (span <= 0.0f) return k1.value;
  const float s = (t - k0.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs 0..1 over the span, so they are multiplied
  // by span.
  return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

void AnimationCurve::addKey(float time, float value) {
  const auto at = std::upper_bound(keys.begin(), keys.end(), time, [](float x, const CurveKey& k) { return x < k.time; });
  const auto it = keys.insert(at, CurveKey{time, value, 0.0f, 0.0f});
  const std::size_t i = static_cast<std::size_t>(it - keys.begin());
  // Neighbours are looked up after the insert, which may have moved the vector's storage.
  const CurveKey* prev = i > 0 ? &keys[i - 1] : nullptr;
  const CurveKey* next = i + 1 < keys.size() ? &keys[i + 1] : nullptr;
  float slope = 0.0f;
  // An inner key takes the slope between its neighbours, whatever its own value: between (0, 0)
  // and (2, 4) it gets 2. The neighbours' own tangents stay as they were.
  if (prev && next && next->time > prev->time) slope = (next->value - prev->value) / (next->time - prev->time);
  else if (prev && time > prev->time) slope = (value - prev->value) / (time - prev->time);
  else if (next && next->time > time) slope = (next->value - value) / (next->time - time);
  keys[i].inTangent = slope;
  keys[i].outTangent = slope;
}

float easeTween(TweenCurve curve, const AnimationCurve& custom, float t) {
  switch (curve) {
    case TweenCurve::Linear: return t;
    case TweenCurve::EaseIn: return t * t;
    case TweenCurve::EaseOut: return 1.0f - (1.0f - t) * (1.0f - t);
    case TweenCurve::EaseInOut: return t * t * (3.0f - 2.0f * t);
    case TweenCurve::Custom: return custom.evaluate(t);
  }
  return t;
}

// ---- Tweener ----

void Tweener::play(bool forwardDirection) {
  direction_ = forwardDirection ? 1.0f : -1.0f;
  if (!enabled()) setEnabled(true);   // onEnable arms the delay
}

void Tweener::resetToBeginning() {
  factor_ = direction_ > 0.0f ? 0.0f : 1.0f;
  delayLeft_ = delay;
  resolveTarget();
  onTween(eased());
}

void Tweener::restart() {
  // Set first, because resetToBeginning() picks its end from the direction.
  direction_ = 1.0f;
  resetToBeginning();
  play(true);
}

void Tweener::sample(float f) {
  factor_ = clamp01(f);
  resolveTarget();
  onTween(eased());
}

void Tweener::advance(float seconds) {
  if (delayLeft_ > 0.0f) {
    delayLeft_ -= seconds;
    if (delayLeft_ > 0.0f) return;
    // With 0.1 s left and a 0.25 s frame, delayLeft_ is now -0.15, so the tween moves by 0.15 s.
    seconds = -delayLeft_;   // What is left of this frame after the wait
    delayLeft_ = 0.0f;
  }
  bool finished = false;
  if (duration <= 0.0f)
    factor_ = direction_ > 0.0f ? 1.0f : 0.0f;
  else
    factor_ += direction_ * seconds / duration;

  switch (style) {
    case TweenStyle::Once:
      // Only the end being headed for finishes the run; a forward run still at 0 after a
      // zero-length frame goes on.
      if (factor_ >= 1.0f) { factor_ = 1.0f; finished = direction_ > 0.0f; }
      if (factor_ <= 0.0f) { factor_ = 0.0f; finished = direction_ < 0.0f; }
      break;
    case TweenStyle::Loop:
      if (duration <= 0.0f) break;
      // floor() wraps both ways: 1.25 becomes 0.25 and -0.25 becomes 0.75.
      if (factor_ > 1.0f || factor_ < 0.0f) factor_ -= std::floor(factor_);
      break;
    case TweenStyle::PingPong:
      if (duration <= 0.0f) break;
      // Each pass reflects at the ends: 1.3 becomes 0.7 heading back, and 2.4 becomes -0.4, then
      // 0.4 heading forward. The guard bounds the work for a very long frame, and the clamp below
      // settles what remains.
      for (int guard = 0; guard < 8 && (factor_ > 1.0f || factor_ < 0.0f); ++guard) {
        if (factor_ > 1.0f) { factor_ = 2.0f - factor_; direction_ = -1.0f; }
        if (factor_ < 0.0f) { factor_ = -factor_; direction_ = 1.0f; }
      }
      factor_ = clamp01(factor_);
      break;
  }
  resolveTarget();
  onTween(eased());
  if (finished) {
    // Disabled before the event, so a handler that plays the tweener again leaves it running.
    setEnabled(false);
    onFinished.invoke(*this);
  }
}

void Tweener::awake() {
  resolveTarget();
  onFinished.validate(*this, "onFinished");
}

void Tweener::onEnable() { delayLeft_ = delay; }

void Tweener::update() { advance(ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime()); }

}  // namespace ob
