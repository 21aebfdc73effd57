#include <cstdio>

#include "app/app.h"
#include "app/services.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/capture.h"

namespace ob::app {
namespace {

// Every voice the run played, so two runs can be compared by their logs.
void logSoundRecord() {
  const AudioSystem* audio = Engine::current().findSystem<AudioSystem>();
  if (!audio) return;
  for (const VoiceRecord& v : audio->record())
    log::info("headless: sound \"%s\" from \"%s\" %.4f..%.4f s, volume %.3f", v.clip.c_str(), v.source.c_str(),
              v.startTime, v.endTime, v.volume);
}

}  // namespace

int runHeadless(const Options& options) {
  Engine engine(EngineConfig{Time::kDefaultFixedStep, options.seed});
  Services services(engine, options, nullptr);
  if (services.dataFolderInUse()) {
    std::fprintf(stderr, "outbreak: %s\n", services.inUseMessage().c_str());
    return 1;
  }
  registerScenes(options);
  startFirstScene(options);
  constexpr float kFrame = 1.0f / 60.0f;
  const int frames = options.frames >= 0 ? options.frames : 600;
  for (int i = 0; i < frames && !engine.quitRequested(); ++i) engine.step(kFrame);
  const bool screenshotOk = options.screenshot.empty() || writePng(options.screenshot, captureFrame());
  engine.sendAppEvent(AppEvent::Quit);
  log::info("headless: ran %d frames, %.2f s of game time", int(Time::frameCount()), Time::time());
  logSoundRecord();
  return screenshotOk ? 0 : 1;
}

}  // namespace ob::app
