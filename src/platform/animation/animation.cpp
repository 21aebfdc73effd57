// Animators at run time: parameters, states, transitions, events; and the system that advances them.
#include "platform/animation/animation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace ob {
namespace {

// Infinity loses every std::min against a real stop, and a step towards it never fits a finite
// budget.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr int kMaxPointsPerAdvance = 10000;   // Events, wraps and exits one advance may walk through

double lengthOf(const AnimatorState& s) { return static_cast<double>(s.lengthSeconds); }

// Clip seconds of a transition's exit point in a clip that does not loop (or e >= 1).
double singleExitPoint(const AnimatorTransition& t, const AnimatorState& s) {
  return static_cast<double>(t.exitTime) * lengthOf(s);
}

// An exit time of 1 or more counts from the state's start, so even a looping state has a single
// such point: 2.5 lies two and a half loops in.
bool repeatsEachLoop(const AnimatorTransition& t, const AnimatorState& s) { return s.loop && t.exitTime < 1.0f; }

// The first exit point strictly after `after` (clip seconds), or kNever.
double exitPointAfter(const AnimatorTransition& t, const AnimatorState& s, double after) {
  const double length = lengthOf(s);
  if (repeatsEachLoop(t, s)) {
    const double e = static_cast<double>(t.exitTime);
    // Gives the last exit point at or before `after`, and the loop below moves it on. With length
    // 2, exit time 0.25 and after 2.6: floor(1.3 - 0.25) = 1, so p = 1.25 * 2 = 2.5, then 4.5.
    double p = (std::floor(after / length - e) + e) * length;
    // One step is normally enough; the spare ones absorb rounding. If p still has not passed
    // `after`, the caller gets kNever rather than a point that would not move the clock.
    for (int i = 0; i < 4 && p <= after; ++i) p += length;
    return p > after ? p : kNever;
  }
  const double p = singleExitPoint(t, s);
  return p > after ? p : kNever;
}

}  // namespace

// The registered animators; an animator's link points here while it is registered.
struct AnimationSystem::Impl {
  std::vector<Animator*> animators;   // May hold nulls while an update runs
  bool updating = false;

  // An animator may outlive the system, and its destructor would otherwise call remove() through a
  // dangling link.
  ~Impl() {
    for (Animator* a : animators)
      if (a) a->link_.get() = nullptr;
  }

  // Adding twice changes nothing, and an animator linked to another system leaves that one first,
  // so it is never advanced by two.
  void add(Animator& a) {
    if (a.link_.get() == this) return;
    if (a.link_.get()) a.link_.get()->remove(a);
    a.link_.get() = this;
    animators.push_back(&a);
  }

  void remove(Animator& a) {
    a.link_.get() = nullptr;
    const auto it = std::find(animators.begin(), animators.end(), &a);
    if (it == animators.end()) return;
    // onUpdate() walks the vector by index. Erasing here would shift the rest down and make it
    // skip an animator, so the slot is emptied and swept after the walk.
    if (updating)
      *it = nullptr;
    else
      animators.erase(it);
  }
};

// ---- Animator ----

Animator::Animator(std::shared_ptr<const AnimatorController> controller) { setController(std::move(controller)); }

Animator::~Animator() {
  if (link_.get()) link_.get()->remove(*this);
}

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  resetToDefaults();
}

// Rebuilds values_ with one entry per controller parameter, in the same order, because conditions
// and speed parameters index it directly. Any running fade is dropped and the default state, if
// there is one, starts from its beginning.
void Animator::resetToDefaults() {
  values_.clear();
  current_ = {};
  previous_ = {};
  fadeElapsed_ = 0.0;
  fadeSeconds_ = 0.0;
  // Raised even when no state is entered, so fireDueEvents() notices that an event handler swapped
  // or removed the controller.
  ++serial_;
  if (!controller_) return;
  for (const AnimatorParameter& p : controller_->parameters()) {
    Value v;
    v.number = p.defaultFloat;
    v.integer = p.defaultInt;
    v.flag = p.type == AnimatorParameterType::Trigger ? false : p.defaultBool;
    values_.push_back(v);
  }
  if (controller_->defaultState() >= 0) enterState(controller_->defaultState(), 0.0f, 0.0f);
}

