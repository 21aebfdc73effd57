// CameraZoom: glides an orthographic camera to a target position while changing its size to a
// target value (ZoomIn), and back to where it started (ZoomOut). It works in the x-y plane and
// always places the camera at depth -10.
//
// Lifecycle: start reads the camera on the same object and the place to return to. Each frame
// it either glides (0.8 of the way per second of game time, position and size each on its own
// progress) or, standing at its target, restarts the glide state from there. Arriving back at
// the zoom-out target removes the component: with no ZoomIn before its first frame it removes
// itself at once. ZoomIn and ZoomOut restart only the size's progress.
#pragma once
#include "platform/core/scene.h"
#include "platform/render/camera.h"

namespace ob::game {

class CameraZoom : public ob::Component {
 public:
  static constexpr float kDepth = -10.0f;           // The camera's z while gliding
  static constexpr float kGlideRate = 0.04f;        // Multiplied by kGlideScale: progress per second
  static constexpr float kGlideScale = 20.0f;

  Vec3 toPosition;                                  // The zoomed-in position; its z must be -10
  float value = 5.0f;                               // The zoomed-in orthographic size
  Vec3 initialPos;                                  // Where to return; read on the first frame
  float initialvalue = 5.0f;                        // The size to return to; read on the first frame

  void ZoomIn();
  void ZoomOut();

  void start() override;
  void update() override;
  MessageTable messages() const override;

  static bool SamePosition(Vec3 a, Vec3 b);         // Within single precision's equality tolerance

 private:
  bool doZoomIn = false;
  float t = 0.0f;                                   // Progress of the size change, 0..1
  float pos_t = 0.0f;                               // Progress of the position change, 0..1
  Ref<Camera> cache_camera;
  float init_ortho = 0.0f;
  Vec3 lastPosition;
  bool removed_ = false;                            // Removed itself: does nothing more

  void Arrive();
  void Glide(Vec3 targetPosition, float targetSize);
};

}  // namespace ob::game
