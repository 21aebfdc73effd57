// Drawing with the real OpenGL renderer: small scenes drawn into a hidden 160x90 window, checked
// pixel by pixel in the captured frame. Without a display the SDL offscreen driver is used; the
// tests skip only when no OpenGL context can be made at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/draw2d.h"
#include "platform/render/camera.h"
#include "platform/render/capture.h"
#include "platform/render/decal.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/render/window.h"
#include "platform/core/scene.h"
#include "platform/ui/sprite.h"
#include "support/engine_fixture.h"

// SDL's desktop-bus connection (X11 sessions only) keeps a buffer it never frees; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
// Mesa's software rasteriser leaves worker threads running at exit, and LeakSanitizer's exit-time
// scan of them crashes now and then on a busy machine. The address and undefined-behaviour checks
// stay on; leaks are checked by every other test executable.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace ob {
namespace {

// Draws small scenes through OpenGL and compares captured pixels with colours worked out by hand.
// One hidden window is shared by all tests, while GlSceneTest gives each its own engine and
// RenderSystem and resets the global render settings and 2D draw list around it. RenderDrawTest
// builds a scene from a table, runs one frame and probes a few pixels. RenderSamePictureTest draws
// one crowded scene twice, first the dearer way and then a cheaper one, and requires equal
// pictures from fewer draw calls.
constexpr int kW = 160;
constexpr int kH = 90;
constexpr Color kBackground{0.2f, 0.2f, 0.2f, 1.0f};   // 51 in bytes

struct Rgb {
  int r = 0, g = 0, b = 0;
};
std::ostream& operator<<(std::ostream& o, Rgb c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// The window is made on the first call and kept for the rest of the run. If opening fails, the
// stored pointer stays null, so later calls return null without trying again and their tests skip.
Window* sharedWindow() {
  static std::unique_ptr<Window> window = [] {
    auto w = std::make_unique<Window>();
    WindowConfig config;
    config.width = kW;
    config.height = kH;
    config.hidden = true;
    // Without vertical sync, frames do not wait for a display.
    config.vsync = false;
    config.resizable = false;
    if (!w->open(config)) w.reset();
    return w;
  }();
  return window.get();
}

// ---- Scene helpers ----

Camera* camera(Vec3 position = {}, Vec3 euler = {}) {
  GameObject* o = createObject("Camera");
  o->transform().setPosition(position);
  o->transform().setEulerAngles(euler);
  Camera* c = o->addComponent<Camera>();
  c->backgroundColor = kBackground;
  return c;
}

// The unit cube is scaled by size, so a default box at z = 5 has its visible face at z = 4.5.
MeshRenderer* box(Vec3 position, Material m, Vec3 size = Vec3::one()) {
  GameObject* o = createObject("Box");
  o->transform().setPosition(position);
  o->transform().setLocalScale(size);
  return o->addComponent<MeshRenderer>(meshes::box(), m);
}

// Lighting off, so the pixel shows the given colour and no light or ambient setting enters the
// expected value.
Material unlit(Color c) { return Material{c, false}; }

// Four bytes per pixel, w * h * 4 in all, with the top row first.
TextureId texture(int w, int h, std::vector<std::uint8_t> rgba) { return registerTexture(Image2D{w, h, std::move(rgba)}); }

// ---- Cases ----

struct Probe {
  int x;          // Image pixels, from the left
  int yFromTop;   // Image rows, from the top
  Rgb want;
};

struct DrawCase {
  const char* name;
  // Runs inside the test body. Objects can be created there because the fixture's engine already
  // exists, which is not so when the table itself is set up.
  std::function<void()> build;
  std::vector<Probe> probes;
};

const Rgb kBg{51, 51, 51};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};

// Pixel (80, 45) is the middle of the frame, where a camera looking along +z sees whatever stands
// on its axis. Many cases also probe a place that must stay background, so a shape filling the
// whole frame does not pass.
const DrawCase kDrawCases[] = {
    {"ClearColourOnly", [] { camera(); }, {{80, 45, kBg}, {0, 0, kBg}, {159, 89, kBg}}},
    {"UnlitBoxAhead", [] { camera(), box({0, 0, 5}, unlit(Color::red())); }, {{80, 45, kRed}, {2, 2, kBg}}},
    {"BoxBehindIsNotSeen", [] { camera(), box({0, 0, -5}, unlit(Color::red())); }, {{80, 45, kBg}}},
    {"InsideABoxItsBackFacesAreCulled", [] { camera(), box({0, 0, 0}, unlit(Color::red()), {4, 4, 4}); }, {{80, 45, kBg}}},
    {"NearBoxHidesFarBoxDrawnLater",
     [] {
       camera();
       // The near box is created first and the red one after it. Painting in creation order would
       // leave red in the middle, so green proves that the depth test works.
       box({0, 0, 4}, unlit(Color::green()));
       box({0, 0, 8}, unlit(Color::red()), {3, 3, 1});
     },
     {{80, 45, kGreen}}},
    {"LitFaceTowardTheLight",
     [] {
       camera()->backgroundColor = {0, 0, 0.5f, 1};
       // Ambient 0.2 plus a light of 0.5 striking the face squarely gives 0.7, and 0.7 * 255 =
       // 178.5, expected as 179.
       renderSettings().ambientLight = {0.2f, 0.2f, 0.2f, 1};
       createObject("Sun")->addComponent<Light>()->intensity = 0.5f;   // Shines along +z, onto the face we see
       box({0, 0, 5}, Material{Color::white(), true});
     },
     {{80, 45, {179, 179, 179}}}},
    {"LitFaceAwayFromTheLight",
     [] {
       // The expected value of 51 equals the usual grey background, so this background is blue;
       // otherwise a missing box would pass.
       camera()->backgroundColor = {0, 0, 0.5f, 1};
       renderSettings().ambientLight = {0.2f, 0.2f, 0.2f, 1};
       GameObject* sun = createObject("Sun");
       // Turned round, the sun shines along -z onto the far side of the box. The face in view
       // keeps the ambient part alone, 0.2 * 255 = 51.
       sun->transform().setEulerAngles({0, 180, 0});
       sun->addComponent<Light>();
       box({0, 0, 5}, Material{Color::white(), true});
     },
     {{80, 45, kBg}}},
    {"LightColourTints",
     [] {
       camera();
       // Without ambient light, the white box shows the light's own colour: 1, 0.5 and 0 become
       // 255, 128 and 0.
       renderSettings().ambientLight = Color::black();
       Light* sun = createObject("Sun")->addComponent<Light>();
       sun->color = {1, 0.5f, 0, 1};
       box({0, 0, 5}, Material{Color::white(), true});
     },
     {{80, 45, {255, 128, 0}}}},
    {"EmissiveGlowsWithoutLight",
     [] {
       camera();
       renderSettings().ambientLight = Color::black();
       // Black base colour and black ambient leave the emissive part as the single source of
       // light.
       Material m{Color::black(), true};
       m.emissive = Color::blue();
       box({0, 0, 5}, m);
     },
     {{80, 45, kBlue}}},
    {"FogHidesTheFar",
     [] {
       camera();
       renderSettings().fog = true;
       renderSettings().fogStart = 1.0f;
       // The visible face is 4.5 m away, well past the end of the fog, so no red is left in the
       // pixel.
       renderSettings().fogEnd = 2.0f;
       renderSettings().fogColor = Color::green();
       box({0, 0, 5}, unlit(Color::red()));
     },
     {{80, 45, kGreen}}},
    {"SeeThroughBlendsOverWhatIsBehind",
     [] {
       camera()->backgroundColor = Color::black();
       // Half of red over black is 127.5, expected as 128. Had the far side of the box been
       // blended as well, the pixel would be brighter.
       box({0, 0, 5}, unlit({1, 0, 0, 0.5f}));
     },
     {{80, 45, {128, 0, 0}}}},
    {"DecalDarkensAWall",
     [] {
       camera();
       box({0, 0, 5}, unlit(Color::white()), {10, 10, 0.1f});
       // The wall is 0.1 thick around z = 5, so its front face lies at 4.95, where the decal is
       // placed. A lifetime of zero keeps it. The probe in row 10 is 35 rows above the middle,
       // beyond the decal but still on the wall.
       spawnDecal({0, 0, 4.95f}, {0, 0, -1}, 1.0f, 0.0f);
     },
     {{80, 45, {8, 8, 8}}, {80, 10, {255, 255, 255}}}},
    {"AdditiveBillboardBrightens",
     [] {
       camera();
       GameObject* o = createObject("Glow");
       o->transform().setPosition({0, 0, 5});
       Billboard* b = o->addComponent<Billboard>();
       b->size = {2, 2};
       b->color = Color::red();
       // Additive blending adds red to the grey: the red channel saturates at 255 while green and
       // blue keep the background's 51.
       b->blend = ParticleBlend::Additive;
     },
     {{80, 45, {255, 51, 51}}, {10, 10, kBg}}},
    {"BillboardTurnsToFaceTheCamera",
     [] {
       // The camera looks along +x. A billboard that kept its unturned pose would be seen edge on
       // and leave the middle empty.
       camera({0, 0, 0}, {0, 90, 0});
       GameObject* o = createObject("Sign");
       o->transform().setPosition({5, 0, 0});
       Billboard* b = o->addComponent<Billboard>();
       b->size = {2, 2};
       b->color = Color::green();
       b->texture = texture(1, 1, {255, 255, 255, 255});
     },
     {{80, 45, kGreen}}},
    {"ParticlesDrawWhereTheyAre",
     [] {
       camera();
       GameObject* o = createObject("Fx");
       o->transform().setPosition({0, 0, 5});
       ParticleSettings s;
       s.playOnAwake = false;
       s.burstCount = 1;
       // A resting particle stays where the object is, in the middle of the view.
       s.speedMin = s.speedMax = 0.0f;
       s.sizeStart = s.sizeEnd = 2.0f;
       s.colorStart = s.colorEnd = Color::red();
       // One white texel fills the quad evenly, so the probe reads the particle's colour without
       // the shape of a softer texture.
       s.customTexture = texture(1, 1, {255, 255, 255, 255});
       o->addComponent<ParticleSystem>(s)->play();
     },
     {{80, 45, kRed}, {10, 10, kBg}}},
    {"FastParticlesStretchAlongTheirPath",
     [] {
       camera();
       GameObject* o = createObject("Spark");
       o->transform().setPosition({0, 0, 5});
       ParticleSettings s;
       s.playOnAwake = false;
       s.burstCount = 1;
       s.axis = Vec3::right();
       s.spreadDegrees = 0.0f;
       s.speedMin = s.speedMax = 6.0f;
       // The stretch is multiplied by the speed: 0.5 * 6 = 3 m on top of the size.
       s.stretch = 0.5f;            // 1 m wide plus 3 m along its path
       s.sizeStart = s.sizeEnd = 1.0f;
       s.colorStart = s.colorEnd = Color::red();
       s.customTexture = texture(1, 1, {255, 255, 255, 255});
       s.lifetimeMin = s.lifetimeMax = 10.0f;
       o->addComponent<ParticleSystem>(s)->play();
     },
     // At 5 m a metre is 15.6 pixels; the quad spans x -2..2 m and y -0.5..0.5 m around (0.1, 0).
     {{80 + 28, 45, kRed}, {80 - 28, 45, kRed}, {80, 45 - 12, kBg}, {80 + 40, 45, kBg}}},
    {"OrthographicPlacesByWorldUnits",
     [] {
       Camera* c = camera({0, 0, -10});
       c->projection = Projection::Orthographic;
       // Half the visible height in world units. Ten units over 90 rows make 9 pixels per unit, so
       // the box at x = 4 is centred on column 80 + 36 = 116, whatever its distance.
       c->orthographicSize = 5.0f;
       box({4, 0, 0}, unlit(Color::red()));
     },
     {{116, 45, kRed}, {80, 45, kBg}}},
    {"ViewportsSplitTheWindow",
     [] {
       Camera* a = camera();
       // Each camera clears its own half, columns 0 to 79 and 80 to 159; a clear that ignored the
       // viewport would leave one colour everywhere.
       a->viewport = {0, 0, 0.5f, 1};
       a->backgroundColor = Color::red();
       Camera* b = camera();
       b->viewport = {0.5f, 0, 0.5f, 1};
       b->backgroundColor = Color::blue();
     },
     {{20, 45, kRed}, {140, 45, kBlue}}},
    {"HigherDepthCameraDrawsOver",
     [] {
       camera();
       box({0, 0, 5}, unlit(Color::red()));
       // The second camera stands 100 m aside, so its view holds the green box and not the red
       // one.
       Camera* top = camera({100, 0, 0});
       top->depth = 1.0f;
       // Clearing depth alone keeps the first camera's picture. The green face spans about 4
       // pixels either side of the middle and the red one about 8, so six pixels to the left red
       // must still show.
       top->clearFlags = ClearFlags::DepthOnly;
       box({100, 0, 5}, unlit(Color::green()), {0.5f, 0.5f, 0.5f});
     },
     {{80, 45, kGreen}, {80 - 6, 45, kRed}, {2, 2, kBg}}},
    {"DisabledCameraDrawsNothing",
     [] {
       camera();
       Camera* off = camera();
       // With a higher depth this camera would clear the frame to red last, so grey shows that it
       // was skipped.
       off->depth = 1.0f;
       off->backgroundColor = Color::red();
       off->setEnabled(false);
     },
     {{80, 45, kBg}}},
    {"CaptureRowsRunTopDown",
     [] {
       camera();
       // Up and to the left of the view. The other probes are its mirror images, row 90 - 14 = 76
       // and column 160 - 25 = 135, so a picture flipped either way fails.
       box({-3.5f, 2.0f, 5}, unlit(Color::red()), {0.8f, 0.8f, 0.8f});
     },
     {{25, 14, kRed}, {25, 76, kBg}, {135, 14, kBg}}},
    {"WorldSpriteReadsLeftToRight",
     [] {
       camera();
       GameObject* o = createObject("Sprite");
       o->transform().setPosition({0, 0, 5});
       SpriteRenderer* s = o->addComponent<SpriteRenderer>();
       // One pixel per unit makes the sprite 2 units wide, with the red texel left of the middle
       // and the green one right of it.
       s->sprite = Sprite::fromTexture(texture(2, 1, {255, 0, 0, 255, 0, 255, 0, 255}), 1.0f);   // 2 x 1 units
     },
     {{72, 45, kRed}, {88, 45, kGreen}}},
    {"OverlayQuadAtItsPixels",
     [] {
       camera();
       // Overlay rectangles count y from the bottom: 10 to 30 up is image rows 60 to 79, where row
       // 70 lies. Row 20 would be yellow if y ran down from the top.
       frameDrawList2D().addQuad(Rect{10, 10, 20, 20}, {0, 0}, {1, 1}, Color::yellow());
     },
     {{20, 70, {255, 235, 4}}, {20, 20, kBg}}},
    {"OverlayTextureTopIsTheImagesFirstRow",
     [] {
       camera();
       // Red is the first row of the image, so it must come out in the upper half of the frame.
       const TextureId t = texture(1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
       frameDrawList2D().addQuad(Rect{0, 0, kW, kH}, {0, 0}, {1, 1}, Color::white(), t);
     },
     {{80, 22, kRed}, {80, 67, kBlue}}},
    {"OverlayClipRect",
     [] {
       camera();
       frameDrawList2D().addQuad(Rect{0, 0, kW, kH}, {0, 0}, {1, 1}, Color::white());
       // The clip belongs to the draw command, so it is set on the one just added. It keeps the
       // left 80 of 160 columns.
       frameDrawList2D().commands.back().clip = Rect{0, 0, 80, 90};
     },
     {{40, 45, {255, 255, 255}}, {120, 45, kBg}}},
    {"OverlayBlendsOverThe3dFrame",
     [] {
       camera();
       box({0, 0, 5}, unlit(Color::red()));
       // Half blue over full red: both channels come to 127.5, expected as 128. It also shows that
       // the overlay is drawn after the 3D scene.
       frameDrawList2D().addQuad(Rect{0, 0, kW, kH}, {0, 0}, {1, 1}, {0, 0, 1, 0.5f});
     },
     {{80, 45, {128, 0, 128}}}},
};

// The engine fixture drawing into the shared window.
class GlSceneTest : public test::EngineTest {
 protected:
  std::unique_ptr<RenderSystem> render;
  // Skipping leaves SetUp() at once and the test body does not run, so render may stay null.
  // Settings and draw list are global and are reset before the scene is built, so that nothing
  // from another test shows up in it.
  void SetUp() override {
    Window* w = sharedWindow();
    if (!w) GTEST_SKIP() << "no OpenGL context available";
    renderSettings().reset();
    frameDrawList2D().clear();
    render = std::make_unique<RenderSystem>(*w);
    engine.addSystem(render.get());
  }
  // Also runs after a skipped SetUp(), which is why it touches the globals and not render.
  void TearDown() override {
    frameDrawList2D().clear();
    renderSettings().reset();
  }
};

class RenderDrawTest : public GlSceneTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(RenderDrawTest, PixelsOfTheCapturedFrame) {
  GetParam().build();
  frame();
  const RgbImage img = captureFrame();
  // The index below is computed from kW, so a capture of another size has to stop the test here.
  ASSERT_EQ(img.width, kW);
  ASSERT_EQ(img.height, kH);
  for (const Probe& p : GetParam().probes) {
    const std::uint8_t* px = &img.rgb[(static_cast<std::size_t>(p.yFromTop) * kW + p.x) * 3];
    const Rgb got{px[0], px[1], px[2]};
    // Six steps of 255 leave room for rounding and for differences between OpenGL drivers.
    EXPECT_NEAR(got.r, p.want.r, 6) << "at " << p.x << "," << p.yFromTop << " got " << got << " wanted " << p.want;
    EXPECT_NEAR(got.g, p.want.g, 6) << "at " << p.x << "," << p.yFromTop << " got " << got << " wanted " << p.want;
    EXPECT_NEAR(got.b, p.want.b, 6) << "at " << p.x << "," << p.yFromTop << " got " << got << " wanted " << p.want;
  }
  EXPECT_GT(render->lastFrame().drawCalls + static_cast<int>(GetParam().probes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderDrawTest, ::testing::ValuesIn(kDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderDrawTest, MeshUploadsAreFreedWithTheirLastUser) {
  camera();
  MeshRenderer* r = box({0, 0, 5}, unlit(Color::red()));
  // A weak pointer does not keep the mesh alive, so it expires once the renderer component and the
  // uploads have both let go of it.
  std::weak_ptr<const Mesh> watch = r->mesh;
  frame();
  destroy(&r->gameObject());
  frames(130);   // The renderer sweeps unused uploads every 120 frames
  EXPECT_TRUE(watch.expired());
  const RgbImage img = captureFrame();
  // Red byte of the middle pixel: 51 is background, whereas a box still drawn from a kept upload
  // would give 255.
  EXPECT_EQ(img.rgb[(45 * kW + 80) * 3], 51) << "nothing left on screen";
}

// ---- Shader programs kept between starts ----

// Rewrites a kept program file's byte at `at` and seals it with a checksum that fits, as another
// driver or another build of the shaders would have written it.
void rewriteKept(const std::string& path, std::size_t at) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  ASSERT_GT(bytes.size(), at + 8);
  bytes.resize(bytes.size() - 8);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  std::uint64_t h = 14695981039346656037ull;
  for (const char b : bytes) h = (h ^ static_cast<std::uint8_t>(b)) * 1099511628211ull;
  const auto* p = reinterpret_cast<const char*>(&h);
  bytes.insert(bytes.end(), p, p + sizeof h);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The programs the first start compiles are kept, the second start loads them and draws with
// them; a kept program of another driver or another shader source, or a damaged file, is passed
// over and the shader compiled, and the picture is the same every time.
TEST_F(GlSceneTest, KeptShaderProgramsAreLoadedOnlyForTheSameDriverAndSource) {
  const std::string folder = test::makeTempDir() + "/shaders";
  const ShaderProgramReport first = RenderSystem(*sharedWindow(), folder).shaderPrograms();
  EXPECT_EQ(first.compiled, 2);
  if (first.kept == 0) GTEST_SKIP() << "this driver gives no program binaries";
  EXPECT_EQ(first.kept, 2);
  engine.removeSystem(render.get());
  const auto drawsARedBox = [&](const ShaderProgramReport& want) {
    render = std::make_unique<RenderSystem>(*sharedWindow(), folder);
    const ShaderProgramReport got = render->shaderPrograms();
    EXPECT_EQ(got.loaded, want.loaded);
    EXPECT_EQ(got.compiled, want.compiled);
    EXPECT_EQ(got.refused, want.refused);
    engine.addSystem(render.get());
    frame();
    const RgbImage img = captureFrame();
    EXPECT_EQ(img.rgb[(45 * kW + 80) * 3], 255) << "the box is drawn red";
    EXPECT_EQ(img.rgb[(45 * kW + 80) * 3 + 1], 0);
    engine.removeSystem(render.get());
  };
  camera();
  box({0, 0, 5}, unlit(Color::red()));
  drawsARedBox({.loaded = 2, .compiled = 0, .refused = 0});
  // The file: 8 bytes of name, the format (4), the source's hash (8), the driver's length (4), the driver.
  rewriteKept(folder + "/mesh.bin", 8 + 4 + 8 + 4 + 2);
  drawsARedBox({.loaded = 1, .compiled = 1, .refused = 1});
  rewriteKept(folder + "/quad.bin", 8 + 4 + 3);
  drawsARedBox({.loaded = 1, .compiled = 1, .refused = 1});
  std::ofstream(folder + "/mesh.bin", std::ios::binary | std::ios::trunc) << "not a program at all";
  std::ofstream(folder + "/quad.bin", std::ios::binary | std::ios::trunc);
  drawsARedBox({.loaded = 0, .compiled = 2, .refused = 2});
  drawsARedBox({.loaded = 2, .compiled = 0, .refused = 0});
  engine.addSystem(render.get());
}

// ---- Cheaper ways of drawing show the same picture ----

// A crowd of shapes with every per-instance difference: colours, emissive, turns, uneven and
// mirrored scales, lit and unlit, a texture, and a row of see-through boxes in front.
GameObject* crowd() {
  camera({0, 2.2f, -3.5f}, {20, 0, 0});
  renderSettings().ambientLight = {0.2f, 0.2f, 0.25f, 1};
  renderSettings().fog = true;
  renderSettings().fogStart = 4.0f;
  renderSettings().fogEnd = 30.0f;
  GameObject* sun = createObject("Sun");
  sun->transform().setEulerAngles({40, -30, 0});
  sun->addComponent<Light>();
  GameObject* root = createObject("Crowd");
  // The shapes are built once and shared, because objects can be drawn as one instanced run only
  // if they use the same mesh.
  const MeshPtr shapes[3] = {meshes::box(), meshes::sphere(0.5f, 12, 8), meshes::cylinder(0.4f, 1.0f, 10)};
  const TextureId checks = texture(2, 2, {255, 255, 255, 255, 90, 90, 90, 255, 90, 90, 90, 255, 255, 255, 255, 255});
  for (int i = 0; i < 24; ++i) {
    GameObject* o = createObject("Shape", root);
    // Four rows of six, 1.4 apart in x and 1.6 in z. For i = 13 that is column 1 of row 2, at
    // (-2.1, 0.5, 3.2).
    o->transform().setLocalPosition({-3.5f + static_cast<float>(i % 6) * 1.4f, 0.5f, static_cast<float>(i / 6) * 1.6f});
    o->transform().setLocalEulerAngles({static_cast<float>(i * 17), static_cast<float>(i * 29), 0});
    // A negative y scale, at i = 3, 10 and 17, mirrors the shape and reverses its winding, which
    // either cheaper way has to handle or faces would be culled wrongly.
    o->transform().setLocalScale({0.6f + 0.05f * static_cast<float>(i % 5), i % 7 == 3 ? -0.8f : 0.9f, 0.7f});
    // Colour changes with every i, so merged or instanced drawing must carry it per object. Every
    // fifth shape is unlit: 4, 9, 14 and 19.
    Material m{Color{0.2f + 0.03f * static_cast<float>(i), 0.9f - 0.03f * static_cast<float>(i), 0.5f, 1}, i % 5 != 4};
    // Shapes 1, 7, 13 and 19. Number 19 is unlit as well, which makes that combination a shading
    // of its own.
    if (i % 6 == 1) m.emissive = {0.3f, 0.1f, 0.0f, 1};
    if (i % 8 == 2) m.texture = checks;
    o->addComponent<MeshRenderer>(shapes[i % 3], m);
  }
  // The panes share one mesh and one material, so they can go in a single call. They are not
  // placed under root, which keeps them out of the static merge.
  const MeshPtr pane = meshes::box();
  for (int i = 0; i < 4; ++i) {
    GameObject* o = createObject("Glass");
    o->transform().setPosition({-1.5f + static_cast<float>(i), 1.2f, -1.5f});
    o->transform().setLocalScale({0.8f, 0.8f, 0.2f});
    o->addComponent<MeshRenderer>(pane, Material{{0.3f, 0.6f, 1.0f, 0.4f}, false});
  }
  return root;
}

struct SamePictureCase {
  const char* name;
  std::function<void(RenderSystem&, GameObject& root)> cheaper;   // Turns the cheaper way on
  // Empty for the merge case: the scene starts out unmerged, and that is already the reference.
  std::function<void(RenderSystem&, GameObject& root)> dearer;    // Turns it off again, for the reference picture
  // Instancing changes the number of calls but not of instances, hence 0. Merging turns 24
  // renderers into 8 meshes, hence 24 - 8 = 16.
  int instancesMerged;                                            // Instances fewer the cheaper way
  int calls;                                                      // Draw calls the cheaper way
};

const SamePictureCase kSamePictureCases[] = {
    {"InstancedRunsDrawLikeSeparateDraws", [](RenderSystem& r, GameObject&) { r.setInstancing(true); },
     // One call for each of the 9 pairings of shape and shading, one for the glass row.
     [](RenderSystem& r, GameObject&) { r.setInstancing(false); }, 0, 10},
    {"MergedStaticMeshesDrawLikeTheirRenderers", [](RenderSystem&, GameObject& root) { EXPECT_EQ(mergeStaticMeshes(root), 24); },
     // One mesh for each of the 5 shadings on each of the 2 patches of ground they stand on, less
     // the 2 shadings found on one patch only; the glass row is not merged (it is see-through).
     [](RenderSystem&, GameObject&) {}, 24 - 8, 9},
};

class RenderSamePictureTest : public GlSceneTest, public ::testing::WithParamInterface<SamePictureCase> {};

TEST_P(RenderSamePictureTest, EveryPixelAgreesWithFewerDrawCalls) {
  GameObject* root = crowd();
  // The dearer picture has to come first, because the merge changes the scene and the table offers
  // no way back.
  GetParam().dearer(*render, *root);
  frame();
  const RgbImage reference = captureFrame();
  // Copied now, since lastFrame() describes the latest frame and the next one replaces these
  // numbers.
  const int referenceCalls = render->lastFrame().drawCalls;
  const int referenceInstances = render->lastFrame().instances;
  GetParam().cheaper(*render, *root);
  frame();
  const RgbImage cheaper = captureFrame();
  EXPECT_LT(render->lastFrame().drawCalls, referenceCalls);
  EXPECT_EQ(render->lastFrame().drawCalls, GetParam().calls);
  EXPECT_GT(render->lastFrame().triangles, 0);
  EXPECT_EQ(render->lastFrame().instances, referenceInstances - GetParam().instancesMerged);
  ASSERT_EQ(cheaper.rgb.size(), reference.rgb.size());
  int differing = 0;
  int shown = 0;
  for (std::size_t i = 0; i < reference.rgb.size(); i += 3) {
    bool differs = false;
    // Subtracting bytes promotes them to int, so the difference may be negative and std::abs()
    // works. Up to 2 steps are allowed for rounding between the two ways of drawing.
    for (std::size_t c = 0; c < 3; ++c) differs = differs || std::abs(cheaper.rgb[i + c] - reference.rgb[i + c]) > 2;
    differing += differs ? 1 : 0;
    // Counts pixels that are not plain background, so two equally empty frames cannot pass as the
    // same picture. At least a quarter of the frame, 3600 pixels, has to be exceeded.
    shown += reference.rgb[i] != 51 || reference.rgb[i + 1] != 51 || reference.rgb[i + 2] != 51 ? 1 : 0;
  }
  EXPECT_GT(shown, kW * kH / 4) << "the crowd fills a good part of the frame";
  EXPECT_EQ(differing, 0) << "pixels that differ by more than 2 in a channel";
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderSamePictureTest, ::testing::ValuesIn(kSamePictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixels of two frames that differ by more than 2 in a channel.
int differingPixels(const RgbImage& a, const RgbImage& b) {
  int differing = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3) {
    bool differs = false;
    for (std::size_t c = 0; c < 3; ++c) differs = differs || std::abs(a.rgb[i + c] - b.rgb[i + c]) > 2;
    differing += differs ? 1 : 0;
  }
  return differing;
}

// A scene built over frames: while its steps run nothing of it is drawn, but its meshes and
// textures are uploaded in those frames; the first frame that draws it uploads nothing, and shows
// the same picture as the scene built at once, uploading everything in the frame that draws it.
TEST_F(GlSceneTest, AScenesUploadsSpreadOverItsLoadingFramesDrawTheSamePicture) {
  constexpr int kSpread = 5, kAtOnce = 6;
  engine.registerScene(kSpread, [] {
    buildInLaterFrame([] { crowd(); });
    for (int i = 0; i < 3; ++i) buildInLaterFrame([] {});
  });
  engine.registerScene(kAtOnce, [] { crowd(); });
  engine.loadScene(kSpread);
  int uploadedWhileBuilding = 0;
  int framesBuilding = 0;
  for (int i = 0; i < 10 && (engine.sceneLoadPending() || engine.sceneBuilding()); ++i) {
    frame();
    if (!engine.sceneBuilding()) break;   // The scene woke in this frame
    ++framesBuilding;
    EXPECT_EQ(render->lastFrame().drawCalls, 0) << "nothing of a scene still being built is drawn";
    EXPECT_EQ(render->lastFrame().instances, 0);
    uploadedWhileBuilding += render->lastFrame().meshUploads + render->lastFrame().textureUploads;
  }
  ASSERT_FALSE(engine.sceneBuilding());
  EXPECT_GE(framesBuilding, 3);
  EXPECT_EQ(uploadedWhileBuilding, 3 + 1 + 1 + 1) << "the three shapes, the glass pane, the checked texture and plain white";
  EXPECT_GT(render->lastFrame().drawCalls, 0) << "the frame the scene wakes in draws it";
  EXPECT_EQ(render->lastFrame().meshUploads, 0);
  EXPECT_EQ(render->lastFrame().textureUploads, 0);
  const RgbImage spread = captureFrame();

  // The same scene built at once, by a renderer that has uploaded nothing yet.
  engine.removeSystem(render.get());
  render = std::make_unique<RenderSystem>(*sharedWindow());
  engine.addSystem(render.get());
  engine.loadSceneNow(kAtOnce);
  frame();
  EXPECT_EQ(render->lastFrame().meshUploads, 3 + 1);
  EXPECT_EQ(render->lastFrame().textureUploads, 1 + 1) << "the checked texture and plain white";
  const RgbImage atOnce = captureFrame();
  ASSERT_EQ(spread.rgb.size(), atOnce.rgb.size());
  EXPECT_EQ(differingPixels(spread, atOnce), 0) << "pixels that differ by more than 2 in a channel";
}

}  // namespace
}  // namespace ob