// Remembers each pair of problem and name per animator, so a wrong name used every frame is logged
// once instead of flooding the log.
void Animator::warnOnce(std::string_view what, std::string_view name) const {
  std::string key(what);
  key += ':';
  key += name;
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  log::warning("Animator on '%s' (controller '%s'): %.*s '%.*s'", gameObject().name.c_str(),
               controller_ ? controller_->name().c_str() : "none", int(what.size()), what.data(), int(name.size()),
               name.data());
}

// Accepts either of two types; callers that allow just one pass it twice. An unknown name or a
// wrong type gives -1 after a warning, which setters treat as nothing to do and getters as false
// or zero.
int Animator::findParameter(std::string_view name, AnimatorParameterType a, AnimatorParameterType b) const {
  const int index = controller_ ? controller_->parameterIndex(name) : -1;
  if (index < 0) {
    warnOnce("unknown parameter", name);
    return -1;
  }
  const AnimatorParameterType type = controller_->parameters()[static_cast<std::size_t>(index)].type;
  if (type != a && type != b) {
    warnOnce("parameter used as the wrong type", name);
    return -1;
  }
  return index;
}

int Animator::findState(std::string_view name) const {
  const int index = controller_ ? controller_->stateIndex(name) : -1;
  if (index < 0) warnOnce("unknown state", name);
  return index;
}

void Animator::setTrigger(std::string_view name) {
  if (const int i = findParameter(name, AnimatorParameterType::Trigger, AnimatorParameterType::Trigger); i >= 0)
    values_[static_cast<std::size_t>(i)].flag = true;
}

void Animator::resetTrigger(std::string_view name) {
  if (const int i = findParameter(name, AnimatorParameterType::Trigger, AnimatorParameterType::Trigger); i >= 0)
    values_[static_cast<std::size_t>(i)].flag = false;
}

// Triggers are accepted too, as they share the flag with bools. A trigger set this way is still
// cleared by the transition that uses it.
void Animator::setBool(std::string_view name, bool value) {
  if (const int i = findParameter(name, AnimatorParameterType::Bool, AnimatorParameterType::Trigger); i >= 0)
    values_[static_cast<std::size_t>(i)].flag = value;
}

bool Animator::getBool(std::string_view name) const {
  const int i = findParameter(name, AnimatorParameterType::Bool, AnimatorParameterType::Trigger);
  return i >= 0 && values_[static_cast<std::size_t>(i)].flag;
}

void Animator::setFloat(std::string_view name, float value) {
  if (const int i = findParameter(name, AnimatorParameterType::Float, AnimatorParameterType::Float); i >= 0)
    values_[static_cast<std::size_t>(i)].number = value;
}

float Animator::getFloat(std::string_view name) const {
  const int i = findParameter(name, AnimatorParameterType::Float, AnimatorParameterType::Float);
  return i >= 0 ? values_[static_cast<std::size_t>(i)].number : 0.0f;
}

void Animator::setInteger(std::string_view name, int value) {
  if (const int i = findParameter(name, AnimatorParameterType::Int, AnimatorParameterType::Int); i >= 0)
    values_[static_cast<std::size_t>(i)].integer = value;
}

int Animator::getInteger(std::string_view name) const {
  const int i = findParameter(name, AnimatorParameterType::Int, AnimatorParameterType::Int);
  return i >= 0 ? values_[static_cast<std::size_t>(i)].integer : 0;
}

void Animator::play(std::string_view state, float normalizedTime) {
  if (const int s = findState(state); s >= 0) enterState(s, normalizedTime, 0.0f);
}

void Animator::crossFade(std::string_view state, float fadeSeconds, float normalizedTime) {
  if (const int s = findState(state); s >= 0) enterState(s, normalizedTime, fadeSeconds);
}

// Needs a controller and a valid state index. Parameter values are left alone; only the playing
// state, the fade and the event cursor change.
void Animator::enterState(int state, float normalizedTime, float fadeSeconds) {
  if (fadeSeconds > 0.0f && current_.state >= 0) {
    // Only one outgoing state is kept. A fade started during another replaces the older outgoing
    // state with the one that was fading in.
    previous_ = current_;
    fadeSeconds_ = fadeSeconds;
    fadeElapsed_ = 0.0;
  } else {
    previous_ = {};
    fadeSeconds_ = 0.0;
    fadeElapsed_ = 0.0;
  }
  const AnimatorState& s = controller_->states()[static_cast<std::size_t>(state)];
  const double start = std::isfinite(normalizedTime) ? std::max(0.0, static_cast<double>(normalizedTime)) : 0.0;
  const double length = lengthOf(s);
  current_.state = state;
  current_.time = start * length;
  // time keeps counting across loops and loopBase marks where the current loop began. Starting at
  // 2.25 in a looping clip of length 4 gives time 9 and loopBase 8.
  current_.loopBase = s.loop ? std::floor(start) * length : 0.0;
  current_.cursor = 0;
  // Events before the start point are skipped, but the strict comparison leaves one exactly at the
  // start due. With time 9, loopBase 8 and events at 0, 1 and 3, the cursor stops at the event at
  // 1.
  while (current_.cursor < s.events.size() &&
         current_.loopBase + static_cast<double>(s.events[current_.cursor].timeSeconds) < current_.time)
    ++current_.cursor;
  ++serial_;
}

