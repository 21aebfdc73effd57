// Animation controllers: parameters, states with clips, transitions, cross-fades and clip events.
//
// The pieces:
//   AnimatorController          an asset built once in code and shared, read-only, by every
//                               Animator that plays it (copies of a component share it).
//   AnimatorControllerBuilder   the way to write one: a gun's controller reads in a dozen lines.
//   Animator                    the component on a scene object: parameter values, the running
//                               state, the cross-fade in progress. Clip events call operations by
//                               name on its own object (GameObject::sendMessage).
//   AnimationSystem             the service that advances every enabled Animator on an active
//                               object once a frame, in scaled frame time (frozen at time scale 0).
//
// Clips here are timelines only: a length and a loop flag. Nothing is skinned; the renderer poses
// simple models procedurally from the current state, its time and the cross-fade weight.
//
// Time. A state's time is in clip seconds from its start; normalizedTime() = time / clip length.
// It keeps growing past 1 for every clip, like the usual engines: for a looping clip its integer
// part counts the loops played, a clip that does not loop holds its last pose once past 1.
// A state plays at rate = state speed x its speed parameter (if any) x the Animator's speed;
// rates below 0 count as 0 (no reverse playback).
//
// Within one update the animator walks its time budget from one point of interest to the next
// (an event, a loop wrap, an exit time), so large steps lose nothing: every event whose clip time
// is passed fires once, in clip order, also across loop wraps; an exit-time transition leaves at
// its exact point and the rest of the step plays in the destination state.
//
// At each point, in this order:
//   1. Events due at this time fire, in clip order (events at the same time: in the order they
//      were declared). An event whose handler switches the state (play, crossFade) ends the old
//      state's events at once; the rest of the step plays in the new state. Parameters a handler
//      sets are tested in step 2, after every event due at this moment has fired.
//   2. Transitions are tested: first the any-state transitions, then the current state's, each in
//      the order declared; the first that passes is taken. At most one is taken per point.
//   3. The clock moves to the next point or the end of the step.
//
// Transitions. A transition passes when all its conditions hold and, if it has an exit time,
// when that exit time has been reached:
//   - exit time e (normalised) on a looping clip with e < 1: at each point e, 1 + e, 2 + e, ...
//     as the clip passes it (only at that moment; conditions false then wait for the next loop);
//   - otherwise (clip does not loop, or e >= 1): from normalised time e on, at every point.
// A transition with neither conditions nor an exit time is a content error and is dropped.
// Triggers are consumed by the transition they fire (every trigger among its conditions resets);
// a trigger that no transition takes stays set until one does or resetTrigger() clears it.
// An any-state transition is never taken into the state that is already current.
// Transitions are tested during a cross-fade too (from the state being faded in).
//
// Cross-fades. A transition with a fade of d > 0 seconds, or crossFade(name, d), starts the
// destination at once: it becomes the current state, plays and fires its events from its start.
// The state being left becomes the previous state: it keeps playing (for the pose) while its
// weight falls from 1 to 0 over d seconds of animator time (frame time x the Animator's speed,
// whatever the state speeds), but its events stop when the fade begins. A new cross-fade during
// a running one cuts it: the state that was fading in becomes the previous state.
// A fade of 0 switches straight over, as play() does.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace ob {

class AnimationSystem;

enum class AnimatorParameterType { Trigger, Bool, Float, Int };

// How a condition tests its parameter. If / IfNot: bools and triggers (triggers: If only).
// Greater, Less, Equals, NotEqual: floats and ints, against the condition's threshold.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;       // Triggers start unset
};

struct AnimatorCondition {
  int parameter = -1;             // Index into AnimatorController::parameters()
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.0f;         // For the number modes
};

// A message sent to the Animator's object when the clip passes timeSeconds.
struct AnimatorEvent {
  float timeSeconds = 0.0f;       // Clip seconds, 0 <= time <= clip length
  std::string message;            // Operation name, as in the components' messages() tables
};

struct AnimatorState {
  std::string name;
  float lengthSeconds = 1.0f;     // Clip length, > 0
  bool loop = false;
  float speed = 1.0f;             // Playback rate multiplier, >= 0
  int speedParameter = -1;        // Float parameter multiplying the speed, or -1
  std::vector<AnimatorEvent> events;   // Sorted by time (stable: declaration order at equal times)
  std::vector<int> transitions;        // Indices into AnimatorController::transitions(), in order
};

struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;           // State index, or kAnyState
  int to = -1;                    // State index
  std::vector<AnimatorCondition> conditions;   // All must hold
  bool hasExitTime = false;
  float exitTime = 1.0f;          // Normalised time of the source state, >= 0
  float fadeSeconds = 0.0f;       // Cross-fade length in seconds, >= 0 (0: switch straight over)
};

