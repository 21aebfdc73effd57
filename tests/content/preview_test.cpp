// A look at the map with the models placed, drawn by the real renderer into a hidden window and
// written as PNG files. It runs only when OB_CONTENT_PREVIEW names the files' stem, for example
//   OB_CONTENT_PREVIEW=/tmp/map xvfb-run -a build/content_tests --gtest_filter='ContentPreview*'
// which writes /tmp/map-street.png, /tmp/map-overview.png, /tmp/map-lab.png, /tmp/map-bridge.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "content/map.h"
#include "content/models.h"
#include "platform/render/camera.h"
#include "platform/render/capture.h"
#include "platform/render/light.h"
#include "platform/render/render.h"
#include "platform/render/window.h"
#include "support/engine_fixture.h"

// LeakSanitizer looks this function up by its exact name, so it needs C linkage and must stay
// outside the namespaces. Leaks whose stack passes through the named library are then left out of
// its report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace ob::content {
namespace {

// One picture to take. hold has a default, so only a view that wants the gun elsewhere, such as
// "aim", gives a fifth value.
struct View {
  const char* name;
  Vec3 position;
  Vec3 lookAt;
  bool firstPerson;   // Hands and a gun in front of the camera
  Vec3 hold = models::kGunHoldPosition;
};

TEST(ContentPreviewTest, DrawsTheMapWithModels) {
  const char* stem = std::getenv("OB_CONTENT_PREVIEW");
  // getenv returns null for an unset variable, so that test must come before the first character
  // is read. Skipping here also means no window is opened in an ordinary run.
  if (!stem || !*stem) GTEST_SKIP() << "set OB_CONTENT_PREVIEW to write the preview pictures";
  Engine engine;
  PhysicsSystem physics;
  engine.addSystem(&physics);
  Window window;
  WindowConfig config;
  config.width = 1280;
  config.height = 720;
  config.hidden = true;
  config.vsync = false;
  // A failed open leaves the test at once, so the render system is never built on a window that
  // did not open.
  ASSERT_TRUE(window.open(config));
  RenderSystem render(window);
  engine.addSystem(&render);

  // Declared outside the scene builder, which fills it by reference and later asks it for the shop
  // anchors.
  MapLayout map;
  engine.registerScene(1, [&] {
    map = buildMap();
    RenderSettings::ambientLight = {0.42f, 0.43f, 0.48f, 1.0f};
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0.55f, 0.58f, 0.62f, 1.0f};
    RenderSettings::fogStart = 30.0f;
    RenderSettings::fogEnd = 140.0f;
    GameObject* sun = createObject("Sun");
    sun->transform().setEulerAngles({50, -35, 0});
    sun->addComponent<Light>()->intensity = 1.0f;

    // A crowd in the start street and the laboratory, each kind posed mid-stride.
    struct Placed {
      GameObject* (*make)(GameObject*);
      Vec3 at;
      float yaw;
      int pose;   // 0 walker, 1 spider, 2 dog, 3 drone
    };
    const Placed crowd[] = {
        {models::zombie, {-3, 0, -36}, 175, 0},   {models::zombie, {2.5f, 0, -33}, 190, 0}, {models::spider, {-1, 0, -40}, 180, 1},
        {models::zombieNew, {5, 0, -38}, 200, 0}, {models::mutant, {-6, 0, -30}, 160, 0}, {models::dog, {1, 0, -42}, 185, 2},
        {models::drone, {-2, 3.0f, -38}, 180, 3}, {models::zombie, {-28, 0, 40}, 180, 0},   {models::mutant, {-34, 0, 44}, 170, 0},
        {models::drone, {-24, 3.0f, 38}, 200, 3}, {models::spider, {-31, 0, 36}, 190, 1},  {models::zombie, {28, 0.6f, 40}, 180, 0},
        {models::zombieNew, {27, 0, 47}, 170, 0}, {models::dog, {30, 0.6f, 37}, 190, 2},
    };
    // Raised before each pose, so the first figure gets 0.33, the second 0.56 and so on, and
    // neighbours are not caught in the same step.
    float phase = 0.1f;
    for (const Placed& p : crowd) {
      GameObject* m = p.make(nullptr);
      m->transform().setPosition(p.at);
      m->transform().setEulerAngles({0, p.yaw, 0});
      phase += 0.23f;
      if (p.pose == 0) models::poseWalker(*m, phase, 0.0f, 0.0f);
      if (p.pose == 1) models::poseSpider(*m, phase, 0.0f, 0.0f);
      if (p.pose == 2) models::poseDog(*m, phase, 0.0f, 0.0f);
      if (p.pose == 3) models::poseDrone(*m, phase);
    }
    // A line-up of every kind facing the camera of the "lineup" view.
    GameObject* (*kinds[])(GameObject*) = {models::zombie, models::spider, models::zombieNew, models::mutant, models::dog, models::drone};
    // Places the kinds 5 apart and centred on x = 0, from -12.5 to 12.5. The last one is the
    // drone, raised to 1.5. The bound of 6 must match the length of kinds.
    for (int i = 0; i < 6; ++i) {
      GameObject* m = kinds[i](nullptr);
      m->transform().setPosition({-12.5f + 5.0f * static_cast<float>(i), i == 5 ? 1.5f : 0.0f, -57});
      m->transform().setEulerAngles({0, 20, 0});
    }
    GameObject* dead = models::zombie(nullptr);
    dead->transform().setPosition({4, 0, -44});
    models::poseWalker(*dead, 0.0f, 0.0f, 1.0f);
    // The guns on the shop counter.
    const char* guns[] = {"MP5K", "M870", "AKM"};
    for (int i = 0; i < 3; ++i) {
      GameObject* g = models::gun(nullptr, guns[i]);
      // The anchor name is built from the gun's name, for example "Shop_WEAPON_AKM", and the
      // result is used straight away, so the map must have an anchor for each gun in the list.
      g->transform().setPosition(map.anchor(std::string("Shop_WEAPON_") + guns[i])->transform().position() + Vec3{0, 0.05f, 0});
      g->transform().setEulerAngles({0, 0, 90});
      g->transform().setLocalScale({2, 2, 2});
    }
  });
  engine.loadSceneNow(1);