std::string_view Animator::currentStateName() const {
  if (!controller_ || current_.state < 0) return {};
  return controller_->states()[static_cast<std::size_t>(current_.state)].name;
}

// Not wrapped for looping states: 2.25 means a quarter of the way through the third loop.
float Animator::normalizedTime() const {
  if (!controller_ || current_.state < 0) return 0.0f;
  return static_cast<float>(current_.time / lengthOf(controller_->states()[static_cast<std::size_t>(current_.state)]));
}

float Animator::clipSeconds() const {
  if (!controller_ || current_.state < 0) return 0.0f;
  const AnimatorState& s = controller_->states()[static_cast<std::size_t>(current_.state)];
  // A looping state wraps into its clip, while any other holds its last moment once the clip has
  // run out.
  return static_cast<float>(s.loop ? std::fmod(current_.time, lengthOf(s)) : std::min(current_.time, lengthOf(s)));
}

std::string_view Animator::previousStateName() const {
  if (!controller_ || previous_.state < 0) return {};
  return controller_->states()[static_cast<std::size_t>(previous_.state)].name;
}

float Animator::previousNormalizedTime() const {
  if (!controller_ || previous_.state < 0) return 0.0f;
  return static_cast<float>(previous_.time /
                            lengthOf(controller_->states()[static_cast<std::size_t>(previous_.state)]));
}

float Animator::previousClipSeconds() const {
  if (!controller_ || previous_.state < 0) return 0.0f;
  const AnimatorState& s = controller_->states()[static_cast<std::size_t>(previous_.state)];
  return static_cast<float>(s.loop ? std::fmod(previous_.time, lengthOf(s)) : std::min(previous_.time, lengthOf(s)));
}

float Animator::blendWeight() const {
  // The weight belongs to the current state, so without a fade it has full weight. A third of the
  // way through a fade it has 1/3 and the outgoing state the rest.
  if (previous_.state < 0 || fadeSeconds_ <= 0.0) return 1.0f;
  return static_cast<float>(std::clamp(fadeElapsed_ / fadeSeconds_, 0.0, 1.0));
}

// Playback cannot run backwards: negative values become 0, and so do NaN and infinity.
void Animator::setSpeed(float multiplier) { speed_ = std::isfinite(multiplier) ? std::max(0.0f, multiplier) : 0.0f; }

// Clip seconds per second of budget. The optional float parameter multiplies the state's own
// speed, and a negative or non-finite product freezes the state.
double Animator::stateRate(int state) const {
  const AnimatorState& s = controller_->states()[static_cast<std::size_t>(state)];
  double rate = static_cast<double>(s.speed);
  if (s.speedParameter >= 0) rate *= static_cast<double>(values_[static_cast<std::size_t>(s.speedParameter)].number);
  return std::isfinite(rate) && rate > 0.0 ? rate : 0.0;
}

// The next point of interest after the current time: an event, a loop wrap (clips with events)
// or an exit point of a transition the current state could take.
double Animator::nextStop(const AnimatorState& s) const {
  double stop = kNever;
  if (current_.cursor < s.events.size())
    stop = current_.loopBase + static_cast<double>(s.events[current_.cursor].timeSeconds);
  // The wrap matters just for clips with events, whose cursor must return to the first one;
  // without events the time simply grows past the loop.
  if (s.loop && !s.events.empty()) stop = std::min(stop, current_.loopBase + lengthOf(s));
  auto consider = [&](int index) {
    const AnimatorTransition& t = controller_->transitions()[static_cast<std::size_t>(index)];
    // Conditions are not examined here. Stopping at an exit point whose conditions fail costs one
    // extra pass in advance().
    if (t.hasExitTime) stop = std::min(stop, exitPointAfter(t, s, current_.time));
  };
  for (const int i : controller_->anyStateTransitions()) consider(i);
  for (const int i : s.transitions) consider(i);
  return stop;
}

