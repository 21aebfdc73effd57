// Cameras: where the 3D frame is seen from, and the helpers that turn world points into screen
// pixels and screen pixels into rays.
//
// Every active and enabled Camera draws, in order of `depth` (lowest first; ties in creation
// order), into its viewport. Switch a camera off by disabling the component or its object.
// The main camera is the enabled camera tagged "MainCamera", else the first enabled one.
// Screen positions are pixels with the origin at the lower left of the window.
// Lifecycle: a camera holds only values; it is usable for projections from creation on.
#pragma once
#include <vector>

#include "platform/core/scene.h"
#include "platform/render/matrix.h"

namespace ob {

struct Ray {
  Vec3 origin;
  Vec3 direction;   // Unit length
  Vec3 point(float distance) const { return origin + direction * distance; }
};

enum class Projection { Perspective, Orthographic };
enum class ClearFlags { SolidColor, DepthOnly, Nothing };

class Camera : public Component {
 public:
  Projection projection = Projection::Perspective;
  float fieldOfView = 60.0f;        // Vertical, degrees, 1..179
  float orthographicSize = 5.0f;    // Half the view's height in world units (orthographic)
  float nearClip = 0.3f;            // Metres, > 0
  float farClip = 1000.0f;          // Metres, > nearClip
  ClearFlags clearFlags = ClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  float depth = 0.0f;               // Draw order: lower first
  Rect viewport{0.0f, 0.0f, 1.0f, 1.0f};   // Part of the window, 0..1 on each axis, origin lower left

  static Camera* main();                      // Null when no camera is enabled
  static std::vector<Camera*> allCameras();   // Active and enabled, in draw order

  Rect pixelRect() const;                     // The viewport in screen pixels
  float aspect() const;                       // Viewport width / height
  Mat4 viewMatrix() const;                    // World to camera space
  Mat4 projectionMatrix() const;              // Camera to clip space for this camera's aspect
  Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

  // Screen pixels in x and y; z is the distance in front of the camera, metres (negative behind it).
  Vec3 worldToScreenPoint(Vec3 world) const;
  // A screen point (pixels) with z metres in front of the camera, back to the world.
  Vec3 screenToWorldPoint(Vec3 screen) const;
  // The ray from the near plane through a screen point (pixels).
  Ray screenPointToRay(Vec2 screen) const;
  // Viewport coordinates: (0,0) lower left to (1,1) upper right of this camera's viewport.
  Vec3 worldToViewportPoint(Vec3 world) const;
};

Vec2 screenSize();   // The drawing surface in pixels (the render system's), 1280x720 without one

}  // namespace ob
