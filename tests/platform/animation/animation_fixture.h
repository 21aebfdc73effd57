// Shared pieces of the animation tests: a fixture with the AnimationSystem plugged in, a component
// that records every clip event it hears, and the controllers of a magazine gun, a shell-by-shell
// gun and a chasing enemy, written as the game writes them.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/animation/animation.h"
#include "support/engine_fixture.h"

namespace ob::test {

// Every message name a fixture clip sends.
inline constexpr const char* kHeardMessages[] = {
    "OnDraw", "OnMagOut", "OnMagIn", "OnBoltPulled", "OnReloadEnd", "OnCaseOut", "OnBeforeInsert",
    "OnAmmoInsertion", "OnAfterInsert", "OnFirstAmmoInsert", "OnPump", "Tick", "Tock", "Step", "Strike", "Die"};

struct Heard {
  std::string message;
  double atSeconds = 0.0;      // Game time of the frame in which it fired
  std::string state;           // Current state when it fired
  float normalizedTime = 0.0f; // Of that state, when it fired
};

// Records the clip events that reach its object; `react` lets a test answer an event.
class Recorder : public Component {
 public:
  std::vector<Heard> heard;
  std::function<void(Recorder&, const std::string&)> react;

  MessageTable messages() const override { return table(std::make_index_sequence<std::size(kHeardMessages)>{}); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Heard& h : heard) out.push_back(h.message);
    return out;
  }
  int count(const std::string& message) const {
    int n = 0;
    for (const Heard& h : heard) n += h.message == message ? 1 : 0;
    return n;
  }
  Animator& animator() const { return *gameObject().getComponent<Animator>(); }

 private:
  template <std::size_t I>
  void receive() {
    const Animator* a = gameObject().getComponent<Animator>();
    heard.push_back({kHeardMessages[I], Time::time(), a ? std::string(a->currentStateName()) : std::string(),
                     a ? a->normalizedTime() : 0.0f});
    if (react) react(*this, kHeardMessages[I]);
  }
  template <std::size_t... I>
  static MessageTable table(std::index_sequence<I...>) {
    static constexpr MessageEntry entries[] = {message<&Recorder::receive<I>>(kHeardMessages[I])...};
    return entries;
  }
};

// A magazine gun. Reload events at 0.3, 1.1, 1.6 and 1.9 s of a 2 s clip played at "ReloadSpeed".
inline std::shared_ptr<const AnimatorController> magazineGun() {
  return AnimatorControllerBuilder("Glock")
      .floatParameter("ReloadSpeed", 1.0f)
      .boolParameter("IsEmpty")
      .state("FPSHand|Draw", 0.5f).event(0.15f, "OnDraw")
          .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.1f)
      .state("FPSHand|Stand", 1.0f).looping()
      .state("FPSHand|Fire", 0.25f).event(0.05f, "OnCaseOut")
          .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.05f)
      .state("FPSHand|FireLast", 0.25f).event(0.05f, "OnCaseOut")
          .transitionTo("FPSHand|Stand").exitTime(1.0f)
      .state("FPSHand|Reload", 2.0f).speedParameter("ReloadSpeed")
          .event(0.3f, "OnMagOut").event(1.1f, "OnMagIn").event(1.6f, "OnBoltPulled").event(1.9f, "OnReloadEnd")
          .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.1f)
      .defaultState("FPSHand|Draw")
      .build();
}

// A shell-by-shell gun: each shell is one clip with OnBeforeInsert, OnAmmoInsertion and
// OnAfterInsert; the gun's handler of OnAfterInsert picks the next clip.
inline std::shared_ptr<const AnimatorController> insertionGun() {
  return AnimatorControllerBuilder("M870")
      .floatParameter("ReloadSpeed", 1.0f)
      .state("FPSHand|Stand", 1.0f).looping()
      .state("FPSHand|ReloadStart", 0.5f).speedParameter("ReloadSpeed")
          .event(0.1f, "OnBeforeInsert").event(0.25f, "OnAmmoInsertion").event(0.45f, "OnAfterInsert")
      .state("FPSHand|ReloadInsert", 0.5f).speedParameter("ReloadSpeed")
          .event(0.1f, "OnBeforeInsert").event(0.25f, "OnAmmoInsertion").event(0.45f, "OnAfterInsert")
      .state("FPSHand|ReloadEnd", 0.3f).speedParameter("ReloadSpeed").event(0.15f, "OnPump").event(0.25f, "OnReloadEnd")
          .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.05f)
      .build();
}

// A chasing enemy: walks while "SpeedMultiplier" is above 0.1, strikes on "Attack", dies on "Dead".
inline std::shared_ptr<const AnimatorController> chasingEnemy() {
  return AnimatorControllerBuilder("Zombie")
      .floatParameter("SpeedMultiplier")
      .triggerParameter("Attack")
      .triggerParameter("Dead")
      .state("Idle", 2.0f).looping()
          .transitionTo("Walk").when("SpeedMultiplier", AnimatorConditionMode::Greater, 0.1f).fade(0.2f)
          .transitionTo("Attack").when("Attack").fade(0.1f)
      .state("Walk", 1.2f).looping().speedParameter("SpeedMultiplier")
          .transitionTo("Idle").when("SpeedMultiplier", AnimatorConditionMode::Less, 0.1f).fade(0.2f)
          .transitionTo("Attack").when("Attack").fade(0.1f)
      .state("Attack", 0.8f).event(0.3f, "Strike")
          .transitionTo("Idle").exitTime(1.0f).fade(0.1f)
      .state("Dead", 1.5f).event(0.0f, "Die")
      .anyStateTo("Dead").when("Dead").fade(0.1f)
      .build();
}

class AnimationTest : public EngineTest {
 protected:
  AnimationSystem animation;

  AnimationTest() { engine.addSystem(&animation); }

  // An object with an Animator on the controller and a Recorder.
  Recorder* animated(std::shared_ptr<const AnimatorController> controller, const char* name = "Animated") {
    GameObject* o = createObject(name);
    o->addComponent<Animator>(std::move(controller));
    return o->addComponent<Recorder>();
  }

  // Frames of frameSeconds until at least `seconds` of game time have passed.
  void run(float seconds, float frameSeconds) {
    const double end = Time::time() + static_cast<double>(seconds) - 1e-9;
    while (Time::time() < end) engine.step(frameSeconds);
  }
};

}  // namespace ob::test
