// Cost of the animation service: a crowd of chasing enemies and a set of guns that reload over
// and over, each frame setting their parameters by name as the game does.
// Goal: 1,000 animated enemies and guns advance in well under 1 ms per frame (a 60 Hz frame is 16.7 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/animation/animation.h"
#include "platform/core/engine.h"

namespace {

std::shared_ptr<const ob::AnimatorController> gun() {
  return ob::AnimatorControllerBuilder("Gun")
      .floatParameter("ReloadSpeed", 1.0f)
      .boolParameter("IsEmpty")
      .state("FPSHand|Stand", 1.0f).looping()
      .state("FPSHand|Fire", 0.25f).event(0.05f, "OnCaseOut")
          .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.05f)
      .state("FPSHand|Reload", 2.0f).speedParameter("ReloadSpeed")
          .event(0.3f, "OnMagOut").event(1.1f, "OnMagIn").event(1.6f, "OnBoltPulled").event(1.9f, "OnReloadEnd")
          .transitionTo("FPSHand|Stand").exitTime(1.0f).fade(0.1f)
      .build();
}

std::shared_ptr<const ob::AnimatorController> enemy() {
  return ob::AnimatorControllerBuilder("Zombie")
      .floatParameter("SpeedMultiplier")
      .triggerParameter("Attack")
      .triggerParameter("Dead")
      .state("Idle", 2.0f).looping()
          .transitionTo("Walk").when("SpeedMultiplier", ob::AnimatorConditionMode::Greater, 0.1f).fade(0.2f)
          .transitionTo("Attack").when("Attack").fade(0.1f)
      .state("Walk", 1.2f).looping().speedParameter("SpeedMultiplier")
          .transitionTo("Idle").when("SpeedMultiplier", ob::AnimatorConditionMode::Less, 0.1f).fade(0.2f)
          .transitionTo("Attack").when("Attack").fade(0.1f)
      .state("Attack", 0.8f).event(0.3f, "Strike")
          .transitionTo("Idle").exitTime(1.0f).fade(0.1f)
      .state("Dead", 1.5f)
      .anyStateTo("Dead").when("Dead").fade(0.1f)
      .build();
}

// Reloads again when a reload ends and fires now and then, setting "ReloadSpeed" every frame.
class Shooter : public ob::Component {
 public:
  int frame = 0;
  void update() override {
    ob::Animator* a = gameObject().getComponent<ob::Animator>();
    a->setFloat("ReloadSpeed", 2.0f);
    if (++frame % 90 == 0) a->crossFade("FPSHand|Fire", 0.01f);
  }
  ob::MessageTable messages() const override {
    static constexpr ob::MessageEntry table[] = {
        ob::message<&Shooter::OnReloadEnd>("OnReloadEnd"), ob::message<&Shooter::Sound>("OnMagOut"),
        ob::message<&Shooter::Sound>("OnMagIn"), ob::message<&Shooter::Sound>("OnBoltPulled"),
        ob::message<&Shooter::Sound>("OnCaseOut")};
    return table;
  }
  void OnReloadEnd() { gameObject().getComponent<ob::Animator>()->crossFade("FPSHand|Reload", 0.01f); }
  void Sound() { ++sounds; }
  int sounds = 0;
};

// Walks and strikes: "SpeedMultiplier" every frame, "Attack" every two seconds.
class Walker : public ob::Component {
 public:
  int frame = 0;
  void update() override {
    ob::Animator* a = gameObject().getComponent<ob::Animator>();
    a->setFloat("SpeedMultiplier", frame % 240 < 200 ? 3.5f : 0.0f);
    if (++frame % 120 == 0) a->setTrigger("Attack");
  }
  ob::MessageTable messages() const override {
    static constexpr ob::MessageEntry table[] = {ob::message<&Walker::Strike>("Strike")};
    return table;
  }
  void Strike() {}
};

// `count` animators, half guns and half enemies. Guns start their reload at staggered points
// when `staggered` is set.
void buildAnimatedScene(int count, bool staggered) {
  const auto gunController = gun();
  const auto enemyController = enemy();
  for (int i = 0; i < count; ++i) {
    ob::GameObject* o = ob::createObject(i % 2 ? "Gun" : "Zombie");
    if (i % 2) {
      const float start = staggered ? static_cast<float>(i % 7) / 7.0f : 0.0f;
      o->addComponent<ob::Animator>(gunController)->play("FPSHand|Reload", start);
      o->addComponent<Shooter>();
    } else {
      o->addComponent<ob::Animator>(enemyController);
      o->addComponent<Walker>();
    }
  }
}

void countFrames(benchmark::State& state, int frames) {
  state.counters["time_per_frame"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Only the animation update, for a scene of `range(0)` animators.
void BM_AnimationUpdate(benchmark::State& state) {
  ob::Engine engine;
  ob::AnimationSystem animation;
  engine.addSystem(&animation);
  buildAnimatedScene(static_cast<int>(state.range(0)), true);
  engine.runFrames(60);
  constexpr int kFrames = 600;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) animation.onUpdate(1.0f / 60.0f);
  }
  countFrames(state, kFrames);
}
BENCHMARK(BM_AnimationUpdate)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Whole frames (the components set their parameters by name in update()).
void BM_AnimatedSceneFrames(benchmark::State& state) {
  ob::Engine engine;
  ob::AnimationSystem animation;
  engine.addSystem(&animation);
  buildAnimatedScene(static_cast<int>(state.range(0)), false);
  constexpr int kFrames = 600;
  for (auto _ : state) engine.runFrames(kFrames);
  countFrames(state, kFrames);
}
BENCHMARK(BM_AnimatedSceneFrames)->Arg(1000)->Unit(benchmark::kMillisecond);

class Spinner : public ob::Component {
 public:
  int heard = 0;
  ob::MessageTable messages() const override {
    static constexpr ob::MessageEntry table[] = {ob::message<&Spinner::A>("A"), ob::message<&Spinner::B>("B")};
    return table;
  }
  void A() { ++heard; }
  void B() { ++heard; }
};

// One long stall: a 1/3 s frame for 1,000 animators, each walking through several events.
void BM_LargeStep(benchmark::State& state) {
  ob::Engine engine;
  ob::AnimationSystem animation;
  engine.addSystem(&animation);
  const auto loop = ob::AnimatorControllerBuilder("Loop")
                        .state("Spin", 0.05f).looping().event(0.01f, "A").event(0.03f, "B")
                        .build();
  for (int i = 0; i < 1000; ++i) {
    ob::GameObject* o = ob::createObject("Spinner");
    o->addComponent<ob::Animator>(loop);
    o->addComponent<Spinner>();
  }
  for (auto _ : state) animation.onUpdate(1.0f / 3.0f);
}
BENCHMARK(BM_LargeStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