// For a repeating exit point, the window from `from` (excluded) to `to` (included) must contain
// it, so each loop offers one chance. A single exit point stays open once passed, so a condition
// that becomes true later can still take the transition.
bool Animator::exitReached(const AnimatorTransition& t, const AnimatorState& s, double from, double to) const {
  if (!t.hasExitTime) return true;
  if (repeatsEachLoop(t, s)) return exitPointAfter(t, s, from) <= to;
  return to >= singleExitPoint(t, s);
}

bool Animator::conditionsHold(const AnimatorTransition& t) const {
  // All conditions must hold; a transition without any passes, leaving its exit time as the sole
  // gate.
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = values_[static_cast<std::size_t>(c.parameter)];
    const bool isInt =
        controller_->parameters()[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Int;
    const double x = isInt ? static_cast<double>(v.integer) : static_cast<double>(v.number);
    const double th = static_cast<double>(c.threshold);
    bool holds = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: holds = v.flag; break;
      case AnimatorConditionMode::IfNot: holds = !v.flag; break;
      case AnimatorConditionMode::Greater: holds = x > th; break;
      case AnimatorConditionMode::Less: holds = x < th; break;
      case AnimatorConditionMode::Equals: holds = x == th; break;
      case AnimatorConditionMode::NotEqual: holds = x != th; break;
    }
    if (!holds) return false;
  }
  return true;
}

