// The render service: draws every camera's view of the scene, then the interface's 2D draw list,
// in the frame's draw phase (Engine frame step 7).
//
// Per camera, in depth order: clear; opaque meshes; blended meshes, decals, billboards, particle
// effects and the interface's world sprites, farthest first. Then the 2D draw list
// (frameDrawList2D()) over the whole window. Add this system after the interface's, so the list
// is filled before it is drawn.
//
// Cost: opaque meshes are sorted by mesh, texture and shading, and every run of renderers sharing
// them is one instanced draw call (transform, normal matrix, colour and emissive go per
// instance), so a crowd of enemies built from a few unit shapes costs a few calls. Blended meshes
// keep their far-to-near order; neighbours in that order sharing a mesh and shading are one call,
// as are neighbouring quads with one texture and blend.
//
// Static geometry: the scene builder calls mergeStaticMeshes(root) once for a subtree that never
// moves, hides or changes colour (the map's buildings, walls and street furniture). Its opaque
// mesh renderers are merged into a few large meshes, one per shading and patch of ground, drawn by
// new renderers under the root; the originals are disabled. Renderers are never merged on their
// own: a renderer is static only when the builder says so.
//
// Headless (constructed with a size and no window) it draws nothing, and every component behaves
// as it does with a window: particles, decals and cameras run on the game clock alike, so play
// is identical. The per-frame report below is built in both modes (draw calls are 0 headless).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/capture.h"

namespace ob {

class Camera;
class GameObject;
class Window;

// What one camera drew (or, headless, would have drawn) in the last frame.
struct CameraPass {
  Ref<Camera> camera;
  int meshes = 0;          // Mesh renderers drawn
  int blendedItems = 0;    // Blended meshes, decals, billboards, effects and world sprites
  int quads = 0;           // Quads in the blended items (particles count one each)
};

struct FrameReport {
  std::vector<CameraPass> passes;   // In draw order
  int overlayCommands = 0;          // 2D draw-list commands drawn over the frame
  int drawCalls = 0;                // GL draw calls (0 headless)
  int instances = 0;                // Mesh instances drawn, over every camera
  long long triangles = 0;          // Triangles of those instances, quads and the overlay
  double submitMilliseconds = 0.0;  // CPU time of the draw phase: planning and handing the frame to OpenGL
  double driverDrawMilliseconds = 0.0;   // Of that, inside OpenGL's draws and clears (a software renderer shades and fills there)
  // Of submitMilliseconds, handing new meshes and textures to OpenGL (a texture drawn on first
  // use is drawn then), and how many were handed over.
  double uploadMilliseconds = 0.0;
  int meshUploads = 0;
  int textureUploads = 0;
};

// How the window's shader programs were made when the renderer started: loaded from the programs
// an earlier run kept in the cache folder, or compiled (and then kept). refused counts kept ones
// not used: another driver's, another shader source's, damaged, or turned down by the driver.
struct ShaderProgramReport {
  int loaded = 0;
  int compiled = 0;
  int refused = 0;
  int kept = 0;
};

// Merges the static opaque meshes under root (root included) as described above. Call it once,
// after the subtree is built; returns how many renderers were merged.
int mergeStaticMeshes(GameObject& root);

class RenderSystem : public System {
 public:
  // Draws into an open window. With a cache folder, the linked shader programs are kept there in
  // the driver's binary form where the driver gives one, and later starts load them instead of
  // compiling (program_cache.h); without, they are compiled every start.
  explicit RenderSystem(Window& window, std::string shaderCacheFolder = {});
  explicit RenderSystem(Vec2 screenPixels);    // Headless, with the given window size
  ~RenderSystem() override;

  bool headless() const { return window_ == nullptr; }
  Vec2 screenSize() const { return screen_; }  // Pixels
  void setScreenSize(Vec2 pixels);             // Headless only; a window follows its drawable size
  void setFullscreen(bool on);                 // The window: desktop-sized borderless fullscreen or back; headless: noted
  bool fullscreen() const;                     // As the window is; headless, as last asked
  // Instancing on (the default) or off: off draws every mesh renderer with its own call, the same
  // picture at a higher cost (for comparisons).
  void setInstancing(bool on) { instancing_ = on; }
  // Headless only: whether the draw phase still plans each frame (gathers, culls and orders what
  // every camera sees) to fill lastFrame(); on by default. Planning only reads the scene, so a
  // headless run that never looks at the report (the autoplay) turns it off and plays the same
  // game for less. With a window every frame is planned and drawn.
  void setHeadlessPlanning(bool on) { headlessPlanning_ = on; }

  void onDraw() override;
  void onSceneUnloading() override;            // The next scene starts with default RenderSettings

  const FrameReport& lastFrame() const { return report_; }
  ShaderProgramReport shaderPrograms() const;   // All zero headless
  RgbImage capture() const;                    // See captureFrame() in capture.h

 private:
  struct Gpu;
  struct Plan;                                 // The frame's plan, its storage kept from frame to frame
  Window* window_ = nullptr;
  std::unique_ptr<Gpu> gpu_;
  std::unique_ptr<Plan> plan_;
  Vec2 screen_{1280.0f, 720.0f};
  bool fullscreen_ = false;                    // Headless: the last request
  bool instancing_ = true;
  bool headlessPlanning_ = true;
  FrameReport report_;
};

}  // namespace ob
