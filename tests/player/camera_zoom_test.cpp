// The orthographic camera zoom: glide rates, the arrival tolerance, removing itself at the
// zoom-out target, the depth rule and a zoom-out in the middle of a zoom-in.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "player/camera_zoom.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

using ob::game::CameraZoom;

// Steps a CameraZoom on an orthographic camera and checks the size, the position and whether the
// component still exists. make() takes the place of a SetUp so that a test can choose the target,
// and it must run before the pointers are used. Progress grows by 0.8 per second after a first
// frame that moves nothing, so a full glide needs 1.25 seconds of movement. Once the component may
// have removed itself, the tests go through zoomRef or the object, not the raw zoom pointer.
class CameraZoomTest : public EngineTest {
 protected:
  GameObject* object = nullptr;
  Camera* camera = nullptr;
  CameraZoom* zoom = nullptr;
  Ref<CameraZoom> zoomRef;

  // A camera of size 5 at (0, 0, -10), zooming to size 2 at `to`.
  void make(Vec3 to = {3, 4, -10}) {
    object = createObject("ZoomCamera");
    object->transform().setPosition({0, 0, -10});
    camera = object->addComponent<Camera>();
    camera->projection = Projection::Orthographic;
    camera->orthographicSize = 5.0f;
    zoom = object->addComponent<CameraZoom>();
    zoom->toPosition = to;
    zoom->value = 2.0f;
    zoomRef = zoom;
  }
  Vec3 position() const { return object->transform().position(); }
};

