/*
 * Drives one frame from scene to window. onDraw gathers the drawables once, plans each awoken
 * camera into a view held in the plan, and adds up the report as it goes. With a working Gpu it
 * then clears the window, draws the cameras, draws the overlay over them and spends a small time
 * budget on uploads for a scene still being built; without one it stops after the counts. screen_
 * is refreshed first because the drawing and capture both size themselves by it. capture reads the
 * drawn pixels back, or headless paints what the cameras' clears would leave.
 */
#include "platform/render/render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <unordered_map>

#include "platform/core/draw2d.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/decal.h"
#include "platform/render/gl_internal.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/render_gpu.h"
#include "platform/render/render_internal.h"
#include "platform/render/window.h"
#include "platform/ui/sprite.h"

namespace ob {
namespace {

using detail::BlendItem;
using detail::BlendKind;
using detail::CameraView;
using detail::Drawables;
using detail::MeshItem;

// What a frame may spend, after its own drawing, uploading what a scene still being built will
// draw (at least one mesh or texture a frame).
constexpr double kUploadAheadSeconds = 0.002;

}  // namespace

// ---- The system ----

struct RenderSystem::Plan {
  Drawables drawables;
  // Grown when a frame has more cameras than any before and not shrunk, so entries past count
  // still hold an earlier frame's plan and must not be read.
  std::vector<CameraView> views;   // The first `count` are this frame's
  std::size_t count = 0;
};

// The window is kept as a plain pointer and the Gpu makes GL calls until it is destroyed, so the
// window and its context must outlive this system.
RenderSystem::RenderSystem(Window& window, std::string shaderCacheFolder)
    : window_(&window), plan_(std::make_unique<Plan>()) {
  screen_ = window.drawableSize();
  if (window.isOpen()) {
    gpu_ = std::make_unique<Gpu>(window.isGles(), std::move(shaderCacheFolder));
    if (!gpu_->ok) log::warning("render: shaders unavailable; the window shows only the clear colour");
    const ShaderProgramReport& p = gpu_->programs;
    log::info("render: shader programs: %d loaded as kept, %d compiled (%d kept for the next start, %d kept ones refused)",
              p.loaded, p.compiled, p.kept, p.refused);
  } else {
    log::warning("render: the window is not open; drawing nothing");
    // From here headless() is true, so a window that failed to open gives the same behaviour as
    // the size-only constructor, starting from the size read above.
    window_ = nullptr;
  }
}

RenderSystem::RenderSystem(Vec2 screenPixels) : plan_(std::make_unique<Plan>()), screen_(screenPixels) {}

RenderSystem::~RenderSystem() = default;

ShaderProgramReport RenderSystem::shaderPrograms() const { return gpu_ ? gpu_->programs : ShaderProgramReport{}; }

void RenderSystem::setScreenSize(Vec2 pixels) {
  // A request of (0, 720) becomes (1, 720), so neither side of the headless screen drops below one
  // pixel.
  if (headless()) screen_ = {std::max(pixels.x, 1.0f), std::max(pixels.y, 1.0f)};
}

void RenderSystem::setFullscreen(bool on) {
  fullscreen_ = on;
  // The window is changed by a toggle, so asking for the state it already has must do nothing, or
  // it would flip back.
  if (window_ && window_->fullscreen() != on) window_->toggleFullscreen();
}

bool RenderSystem::fullscreen() const { return window_ ? window_->fullscreen() : fullscreen_; }

void RenderSystem::onSceneUnloading() { renderSettings().reset(); }

namespace {

// Adds what a camera's plan draws to the frame's instance and triangle counts.
void countPlanned(const CameraView& v, FrameReport& report) {
  for (const MeshItem* m : v.opaque) {
    ++report.instances;
    // The mesh is read without a check: a plan may hold only renderers that have one.
    report.triangles += m->renderer->mesh->triangleCount();
  }
  for (const BlendItem& item : v.blended)
    if (item.kind == BlendKind::Mesh) {
      ++report.instances;
      report.triangles += item.mesh->renderer->mesh->triangleCount();
    }
  // Two triangles a quad, so 10 quads add 20; the 2LL makes the product a long long before it is
  // added.
  report.triangles += 2LL * v.quads;
}

}  // namespace

void RenderSystem::onDraw() {
  // The report is emptied rather than left alone, so lastFrame() does not go on showing the last
  // planned frame.
  if (headless() && !headlessPlanning_) {
    report_ = {};
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  if (window_) screen_ = window_->drawableSize();
  Plan& plan = *plan_;
  detail::gather(plan.drawables);
  const DrawList2D& overlay = frameDrawList2D();
  report_ = {};
  plan.count = 0;
  for (Camera* cam : Camera::allCameras()) {
    if (!cam->awoken()) continue;   // A camera of a scene still being built shows nothing yet
    if (plan.views.size() <= plan.count) plan.views.emplace_back();
    // This reference holds for this round only: emplace_back in a later round may move the views.
    CameraView& v = plan.views[plan.count++];
    detail::planCamera(*cam, plan.drawables, v);
    report_.passes.push_back({cam, static_cast<int>(v.opaque.size()), static_cast<int>(v.blended.size()), v.quads});
    countPlanned(v, report_);
  }
  for (const DrawCommand2D& c : overlay.commands) report_.triangles += c.indexCount / 3;
  const auto finish = [&] {
    report_.submitMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  };
  if (!gpu_ || !gpu_->ok) {
    // With nothing drawn, this is the length of the list; with a working Gpu it is the number of
    // commands drawOverlay really drew.
    report_.overlayCommands = static_cast<int>(overlay.commands.size());
    if (gpu_) {   // A window without shaders still clears, so it never shows garbage
      gl::Viewport(0, 0, static_cast<GLsizei>(screen_.x), static_cast<GLsizei>(screen_.y));
      gl::ClearColor(0, 0, 0, 1);
      gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    finish();
    return;
  }
  Gpu& g = *gpu_;
  // These counters cover one frame and start again here, while programs and frames run on for the
  // life of the Gpu.
  g.drawCalls = 0;
  g.drawSeconds = 0.0;
  g.uploadSeconds = 0.0;
  g.meshUploads = g.textureUploads = 0;
  g.instancing = instancing_;
  // The whole window starts black, so parts no camera covers are never stale.
  gl::Disable(GL_SCISSOR_TEST);
  gl::Viewport(0, 0, static_cast<GLsizei>(screen_.x), static_cast<GLsizei>(screen_.y));
  gl::ClearColor(0, 0, 0, 1);
  // glClear leaves depth alone while depth writes are masked, so the mask has to be on first.
  gl::DepthMask(GL_TRUE);
  g.timed([] { gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); });
  for (std::size_t i = 0; i < plan.count; ++i) g.drawCamera(plan.views[i], screen_);
  // drawCamera leaves the scissor test on, set to the last camera's rectangle.
  gl::Disable(GL_SCISSOR_TEST);
  report_.overlayCommands = g.drawOverlay(overlay, screen_);
  // Comes after the cameras and the overlay, so what this frame needed is already uploaded and the
  // budget goes to what comes next.
  g.uploadAhead(plan.drawables.waking, kUploadAheadSeconds);
  report_.drawCalls = g.drawCalls;
  report_.driverDrawMilliseconds = 1000.0 * g.drawSeconds;
  report_.uploadMilliseconds = 1000.0 * g.uploadSeconds;
  report_.meshUploads = g.meshUploads;
  report_.textureUploads = g.textureUploads;
  gl::BindVertexArray(0);
  // Runs on frames 120, 240 and so on, so a dropped mesh or texture may keep its GL memory for up
  // to 120 frames.
  if (++g.frames % 120 == 0) {
    g.sweepMeshes();
    g.sweepTextures();
  }
  finish();
}

RgbImage RenderSystem::capture() const {
  const int w = static_cast<int>(screen_.x);
  const int h = static_cast<int>(screen_.y);
  RgbImage out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, 0)};
  if (w <= 0 || h <= 0) return out;
  if (gpu_) {
    // OpenGL ES promises only RGBA reads; rows come bottom first.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < h; ++y) {
      // Turns the picture over: with h = 720, output row 0 comes from row 719 of what was read.
      const std::uint8_t* src = &rgba[static_cast<std::size_t>(h - 1 - y) * w * 4];
      std::uint8_t* dst = &out.rgb[static_cast<std::size_t>(y) * w * 3];
      for (int x = 0; x < w; ++x) {
        dst[x * 3 + 0] = src[x * 4 + 0];
        dst[x * 3 + 1] = src[x * 4 + 1];
        dst[x * 3 + 2] = src[x * 4 + 2];
      }
    }
    return out;
  }
  // Headless: what the cameras' clears would leave, each over its viewport in draw order.
  for (const Camera* cam : Camera::allCameras()) {
    if (!cam->awoken() || cam->clearFlags != ClearFlags::SolidColor) continue;
    const Rect r = cam->pixelRect();
    // Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.
    const auto byte = [](float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f); };
    const std::uint8_t c[3] = {byte(cam->backgroundColor.r), byte(cam->backgroundColor.g), byte(cam->backgroundColor.b)};
    // Both edges are rounded, not a position and a width, so two viewports meeting at 640.4 both
    // use column 640 and leave no gap. Clamping leaves an empty loop for a viewport wholly off the
    // screen.
    const int x0 = std::clamp(static_cast<int>(std::lround(r.x)), 0, w);
    const int x1 = std::clamp(static_cast<int>(std::lround(r.x + r.width)), 0, w);
    const int y0 = std::clamp(static_cast<int>(std::lround(r.y)), 0, h);
    const int y1 = std::clamp(static_cast<int>(std::lround(r.y + r.height)), 0, h);
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* row = &out.rgb[static_cast<std::size_t>(h - 1 - y) * w * 3];   // Screen y grows upward
      for (int x = x0; x < x1; ++x) std::copy(c, c + 3, row + x * 3);
    }
  }
  return out;
}

}  // namespace ob