// The shared, read-only controller asset. Build it with AnimatorControllerBuilder.
class AnimatorController {
 public:
  const std::string& name() const { return name_; }
  const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorState>& states() const { return states_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  const std::vector<int>& anyStateTransitions() const { return anyState_; }   // Indices, in order
  int defaultState() const { return defaultState_; }   // -1 only for a controller without states
  int parameterIndex(std::string_view name) const;     // -1 if absent
  int stateIndex(std::string_view name) const;         // -1 if absent

 private:
  friend class AnimatorControllerBuilder;
  std::string name_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorState> states_;
  std::vector<AnimatorTransition> transitions_;
  std::vector<int> anyState_;
  int defaultState_ = -1;
};

// Writes a controller. Calls after state() apply to that state; calls after transitionTo() or
// anyStateTo() apply to that transition. Names are resolved in build(), so a transition may name
// a state declared further down. Mistakes in names and values are content errors, reported once
// each by build() (as contentError while a world runs, else as a warning); the faulty piece is
// dropped or clamped and the rest of the controller works.
//
//   auto glock = AnimatorControllerBuilder("Glock")
//       .floatParameter("ReloadSpeed", 1.0f).boolParameter("IsEmpty")
//       .state("FPSHand|Stand", 2.0f).looping()
//       .state("FPSHand|Fire", 0.25f).transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.05f)
//       .state("FPSHand|Reload", 2.0f).speedParameter("ReloadSpeed")
//           .event(0.3f, "OnMagOut").event(1.1f, "OnMagIn").event(1.9f, "OnReloadEnd")
//           .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.1f)
//       .defaultState("FPSHand|Stand")
//       .build();
class AnimatorControllerBuilder {
 public:
  explicit AnimatorControllerBuilder(std::string controllerName);

  // Parameters with their defaults.
  AnimatorControllerBuilder& triggerParameter(std::string name);
  AnimatorControllerBuilder& boolParameter(std::string name, bool value = false);
  AnimatorControllerBuilder& floatParameter(std::string name, float value = 0.0f);
  AnimatorControllerBuilder& intParameter(std::string name, int value = 0);

  // A state and its clip (seconds, > 0); the first state declared is the default one.
  AnimatorControllerBuilder& state(std::string name, float clipSeconds);
  AnimatorControllerBuilder& looping();                                  // The clip loops
  AnimatorControllerBuilder& speed(float multiplier);                    // >= 0, default 1
  AnimatorControllerBuilder& speedParameter(std::string floatParameter); // Multiplies the speed
  AnimatorControllerBuilder& event(float clipSeconds, std::string message);   // 0 <= seconds <= clip
  AnimatorControllerBuilder& defaultState(std::string name);

  // Transitions from the last state, or from any state.
  AnimatorControllerBuilder& transitionTo(std::string state);
  AnimatorControllerBuilder& anyStateTo(std::string state);
  AnimatorControllerBuilder& exitTime(float normalized);                 // >= 0; 1 = the clip's end
  AnimatorControllerBuilder& fade(float seconds);                        // >= 0
  AnimatorControllerBuilder& when(std::string boolOrTrigger);            // If: set / true
  AnimatorControllerBuilder& whenNot(std::string boolParameter);         // IfNot: false
  AnimatorControllerBuilder& when(std::string numberParameter, AnimatorConditionMode mode, float threshold);

  std::shared_ptr<const AnimatorController> build() const;

 private:
  struct PendingCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
  };
  struct PendingTransition {
    int from = AnimatorTransition::kAnyState;
    std::string to;
    std::vector<PendingCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    float fadeSeconds = 0.0f;
  };
  struct PendingState {
    AnimatorState state;
    std::string speedParameter;
  };
  // The steps of build(), in order; each reports what it has to correct or drop.
  void addParameters(AnimatorController& c) const;
  std::vector<int> addStates(AnimatorController& c) const;   // The controller index of each builder state
  void addTransitions(AnimatorController& c, const std::vector<int>& stateOf) const;
  bool resolveConditions(const AnimatorController& c, const PendingTransition& pt, const std::string& what,
                         AnimatorTransition& t) const;
  void chooseDefaultState(AnimatorController& c) const;
  void problem(const std::string& text) const;

  std::string name_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<PendingState> states_;
  std::vector<PendingTransition> transitions_;
  std::string defaultState_;
  int lastState_ = -1;
  int lastTransition_ = -1;
};

// Advances the registered animators. Add it to the engine (engine.addSystem) before objects with
// an Animator are enabled. Animators enabled during an update start advancing at the next frame.
class AnimationSystem : public System {
 public:
  AnimationSystem();
  AnimationSystem(const AnimationSystem&) = delete;
  ~AnimationSystem() override;

