// Settings costs on the game thread: one write (store and game-code facade), a read, the frame-end
// commit of 1 and 10 changed keys, and opening the file. Each write and commit is timed on its
// own and reported as median, 99th percentile and largest sample (counters, in nanoseconds); the
// clock's own cost is reported beside the writes (clock_ns), which are close to it.
// For comparison, the same commit through SQLite's default set-up, whose automatic checkpoint
// syncs the disk on the committing thread every 1000 log pages. The temporary folder is on the
// system's temporary disk; where that is a RAM disk, syncs cost nothing and the comparison shows little.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/saved_progress.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "platform/settings/settings_store.h"
#include "support/engine_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// A temporary folder, removed when the benchmark ends.
struct TempFolder {
  TempFolder() : dir(ob::test::makeTempDir()) {}
  ~TempFolder() {
    std::error_code ec;
    if (dir != std::filesystem::temp_directory_path()) std::filesystem::remove_all(dir, ec);
  }
  std::string file(const char* name) const { return (dir / name).string(); }
  std::filesystem::path dir;
};

// Per-call durations, reported as counters at the end.
class Samples {
 public:
  explicit Samples(std::size_t expected) { ns_.reserve(expected); }
  // One timed call, also handed to the benchmark as this iteration's manual time.
  void add(benchmark::State& state, Clock::time_point t0, Clock::time_point t1) {
    ns_.push_back(static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  void report(benchmark::State& state) {
    if (ns_.empty()) return;
    std::sort(ns_.begin(), ns_.end());
    state.counters["median_ns"] = ns_[ns_.size() / 2];
    state.counters["p99_ns"] = ns_[std::min(ns_.size() - 1, ns_.size() * 99 / 100)];
    state.counters["max_ns"] = ns_.back();
    state.counters["samples"] = static_cast<double>(ns_.size());
  }

 private:
  std::vector<double> ns_;
};

// The median cost of reading the clock twice, to set beside the write samples.
double clockCostNs() {
  std::vector<double> ns;
  ns.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    const Clock::time_point t0 = Clock::now();
    const Clock::time_point t1 = Clock::now();
    ns.push_back(static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
  }
  std::sort(ns.begin(), ns.end());
  return ns[ns.size() / 2];
}

// The integer keys the game keeps.
namespace saved = ob::game::saved;
const std::string_view kIntKeys[] = {saved::kLevel,          saved::kMenuLevel,      saved::kFirstplay,
                                     saved::kSound,          saved::kMusic,          saved::kVibration,
                                     saved::kLabUnlocked,    saved::kGuns,           saved::kSwitchGun,
                                     saved::kRewardUpgrade,  saved::kNewCreature[0], saved::kNewCreature[1],
                                     saved::kNewCreature[2], saved::kNewCreature[3], saved::kDifficulty};
constexpr int kIntKeyCount = static_cast<int>(std::size(kIntKeys));

void fill(ob::SettingsStore& store) {
  for (std::string_view key : kIntKeys) store.setInt(key, 1);
  store.setFloat(saved::kZombieHp, 100.0f);
  store.setFloat(saved::kZombieSpeed, 1.0f);
  store.setString(saved::kWeapon, "MP5K");
  store.commit();
}

// Turns the log off before anything that follows it opens a store.
struct Quiet {
  Quiet() { ob::log::setEnabled(false); }
};

// A store in a fresh folder holding every saved key, as a run of the game has it.
struct FilledStore {
  explicit FilledStore(ob::SettingsStoreOptions options = {}) {
    store.open(temp.file("settings.db"), options);
    fill(store);
  }
  Quiet quiet;
  TempFolder temp;
  ob::SettingsStore store;
};

// The same behind a running engine's SettingsSystem, as the game code reaches it.
struct FilledSystem {
  FilledSystem() : settings(temp.dir.string()) {
    engine.addSystem(&settings);
    fill(settings.store());
  }
  Quiet quiet;
  TempFolder temp;
  ob::Engine engine;
  ob::SettingsSystem settings;
};

// Times write(i) alone for each iteration i, calling commit() after every 10 writes outside the
// samples, as a frame's end would.
template <class Write, class Commit>
void timeWrites(benchmark::State& state, Write write, Commit commit) {
  Samples samples(1 << 20);
  int i = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    write(i);
    const Clock::time_point t1 = Clock::now();
    samples.add(state, t0, t1);
    if (++i % 10 == 0) commit();
  }
  samples.report(state);
  state.counters["clock_ns"] = clockCostNs();
}

// One changed write through the store; a frame's commit every 10 writes, outside the samples.
void BM_WriteIntToStore(benchmark::State& state) {
  FilledStore f;
  timeWrites(
      state, [&](int i) { f.store.setInt(kIntKeys[i % kIntKeyCount], i); }, [&] { f.store.commit(); });
}
BENCHMARK(BM_WriteIntToStore)->UseManualTime()->Iterations(1000000);

void BM_WriteFloatToStore(benchmark::State& state) {
  FilledStore f;
  timeWrites(
      state, [&](int i) { f.store.setFloat(saved::kZombieHp, 101.0f + static_cast<float>(i)); },
      [&] { f.store.commit(); });
}
BENCHMARK(BM_WriteFloatToStore)->UseManualTime()->Iterations(1000000);

// The write as the game code makes it: found through the running engine's SettingsSystem.
void BM_WriteIntThroughFacade(benchmark::State& state) {
  FilledSystem f;
  timeWrites(
      state, [&](int i) { ob::Settings::setInt(kIntKeys[i % kIntKeyCount], i); }, [&] { f.settings.onFrameEnd(); });
}
BENCHMARK(BM_WriteIntThroughFacade)->UseManualTime()->Iterations(1000000);

void BM_ReadIntThroughFacade(benchmark::State& state) {
  const FilledSystem f;
  for (auto _ : state) benchmark::DoNotOptimize(ob::Settings::getInt(saved::kMenuLevel));
}
BENCHMARK(BM_ReadIntThroughFacade);

// The frame-end commit of state.range(0) changed keys (the writes themselves are not timed).
// state.range(1) is the log size from which the log is copied into the file and started over
// [pages]: the default, which a benchmark this long reaches every 512 commits, or 0 (never).
void BM_FrameEndCommit(benchmark::State& state) {
  FilledStore f(ob::SettingsStoreOptions{.checkpointPages = static_cast<int>(state.range(1))});
  ob::SettingsStore& store = f.store;
  const int changed = static_cast<int>(state.range(0));
  Samples samples(1 << 18);
  int value = 0;
  for (auto _ : state) {
    ++value;
    for (int k = 0; k < changed; ++k) store.setInt(kIntKeys[k % kIntKeyCount], value);
    const Clock::time_point t0 = Clock::now();
    store.commit();
    const Clock::time_point t1 = Clock::now();
    samples.add(state, t0, t1);
  }
  samples.report(state);
  state.counters["checkpoints"] = store.checkpointCount();
}
BENCHMARK(BM_FrameEndCommit)
    ->ArgNames({"keys", "checkpointPages"})
    ->Args({1, ob::SettingsStoreOptions{}.checkpointPages})
    ->Args({10, ob::SettingsStoreOptions{}.checkpointPages})
    ->Args({1, 0})
    ->Args({10, 0})
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

// An hour of play that writes one key every frame (216,000 frame-end commits), each timed: the
// median, 99th percentile and worst commit, the largest the log's file grew (sampled every 100
// commits), how often the log started over, and how often the game connection bounded the log
// itself (hardLogPages; the worst commit is one of those). state.range(0) is a pause between frames [us]
// outside the samples: 0 commits as fast as the machine can (far faster than frames come, so
// the background passes never catch up by themselves); 250 is a frame rate still 66 times a game's.
void BM_HourOfFrameEndCommits(benchmark::State& state) {
  FilledStore f;
  ob::SettingsStore& store = f.store;
  const std::string wal = f.temp.file("settings.db") + "-wal";
  const auto pause = std::chrono::microseconds(state.range(0));
  constexpr int kFrames = 60 * 60 * 60;
  Samples samples(kFrames);
  double largestLog = 0.0;
  int restarts = 0;
  int lastLogFrames = 0;
  int value = 0;
  for (auto _ : state) {
    store.setInt(saved::kLevel, ++value);
    const Clock::time_point t0 = Clock::now();
    store.commit();
    const Clock::time_point t1 = Clock::now();
    samples.add(state, t0, t1);
    if (store.logFrames() < lastLogFrames) ++restarts;
    lastLogFrames = store.logFrames();
    if (value % 100 == 0) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(wal, ec);
      if (!ec) largestLog = std::max(largestLog, static_cast<double>(size));
    }
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  samples.report(state);
  state.counters["largest_log_bytes"] = largestLog;
  state.counters["restarts"] = restarts;
  state.counters["hard_bounds"] = store.hardBounds();   // Commits that bounded the log on the game thread
}
BENCHMARK(BM_HourOfFrameEndCommits)
    ->ArgName("pause_us")
    ->Arg(0)
    ->Arg(250)
    ->UseManualTime()
    ->Iterations(60 * 60 * 60)
    ->Unit(benchmark::kMicrosecond);

// The same commit with SQLite's default checkpoint on the committing thread (for comparison only).
void BM_FrameEndCommitWithSqliteDefaultCheckpoint(benchmark::State& state) {
  TempFolder temp;
  sqlite3* db = nullptr;
  sqlite3_open(temp.file("settings.db").c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
  sqlite3_prepare_v2(
      db, "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", -1,
      &upsert, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  const int changed = static_cast<int>(state.range(0));
  Samples samples(1 << 18);
  int value = 0;
  for (auto _ : state) {
    ++value;
    const Clock::time_point t0 = Clock::now();
    sqlite3_step(begin);
    sqlite3_reset(begin);
    for (int k = 0; k < changed; ++k) {
      const std::string_view key = kIntKeys[k % kIntKeyCount];
      sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int(upsert, 2, value);
      sqlite3_step(upsert);
      sqlite3_reset(upsert);
    }
    sqlite3_step(commit);
    sqlite3_reset(commit);
    const Clock::time_point t1 = Clock::now();
    samples.add(state, t0, t1);
  }
  samples.report(state);
  for (sqlite3_stmt* s : {begin, upsert, commit}) sqlite3_finalize(s);
  sqlite3_close(db);
}
BENCHMARK(BM_FrameEndCommitWithSqliteDefaultCheckpoint)
    ->ArgName("keys")
    ->Arg(1)
    ->Arg(10)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

void BM_OpenFileWithAllKeys(benchmark::State& state) {
  ob::log::setEnabled(false);
  TempFolder temp;
  const std::string path = temp.file("settings.db");
  {
    ob::SettingsStore store;
    store.open(path);
    fill(store);
  }
  for (auto _ : state) {
    ob::SettingsStore store;
    benchmark::DoNotOptimize(store.open(path));
  }
}
BENCHMARK(BM_OpenFileWithAllKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
