/*
 * Turns the world point of a strike into a fading marker near the edge of the component's own
 * rectangle. Strike stores the point in shown_, whose slots run parallel to markers, and update
 * ages, fades and places them. Because a slot keeps the point and not an angle, the bearing is
 * worked out afresh from the main camera on each update.
 */
#include "player/damage_indicator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"

namespace ob::game {

void ShowDamageDirection(Vec3 from) {
  if (DamageIndicator* indicator = findComponent<DamageIndicator>()) indicator->Strike(from);
}

void DamageIndicator::Strike(Vec3 from) {
  if (markers.empty()) return;
  shown_.resize(markers.size());
  // Free slots have an age of at least kFadeSeconds, above that of a slot still showing, so they
  // are taken first.
  auto oldest = std::max_element(shown_.begin(), shown_.end(),
                                 [](const Shown& a, const Shown& b) { return a.age < b.age; });
  *oldest = {from, 0.0f};
  update();
}

void DamageIndicator::update() {
  shown_.resize(markers.size());
  for (std::size_t i = 0; i < markers.size(); ++i) {
    Image* marker = markers[i].get();
    if (!marker) continue;
    Shown& strike = shown_[i];
    if (strike.age < kFadeSeconds) strike.age += Time::unscaledDeltaTime();
    // With the default opacity, an age of 0.25 leaves 0.75 and an alpha of 0.6.
    const float left = 1.0f - strike.age / kFadeSeconds;
    marker->gameObject().setActive(left > 0.0f);
    if (left <= 0.0f) continue;
    marker->color.a = opacity * left;
    Place(*marker, strike);
  }
}

void DamageIndicator::Place(Image& marker, const Shown& strike) const {
  const Camera* view = Camera::main();
  RectTransform* place = marker.gameObject().getComponent<RectTransform>();
  const RectTransform* area = gameObject().getComponent<RectTransform>();
  if (!view || !place || !area) return;
  const Transform& eye = view->transform();
  const float bearing = Bearing(eye.position(), eye.forward(), strike.from);
  place->anchoredPosition = EdgePoint(bearing, Vec2{area->rect().width, area->rect().height} * (0.5f * kEdgeInset));
}

float DamageIndicator::Bearing(Vec3 viewPosition, Vec3 viewForward, Vec3 from) {
  const Vec3 ahead{viewForward.x, 0.0f, viewForward.z};
  const Vec3 toward{from.x - viewPosition.x, 0.0f, from.z - viewPosition.z};
  if (ahead.sqrLength() < 1e-12f || toward.sqrLength() < 1e-12f) return 0.0f;   // Straight above or below: ahead
  const float facing = std::atan2(ahead.x, ahead.z);
  const float wanted = std::atan2(toward.x, toward.z);
  return deltaAngle(facing * kRad2Deg, wanted * kRad2Deg);
}

Vec2 DamageIndicator::EdgePoint(float bearingDegrees, Vec2 halfSize) {
  const float b = bearingDegrees * kDeg2Rad;
  const Vec2 d{std::sin(b), std::cos(b)};
  const float tx = std::fabs(d.x) > 1e-6f ? halfSize.x / std::fabs(d.x) : 1e30f;
  const float ty = std::fabs(d.y) > 1e-6f ? halfSize.y / std::fabs(d.y) : 1e30f;
  // The nearer side stops the ray: for a half size of 800 by 450, 45 degrees gives (450, 450) and
  // 90 degrees gives about (800, 0).
  return d * std::min(tx, ty);
}

}  // namespace ob::game
