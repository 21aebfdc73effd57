/*
 * Runs the game with no window, in one of two ways: a bot plays until it is done, or the engine
 * steps for a set number of frames or to the end of a replay. Both loops get each step's length
 * from the Replay, not from the clock, so game time can run far ahead of real time. Both then
 * close in the same order: finish the replay, send Quit, ask for unsaved progress, and fold the
 * results into one exit status.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/autoplay.h"
#include "app/replay.h"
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
int runAutoplay(const Options& options, Engine& engine, InputSystem& input, Replay& replay) {
  using Clock = std::chrono::steady_clock;
  constexpr float kFrame = 1.0f / 60.0f;
  Skill skill = Skill::Expert;
  parseSkill(options.autoplaySkill, skill);
  Autoplay bot(input, options.autoplayMissions, options.autoplayEndless, skill);
  // The progress line goes to stderr, so that is the stream tested; the summary on stdout can be
  // redirected without it.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point lastProgress = start;
  std::vector<float> frameMs;   // Each frame's stepping time
  std::vector<float> playMs;    // The same, less the frames that began with a scene load
  float slowestLoadMs = 0.0f;
  int loads = 0;
  // Without a frame limit there is room for 262144 frames, about 73 minutes of game time at 60 a
  // second; a longer run only makes the vector grow.
  frameMs.reserve(options.frames > 0 ? static_cast<std::size_t>(options.frames) : 1u << 18);
  double botMs = 0.0;           // The bot's own looking and input, over the run
  // A negative frame count means no limit, while 0 steps nothing and falls through to the summary.
  for (int i = 0; (options.frames < 0 || i < options.frames) && !bot.finished() && !engine.quitRequested(); ++i) {
    const Clock::time_point botStart = Clock::now();
    bot.beforeFrame();
    const bool loading = engine.sceneLoadPending();   // The load happens at the start of the step
    const Clock::time_point before = Clock::now();
    botMs += std::chrono::duration<double, std::milli>(before - botStart).count();
    engine.step(replay.frameTime(kFrame));
    const Clock::time_point after = Clock::now();
    const auto ms = static_cast<float>(std::chrono::duration<double, std::milli>(after - before).count());
    frameMs.push_back(ms);
    // The comma keeps both updates under the if: a load frame counts as a load and stays out of
    // playMs, so one long load can't hide how smooth the play was.
    if (loading) ++loads, slowestLoadMs = std::max(slowestLoadMs, ms);
    else playMs.push_back(ms);
    if (terminal && after - lastProgress > std::chrono::seconds(1)) {
      lastProgress = after;
      std::fprintf(stderr, "\r%s", bot.progressLine(std::chrono::duration<double>(after - start).count()).c_str());
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  if (terminal) std::fputc('\n', stderr);
  bot.printSummary(stdout);
  // Sorts in place, so the frame order is lost after this; only the sizes of the lists are used
  // later.
  const auto slowestAndP99 = [](std::vector<float>& ms) {
    std::sort(ms.begin(), ms.end());
    // With 200 frames the index is 198, the second slowest. The index stays below the size for any
    // list that isn't empty.
    return ms.empty() ? std::pair{0.0f, 0.0f} : std::pair{ms.back(), ms[ms.size() * 99 / 100]};
  };
  const auto [slowest, p99] = slowestAndP99(frameMs);
  const auto [slowestPlay, p99Play] = slowestAndP99(playMs);
  // Linux gives ru_maxrss in kilobytes, hence the division by 1024 below for megabytes.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("autoplay: %.1f s of game time in %.1f s (%.1fx real time), slowest frame %.1f ms, 99%% of frames under %.2f ms, peak memory %.1f MB\n",
              Time::time(), wall, wall > 0.0 ? Time::time() / wall : 0.0, slowest, p99,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("autoplay: %d scene loads, the slowest %.1f ms; in play the slowest frame %.1f ms, 99%% of frames under %.2f ms\n",
              loads, slowestLoadMs, slowestPlay, p99Play);
  std::printf("autoplay: the bot took %.4f ms a frame on average\n", frameMs.empty() ? 0.0 : botMs / static_cast<double>(frameMs.size()));
  // Success needs both a finished bot and its status 0. Otherwise the bot's own status is passed
  // on, and 3 stands for a run cut short by the frame limit or a quit while that status was still
  // 0.
  const bool done = bot.finished() && bot.exitStatus() == 0;
  if (!bot.finished()) std::printf("autoplay: the run ended before its missions were played\n");
  return done ? 0 : (bot.exitStatus() != 0 ? bot.exitStatus() : 3);
}

}  // namespace

int runHeadless(const Options& options) {
  Engine engine(EngineConfig{Time::kDefaultFixedStep, options.seed});
  Services services(engine, options, nullptr);
  // Asked before any scene is registered or started, so a run that finds the folder in use ends
  // here with status 1.
  if (services.dataFolderInUse()) {
    std::fprintf(stderr, "outbreak: %s\n", services.inUseMessage().c_str());
    return 1;
  }
  registerScenes(options);
  startFirstScene(options);
  Replay replay(options, engine, services.input(), nullptr);
  if (options.autoplay) {
    services.render().setHeadlessPlanning(false);   // Nothing reads the frame report here
    const int played = runAutoplay(options, engine, services.input(), replay);
    const int recorded = replay.finish();
    engine.sendAppEvent(AppEvent::Quit);
    log::info("headless: autoplay ran %d frames, %.2f s of game time", int(Time::frameCount()), Time::time());
    const bool unsaved = services.reportUnsaved();
    if (const int refused = refusedSceneStatus(); refused != 0) return refused;
    // The first failure in this order wins: a refused scene, the bot's status, the recording, then
    // unsaved progress. A run with played 3 and recorded 1 returns 3.
    return played != 0 ? played : recorded != 0 ? recorded : unsaved ? kProgressNotSaved : 0;
  }
  constexpr float kFrame = 1.0f / 60.0f;
  // A given count holds even for a replay. Without one, a replay runs until it is done, and a
  // plain run takes 600 frames, 10 seconds at the nominal step.
  const int frames = options.frames >= 0 ? options.frames : replay.replaying() ? std::numeric_limits<int>::max() : 600;
  for (int i = 0; i < frames && !engine.quitRequested() && !replay.done(); ++i) {
    engine.step(replay.frameTime(kFrame));
    if (i == 0) log::info("start: the first frame stepped, %.1f ms after the program started", millisecondsSinceStart());
  }
  // Taken before Quit is sent, so the picture is of the last stepped frame. No file name counts as
  // success; a failed write gives status 1 further down, unless a refused scene or the replay has
  // its own.
  const bool screenshotOk = options.screenshot.empty() || writePng(options.screenshot, captureFrame());
  const int replayStatus = replay.finish();
  engine.sendAppEvent(AppEvent::Quit);
  log::info("headless: ran %d frames, %.2f s of game time", int(Time::frameCount()), Time::time());
  logSoundRecord();
  const bool unsaved = services.reportUnsaved();
  if (const int refused = refusedSceneStatus(); refused != 0) return refused;
  return replayStatus != 0 ? replayStatus : !screenshotOk ? 1 : unsaved ? kProgressNotSaved : 0;
}

}  // namespace ob::app
