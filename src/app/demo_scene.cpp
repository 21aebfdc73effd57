// A small demo scene, shown until the game's own scenes exist: a spinning object, a scheduled
// call and a timed routine, each printing what it does.
#include "app/app.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace ob::app {
namespace {

class Spinner : public Component {
 public:
  float degreesPerSecond = 90.0f;

  void start() override {
    log::info("demo: spinner starts at %.0f degrees per second", degreesPerSecond);
    invoke("Announce", 1.0f);
    startRoutine(Countdown());
  }
  void update() override { transform().rotate({0.0f, degreesPerSecond * Time::deltaTime(), 0.0f}); }
  MessageTable messages() const override {
    static constexpr MessageEntry table[] = {message<&Spinner::Announce>("Announce")};
    return table;
  }

 private:
  void Announce() { log::info("demo: one second in, yaw is %.1f degrees", transform().eulerAngles().y); }
  Routine Countdown() {
    for (int i = 3; i > 0; --i) {
      log::info("demo: %d", i);
      co_await waitSeconds(1.0f);
    }
    log::info("demo: go");
  }
};

}  // namespace

void registerScenes() {
  Engine::current().registerScene(0, [] {
    GameObject* spinner = createObject("Spinner");
    spinner->addComponent<Spinner>();
  });
}

}  // namespace ob::app
