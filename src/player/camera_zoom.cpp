/*
 * Moves the camera by a small state machine run from update: it picks a target from doZoomIn, then
 * calls Glide while away from it or Arrive once there. Arrival is judged by position alone; the
 * size plays no part. Arrive stores the start point that the next Glide interpolates from.
 */
#include "player/camera_zoom.h"

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace ob::game {

namespace {
// Equals a distance of about 0.00001 units.
constexpr float kSameTolerance = 9.99999944e-11f;   // Squared distance
}

bool CameraZoom::SamePosition(Vec3 a, Vec3 b) { return (a - b).sqrLength() < kSameTolerance; }

MessageTable CameraZoom::messages() const {
  static constexpr MessageEntry table[] = {
      message<&CameraZoom::ZoomIn>("ZoomIn"),
      message<&CameraZoom::ZoomOut>("ZoomOut"),
  };
  return table;
}

void CameraZoom::ZoomIn() {
  if (removed_) return;
  doZoomIn = true;
  t = 0.0f;
}

void CameraZoom::ZoomOut() {
  if (removed_) return;
  doZoomIn = false;
  t = 0.0f;
}

void CameraZoom::start() {
  cache_camera = gameObject().getComponent<Camera>();
  if (!cache_camera) {
    contentError("CameraZoom: no Camera on " + gameObject().name);
    removed_ = true;
    return;
  }
  initialvalue = cache_camera->orthographicSize;
  initialPos = transform().position();
  init_ortho = initialvalue;
}

void CameraZoom::update() {
  if (removed_) return;
  const Vec3 targetPosition = doZoomIn ? toPosition : initialPos;
  const float targetSize = doZoomIn ? value : initialvalue;
  if (SamePosition(transform().position(), targetPosition)) {
    Arrive();
    return;
  }
  Glide(targetPosition, targetSize);
}

// Runs every frame while the camera rests zoomed in, so a later ZoomOut starts from the current
// place and size with both progresses at zero.
void CameraZoom::Arrive() {
  log::info("***********");
  const Vec3 here = transform().position();
  lastPosition = {here.x, here.y, kDepth};
  init_ortho = cache_camera->orthographicSize;
  t = 0.0f;
  pos_t = 0.0f;
  if (doZoomIn) return;
  // Set before destroy so that later calls on this component do nothing.
  removed_ = true;
  destroy(this);
}

// Places the camera first and advances afterwards, so the first frame shows the exact start. A
// 0.02 second frame adds 0.016, and a full glide takes 1.25 seconds.
void CameraZoom::Glide(Vec3 targetPosition, float targetSize) {
  transform().setPosition({lerp(lastPosition.x, targetPosition.x, pos_t), lerp(lastPosition.y, targetPosition.y, pos_t),
                           kDepth});
  cache_camera->orthographicSize = lerp(init_ortho, targetSize, t);
  const float dt = Time::deltaTime();
  t += dt * kGlideRate * kGlideScale;
  pos_t += dt * kGlideRate * kGlideScale;
  log::info("++++++++++");
}

}  // namespace ob::game
