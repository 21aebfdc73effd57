// Camera projections and rays, and which cameras draw and in what order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "support/engine_fixture.h"

namespace ob {
namespace {

constexpr Vec2 kScreen{800.0f, 600.0f};
// Width over height, about 1.333. It repeats the numbers of kScreen, so the two must change
// together.
constexpr float kAspect = 800.0f / 600.0f;

// The fixture owns the render system and gives the engine its address in SetUp, before a test
// makes its first camera. The screen size that the cameras project to comes from it.
class CameraTest : public test::EngineTest {
 protected:
  RenderSystem render{kScreen};
  void SetUp() override { engine.addSystem(&render); }

  // The angles are in degrees, x for pitch and y for yaw. Cameras are created in call order, which
  // the tests of main() and of depth ties rely on.
  Camera* makeCamera(const char* name, Vec3 position = {}, Vec3 euler = {}) {
    GameObject* o = createObject(name);
    o->transform().setPosition(position);
    o->transform().setEulerAngles(euler);
    return o->addComponent<Camera>();
  }
};

// Compares each axis on its own, so a failure shows which one is off. The tolerance is in the unit
// of the values, pixels or world units.
void expectNear(Vec3 got, Vec3 want, float tol, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

struct ProjectionCase {
  const char* name;
  Projection projection;
  Vec3 cameraPosition;
  Vec3 cameraEuler;       // Degrees
  Rect viewport;
  Vec3 world;
  Vec3 screen;            // Expected pixels and depth
};

// Pixels count from the lower left. With a 90 degree field of view half the height seen at depth
// 10 is 10, so y = 10 lands on 600, and half the width is 10 * kAspect. Depth runs along the
// camera's forward axis: the lower left corner point has depth 5 though it is farther away. A
// viewport shifts the centre: x from 0.5 to 1 gives 800 * 0.75 = 600. The orthographic rows assume
// a half height of 5, so y = -2.5 lands on 150.
const ProjectionCase kProjectionCases[] = {
    {"CentreAhead", Projection::Perspective, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, {0, 0, 10}, {400, 300, 10}},
    {"TopEdgeAtHalfTheFieldOfView", Projection::Perspective, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, {0, 10, 10}, {400, 600, 10}},
    {"RightEdgeWidensByAspect", Projection::Perspective, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, {10 * kAspect, 0, 10}, {800, 300, 10}},
    {"LowerLeftCorner", Projection::Perspective, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, {-5 * kAspect, -5, 5}, {0, 0, 5}},
    {"MovedCamera", Projection::Perspective, {3, 2, -4}, {0, 0, 0}, {0, 0, 1, 1}, {3, 2, 6}, {400, 300, 10}},
    {"YawRightLooksAlongX", Projection::Perspective, {0, 0, 0}, {0, 90, 0}, {0, 0, 1, 1}, {7, 0, 0}, {400, 300, 7}},
    {"YawRightPutsForwardOnTheLeft", Projection::Perspective, {0, 0, 0}, {0, 90, 0}, {0, 0, 1, 1}, {4, 0, 4 * kAspect}, {0, 300, 4}},
    {"PositivePitchLooksDown", Projection::Perspective, {0, 0, 0}, {45, 0, 0}, {0, 0, 1, 1}, {0, -5, 5}, {400, 300, 7.0710678f}},
    {"BehindTheCameraHasNegativeDepth", Projection::Perspective, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, {0, 0, -3}, {400, 300, -3}},
    {"RightHalfViewport", Projection::Perspective, {0, 0, 0}, {0, 0, 0}, {0.5f, 0, 0.5f, 1}, {0, 0, 10}, {600, 300, 10}},
    {"TopQuarterViewport", Projection::Perspective, {0, 0, 0}, {0, 0, 0}, {0, 0.5f, 1, 0.5f}, {0, 0, 10}, {400, 450, 10}},
    {"OrthographicTopEdge", Projection::Orthographic, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}, {0, 5, 0}, {400, 600, 10}},
    {"OrthographicIgnoresDistance", Projection::Orthographic, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}, {2.5f * kAspect, -2.5f, 40}, {600, 150, 50}},
};

class CameraProjectionTest : public CameraTest, public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(CameraProjectionTest, WorldToScreenAndBack) {
  const ProjectionCase& c = GetParam();
  Camera* cam = makeCamera("Cam", c.cameraPosition, c.cameraEuler);
  cam->projection = c.projection;
  cam->fieldOfView = 90.0f;
  cam->orthographicSize = 5.0f;
  cam->viewport = c.viewport;