// Takes the first transition that passes at the current time; the exit-time window is
// (windowStart, current time]. Returns true if one was taken.
bool Animator::takeTransition(double windowStart) {
  const AnimatorState& s = controller_->states()[static_cast<std::size_t>(current_.state)];
  auto tryTake = [&](int index) {
    const AnimatorTransition& t = controller_->transitions()[static_cast<std::size_t>(index)];
    // Without this, an any-state transition whose conditions stay true would restart its own
    // target again and again.
    if (t.from == AnimatorTransition::kAnyState && t.to == current_.state) return false;
    if (!exitReached(t, s, windowStart, current_.time) || !conditionsHold(t)) return false;
    // Triggers are used up only by the transition taken. A trigger on a transition still waiting
    // for its exit time stays set until that point is reached.
    for (const AnimatorCondition& c : t.conditions)
      if (controller_->parameters()[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
        values_[static_cast<std::size_t>(c.parameter)].flag = false;
    enterState(t.to, 0.0f, t.fadeSeconds);
    return true;
  };
  // Any-state transitions are tried first, so they win over the state's own when both could pass;
  // within each list the order decides.
  for (const int i : controller_->anyStateTransitions())
    if (tryTake(i)) return true;
  for (const int i : s.transitions)
    if (tryTake(i)) return true;
  return false;
}

// Fires the current state's events whose time has been reached, wrapping loops as it goes.
Animator::EventsResult Animator::fireDueEvents() {
  const AnimatorState& s = controller_->states()[static_cast<std::size_t>(current_.state)];
  if (s.events.empty()) return EventsResult::Done;
  // A handler may call play() or swap the controller. A changed serial then means that `s` no
  // longer describes the playing state, even if the same state was re-entered.
  const std::uint32_t serial = serial_;
  for (;;) {
    while (current_.cursor < s.events.size() &&
           current_.loopBase + static_cast<double>(s.events[current_.cursor].timeSeconds) <= current_.time) {
      const std::string& message = s.events[current_.cursor].message;
      // Moves on before the message is sent. A handler that enters a state sets a new cursor, and
      // an increment afterwards would skip that state's first event.
      ++current_.cursor;
      if (!gameObject().sendMessage(message)) warnOnce("clip event that no component handles", message);
      // The handler may have destroyed or disabled this animator, in which case the rest of the
      // step is abandoned.
      if (!alive() || !isActiveAndEnabled()) return EventsResult::Stopped;
      if (serial_ != serial) return EventsResult::StateChanged;
    }
    // Moves on one loop at a time, so an event at clip time 0 fires at the very moment of the
    // wrap.
    if (s.loop && current_.time >= current_.loopBase + lengthOf(s)) {
      current_.loopBase += lengthOf(s);
      current_.cursor = 0;
      continue;
    }
    return EventsResult::Done;
  }
}

// Spends the frame's time in pieces: fire due events, try transitions, then move to the next stop.
// A long frame therefore handles the same points in the same order as several short ones. With a
// rate of 2, a budget of 0.1 and an event 0.05 clip seconds ahead, the first piece costs 0.025 and
// leaves 0.075.
void Animator::advance(float dtSeconds) {
  if (!controller_ || current_.state < 0) return;
  double budget = static_cast<double>(dtSeconds) * static_cast<double>(speed_);
  // The negated comparison also rejects NaN. With no time to spend nothing is evaluated, so
  // triggers set while paused wait for the next moving frame.
  if (!(budget > 0.0) || !std::isfinite(budget)) return;
  const std::shared_ptr<const AnimatorController> keep = controller_;   // Event handlers may swap it
  double windowStart = current_.time;
  for (int points = 0;; ++points) {
    // Zero-time cycles would otherwise never end, such as two states whose conditions keep sending
    // them to each other, or an event at time 0 whose handler plays its own state again.
    if (points >= kMaxPointsPerAdvance) {
      warnOnce("too many events and transitions in one step; the rest of the step is dropped", "advance");
      return;
    }
    const EventsResult events = fireDueEvents();
    if (events == EventsResult::Stopped || !controller_ || current_.state < 0) return;
    if (events == EventsResult::StateChanged || takeTransition(windowStart)) {
      // The new state starts with an empty exit window and uses what is left of the budget in this
      // same call.
      windowStart = current_.time;
      continue;
    }
    // Checked after events and transitions, so those that fall exactly at the end of the step are
    // still handled in this frame.
    if (budget <= 0.0) return;

    // Move the clock to the next point of interest, or to the end of the budget.
    const AnimatorState& s = controller_->states()[static_cast<std::size_t>(current_.state)];
    const double rate = stateRate(current_.state);
    double step = budget;
    double target = current_.time;
    // A frozen state keeps its time but still uses up the budget, so a fade into it completes.
    if (rate > 0.0) {
      const double stop = nextStop(s);
      const double need = (stop - current_.time) / rate;
      if (need <= budget) {
        step = need;
        // Takes the stop itself rather than adding step * rate, since rounding could leave the
        // clock just short of it and the event or exit would not yet count as reached.
        target = stop;
      } else {
        target = current_.time + budget * rate;
      }
    }
    windowStart = current_.time;
    current_.time = target;
    budget = step >= budget ? 0.0 : budget - step;
    if (previous_.state >= 0) {
      // The outgoing state keeps moving at its own rate but fires no events. The fade is measured
      // in budget time, which includes setSpeed() but not the speed of either state.
      previous_.time += step * stateRate(previous_.state);
      fadeElapsed_ += step;
      if (fadeElapsed_ >= fadeSeconds_) previous_ = {};
    }
  }
}

void Animator::onEnable() {
  // The first enable keeps whatever was set up before it, such as a state chosen with play().
  // Later ones start over unless keepStateOnDisable is set.
  if (wasDisabled_ && !keepStateOnDisable) resetToDefaults();
  wasDisabled_ = false;
  AnimationSystem* system = detail::runningSystem<AnimationSystem>();
  if (!system) {
    warnOnce("no AnimationSystem is running, so it will not animate", "AnimationSystem");
    return;
  }
  system->impl().add(*this);
}

// Unlinking is enough to stop the animation; the state and values stay readable until the next
// enable decides whether to reset them.
void Animator::onDisable() {
  if (link_.get()) link_.get()->remove(*this);
  wasDisabled_ = true;
}

// ---- AnimationSystem ----


AnimationSystem::AnimationSystem() : impl_(std::make_unique<Impl>()) {}

// Defined here because destroying impl_ needs the complete Impl type.
AnimationSystem::~AnimationSystem() = default;

void AnimationSystem::onUpdate(float dtSeconds) {
  Impl& m = *impl_;
  m.updating = true;
  const std::size_t count = m.animators.size();   // Animators added during the update start next frame
  // Goes by index because a handler may enable another animator, which can grow and reallocate the
  // vector. The slot is read afresh each time, as an earlier handler may have emptied it.
  for (std::size_t i = 0; i < count; ++i)
    if (Animator* a = m.animators[i]; a && a->isActiveAndEnabled()) a->advance(dtSeconds);
  m.updating = false;
  std::erase(m.animators, nullptr);
}

// Counts just the filled slots, so the number is also right when asked for by an event handler
// during an update.
int AnimationSystem::animatorCount() const {
  return static_cast<int>(std::count_if(impl_->animators.begin(), impl_->animators.end(), [](const Animator* a) { return a; }));
}

}  // namespace ob
