#include <cstdio>

#include "app/app.h"
#include "app/services.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/capture.h"

namespace ob::app {

int runHeadless(const Options& options) {
  Engine engine(EngineConfig{Time::kDefaultFixedStep, options.seed});
  Services services(engine, options, nullptr);
  if (services.dataFolderInUse()) {
    std::fprintf(stderr, "outbreak: %s\n", services.inUseMessage().c_str());
    return 1;
  }
  registerScenes();
  engine.loadSceneNow(0);
  constexpr float kFrame = 1.0f / 60.0f;
  const int frames = options.frames >= 0 ? options.frames : 600;
  for (int i = 0; i < frames && !engine.quitRequested(); ++i) engine.step(kFrame);
  const bool screenshotOk = options.screenshot.empty() || writePng(options.screenshot, captureFrame());
  engine.sendAppEvent(AppEvent::Quit);
  log::info("headless: ran %d frames, %.2f s of game time", int(Time::frameCount()), Time::time());
  return screenshotOk ? 0 : 1;
}

}  // namespace ob::app
