// Animator controllers: the builder, and the checks a controller passes before it is used.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/animation/animation.h"
#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace ob {
namespace {

// Collects the description of an animator controller through chained calls, then turns it into a
// checked, shared controller. The chained calls store names and raw values only, and the modifiers
// act on the state or transition added last, so call order matters. build() copies parameters,
// then states, then transitions, because each stage looks up indices made by the ones before it.
// Bad content does not stop the build: it is reported, and the value is replaced or the item is
// left out. In the result, transitions and conditions refer to states and parameters by index
// instead of by name.
constexpr float kFallbackClipSeconds = 1.0f;

// Goes to the current world's content errors when there is a world; a controller built before one
// exists still leaves a warning in the log.
void reportProblem(const std::string& controller, const std::string& text) {
  const std::string line = "animator controller '" + controller + "': " + text;
  if (World* w = World::currentOrNull())
    w->reportContentError(line);
  else
    log::warning("content error: %s", line.c_str());
}

bool isFlagType(AnimatorParameterType t) {
  return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
}

bool isFlagMode(AnimatorConditionMode m) {
  return m == AnimatorConditionMode::If || m == AnimatorConditionMode::IfNot;
}

const char* typeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Trigger: return "trigger";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return "?";
}

}  // namespace

// ---- AnimatorController ----

