// What the engine owns: the texture registry across scene loads, and a clean start for every
// engine made after another in the same process.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/draw2d.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

// A square image with four bytes per pixel, each byte 200: pixels(2) holds 16 bytes.
Image2D pixels(int side) { return Image2D{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side * side * 4), 200)}; }

using TextureRegistryTest = EngineTest;

TEST_F(TextureRegistryTest, ASceneLoadedAThousandTimesHoldsNoMoreTexturesThanOneLoad) {
  // Registered before the baseline count, so it is part of that count and must survive every
  // reload below.
  const TextureId kept = registerTexture(pixels(4), TextureLifetime::Engine);
  engine.registerScene(0, [] {
    // Without an explicit lifetime a texture goes with its scene. If these two stayed, a thousand
    // reloads would add 2000 entries.
    registerTexture(pixels(8));
    registerTexture(pixels(2));
  });
  engine.loadSceneNow(0);
  frame();
  // A measured baseline instead of a fixed number, so it covers the white texture and the kept one
  // too.
  const int afterOneLoad = detail::registeredTextureCount();
  for (int i = 0; i < 1000; ++i) {
    // This only requests the load; the frame that follows carries it out.
    engine.loadScene(0);
    frame();
  }
  EXPECT_EQ(detail::registeredTextureCount(), afterOneLoad);
  EXPECT_NE(textureImage(kept), nullptr) << "an engine texture outlives the scenes";
  EXPECT_NE(textureImage(0), nullptr) << "the white texture is always there";
}

TEST_F(TextureRegistryTest, UnregisteringForgetsATextureAndIdsAreNeverReused) {
  const TextureId a = registerTexture(pixels(2));
  unregisterTexture(a);
  EXPECT_EQ(textureImage(a), nullptr);
  // An id that is no longer registered reads as version 0.
  EXPECT_EQ(textureVersion(a), 0);
  const TextureId b = registerTexture(pixels(2));
  // The new id is higher even though a was just freed, so a stale id cannot come to name another
  // picture.
  EXPECT_GT(b, a);
  unregisterTexture(0);
  EXPECT_NE(textureImage(0), nullptr) << "the white texture cannot be unregistered";
}

// A picture made once under a name outlives the scene it was first asked for in, and is made
// again once unregistered.
TEST_F(TextureRegistryTest, ASharedTextureIsMadeOnceAndOutlivesTheScenes) {
  int made = 0;
  const auto make = [&made] {
    ++made;
    return pixels(4);
  };
  TextureId first = 0;
  engine.registerScene(0, [&] { first = sharedTexture("box", make); });
  engine.loadSceneNow(0);
  frame();
  for (int i = 0; i < 3; ++i) {
    engine.loadScene(0);
    frame();
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(sharedTexture("box", make), first);
  ASSERT_NE(textureImage(first), nullptr) << "still registered after the scene it was made in unloaded";
  EXPECT_EQ(textureImage(first)->width, 4);
  unregisterTexture(first);
  EXPECT_NE(sharedTexture("box", make), first) << "an unregistered one is made again";
  EXPECT_EQ(made, 2);
}

// A shared picture given its size is drawn only when its pixels are first asked for (the
// renderer, the frame it first shows): its size is known before, and it is drawn once.
TEST_F(TextureRegistryTest, ASharedTextureGivenItsSizeIsDrawnWhenItsPixelsAreFirstAskedFor) {
  int made = 0;
  const auto make = [&made] {
    ++made;
    return pixels(4);
  };
  TextureId id = 0;
  engine.registerScene(0, [&] { id = sharedTexture("late box", 4, 4, make); });
  engine.loadSceneNow(0);
  frame();
  engine.loadScene(0);
  frame();
  EXPECT_EQ(made, 0) << "nothing asked for its pixels";
  EXPECT_EQ(textureSize(id).width, 4);
  EXPECT_EQ(textureSize(id).height, 4);
  EXPECT_EQ(made, 0) << "its size is known without drawing it";
  const Image2D* image = textureImage(id);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(image->rgba.size(), 4u * 4u * 4u);
  EXPECT_EQ(textureImage(id), image);
  EXPECT_EQ(sharedTexture("late box", 4, 4, make), id);
  EXPECT_EQ(made, 1) << "drawn once";
  EXPECT_EQ(textureSize(12345).width, 0) << "an unknown id has no size";
}

TEST(SharedTextureTest, EachEngineMakesItsOwn) {
  int made = 0;
  for (int run = 1; run <= 2; ++run) {
    Engine engine(EngineConfig{Time::kDefaultFixedStep, 1});
    const TextureId id = sharedTexture("box", [&made] {
      ++made;
      return pixels(4);
    });
    EXPECT_EQ(made, run) << "a later engine makes its own";
    ASSERT_NE(textureImage(id), nullptr);
    EXPECT_EQ(textureImage(id)->width, 4);
  }
}

// What one engine's run leaves behind must not reach the next engine.
struct FreshStart {
  TextureId firstTexture = 0;
  bool firstWarning = false;
  std::vector<float> randomNumbers;
  std::size_t drawListVertices = 0;
};

FreshStart runOneEngine() {
  Engine engine(EngineConfig{Time::kDefaultFixedStep, 99});
  FreshStart seen;
  seen.firstTexture = registerTexture(pixels(2));
  seen.firstWarning = ob::firstTime("some warning");
  for (int i = 0; i < 5; ++i) seen.randomNumbers.push_back(Random::value());
  seen.drawListVertices = frameDrawList2D().vertices.size();
  // Leave things behind: more textures, the warning said, a filled draw list, a moved generator.
  registerTexture(pixels(2), TextureLifetime::Engine);
  ob::firstTime("some warning");
  frameDrawList2D().addQuad(Rect{0, 0, 4, 4}, {0, 0}, {1, 1}, Color::white());
  Random::value();
  return seen;
}

TEST(EngineStateTest, TwoEnginesOneAfterAnotherStartClean) {
  const FreshStart first = runOneEngine();
  const FreshStart second = runOneEngine();
  EXPECT_EQ(first.firstTexture, 1);
  EXPECT_EQ(second.firstTexture, 1);
  EXPECT_TRUE(first.firstWarning);
  EXPECT_TRUE(second.firstWarning);
  EXPECT_EQ(second.randomNumbers, first.randomNumbers) << "the same seed gives the same numbers";
  EXPECT_EQ(second.drawListVertices, 0u);
}

TEST(EngineStateTest, AMissingServiceIsReportedOncePerEngine) {
  struct Absent : System {};
  for (int run = 0; run < 2; ++run) {
    Engine engine;
    // Compared as a difference, so warnings counted earlier do not matter.
    const int before = log::warningCount();
    EXPECT_EQ(engine.system<Absent>(), nullptr);
    EXPECT_EQ(engine.system<Absent>(), nullptr);
    EXPECT_EQ(engine.findSystem<Absent>(), nullptr);
    // Three lookups of a service that was never added give one warning in total. The second pass
    // expects one again, because the new engine starts with nothing reported.
    EXPECT_EQ(log::warningCount() - before, 1) << "engine " << run;
  }
}

}  // namespace
}  // namespace ob::test
