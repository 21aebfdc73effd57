// Settings store costs: a read (every frame for some readers), a write that changes a value (each
// commit), a write of the held value, and opening a file with a full set of keys.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "support/engine_fixture.h"

namespace {

using ob::settings::Store;

// A settings file in its own temporary folder, removed when the benchmark ends.
struct TempFile {
  TempFile() : dir(ob::test::makeTempDir()), path((dir / "settings.db").string()) {}
  ~TempFile() {
    if (dir != std::filesystem::temp_directory_path()) std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::string path;
};

// About as many keys as the game keeps.
void fill(Store& store) {
  const char* ints[] = {"Level", "MenuLevel", "Firstplay", "Sound", "Music", "Vibration", "LabUnlocked",
                        "Guns", "SwitchGun", "reward_Upgrade", "NewCreature-1", "NewCreature-2",
                        "NewCreature-3", "NewCreature-4", "Difficulty"};
  for (const char* key : ints) store.setInt(key, 1);
  store.setFloat("ZombieHP", 100.0f);
  store.setFloat("ZombieSpeed", 1.0f);
  store.setString("Weapon", "MP5K");
}

void BM_GetIntPresent(benchmark::State& state) {
  Store store;
  fill(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.getInt("MenuLevel"));
}
BENCHMARK(BM_GetIntPresent);

void BM_GetFloatAbsent(benchmark::State& state) {
  Store store;
  fill(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.getFloat("NoSuchKey"));
}
BENCHMARK(BM_GetFloatAbsent);

void BM_SetFloatChangedToFile(benchmark::State& state) {
  ob::log::setEnabled(false);
  TempFile temp;
  Store store = Store::open(temp.path);
  fill(store);
  float hp = 100.0f;
  for (auto _ : state) store.setFloat("ZombieHP", hp += 1.0f);
}
BENCHMARK(BM_SetFloatChangedToFile)->Unit(benchmark::kMicrosecond);

void BM_SetIntUnchangedToFile(benchmark::State& state) {
  ob::log::setEnabled(false);
  TempFile temp;
  Store store = Store::open(temp.path);
  fill(store);
  for (auto _ : state) store.setInt("Difficulty", 1);
}
BENCHMARK(BM_SetIntUnchangedToFile);

void BM_OpenFileWithAllKeys(benchmark::State& state) {
  ob::log::setEnabled(false);
  TempFile temp;
  {
    Store store = Store::open(temp.path);
    fill(store);
  }
  for (auto _ : state) benchmark::DoNotOptimize(Store::open(temp.path));
}
BENCHMARK(BM_OpenFileWithAllKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
