// DamageIndicator: for a moment after each strike on the player, a marker on the screen's edge
// toward where it came from, as the view faces now: ahead at the top edge, behind at the bottom,
// left and right at the sides, and in between along the edges. The marker follows the view as it
// turns and fades out over kFadeSeconds of real time (so pausing does not hold it on screen).
// Each strike takes the marker that has been showing longest when all are in use.
//
// Lifecycle: the scene builder gives it its markers (images under an element that fills the
// screen, anchored at its centre); they start hidden. Strikes arrive through ShowDamageDirection.
#pragma once
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/image.h"

namespace ob::game {

class DamageIndicator : public ob::Component {
 public:
  static constexpr float kFadeSeconds = 1.0f;       // Real seconds from a strike to its marker gone
  static constexpr float kEdgeInset = 0.85f;        // The marker's centre, as a share of the way from the middle to the edge

  std::vector<Ref<Image>> markers;                  // One strike each; hidden while unused
  float opacity = 0.8f;                             // The markers' alpha at the moment of the strike

  void Strike(Vec3 from);                           // A strike from this world point
  void update() override;

  // Degrees from straight ahead to the point, on the ground plane: 0 ahead, 90 right, -90 left, 180 behind.
  static float Bearing(Vec3 viewPosition, Vec3 viewForward, Vec3 from);
  // Where on the edge of a rectangle of this half size (centred on 0) a bearing points: ahead is up.
  static Vec2 EdgePoint(float bearingDegrees, Vec2 halfSize);

 private:
  struct Shown {
    Vec3 from;
    float age = kFadeSeconds;                       // Real seconds since the strike; kFadeSeconds: unused
  };
  std::vector<Shown> shown_;
  void Place(Image& marker, const Shown& strike) const;
};

// Points the scene's damage indicator, when it has one, at a strike from this world point.
void ShowDamageDirection(Vec3 from);

}  // namespace ob::game
