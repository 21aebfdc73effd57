// Tween timing shared by every tweener: curves, play direction, styles, delay.
//
// A Tweener is a component that moves a value from a start ("from") to an end ("to") over
// `duration` seconds. Subclasses only say how a 0..1 position becomes their value (onTween);
// this header owns the timing, so other services build their own tweeners on it (the
// renderer's camera field-of-view tweener does).
//
// Playing is the component's enabled state: an enabled tweener on an active object advances
// every frame, in its current direction, and a tweener that finishes a Once run disables
// itself. By default it runs on unscaled time, so pop-ups animate while the game is frozen at
// time scale 0. Each play that starts from rest waits `delay` seconds first.
//
//   playForward()       run toward the end from where it is now
//   playReverse()       run toward the start from where it is now
//   resetToBeginning()  jump to the start of the current direction and show it (stays as enabled as it was)
//   restart()           resetToBeginning() going forward, then playForward(): the whole run again
//
// Styles: Once stops at the end; Loop jumps back to the start and goes on; PingPong turns
// around at each end.
// A subclass implements onTween() (and resolveTarget() when it drives another component); if it
// overrides awake(), onEnable() or update() it calls the Tweener's own first. Curves map the linear position to the eased one; a Custom curve may leave
// 0..1 (an overshoot or a pop that returns to 0) and the value follows it unclamped.
#pragma once
#include <utility>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

namespace ob {

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;    // Slope arriving at the key (value per unit of time)
  float outTangent = 0.0f;   // Slope leaving the key
};

// A small key-frame curve: cubic Hermite between keys, held flat before the first key and
// after the last. Keys must be in increasing time.
class AnimationCurve {
 public:
  std::vector<CurveKey> keys;

  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<CurveKey> k) : keys(std::move(k)) {}
  static AnimationCurve linear(float t0 = 0.0f, float v0 = 0.0f, float t1 = 1.0f, float v1 = 1.0f);
  static AnimationCurve easeInOut(float t0 = 0.0f, float v0 = 0.0f, float t1 = 1.0f, float v1 = 1.0f);
  static AnimationCurve constant(float value);

  float evaluate(float t) const;   // 0 with no keys
  void addKey(float time, float value);   // Inserted in order, with tangents smoothed from its neighbours
};

enum class TweenCurve { Linear, EaseIn, EaseOut, EaseInOut, Custom };
enum class TweenStyle { Once, Loop, PingPong };

float easeTween(TweenCurve curve, const AnimationCurve& custom, float t);   // t 0..1 to the eased position

class Tweener : public Component {
 public:
  float duration = 1.0f;                 // Seconds for one run from start to end, >= 0 (0 jumps)
  float delay = 0.0f;                    // Seconds of waiting when a play starts from rest, >= 0
  TweenCurve curve = TweenCurve::Linear;
  AnimationCurve customCurve = AnimationCurve::linear();   // Used with TweenCurve::Custom
  TweenStyle style = TweenStyle::Once;
  bool ignoreTimeScale = true;           // Real seconds (true) or scaled game seconds (false)
  UiEvent onFinished;                    // Fired when a Once run reaches its end (either direction)

  void playForward() { play(true); }
  void playReverse() { play(false); }
  void play(bool forward);
  void toggle() { play(direction_ < 0.0f); }   // Turn around
  void resetToBeginning();
  void restart();
  void sample(float factor);             // Jump to this linear position (0..1) and show it, without playing

  float factor() const { return factor_; }            // Linear position, 0 at the start, 1 at the end
  float eased() const { return easeTween(curve, customCurve, factor_); }
  bool forward() const { return direction_ > 0.0f; }
  bool isPlaying() const { return isActiveAndEnabled(); }
  void advance(float seconds);           // Move by that much time (update() calls it with the frame time)

  void awake() override;
  void onEnable() override;
  void update() override;

 protected:
  virtual void onTween(float eased) = 0;   // Show the value at this eased position (0 = from, 1 = to)
  virtual void resolveTarget() {}          // Find what the tweener drives (awake, and before use)

 private:
  float factor_ = 0.0f;
  float direction_ = 1.0f;
  float delayLeft_ = 0.0f;                 // Seconds still to wait before moving
};

}  // namespace ob
