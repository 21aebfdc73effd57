// What the renderer plans to draw each frame, checked without a window: which cameras draw in
// what order, what each sees, and what goes to the blended pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/draw2d.h"
#include "platform/render/camera.h"
#include "platform/render/decal.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/ui/sprite.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

// Makes a camera on a new object of its own. The rotation is left alone, and the cases below count
// on such a camera looking along +z, so positive z is ahead of it and negative z is behind.
Camera* camera(const char* name, Vec3 position = {}, float depth = 0.0f) {
  GameObject* o = createObject(name);
  o->transform().setPosition(position);
  Camera* c = o->addComponent<Camera>();
  c->depth = depth;
  return c;
}

// The size goes in as the object's local scale, so the mesh itself stays the same for each box. An
// alpha below 1 in the color is what moves the box from the opaque meshes to the blended items.
// The renderer is returned so that a test can switch it off or take its mesh away.
MeshRenderer* box(Vec3 position, Color color = Color::white(), Vec3 size = Vec3::one()) {
  GameObject* o = createObject("Box");
  o->transform().setPosition(position);
  o->transform().setLocalScale(size);
  return o->addComponent<MeshRenderer>(meshes::box(), Material{color});
}

// The draw list is reached through a free function and outlives a single test, so it is cleared on
// both sides: quads left in it would add to the overlay command and triangle counts.
class RenderPlanTest : public test::EngineTest {
 protected:
  // The fixture owns the renderer and hands the engine only its address. The 16:9 size matters: it
  // sets how wide the view is, and so where the side edge lies in the visibility cases.
  RenderSystem render{Vec2{320.0f, 180.0f}};
  void SetUp() override {
    frameDrawList2D().clear();
    engine.addSystem(&render);
  }
  void TearDown() override { frameDrawList2D().clear(); }

  // Reads the plan of the latest frame, so call frame() first. With at(), an index past the last
  // pass throws and fails the test instead of reading out of bounds.
  const CameraPass& pass(int i) const { return render.lastFrame().passes.at(static_cast<std::size_t>(i)); }
};

// The cameras are created with depths 10, -1 and 0, so neither creation order nor its reverse
// would give the expected -1, 0, 10.
TEST_F(RenderPlanTest, CamerasDrawInDepthOrderAndOnlyWhileOn) {
  Camera* overlayCam = camera("Overlay", {}, 10.0f);
  Camera* world = camera("World", {}, -1.0f);
  Camera* mid = camera("Mid", {}, 0.0f);
  frame();
  ASSERT_EQ(render.lastFrame().passes.size(), 3u);
  EXPECT_EQ(pass(0).camera.get(), world);
  EXPECT_EQ(pass(1).camera.get(), mid);
  EXPECT_EQ(pass(2).camera.get(), overlayCam);

  // The two ways of being off are both covered: the component disabled, and its whole object
  // inactive.
  mid->setEnabled(false);
  overlayCam->gameObject().setActive(false);
  frame();
  ASSERT_EQ(render.lastFrame().passes.size(), 1u);
  EXPECT_EQ(pass(0).camera.get(), world);

  mid->setEnabled(true);
  frame();
  EXPECT_EQ(render.lastFrame().passes.size(), 2u);
}

// The box stands in full view, so a count of 0 can only come from planning being off. Switching it
// back on takes effect at the next frame.
TEST_F(RenderPlanTest, HeadlessPlanningCanBeSwitchedOff) {
  camera("Cam");
  box({0.0f, 0.0f, 5.0f});
  render.setHeadlessPlanning(false);
  frame();
  EXPECT_TRUE(render.lastFrame().passes.empty()) << "nothing planned, nothing reported";
  EXPECT_EQ(render.lastFrame().instances, 0);
  render.setHeadlessPlanning(true);
  frame();
  ASSERT_EQ(render.lastFrame().passes.size(), 1u);
  EXPECT_EQ(pass(0).meshes, 1);
}

// One box placed before a camera that stands at the origin; the size is the scale given to the
// box.
struct VisibilityCase {
  const char* name;
  Vec3 position;
  Vec3 size;
  bool seen;
};

