// Sprites and world sprite renderers: sizes, corners and the flips the renderer draws.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ob::test {
namespace {

using SpriteTest = EngineTest;   // Textures live in the engine's registry

TEST_F(SpriteTest, SizesComeFromTheTextureAndPixelsPerUnit) {
  const TextureId tex = registerTexture(Image2D{200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 0)});
  const Sprite whole = Sprite::fromTexture(tex);
  EXPECT_EQ(whole.pixelSize, (Vec2{200, 100}));
  EXPECT_EQ(whole.worldSize(), (Vec2{2, 1}));   // 100 pixels per unit
  const Sprite part = Sprite::fromRegion(tex, {50, 25, 100, 50}, 50.0f);
  EXPECT_EQ(part.uv, (Rect{0.25f, 0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(part.worldSize(), (Vec2{2, 1}));
  EXPECT_TRUE(Sprite{}.empty());
  EXPECT_TRUE(Sprite::fromTexture(9999).empty());   // Unknown texture: nothing to size by
}

struct FlipCase {
  const char* name;
  bool flipX, flipY;
  Vec2 lowerLeftUv;
  Vec2 upperRightUv;
};
void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.name; }

const FlipCase kFlipCases[] = {
    {"Plain", false, false, {0.25f, 0.75f}, {0.75f, 0.25f}},
    {"MirroredLeftRight", true, false, {0.75f, 0.75f}, {0.25f, 0.25f}},
    {"UpsideDown", false, true, {0.25f, 0.25f}, {0.75f, 0.75f}},
    {"Both", true, true, {0.75f, 0.25f}, {0.25f, 0.75f}},
};

class SpriteFlipTest : public EngineTest, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(SpriteFlipTest, CornersAndTextureCoordinates) {
  const FlipCase& c = GetParam();
  GameObject* o = createObject("Tool");
  o->transform().setPosition({10, 0, 5});
  o->transform().setLocalScale({2, 3, 1});
  auto* s = o->addComponent<SpriteRenderer>();
  s->sprite.uv = {0.25f, 0.25f, 0.5f, 0.5f};
  s->sprite.pixelSize = {200, 100};
  s->sprite.pivot = {0.5f, 0.0f};   // Stands on its bottom edge
  s->flipX = c.flipX;
  s->flipY = c.flipY;
  EXPECT_TRUE(s->drawable());
  Vec3 world[4];
  s->worldCorners(world);
  EXPECT_EQ(world[0], (Vec3{8, 0, 5}));    // 2 units wide, scaled by 2, centred on x
  EXPECT_EQ(world[2], (Vec3{12, 3, 5}));   // 1 unit high, scaled by 3, above the pivot
  Vec2 uv[4];
  s->uvCorners(uv);
  EXPECT_EQ(uv[0], c.lowerLeftUv);
  EXPECT_EQ(uv[2], c.upperRightUv);

  s->size = {4, 4};   // An explicit size wins over the sprite's
  s->localCorners(uv);
  EXPECT_EQ(uv[0], (Vec2{-2, 0}));
  EXPECT_EQ(uv[2], (Vec2{2, 4}));
  s->setEnabled(false);
  EXPECT_FALSE(s->drawable());
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteFlipTest, ::testing::ValuesIn(kFlipCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