  void onUpdate(float dtSeconds) override;        // Scaled frame time: nothing moves at time scale 0
  int animatorCount() const;                      // Registered (enabled, on active objects)

  struct Impl;                                    // Internals (animation.cpp)
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The animation controller component.
//
// Lifecycle:
//   construction / setController()  parameters take their defaults; the default state starts at 0.
//   onEnable()    registers with the AnimationSystem (one warning if there is none; the animator
//                 then never advances). After a disable, unless keepStateOnDisable is set, the
//                 parameters return to their defaults and the default state starts again from 0,
//                 so a re-activated object (a gun drawn again) starts fresh.
//   each frame    the AnimationSystem advances it during the systems' update (after scheduled
//                 calls and routines, before lateUpdate); clip events run then.
//   onDisable()   leaves the system; nothing advances while disabled or inactive.
// Parameter setters and play()/crossFade() act at once; transitions and events follow at the next
// advance. Unknown names (parameters, states) and wrong parameter types: one warning per name per
// animator, no effect; getters then read false / 0. An event that no component on the object
// handles: one warning per message name per animator.
class Animator : public Component {
 public:
  bool keepStateOnDisable = false;   // Keep parameters and state across disable / enable

  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller);
  Animator(const Animator& o) = default;   // Shares the controller; the copy starts unregistered
  ~Animator() override;

  void setController(std::shared_ptr<const AnimatorController> controller);   // Resets to defaults
  const AnimatorController* controller() const { return controller_.get(); }

  // Parameters by name.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  void setBool(std::string_view name, bool value);      // Bools (and triggers: set / reset)
  bool getBool(std::string_view name) const;             // Bools and triggers
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;

  // Switch straight to a state, from normalizedTime (>= 0) of its clip; the state restarts if it
  // is already current. Its events at or after that time fire as it plays. Any fade is dropped.
  void play(std::string_view state, float normalizedTime = 0.0f);
  // Cross-fade to a state over fadeSeconds (<= 0: as play); restarts a state that is already
  // current; cuts a running state or cross-fade (see the top of this file).
  void crossFade(std::string_view state, float fadeSeconds, float normalizedTime = 0.0f);

  // The current state: the one playing, or the one being faded in during a cross-fade.
  std::string_view currentStateName() const;            // "" without a controller
  float normalizedTime() const;                         // May exceed 1 (see the top of this file)
  float clipSeconds() const;                            // Pose time in the clip: wrapped or held, 0..length
  bool isInTransition() const { return previous_.state >= 0; }
  std::string_view previousStateName() const;           // The state being faded out; "" outside a fade
  float previousNormalizedTime() const;                 // 0 outside a fade
  float previousClipSeconds() const;                    // 0 outside a fade
  float blendWeight() const;                            // Weight of the current state, 0..1; 1 outside a fade

  void setSpeed(float multiplier);                      // Whole-animator rate, >= 0 (0 freezes it)
  float speed() const { return speed_; }

  // Advance by dtSeconds of frame time; the AnimationSystem calls this once a frame.
  void advance(float dtSeconds);

  void onEnable() override;
  void onDisable() override;

 private:
  friend struct AnimationSystem::Impl;
  struct Value {
    float number = 0.0f;
    int integer = 0;
    bool flag = false;
  };
  struct Running {
    int state = -1;
    double time = 0.0;        // Clip seconds since the state's start (unwrapped)
    double loopBase = 0.0;    // Clip seconds at the start of the loop being played
    std::size_t cursor = 0;   // Next event of this loop
  };
  enum class EventsResult { Done, StateChanged, Stopped };

  void resetToDefaults();
  int findParameter(std::string_view name, AnimatorParameterType a, AnimatorParameterType b) const;
  int findState(std::string_view name) const;
  void warnOnce(std::string_view what, std::string_view name) const;
  void enterState(int state, float normalizedTime, float fadeSeconds);
  double stateRate(int state) const;
  double nextStop(const AnimatorState& s) const;
  bool exitReached(const AnimatorTransition& t, const AnimatorState& s, double from, double to) const;
  bool conditionsHold(const AnimatorTransition& t) const;
  bool takeTransition(double windowStart);
  EventsResult fireDueEvents();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Value> values_;
  Running current_;
  Running previous_;
  double fadeElapsed_ = 0.0;
  double fadeSeconds_ = 0.0;
  float speed_ = 1.0f;
  std::uint32_t serial_ = 0;      // Grows on every state change, so an advance sees switches made by events
  bool wasDisabled_ = false;
  mutable std::vector<std::string> warned_;
  NotCopied<AnimationSystem::Impl*> link_;   // The system it is registered with; a copy starts unregistered
};


}  // namespace ob