// The edge cases turn on the box's extent, not its center. At 5.5 a box 1 m wide begins at 5.0,
// inside the 5.13 edge; at 7.0 it begins at 6.5, outside. The huge box is centered behind the
// camera but reaches from z = -70 to 30, so it surrounds the view and must be kept.
const VisibilityCase kVisibilityCases[] = {
    {"Ahead", {0, 0, 5}, {1, 1, 1}, true},
    {"Behind", {0, 0, -5}, {1, 1, 1}, false},
    {"FarOffToTheSide", {50, 0, 5}, {1, 1, 1}, false},
    {"JustInsideTheEdge", {5.5f, 0, 5}, {1, 1, 1}, true},   // The edge is 5.13 m out at 5 m
    {"JustOutsideTheEdge", {7.0f, 0, 5}, {1, 1, 1}, false},
    {"BeyondTheFarPlane", {0, 0, 1200}, {1, 1, 1}, false},
    {"HugeAndAround", {0, 0, -20}, {100, 100, 100}, true},
    {"CloserThanTheNearPlaneButOverlapping", {0, 0, 0}, {1, 1, 1}, true},
};

class RenderVisibilityTest : public RenderPlanTest, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(RenderVisibilityTest, MeshesOutsideTheViewAreLeftOut) {
  const VisibilityCase& c = GetParam();
  camera("Cam");
  box(c.position, Color::white(), c.size);
  frame();
  EXPECT_EQ(pass(0).meshes, c.seen ? 1 : 0);
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RenderVisibilityTest, ::testing::ValuesIn(kVisibilityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The scene is kept as a function because the table is built before a test's engine is set up; it
// runs inside the test body. The three numbers are the opaque meshes, the blended items and the
// quads expected in the one camera's pass.
struct ItemCase {
  const char* name;
  std::function<void()> build;
  int meshes;
  int blended;
  int quads;
};

// Items and quads are counted apart: a see-through box is a blended item with no quad, a decal is
// one item with one quad, and an effect is one item with a quad for each particle.
const ItemCase kItemCases[] = {
    {"OpaqueBox", [] { box({0, 0, 5}); }, 1, 0, 0},
    {"SeeThroughBoxIsBlended", [] { box({0, 0, 5}, {1, 1, 1, 0.5f}); }, 0, 1, 0},
    {"DisabledRendererIsSkipped", [] { box({0, 0, 5})->setEnabled(false); }, 0, 0, 0},
    {"RendererWithoutMeshIsSkipped", [] { box({0, 0, 5})->mesh = nullptr; }, 0, 0, 0},
    {"InactiveObjectIsSkipped", [] { box({0, 0, 5})->gameObject().setActive(false); }, 0, 0, 0},
    {"Decal", [] { spawnDecal({0, 0, 5}, {0, 0, -1}, 0.1f, 0.0f); }, 0, 1, 1},
    {"Billboard",
     [] {
       GameObject* o = createObject("B");
       o->transform().setPosition({0, 0, 4});
       o->addComponent<Billboard>();
     },
     0, 1, 1},
    {"PlayingEffectCountsEachParticle",
     [] {
       GameObject* o = createObject("Fx");
       o->transform().setPosition({0, 0, 5});
       ParticleSettings s;
       s.burstCount = 7;
       // Nothing calls play on the effect, so it has to start by itself for its burst of 7 to show
       // up as 7 quads.
       s.playOnAwake = true;
       o->addComponent<ParticleSystem>(s);
     },
     0, 1, 7},
    {"IdleEffectIsSkipped",
     [] {
       ParticleSettings idle;
       idle.playOnAwake = false;
       createObject("Fx")->addComponent<ParticleSystem>(idle);
     },
     0, 0, 0},
    {"WorldSprite",
     [] {
       GameObject* o = createObject("S");
       o->transform().setPosition({0, 0, 5});
       SpriteRenderer* s = o->addComponent<SpriteRenderer>();
       // A sprite left at its defaults is skipped as empty, as the next case shows, so this one is
       // given a size.
       s->sprite.pixelSize = {100, 100};
     },
     0, 1, 1},
    {"EmptySpriteIsSkipped", [] { createObject("S")->addComponent<SpriteRenderer>(); }, 0, 0, 0},
};

class RenderItemTest : public RenderPlanTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(RenderItemTest, SortsIntoOpaqueAndBlended) {
  const ItemCase& c = GetParam();
  camera("Cam");
  c.build();
  frame();
  EXPECT_EQ(pass(0).meshes, c.meshes);
  EXPECT_EQ(pass(0).blendedItems, c.blended);
  EXPECT_EQ(pass(0).quads, c.quads);
  EXPECT_EQ(render.lastFrame().drawCalls, 0) << "headless draws nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderItemTest, ::testing::ValuesIn(kItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both cameras stand at the same point and differ in heading. The half turn points the second one
// along -z, so it sees only the box at -5, and its depth of 1 makes it pass 1.
TEST_F(RenderPlanTest, EachCameraSeesItsOwnPartOfTheWorld) {
  camera("Front", {0, 0, 0});
  Camera* back = camera("Back", {0, 0, 0}, 1.0f);
  back->transform().setEulerAngles({0, 180, 0});
  box({0, 0, 5});
  box({1, 0, 6});
  box({0, 0, -5});
  frame();
  EXPECT_EQ(pass(0).meshes, 2);
  EXPECT_EQ(pass(1).meshes, 1);
}

// Without a window the request is only noted, so the game's display setting reads back the same.
TEST_F(RenderPlanTest, HeadlessFullscreenRequestsAreNoted) {
  EXPECT_FALSE(render.fullscreen());
  render.setFullscreen(true);
  EXPECT_TRUE(render.fullscreen());
  render.setFullscreen(false);
  EXPECT_FALSE(render.fullscreen());
}

// The quads are added before frame(), which picks up the list as it plans. They differ in their
// last argument and count as two commands.
TEST_F(RenderPlanTest, TheOverlayListIsDrawnOverTheFrame) {
  camera("Cam");
  frameDrawList2D().addQuad(Rect{0, 0, 10, 10}, {0, 0}, {1, 1}, Color::white());
  frameDrawList2D().addQuad(Rect{20, 0, 10, 10}, {0, 0}, {1, 1}, Color::white(), 5);
  frame();
  EXPECT_EQ(render.lastFrame().overlayCommands, 2);
}

// The settings are shared by all scenes, so loading one has to put the defaults back before its
// own setup runs. Scene 1 sets nothing, which leaves the defaults in view.
TEST_F(RenderPlanTest, AScenesLightingSettingsDoNotLeakIntoTheNext) {
  engine.registerScene(0, [] {
    renderSettings().fog = true;
    renderSettings().fogEnd = 12.0f;
    renderSettings().ambientLight = Color::red();
  });
  engine.registerScene(1, [] {});
  engine.loadSceneNow(0);
  EXPECT_TRUE(renderSettings().fog);
  engine.loadSceneNow(1);
  EXPECT_FALSE(renderSettings().fog);
  EXPECT_EQ(renderSettings().fogEnd, 80.0f);
  EXPECT_NE(renderSettings().ambientLight, Color::red());
}

// A billboard adds triangles but no instance, so two visible boxes give 2 instances while the
// triangles come to 28. The box behind the camera adds to neither.
TEST_F(RenderPlanTest, TheFrameCountsInstancesAndTriangles) {
  camera("Main");
  box({0, 0, 5});
  box({1, 0, 6}, {1, 0, 0, 0.5f});   // Blended, still an instance
  box({0, 0, -5});                    // Behind: not drawn
  GameObject* fx = createObject("Glow");
  fx->transform().setPosition({0, 0, 4});
  fx->addComponent<Billboard>();
  frameDrawList2D().addQuad(Rect{0, 0, 10, 10}, {0, 0}, {1, 1}, Color::white());
  frame();
  EXPECT_EQ(render.lastFrame().instances, 2);
  EXPECT_EQ(render.lastFrame().triangles, 12 + 12 + 2 + 2) << "two boxes, a billboard's quad, the overlay's quad";
  EXPECT_GE(render.lastFrame().submitMilliseconds, 0.0);
}

// Merging goes by shading, not by color: three parts of different colors become one mesh, and the
// glowing lamp needs another. The sources are switched off rather than destroyed, so their
// pointers can still be checked afterwards.
TEST_F(RenderPlanTest, MergingStaticMeshesKeepsWhatIsDrawnInFewerMeshes) {
  camera("Main", {0, 0, -10});
  GameObject* root = createObject("Statics");
  const MeshPtr shared = meshes::box();
  MeshRenderer* merged[3] = {};
  for (int i = 0; i < 3; ++i) {
    GameObject* o = createObject("Part", root);
    o->transform().setLocalPosition({static_cast<float>(i) + 1.0f, 0, 0});   // All on one patch of ground
    merged[i] = o->addComponent<MeshRenderer>(shared, Material{{0.2f * static_cast<float>(i), 0.5f, 0.5f, 1}});
  }
  GameObject* glowing = createObject("Lamp", root);
  Material lamp;
  lamp.emissive = Color::yellow();
  MeshRenderer* lit = glowing->addComponent<MeshRenderer>(shared, lamp);
  GameObject* glass = createObject("Glass", root);
  MeshRenderer* seeThrough = glass->addComponent<MeshRenderer>(shared, Material{{1, 1, 1, 0.4f}});
  GameObject* hidden = createObject("Hidden", root);
  MeshRenderer* inactive = hidden->addComponent<MeshRenderer>(shared, Material{});
  hidden->setActive(false);
  frame();
  // Five boxes show at this point, the three parts, the lamp and the glass, which makes 60
  // triangles. After merging the same 60 are expected from 3 instances.
  const long long triangles = render.lastFrame().triangles;

  // The result counts the renderers merged, here three parts and the lamp, not the meshes made
  // from them.
  EXPECT_EQ(mergeStaticMeshes(*root), 4);
  for (MeshRenderer* r : merged) EXPECT_FALSE(r->enabled());
  EXPECT_FALSE(lit->enabled());
  EXPECT_TRUE(seeThrough->enabled()) << "see-through meshes keep their far-to-near order";
  EXPECT_TRUE(inactive->enabled()) << "what is not shown is not merged";
  frame();
  EXPECT_EQ(render.lastFrame().instances, 3) << "one mesh per shading, and the glass";
  EXPECT_EQ(render.lastFrame().triangles, triangles);
  EXPECT_EQ(pass(0).blendedItems, 1);
}

// The inner scope ends the first engine before the second starts. The settings can be reached
// without an engine object, so changes made under the first would carry over unless they were
// reset.
TEST(RenderSettingsTest, ANewEngineStartsWithTheDefaults) {
  {
    Engine earlier;
    renderSettings().fog = true;
    renderSettings().ambientLight = Color::red();
  }
  Engine engine;
  EXPECT_FALSE(renderSettings().fog);
  EXPECT_NE(renderSettings().ambientLight, Color::red());
}

struct FogCase {
  const char* name;
  bool on;
  float start;
  float end;
  float distance;
  float amount;
};

// Between start and end the amount is linear: at 15, with fog from 10 to 20, it is 5 / 10 = 0.5.
// With start equal to end that division would be by zero, and full fog is expected there.
const FogCase kFogCases[] = {
    {"Off", false, 0, 10, 50, 0},         {"BeforeStart", true, 10, 20, 5, 0}, {"Halfway", true, 10, 20, 15, 0.5f},
    {"PastTheEnd", true, 10, 20, 40, 1},  {"StartEqualsEnd", true, 10, 10, 10, 1},
};

class FogTest : public ::testing::TestWithParam<FogCase> {};

TEST_P(FogTest, AmountByDistance) {
  const FogCase& c = GetParam();
  RenderSettings settings;
  settings.fog = c.on;
  settings.fogStart = c.start;
  settings.fogEnd = c.end;
  EXPECT_NEAR(settings.fogAmount(c.distance), c.amount, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FogTest, ::testing::ValuesIn(kFogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no light the result is null, so callers must check it. The light made first wins while it
// is enabled, and disabling it passes the role to the next.
TEST_F(RenderPlanTest, TheFirstEnabledLightLights) {
  EXPECT_EQ(Light::main(), nullptr);
  Light* a = createObject("Sun")->addComponent<Light>();
  Light* b = createObject("Moon")->addComponent<Light>();
  EXPECT_EQ(Light::main(), a);
  a->setEnabled(false);
  EXPECT_EQ(Light::main(), b);
}

}  // namespace
}  // namespace ob