  const View views[] = {
      {"street", {0, 1.7f, -48}, {0, 1.2f, -30}, true},
      {"overview", {48, 30, -58}, {-8, 0, 4}, false},
      {"lab", {-30, 1.7f, 25}, {-31, 1.2f, 45}, true},
      {"bridge", {28, 1.7f, 24}, {28, 1.0f, 45}, true},
      {"lineup", {0, 2.0f, -47}, {0, 1.0f, -57}, false},
      {"aim", {0, 1.7f, -48}, {0, 1.2f, -30}, true, {0.0f, -0.122f, 0.42f}},
  };
  GameObject* cam = createObject("Camera");
  Camera* camera = cam->addComponent<Camera>();
  camera->backgroundColor = {0.55f, 0.58f, 0.62f, 1.0f};
  camera->nearClip = 0.05f;
  // A child of the camera, so one pair of hands and one gun follow it through all the views, and
  // hold is an offset in the camera's space.
  GameObject* holder = createObject("Holder", cam);
  holder->transform().setLocalPosition(models::kGunHoldPosition);
  models::hands(holder);
  models::gun(holder, "AKM");
  for (const View& v : views) {
    cam->transform().setPosition(v.position);
    // The position has to be set first, because the direction to the target depends on where the
    // camera stands.
    cam->transform().lookAt(v.lookAt);
    holder->setActive(v.firstPerson);
    holder->transform().setLocalPosition(v.hold);
    // Replaces the scene's value for each view. The overview and the line-up push the fog's end
    // back to 260, while the views from eye height keep 140.
    RenderSettings::fogEnd = v.firstPerson ? 140.0f : 260.0f;
    engine.step(1.0f / 60.0f);
    // Taken after the step has drawn the frame and before the swap, since a back buffer's contents
    // cannot be relied on once it has been swapped.
    const RgbImage img = captureFrame();
    const std::string path = std::string(stem) + "-" + v.name + ".png";
    // An expectation rather than an assertion, so one file that cannot be written does not stop
    // the views after it.
    EXPECT_TRUE(writePng(path, img)) << path;
    window.swap();
  }
}

}  // namespace
}  // namespace ob::content