int AnimatorController::parameterIndex(std::string_view name) const {
  // Linear search with an exact match. During build() it sees only the parameters copied so far,
  // which is how addParameters() notices a repeated name.
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::stateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

// ---- AnimatorControllerBuilder ----

AnimatorControllerBuilder::AnimatorControllerBuilder(std::string controllerName) : name_(std::move(controllerName)) {}

// The three values after the type are the float, int and bool slots. Each parameter call fills the
// slot of its own type and leaves the others at zero or false; a trigger starts unset.
AnimatorControllerBuilder& AnimatorControllerBuilder::triggerParameter(std::string name) {
  parameters_.push_back({std::move(name), AnimatorParameterType::Trigger, 0.0f, 0, false});
  return *this;
}

AnimatorControllerBuilder& AnimatorControllerBuilder::boolParameter(std::string name, bool value) {
  parameters_.push_back({std::move(name), AnimatorParameterType::Bool, 0.0f, 0, value});
  return *this;
}

AnimatorControllerBuilder& AnimatorControllerBuilder::floatParameter(std::string name, float value) {
  parameters_.push_back({std::move(name), AnimatorParameterType::Float, value, 0, false});
  return *this;
}

AnimatorControllerBuilder& AnimatorControllerBuilder::intParameter(std::string name, int value) {
  parameters_.push_back({std::move(name), AnimatorParameterType::Int, 0.0f, value, false});
  return *this;
}

// The clip length is stored unchecked; addStates() replaces an unusable one.
AnimatorControllerBuilder& AnimatorControllerBuilder::state(std::string name, float clipSeconds) {
  PendingState p;
  p.state.name = std::move(name);
  p.state.lengthSeconds = clipSeconds;
  states_.push_back(std::move(p));
  lastState_ = static_cast<int>(states_.size()) - 1;
  // Forgets the previous transition, so that exitTime(), fade() or when() straight after a state()
  // trips its assert instead of changing a transition of an earlier state.
  lastTransition_ = -1;
  return *this;
}

AnimatorControllerBuilder& AnimatorControllerBuilder::looping() {
  assert(lastState_ >= 0 && "looping() needs a state() before it");
  states_[static_cast<std::size_t>(lastState_)].state.loop = true;
  return *this;
}

AnimatorControllerBuilder& AnimatorControllerBuilder::speed(float multiplier) {
  assert(lastState_ >= 0 && "speed() needs a state() before it");
  states_[static_cast<std::size_t>(lastState_)].state.speed = multiplier;
  return *this;
}

// Only the name is kept here. It is looked up in build(), so the parameter may be declared after
// the state that uses it.
AnimatorControllerBuilder& AnimatorControllerBuilder::speedParameter(std::string floatParameter) {
  assert(lastState_ >= 0 && "speedParameter() needs a state() before it");
  states_[static_cast<std::size_t>(lastState_)].speedParameter = std::move(floatParameter);
  return *this;
}

// Events may be added in any time order; addStates() moves them inside the clip and sorts them.
AnimatorControllerBuilder& AnimatorControllerBuilder::event(float clipSeconds, std::string message) {
  assert(lastState_ >= 0 && "event() needs a state() before it");
  states_[static_cast<std::size_t>(lastState_)].state.events.push_back({clipSeconds, std::move(message)});
  return *this;
}

AnimatorControllerBuilder& AnimatorControllerBuilder::defaultState(std::string name) {
  defaultState_ = std::move(name);
  return *this;
}

// The source is the latest state(), kept as an index into states_, while the target stays a name.
// A transition can therefore lead to a state that is declared later.
AnimatorControllerBuilder& AnimatorControllerBuilder::transitionTo(std::string state) {
  assert(lastState_ >= 0 && "transitionTo() needs a state() before it; use anyStateTo() otherwise");
  PendingTransition t;
  t.from = lastState_;
  t.to = std::move(state);
  transitions_.push_back(std::move(t));
  lastTransition_ = static_cast<int>(transitions_.size()) - 1;
  return *this;
}

// Needs no state() before it and leaves lastState_ alone, so a following transitionTo() still
// starts from the latest state.
AnimatorControllerBuilder& AnimatorControllerBuilder::anyStateTo(std::string state) {
  PendingTransition t;
  t.from = AnimatorTransition::kAnyState;
  t.to = std::move(state);
  transitions_.push_back(std::move(t));
  lastTransition_ = static_cast<int>(transitions_.size()) - 1;
  return *this;
}

AnimatorControllerBuilder& AnimatorControllerBuilder::exitTime(float normalized) {
  assert(lastTransition_ >= 0 && "exitTime() needs a transition before it");
  PendingTransition& t = transitions_[static_cast<std::size_t>(lastTransition_)];
  // The flag is separate from the value because an exit time of 0 is valid. It also lets a
  // transition without conditions pass the check in addTransitions().
  t.hasExitTime = true;
  t.exitTime = normalized;
  return *this;
}

AnimatorControllerBuilder& AnimatorControllerBuilder::fade(float seconds) {
  assert(lastTransition_ >= 0 && "fade() needs a transition before it");
  transitions_[static_cast<std::size_t>(lastTransition_)].fadeSeconds = seconds;
  return *this;
}

// Repeated calls add further conditions to the same transition. Whether the parameter exists and
// is a bool or trigger is checked in build().
AnimatorControllerBuilder& AnimatorControllerBuilder::when(std::string boolOrTrigger) {
  assert(lastTransition_ >= 0 && "when() needs a transition before it");
  transitions_[static_cast<std::size_t>(lastTransition_)].conditions.push_back(
      {std::move(boolOrTrigger), AnimatorConditionMode::If, 0.0f});
  return *this;
}

// Accepts bools only: resolveConditions() rejects IfNot on a trigger, and the whole transition is
// then dropped.
AnimatorControllerBuilder& AnimatorControllerBuilder::whenNot(std::string boolParameter) {
  assert(lastTransition_ >= 0 && "whenNot() needs a transition before it");
  transitions_[static_cast<std::size_t>(lastTransition_)].conditions.push_back(
      {std::move(boolParameter), AnimatorConditionMode::IfNot, 0.0f});
  return *this;
}

// For float and int parameters. Passing If or IfNot as the mode here makes resolveConditions()
// drop the transition when the parameter is a number.
AnimatorControllerBuilder& AnimatorControllerBuilder::when(std::string numberParameter, AnimatorConditionMode mode,
                                                           float threshold) {
  assert(lastTransition_ >= 0 && "when() needs a transition before it");
  transitions_[static_cast<std::size_t>(lastTransition_)].conditions.push_back(
      {std::move(numberParameter), mode, threshold});
  return *this;
}

// Leaves the builder unchanged, so it can be called again; each call makes a separate controller
// and reports the same problems anew.
std::shared_ptr<const AnimatorController> AnimatorControllerBuilder::build() const {
  auto c = std::make_shared<AnimatorController>();
  c->name_ = name_;
  addParameters(*c);
  // addStates() runs first, as the argument, so all states are in the controller before any
  // transition target is looked up.
  addTransitions(*c, addStates(*c));
  chooseDefaultState(*c);
  return c;
}

void AnimatorControllerBuilder::problem(const std::string& text) const { reportProblem(name_, text); }

void AnimatorControllerBuilder::addParameters(AnimatorController& c) const {
  for (const AnimatorParameter& p : parameters_) {
    if (c.parameterIndex(p.name) >= 0) {
      problem("parameter '" + p.name + "' is declared twice; the first is kept");
      continue;
    }
    c.parameters_.push_back(p);
  }
}

// A repeated state name maps to the first state of that name.
std::vector<int> AnimatorControllerBuilder::addStates(AnimatorController& c) const {
  // Maps each state() call to its index in the controller, because pending transitions count
  // calls, repeats included. For Idle, Run, Idle it becomes 0, 1, 0, and transitions declared
  // after the second Idle start from the first one. It must get exactly one entry per pending
  // state.
  std::vector<int> stateOf;
  for (const PendingState& ps : states_) {
    if (const int existing = c.stateIndex(ps.state.name); existing >= 0) {
      problem("state '" + ps.state.name + "' is declared twice; the first is kept");
      stateOf.push_back(existing);
      continue;
    }
    AnimatorState s = ps.state;
    // Written as a negated comparison so that NaN, which fails every comparison, is caught too.
    // Positive infinity does pass the comparison and needs the isfinite test.
    if (!(s.lengthSeconds > 0.0f) || !std::isfinite(s.lengthSeconds)) {
      problem("state '" + s.name + "' has a clip length that is not above 0; 1 s is used");
      s.lengthSeconds = kFallbackClipSeconds;
    }
    if (!(s.speed >= 0.0f) || !std::isfinite(s.speed)) {
      problem("state '" + s.name + "' has a speed below 0; 0 is used");
      s.speed = 0.0f;
    }
    // A speed parameter that is unknown or not a float is reported and left unset; the state
    // itself is kept with its fixed speed.
    if (!ps.speedParameter.empty()) {
      const int p = c.parameterIndex(ps.speedParameter);
      if (p < 0)
        problem("state '" + s.name + "' names an unknown speed parameter '" + ps.speedParameter + "'");
      else if (c.parameters_[static_cast<std::size_t>(p)].type != AnimatorParameterType::Float)
        problem("state '" + s.name + "' needs a float speed parameter; '" + ps.speedParameter + "' is not one");
      else
        s.speedParameter = p;
    }
    // Runs after the length has been corrected, since that length is the upper limit. In a 0.5 s
    // clip an event at 0.8 moves to 0.5 and one at -0.2 to 0; a time that is not finite becomes 0.
    for (AnimatorEvent& e : s.events) {
      if (!(e.timeSeconds >= 0.0f && e.timeSeconds <= s.lengthSeconds)) {
        problem("event '" + e.message + "' of state '" + s.name + "' lies outside its clip; it is moved inside");
        e.timeSeconds = std::isfinite(e.timeSeconds) ? std::clamp(e.timeSeconds, 0.0f, s.lengthSeconds) : 0.0f;
      }
    }
    // Sorting comes after the clamping, which can change times. Being stable, it keeps events of
    // equal time in the order they were added: A at 1.0, B at 1.5 and C at 0.2 in a 1 s clip end
    // as C, A, B.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const AnimatorEvent& a, const AnimatorEvent& b) { return a.timeSeconds < b.timeSeconds; });
    stateOf.push_back(static_cast<int>(c.states_.size()));
    c.states_.push_back(std::move(s));
  }
  return stateOf;
}

void AnimatorControllerBuilder::addTransitions(AnimatorController& c, const std::vector<int>& stateOf) const {
  for (const PendingTransition& pt : transitions_) {
    // kAnyState is no index and must not go through stateOf. From here on a negative value means
    // any state.
    const int from = pt.from == AnimatorTransition::kAnyState ? AnimatorTransition::kAnyState
                                                              : stateOf[static_cast<std::size_t>(pt.from)];
    const std::string fromName = from < 0 ? "any state" : "'" + c.states_[static_cast<std::size_t>(from)].name + "'";
    const std::string what = "transition from " + fromName + " to '" + pt.to + "'";
    AnimatorTransition t;
    t.from = from;
    t.to = c.stateIndex(pt.to);
    if (t.to < 0) {
      problem(what + " names an unknown state; it is dropped");
      continue;
    }
    // The reason has already been reported by resolveConditions(), so the transition is dropped
    // without a second message.
    if (!resolveConditions(c, pt, what, t)) continue;
    // With neither, nothing would say when the transition should happen.
    if (t.conditions.empty() && !pt.hasExitTime) {
      problem(what + " has neither conditions nor an exit time; it is dropped");
      continue;
    }
    t.hasExitTime = pt.hasExitTime;
    t.exitTime = pt.exitTime;
    if (!(t.exitTime >= 0.0f) || !std::isfinite(t.exitTime)) {
      problem(what + " has an exit time below 0; 0 is used");
      t.exitTime = 0.0f;
    }
    t.fadeSeconds = pt.fadeSeconds;
    if (!(t.fadeSeconds >= 0.0f) || !std::isfinite(t.fadeSeconds)) {
      problem(what + " has a fade below 0 s; it switches straight over");
      t.fadeSeconds = 0.0f;
    }
    // Taken only after all checks have passed, so dropped transitions leave no gaps. The source
    // state, or the any-state list, stores this index, and each list keeps the order of
    // declaration.
    const int index = static_cast<int>(c.transitions_.size());
    c.transitions_.push_back(std::move(t));
    if (from < 0)
      c.anyState_.push_back(index);
    else
      c.states_[static_cast<std::size_t>(from)].transitions.push_back(index);
  }
}

// False (the transition is dropped) when a condition tests an unknown parameter or tests one in
// a way its type does not allow.
bool AnimatorControllerBuilder::resolveConditions(const AnimatorController& c, const PendingTransition& pt,
                                                  const std::string& what, AnimatorTransition& t) const {
  // Stops at the first condition that fails. Conditions already added to t do no harm, because the
  // caller discards t on false. An empty list succeeds, and the caller then insists on an exit
  // time.
  for (const PendingCondition& pc : pt.conditions) {
    const int p = c.parameterIndex(pc.parameter);
    if (p < 0) {
      problem(what + " tests an unknown parameter '" + pc.parameter + "'; it is dropped");
      return false;
    }
    const AnimatorParameterType type = c.parameters_[static_cast<std::size_t>(p)].type;
    // A trigger can only be tested with If, a bool with If or IfNot, and a number with any mode
    // except those two.
    const bool fits = isFlagType(type) ? (type == AnimatorParameterType::Trigger
                                              ? pc.mode == AnimatorConditionMode::If
                                              : isFlagMode(pc.mode))
                                       : !isFlagMode(pc.mode);
    if (!fits) {
      problem(what + " tests " + typeName(type) + " '" + pc.parameter + "' in a way that type does not allow; it is dropped");
      return false;
    }
    t.conditions.push_back({p, pc.mode, pc.threshold});
  }
  return true;
}

// With no states there is no index to choose, so defaultState_ is left as it was. Otherwise the
// result is a valid index: the named state, or 0 when no name was given or the name is unknown.
void AnimatorControllerBuilder::chooseDefaultState(AnimatorController& c) const {
  if (c.states_.empty()) {
    problem("has no states; its animators stay still");
  } else if (defaultState_.empty()) {
    c.defaultState_ = 0;
  } else {
    c.defaultState_ = c.stateIndex(defaultState_);
    if (c.defaultState_ < 0) {
      problem("default state '" + defaultState_ + "' is unknown; the first state is used");
      c.defaultState_ = 0;
    }
  }
}

}  // namespace ob
