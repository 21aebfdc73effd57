// What the crowd benchmarks share: a walled street map of box buildings, the player walking a
// loop of its streets, a repeatable stream of numbers, and a count of every heap allocation.
//
// Include it from exactly one file of a benchmark program: it replaces operator new and delete.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace ob::bench {

inline std::atomic<long long> g_allocations{0};   // Heap allocations through operator new, by anyone

// A repeatable stream of numbers in [0, 1), independent of the game's random generator.
struct Lcg {
  std::uint32_t state = 12345;
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// A square map: ground, four walls 3 m high, and a building in most blocks of a street grid,
// each kept 2 m or more off the streets.
struct StreetMap {
  float half = 60.0f;              // Half the side [metres]
  int blocks = 9;                  // Blocks along a side
  float buildingGrowth = 2.0f;     // A building's half side is 2 m plus up to this [metres]

  float block() const { return 2.0f * half / static_cast<float>(blocks); }
  // A street crossing picked at random, up to `jitter` off its centre either way.
  Vec3 crossing(Lcg& rng, float jitter) const {
    const int gx = static_cast<int>(rng.next() * static_cast<float>(blocks));
    const int gz = static_cast<int>(rng.next() * static_cast<float>(blocks));
    return {-half + block() * static_cast<float>(gx) + jitter * 2.0f * (rng.next() - 0.5f), 0,
            -half + block() * static_cast<float>(gz) + jitter * 2.0f * (rng.next() - 0.5f)};
  }
};

inline void box(const char* name, Vec3 centre, Vec3 size) {
  GameObject* o = createObject(name);
  o->transform().setPosition(centre);
  o->addComponent<BoxCollider>(size);
}

// Builds the map into the scene being made; returns the number of buildings.
inline int buildStreetMap(const StreetMap& map) {
  const float h = map.half;
  box("Ground", {0, -0.5f, 0}, {2 * h, 1, 2 * h});
  box("WallN", {0, 1.5f, h}, {2 * h, 3, 1});
  box("WallS", {0, 1.5f, -h}, {2 * h, 3, 1});
  box("WallE", {h, 1.5f, 0}, {1, 3, 2 * h});
  box("WallW", {-h, 1.5f, 0}, {1, 3, 2 * h});
  Lcg rng;
  int buildings = 0;
  const float block = map.block();
  for (int gx = 0; gx < map.blocks; ++gx)
    for (int gz = 0; gz < map.blocks; ++gz) {
      if (rng.next() < 0.12f) continue;   // An open square
      const float hx = 2.0f + map.buildingGrowth * rng.next();
      const float hz = 2.0f + map.buildingGrowth * rng.next();
      const float height = 3.0f + 8.0f * rng.next();
      const float cx = -h + (static_cast<float>(gx) + 0.5f) * block + (rng.next() - 0.5f) * (block / 2 - hx - 2);
      const float cz = -h + (static_cast<float>(gz) + 0.5f) * block + (rng.next() - 0.5f) * (block / 2 - hz - 2);
      box("Building", {cx, height / 2, cz}, {2 * hx, height, 2 * hz});
      ++buildings;
    }
  return buildings;
}

// The chased player: walks the square loop of streets `street` blocks in from the walls at 4 m/s.
class StreetRunner : public Component {
 public:
  StreetMap map;
  int street = 3;

  void update() override {
    const float c = map.half - static_cast<float>(street) * map.block();
    const float side = 2.0f * c;
    travelled_ += 4.0f * Time::deltaTime();
    const float s = std::fmod(travelled_, 4.0f * side);
    const int leg = static_cast<int>(s / side);
    const Vec3 corners[] = {{-c, 0, -c}, {c, 0, -c}, {c, 0, c}, {-c, 0, c}};
    transform().setPosition(lerp(corners[leg], corners[(leg + 1) % 4], (s - side * static_cast<float>(leg)) / side));
  }

 private:
  float travelled_ = 0.0f;
};

}  // namespace ob::bench

// Every allocation of the program is counted. (GCC takes the replaced operators for a mismatched
// pair once they are inlined; they are not.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ob::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
