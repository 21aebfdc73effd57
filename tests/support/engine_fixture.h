// Test fixture: a headless engine with a stepped clock.
//   TEST_F(EngineTest, ...) { auto* o = createObject("A"); ...; advance(1.0f); EXPECT_...; }
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/engine_internal.h"   // Tests look at the world and the store behind the engine

namespace ob::test {

constexpr float kFrame = 1.0f / 60.0f;   // The fixture's frame time, seconds

class EngineTest : public ::testing::Test {
 protected:
  Engine engine;
  void advance(float seconds) { engine.advance(seconds, kFrame); }   // Frames of kFrame until that much time has run
  void frames(int n) { engine.runFrames(n, kFrame); }
  void frame() { engine.step(kFrame); }
};

std::string makeTempDir();   // A fresh, empty folder under the system's temporary folder

}  // namespace ob::test