struct RateCase {
  const char* name;
  float frameSeconds;
  float perFrame;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class GlideRateTest : public CameraZoomTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(GlideRateTest, SizeAndPositionAdvanceByPointEightPerSecond) {
  const RateCase& c = GetParam();
  make();
  zoom->ZoomIn();
  engine.step(c.frameSeconds);   // Starts from the first arrival's origin: t and pos_t still 0
  EXPECT_EQ(camera->orthographicSize, 5.0f);
  EXPECT_EQ(position(), (Vec3{0, 0, -10}));
  for (int frame = 1; frame <= 5; ++frame) {
    engine.step(c.frameSeconds);
    // Linear from the start: at 0.016 a frame, frame 5 has f = 0.08, so the size is 5 - 3 * 0.08 =
    // 4.76 and x is 0.24.
    const float f = c.perFrame * frame;
    EXPECT_NEAR(camera->orthographicSize, 5.0f + (2.0f - 5.0f) * f, 1e-5f) << "frame " << frame;
    EXPECT_NEAR(position().x, 3.0f * f, 1e-5f);
    EXPECT_NEAR(position().y, 4.0f * f, 1e-5f);
    EXPECT_EQ(position().z, -10.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, GlideRateTest,
                         ::testing::Values(RateCase{"FiftyPerSecond", 0.02f, 0.016f},
                                           RateCase{"SixtyPerSecond", 1.0f / 60.0f, 0.8f / 60.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraZoomTest, ArrivesAfterOnePointTwoFiveSecondsAndWaitsThere) {
  make();
  zoom->ZoomIn();
  int frames = 0;
  // The cap of 200 frames ends the loop if the target is not reached; the count below then fails
  // instead of the test hanging.
  while (!CameraZoom::SamePosition(position(), zoom->toPosition) && frames < 200) {
    engine.step(0.02f);
    ++frames;
  }
  EXPECT_EQ(frames, 64) << "progress 0.016 a frame from 0 reaches 1.008, clamped to 1, on frame 64";
  EXPECT_EQ(camera->orthographicSize, 2.0f);
  engine.step(0.02f);
  engine.step(0.02f);
  EXPECT_TRUE(zoomRef) << "zoomed in, it stays";
  EXPECT_EQ(position(), (Vec3{3, 4, -10}));
  EXPECT_EQ(camera->orthographicSize, 2.0f);
}

TEST_F(CameraZoomTest, ZoomingOutAllTheWayRemovesTheComponent) {
  make();
  zoom->ZoomIn();
  // Longer than the glide, so the zoom-in is complete; the component waits there and can still
  // take ZoomOut.
  advance(2.0f);
  zoom->ZoomOut();
  advance(2.0f);
  EXPECT_FALSE(zoomRef);
  EXPECT_TRUE(CameraZoom::SamePosition(position(), {0, 0, -10}));
  EXPECT_NEAR(camera->orthographicSize, 5.0f, 1e-4f);
}

TEST_F(CameraZoomTest, WithoutAZoomInFirstItRemovesItselfOnItsFirstFrame) {
  make();
  frame();
  frame();
  EXPECT_FALSE(zoomRef);
  EXPECT_EQ(camera->orthographicSize, 5.0f);
  EXPECT_EQ(position(), (Vec3{0, 0, -10}));
}

TEST_F(CameraZoomTest, AfterRemovingItselfZoomingDoesNothing) {
  make();
  frame();
  // Sent by name through the object, because zoom no longer points to a live component after the
  // frame above.
  EXPECT_FALSE(object->sendMessage("ZoomIn")) << "nothing on the camera answers any more";
  advance(1.0f);
  EXPECT_EQ(position(), (Vec3{0, 0, -10}));
  EXPECT_FALSE(zoomRef);
}

TEST_F(CameraZoomTest, ATargetOffTheMinusTenPlaneIsNeverReached) {
  // Depth counts in SamePosition and the glide keeps z at -10, so a target at z 0 stays 10 units
  // away however long the zoom runs.
  make({3, 4, 0});
  zoom->ZoomIn();
  advance(3.0f);
  EXPECT_EQ(position(), (Vec3{3, 4, -10})) << "held at the target's x and y, at depth -10";
  EXPECT_EQ(camera->orthographicSize, 2.0f);
  EXPECT_TRUE(zoomRef);
}

TEST_F(CameraZoomTest, ZoomOutMidwayRestartsTheSizeButNotThePosition) {
  make();
  zoom->ZoomIn();
  // The first step moves nothing, so 31 steps make 30 of progress: 30 * 0.016 = 0.48.
  for (int i = 0; i < 31; ++i) engine.step(0.02f);   // The 31st frame glided with progress 0.48
  ASSERT_NEAR(position().x, 3.0f * 0.48f, 1e-4f);
  ASSERT_NEAR(camera->orthographicSize, 5.0f - 3.0f * 0.48f, 1e-4f);
  zoom->ZoomOut();
  engine.step(0.02f);
  EXPECT_EQ(camera->orthographicSize, 5.0f) << "from the size at the start of the zoom-in, with t = 0";
  // Origin and destination are now the same point, so any progress gives (0, 0, -10): the camera
  // jumps back from x 1.44 in one frame.
  EXPECT_EQ(position(), (Vec3{0, 0, -10})) << "the position's progress (0.496) goes on, from the glide's origin to the start";
  EXPECT_TRUE(zoomRef);
  // The component survives the frame that brings the camera back and is removed on the one after,
  // so the two checks need a step between them.
  engine.step(0.02f);
  EXPECT_FALSE(zoomRef) << "back at the start: removed";
}

struct SameCase {
  const char* name;
  Vec3 offset;
  bool same;
};
void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class ArrivalToleranceTest : public ::testing::TestWithParam<SameCase> {};

TEST_P(ArrivalToleranceTest, PositionsWithinTheToleranceAreTheSame) {
  const SameCase& c = GetParam();
  const Vec3 at{3, 4, -10};
  EXPECT_EQ(CameraZoom::SamePosition(at, at + c.offset), c.same);
}

// The limit applies to the combined distance, not to single axes: 6e-6 on three axes is about
// 1.04e-5, over the limit of 1e-5. The boundary row expects an offset of 1e-5 itself to count as
// different.
INSTANTIATE_TEST_SUITE_P(Offsets, ArrivalToleranceTest,
                         ::testing::Values(SameCase{"Equal", {0, 0, 0}, true}, SameCase{"JustInside", {9e-6f, 0, 0}, true},
                                           SameCase{"OnTheBoundary", {0, 1e-5f, 0}, false},
                                           SameCase{"SpreadOverAxes", {6e-6f, 6e-6f, 6e-6f}, false},
                                           SameCase{"DepthCounts", {0, 0, 0.5f}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