  // The tolerance is 0.02 here because x and y are pixels. The way back is held to 1e-3 in world
  // units.
  expectNear(cam->worldToScreenPoint(c.world), c.screen, 0.02f, "world to screen");
  // Only points in front of the camera are taken back to the world.
  if (c.screen.z > 0.0f) expectNear(cam->screenToWorldPoint(c.screen), c.world, 1e-3f, "screen to world");
}

TEST_P(CameraProjectionTest, RayThroughTheScreenPointMeetsThePoint) {
  const ProjectionCase& c = GetParam();
  Camera* cam = makeCamera("Cam", c.cameraPosition, c.cameraEuler);
  cam->projection = c.projection;
  cam->fieldOfView = 90.0f;
  // The orthographic size is left at its default here, so the orthographic rows need that default
  // to be 5: the point at y = 5 must lie on the top edge.
  cam->viewport = c.viewport;

  const Ray ray = cam->screenPointToRay({c.screen.x, c.screen.y});
  EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-5f);
  const Vec3 toPoint = c.world - ray.origin;
  // The direction has unit length, so this is the distance along the ray to the spot nearest the
  // point. It is negative for a point behind the start.
  const float along = dot(toPoint, ray.direction);
  if (c.screen.z <= 0.0f) {
    EXPECT_LT(along, 0.0f) << "a point behind the camera lies behind every ray";
    return;
  }
  EXPECT_GT(along, 0.0f) << "the point lies ahead along the ray";
  // If the ray really passes through the point, its nearest spot is the point itself.
  EXPECT_NEAR((ray.point(along) - c.world).length(), 0.0f, 1e-3f);
  // The ray starts on the near plane.
  EXPECT_NEAR(dot(ray.origin - c.cameraPosition, cam->transform().forward()), cam->nearClip, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraProjectionTest, ::testing::ValuesIn(kProjectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, ResizingTheScreenChangesTheAspect) {
  Camera* cam = makeCamera("Cam");
  cam->fieldOfView = 90.0f;
  // Resized after the camera was made, so the camera must follow the current size. At depth 10 the
  // square view is 10 wide on each side and x = 10 lands on the right edge, 600. The old aspect on
  // the old screen would give 700.
  render.setScreenSize({600, 600});
  EXPECT_NEAR(cam->aspect(), 1.0f, 1e-6f);
  expectNear(cam->worldToScreenPoint({10, 0, 10}), {600, 300, 10}, 0.02f, "square screen");
}

struct MainCase {
  const char* name;
  int tagged;            // Index of the camera tagged "MainCamera", -1 none
  int disabledCamera;    // Index whose component is disabled, -1 none
  int inactiveObject;    // Index whose object is inactive, -1 none
  int expected;          // Index of Camera::main(), -1 null
};

// The tag counts only while its camera is enabled and its object active. Otherwise the first
// usable camera in creation order is taken, so with A and B the choice falls on whichever one is
// left.
const MainCase kMainCases[] = {
    {"TaggedWins", 1, -1, -1, 1},
    {"NoneTaggedFirstEnabled", -1, -1, -1, 0},
    {"TaggedButDisabled", 1, 1, -1, 0},
    {"TaggedButObjectInactive", 0, -1, 0, 1},
    {"FirstDisabledSecondUsed", -1, 0, -1, 1},
};

class MainCameraTest : public CameraTest, public ::testing::WithParamInterface<MainCase> {};

TEST_P(MainCameraTest, PicksTheEnabledMainCamera) {
  const MainCase& c = GetParam();
  // A is created first and has index 0, which makes it the fallback when no tag decides.
  Camera* cams[2] = {makeCamera("A"), makeCamera("B")};
  if (c.tagged >= 0) cams[c.tagged]->gameObject().tag = "MainCamera";
  if (c.disabledCamera >= 0) cams[c.disabledCamera]->setEnabled(false);
  if (c.inactiveObject >= 0) cams[c.inactiveObject]->gameObject().setActive(false);
  EXPECT_EQ(Camera::main(), c.expected >= 0 ? cams[c.expected] : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainCameraTest, ::testing::ValuesIn(kMainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table always has a usable camera, so the null result is checked here.
TEST_F(CameraTest, NoCameraMeansNoMain) { EXPECT_EQ(Camera::main(), nullptr); }

TEST_F(CameraTest, AllCamerasInDepthOrderTiesInCreationOrder) {
  Camera* a = makeCamera("A");
  Camera* b = makeCamera("B");
  Camera* c = makeCamera("C");
  Camera* d = makeCamera("D");
  a->depth = 2.0f;
  b->depth = -1.0f;
  c->depth = 2.0f;
  d->depth = 0.0f;
  // Lowest depth first. A and C share depth 2 and keep their creation order, A before C.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, d, a, c}));
  d->setEnabled(false);
  // A disabled camera drops out, and the others keep their order.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, a, c}));
}

}  // namespace
}  // namespace ob
