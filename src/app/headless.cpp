#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/autoplay.h"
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

// The autoplay's run: until the bot is done (or --frames), with a progress line on a terminal and
// the run's speed, slowest frame and peak memory at the end.
int runAutoplay(const Options& options, Engine& engine, InputSystem& input) {
  using Clock = std::chrono::steady_clock;
  constexpr float kFrame = 1.0f / 60.0f;
  Autoplay bot(input, options.autoplayMissions, options.autoplayEndless);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point lastProgress = start;
  std::vector<float> frameMs;   // Each frame's stepping time
  frameMs.reserve(options.frames > 0 ? static_cast<std::size_t>(options.frames) : 1u << 18);
  double botMs = 0.0;           // The bot's own looking and input, over the run
  for (int i = 0; (options.frames < 0 || i < options.frames) && !bot.finished() && !engine.quitRequested(); ++i) {
    const Clock::time_point botStart = Clock::now();
    bot.beforeFrame();
    const Clock::time_point before = Clock::now();
    botMs += std::chrono::duration<double, std::milli>(before - botStart).count();
    engine.step(kFrame);
    const Clock::time_point after = Clock::now();
    frameMs.push_back(static_cast<float>(std::chrono::duration<double, std::milli>(after - before).count()));
    if (terminal && after - lastProgress > std::chrono::seconds(1)) {
      lastProgress = after;
      std::fprintf(stderr, "\r%s", bot.progressLine(std::chrono::duration<double>(after - start).count()).c_str());
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  if (terminal) std::fputc('\n', stderr);
  bot.printSummary(stdout);
  std::sort(frameMs.begin(), frameMs.end());
  const float slowest = frameMs.empty() ? 0.0f : frameMs.back();
  const float p99 = frameMs.empty() ? 0.0f : frameMs[frameMs.size() * 99 / 100];
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("autoplay: %.1f s of game time in %.1f s (%.1fx real time), slowest frame %.1f ms, 99%% of frames under %.2f ms, peak memory %.1f MB\n",
              Time::time(), wall, wall > 0.0 ? Time::time() / wall : 0.0, slowest, p99,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("autoplay: the bot took %.4f ms a frame on average\n", frameMs.empty() ? 0.0 : botMs / static_cast<double>(frameMs.size()));
  const bool done = bot.finished() && bot.exitStatus() == 0;
  if (!bot.finished()) std::printf("autoplay: the run ended before its missions were played\n");
  return done ? 0 : (bot.exitStatus() != 0 ? bot.exitStatus() : 3);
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
  if (options.autoplay) {
    const int status = runAutoplay(options, engine, services.input());
    engine.sendAppEvent(AppEvent::Quit);
    log::info("headless: autoplay ran %d frames, %.2f s of game time", int(Time::frameCount()), Time::time());
    return status;
  }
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
