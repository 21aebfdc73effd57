/*
 * Turns a camera's fields and its object's transform into matrices, pixel rectangles and rays, and
 * picks the main camera. World points go through the view matrix, the projection and the divide by
 * w to viewport coordinates, then scale into pixelRect(); screenToWorldPoint() goes back with
 * trigonometry instead of an inverse matrix. The methods keep no cached results, so a change to a
 * field, the transform or the window size shows in the next call.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine_internal.h"
#include "platform/render/render.h"

namespace ob {

Vec2 screenSize() {
  if (const RenderSystem* r = detail::runningSystem<RenderSystem>()) return r->screenSize();
  return {1280.0f, 720.0f};
}

Camera* Camera::main() {
  const std::vector<Camera*> cameras = findComponents<Camera>();
  for (Camera* c : cameras)
    if (c->gameObject().compareTag("MainCamera")) return c;
  return cameras.empty() ? nullptr : cameras.front();
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> cameras = findComponents<Camera>();
  // The sort must be stable: cameras of equal depth keep the order findComponents() gave them.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cameras;
}

Rect Camera::pixelRect() const {
  const Vec2 s = screenSize();
  const float x0 = clamp01(viewport.x) * s.x;
  const float y0 = clamp01(viewport.y) * s.y;
  // Clamps the edges, not the width, so a viewport hanging outside the window is cut off: x =
  // -0.25 and width = 0.5 on 1280 pixels give 0 to 320.
  const float x1 = clamp01(viewport.x + viewport.width) * s.x;
  const float y1 = clamp01(viewport.y + viewport.height) * s.y;
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

float Camera::aspect() const {
  const Rect r = pixelRect();
  // An empty viewport gives 1, which avoids a division by zero here and in the projection.
  return r.height > 0.0f && r.width > 0.0f ? r.width / r.height : 1.0f;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  return ob::viewMatrix(t.position(), t.rotation());
}

Mat4 Camera::projectionMatrix() const {
  const float nearC = std::max(nearClip, 1e-4f);
  const float farC = std::max(farClip, nearC + 1e-3f);
  if (projection == Projection::Orthographic)
    return Mat4::orthographic(std::max(orthographicSize, 1e-4f), aspect(), nearC, farC);
  return Mat4::perspective(clamp(fieldOfView, 1.0f, 179.0f), aspect(), nearC, farC);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
  const Vec3 view = viewMatrix().transformPoint(world);
  const Vec4 clip = projectionMatrix() * Vec4{view.x, view.y, view.z, 1.0f};
  // Keeps the divide finite for points level with the camera. A negative w keeps its sign, so in
  // perspective a point behind the camera comes out mirrored; check that z is positive before
  // using x and y.
  const float w = std::fabs(clip.w) > kEpsilon ? clip.w : kEpsilon;
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const Vec3 v = worldToViewportPoint(world);
  const Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  const Rect r = pixelRect();
  const float ndcX = r.width > 0.0f ? (screen.x - r.x) / r.width * 2.0f - 1.0f : 0.0f;
  const float ndcY = r.height > 0.0f ? (screen.y - r.y) / r.height * 2.0f - 1.0f : 0.0f;
  // Half the view's height at depth screen.z. In perspective it grows with distance: 60 degrees at
  // 10 m gives 10 * tan(30) = 5.77 m.
  const float halfH = projection == Projection::Orthographic
                          ? orthographicSize
                          : screen.z * std::tan(clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
  const Vec3 view{ndcX * halfH * aspect(), ndcY * halfH, screen.z};
  return transform().position() + transform().rotation() * view;   // The camera's scale plays no part
}

Ray Camera::screenPointToRay(Vec2 screen) const {
  if (projection == Projection::Orthographic) {
    // Orthographic rays are parallel, so the screen point moves only the origin.
    const Vec3 origin = screenToWorldPoint({screen.x, screen.y, nearClip});
    return {origin, transform().forward()};
  }
  const Vec3 nearPoint = screenToWorldPoint({screen.x, screen.y, nearClip});
  // The direction needs nearClip above 0; at 0 the near point would be the camera's own position.
  return {nearPoint, (nearPoint - transform().position()).normalized()};
}

}  // namespace ob
