#include "app/replay.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shown_label.h"
#include "content/game_ui.h"
#include "game/fund_system.h"
#include "game/player_settings.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/input/input_record.h"
#include "platform/render/window.h"
#include "platform/ui/text.h"

namespace ob::app {
namespace {

constexpr std::int64_t kCheckFrames = 60;     // A fingerprint of the game's state this often
constexpr std::int64_t kSaveFrames = 1800;    // The recording written this often while it runs
enum class AppAction : int { ToggleFullscreen = 1 };

// The recording being made, for the app's own actions (one run records at a time).
InputRecorder* activeRecorder = nullptr;

// A start option's number; the default when absent or not a number.
int optionNumber(const Recording& r, const char* name, int fallback) {
  // The whole text has to be a number. For "12x" value already holds 12, but the end test fails
  // and the fallback is returned.
  const std::string text = r.option(name);
  int value = fallback;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// The start options as the command line gives them ("--level", "3"; "--demo", ""), so a replay
// reads them through the same checks; then what the run started on (not options).
Recording headerFor(const Options& options, Vec2 screen, bool window) {
  Recording r;
  r.build = buildIdentity();
  r.seed = options.seed;
  if (options.level > 0) r.options.emplace_back("--level", std::to_string(options.level));
  if (options.scene > 0) r.options.emplace_back("--scene", std::to_string(options.scene));
  if (options.demo) r.options.emplace_back("--demo", "");
  if (!options.menuPanel.empty()) r.options.emplace_back("--menu-panel", options.menuPanel);
  if (!options.gameMoment.empty()) r.options.emplace_back("--game-moment", options.gameMoment);
  r.options.emplace_back("--size", std::to_string(options.width) + "x" + std::to_string(options.height));
  r.options.emplace_back("screen-width", std::to_string(static_cast<int>(screen.x)));
  r.options.emplace_back("screen-height", std::to_string(static_cast<int>(screen.y)));
  r.options.emplace_back("autoplay", options.autoplay ? std::to_string(options.autoplayMissions) : "0");
  const bool byThePlayer = options.adPages.empty() ? window : options.adPages == kAdPagesWaitForClose;
  r.options.emplace_back("ad-pages", byThePlayer ? kAdPagesWaitForClose : kAdPagesCloseThemselves);
  return r;
}

// The options a recording may hold: what the run started on. Where anything is read or written
// (the data folder, screenshots, recordings) and how long the run goes are the command line's
// alone, so a recording from anywhere cannot reach them.
constexpr std::string_view kRecordedOptions[] = {"--level", "--scene", "--demo", "--menu-panel", "--game-moment", "--size"};
constexpr std::string_view kRecordedFacts[] = {"screen-width", "screen-height", "autoplay", "ad-pages"};

bool isRecordedOption(std::string_view name) {
  return std::find(std::begin(kRecordedOptions), std::end(kRecordedOptions), name) != std::end(kRecordedOptions) ||
         std::find(std::begin(kRecordedFacts), std::end(kRecordedFacts), name) != std::end(kRecordedFacts);
}

// A recording holds a check of the game's state every kCheckFrames frames up to its last frame, so
// a frame count beyond its last check is not one the file holds (a damaged or forged header,
// which would otherwise replay on and on).
bool framesHeld(const Recording& r, std::string& error) {
  std::int64_t lastCheck = 0;
  for (const InputRecord& rec : r.records)
    if (rec.kind == InputRecord::Kind::Check) lastCheck = std::max(lastCheck, rec.frame);
  if (r.frames - lastCheck < kCheckFrames) return true;
  error = "its header claims " + std::to_string(r.frames) + " frames, but it holds them up to frame " +
          std::to_string(lastCheck + kCheckFrames - 1) + " at most";
  return false;
}

// The recorded start options in place of the command line's, checked as the command line is.
bool takeStartOptions(const Recording& r, Options& options, std::string& error) {
  const Options defaults;
  options.level = defaults.level, options.scene = defaults.scene, options.demo = defaults.demo;
  options.menuPanel = defaults.menuPanel, options.gameMoment = defaults.gameMoment;
  options.width = defaults.width, options.height = defaults.height;
  options.autoplay = false;   // The recorded input plays instead
  options.seed = r.seed;
  const std::string pages = r.option("ad-pages");
  options.adPages = pages == kAdPagesWaitForClose || pages == kAdPagesCloseThemselves ? pages : std::string();
  std::vector<std::string> args{"outbreak"};
  for (const auto& [name, value] : r.options) {
    if (!isRecordedOption(name)) return error = "it holds an option a recording never holds (" + name + ")", false;
    if (name.rfind("--", 0) != 0) continue;   // Not an option: what the run started on
    args.push_back(name);
    if (name == "--demo" && !value.empty()) return error = "--demo holds a value (" + value + ")", false;
    if (name != "--demo") args.push_back(value);   // Every other option takes exactly one value
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::string why;
  if (!parseArgs(static_cast<int>(argv.size()), argv.data(), options, why))
    return error = "its start options are not this game's (" + why + ")", false;
  return true;
}

// A label's text as a player sees it; "-" when it is not on screen.
std::string shownText(std::string_view path) {
  const Text* t = shownLabel(findObject(path));
  return t ? t->text : "-";
}

// Only these four events are recorded and played back. Quit is not among them, so the one sent
// after the loop is not recorded, and feed casts no other number to an AppEvent.
bool isAppEvent(int code) {
  return code == static_cast<int>(AppEvent::FocusGained) || code == static_cast<int>(AppEvent::FocusLost) ||
         code == static_cast<int>(AppEvent::EnteringBackground) || code == static_cast<int>(AppEvent::EnteredForeground);
}

}  // namespace

int prepareReplay(Options& options, std::string& error) {
  if (!options.record.empty()) {
    std::string why;
    if (!saveRecording(options.record, headerFor(options, {}, !options.headless), why))
      return error = "cannot write the recording " + options.record + " (" + why + ")", 2;
  }
  if (options.replay.empty()) return 0;
  Recording r;
  if (loadRecording(options.replay, buildIdentity(), r, error) != ReplayLoad::Ok) return kReplayRefused;
  std::string why;
  if (!framesHeld(r, why) || !takeStartOptions(r, options, why)) return error = "the recording " + options.replay + " cannot be played: " + why, kReplayRefused;
  return 0;
}

// The press is noted only while a recorder is active, so the call that feed makes during a replay
// adds nothing. With a window the new setting is the opposite of the window's present state,
// without one the opposite of the stored setting.
void toggleFullscreen(const Window* window) {
  if (activeRecorder)
    activeRecorder->add({.kind = InputRecord::Kind::AppAction, .frame = Time::frameCount(),
                         .code = static_cast<int>(AppAction::ToggleFullscreen)});
  game::PlayerSettings::SetFullscreen(!(window ? window->fullscreen() : game::PlayerSettings::Fullscreen()));
}

Replay::Replay(const Options& options, Engine& engine, InputSystem& input, const Window* window)
    : engine_(engine), input_(input), window_(window), path_(options.replay.empty() ? options.record : options.replay) {
  if (!options.replay.empty()) {
    Recording r;
    std::string error;
    loadRecording(options.replay, buildIdentity(), r, error);   // Checked by prepareReplay before the run
    const Vec2 screen{static_cast<float>(optionNumber(r, "screen-width", 0)),
                      static_cast<float>(optionNumber(r, "screen-height", 0))};
    if (screen.x >= 1.0f && screen.y >= 1.0f && screen != Input::screenSize())
      input_.take({.kind = InputRecord::Kind::ScreenSize, .a = screen});
    player_ = std::make_unique<InputPlayer>(std::move(r));
  } else if (!options.record.empty()) {
    recorder_ = std::make_unique<InputRecorder>(headerFor(options, Input::screenSize(), window != nullptr));
    input_.setRecorder(recorder_.get());
    activeRecorder = recorder_.get();
  } else {
    return;
  }
  engine_.addSystem(this);
}

Replay::~Replay() {
  // Mirrors the constructor, which adds nothing to the engine in this case. Otherwise the input
  // system and activeRecorder must let go of the recorder here, before the members are destroyed.
  if (!recorder_ && !player_) return;
  engine_.removeSystem(this);
  input_.setRecorder(nullptr);
  if (activeRecorder == recorder_.get()) activeRecorder = nullptr;
}

float Replay::frameTime(float seconds) {
  if (engine_.waitingForLoad()) return seconds;   // The waiting frame keeps the time it was given first
  const std::int64_t frame = Time::frameCount();
  if (recorder_) {
    const float t = std::clamp(seconds, 0.0f, Time::kMaxFrameSeconds);   // As the clock takes it
    if (t != lastTime_) recorder_->add({.kind = InputRecord::Kind::FrameTime, .frame = frame, .a = {t, 0.0f}});
    lastTime_ = t;
    return t;
  }
  if (!player_) return seconds;
  feed(frame);
  return lastTime_ >= 0.0f ? lastTime_ : seconds;
}

void Replay::feed(std::int64_t frame) {
  using K = InputRecord::Kind;
  InputRecord r;
  // Stops at the first failed check, since records fed to a game that has gone another way no
  // longer fit it.
  while (divergedAt_ < 0 && player_->next(frame, r)) {
    if (r.takenByInput()) {
      input_.take(r);
    } else if (r.kind == K::FrameTime) {
      lastTime_ = r.a.x;
    } else if (r.kind == K::AppEvent && isAppEvent(r.code)) {
      engine_.sendAppEvent(static_cast<AppEvent>(r.code));
    } else if (r.kind == K::AppAction && r.code == static_cast<int>(AppAction::ToggleFullscreen)) {
      toggleFullscreen(window_);
    } else if (r.kind == K::Check && r.value != fingerprint()) {
      // Checks are 60 frames apart, so this is the frame where the difference was noticed; its
      // cause may lie up to a whole interval earlier.
      divergedAt_ = r.frame;
    }
  }
}

bool Replay::done() const { return player_ && (divergedAt_ >= 0 || player_->done(Time::frameCount())); }

void Replay::onFrameEnd() {
  if (!recorder_ && !player_) return;
  const std::int64_t frame = Time::frameCount();
  // Done in both modes on the same frames, so that the recording and its replay sample the labels
  // alike and can print the same summary.
  if (frame % kCheckFrames == 0) noteLabels();
  if (!recorder_) return;
  if (frame % kCheckFrames == 0) recorder_->add({.kind = InputRecord::Kind::Check, .frame = frame, .value = fingerprint()});
  // 1800 is a multiple of 60, so the file saved here includes the check just added.
  if (frame % kSaveFrames == 0) save();
}

void Replay::onAppEvent(AppEvent e) {
  if (recorder_ && isAppEvent(static_cast<int>(e)))
    recorder_->add({.kind = InputRecord::Kind::AppEvent, .frame = Time::frameCount(), .code = static_cast<int>(e)});
}

// The game's random generator where it stands (a copy draws, the game's own is left alone) and
// its clock: two runs that went the same way agree on both.
std::uint64_t Replay::fingerprint() const {
  Rng copy = engine_.random();
  // Compares the clock's exact bits, so a difference in the last digit counts. The factor is odd,
  // which makes the multiplication reversible modulo 2^64: two different times never give the same
  // product.
  return copy.bits() ^ (std::bit_cast<std::uint64_t>(Time::time()) * 0x9e3779b97f4a7c15ull);
}

void Replay::noteLabels() {
  if (std::string k = shownText(content::ui_paths::kKills); k != "-") kills_ = std::move(k);
  if (std::string f = shownText(game::FundSystem::kFundTextPath); f != "-") fund_ = std::move(f);
}

void Replay::save() {
  // The frame count goes in first, so that a file left by a crash states how far it reaches. A
  // failed write here is only logged; finish writes again and turns a failure into the exit
  // status.
  recorder_->setFrames(Time::frameCount());
  std::string error;
  if (!saveRecording(path_, recorder_->recording(), error))
    log::warning("record: the recording %s could not be written (%s)", path_.c_str(), error.c_str());
}

int Replay::finish() {
  if (!recorder_ && !player_) return 0;
  noteLabels();
  char summary[512];
  std::snprintf(summary, sizeof summary, "%lld frames, %.1f s of game time, kills \"%s\", fund \"%s\", state %016llx",
                static_cast<long long>(Time::frameCount()), Time::time(), kills_.c_str(), fund_.c_str(),
                static_cast<unsigned long long>(fingerprint()));
  if (recorder_) {
    recorder_->setFrames(Time::frameCount());
    std::string error;
    const bool saved = saveRecording(path_, recorder_->recording(), error);
    std::printf("record: %s\n", summary);
    if (!saved) std::fprintf(stderr, "outbreak: the recording %s could not be written (%s)\n", path_.c_str(), error.c_str());
    std::fflush(stdout);
    return saved ? 0 : 1;
  }
  std::printf("replay: %s\n", summary);
  std::fflush(stdout);
  // The summary is already printed by now, so a replay that went another way still shows where it
  // ended.
  if (divergedAt_ >= 0) {
    std::fprintf(stderr, "outbreak: the replay of %s went another way than the recording at frame %lld: the game no longer plays as it did when it was recorded\n",
                 path_.c_str(), static_cast<long long>(divergedAt_));
    return kReplayRefused;
  }
  // Ending early, for example through --frames or a closed window, is reported but is no failure.
  if (Time::frameCount() < player_->recording().frames)
    std::printf("replay: stopped after %lld of %lld recorded frames\n", static_cast<long long>(Time::frameCount()),
                static_cast<long long>(player_->recording().frames));
  return 0;
}

}  // namespace ob::app
