/*
 * Each tweener blends from and to at the eased position it receives and writes the result straight
 * to the transform, graphic, sprite or image it drives.
 */
#include "platform/ui/tweeners.h"

#include "platform/ui/canvas.h"

namespace ob {
namespace {

// Eased positions may leave 0..1 on custom curves (overshoot), so values follow unclamped.
Vec3 mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Color mix(Color a, Color b, float t) {
  return {lerpUnclamped(a.r, b.r, t), lerpUnclamped(a.g, b.g, t), lerpUnclamped(a.b, b.b, t), lerpUnclamped(a.a, b.a, t)};
}

}  // namespace

void TweenScale::onTween(float eased) { transform().setLocalScale(mix(from, to, eased)); }

void TweenColor::resolveTarget() {
  // A target that is set is kept; the lookup repeats on later calls while it is empty.
  if (!target) target = gameObject().getComponent<Graphic>();
  if (!target && !spriteTarget) spriteTarget = gameObject().getComponent<SpriteRenderer>();
}

void TweenColor::onTween(float eased) {
  const Color c = mix(from, to, eased);
  if (Graphic* g = target.get()) g->color = c;
  else if (SpriteRenderer* s = spriteTarget.get()) s->color = c;
}

void TweenFill::resolveTarget() {
  if (!target) target = gameObject().getComponent<Image>();
}

void TweenFill::onTween(float eased) {
  // Clamped after blending, so a curve that overshoots to 1.2 on a 0 to 1 fill still shows 1.
  if (Image* image = target.get()) image->fillAmount = clamp01(lerpUnclamped(from, to, eased));
}

void TweenPosition::onTween(float eased) {
  const Vec3 p = mix(from, to, eased);
  // Looked up on each call, and z is dropped for a RectTransform.
  if (auto* rt = gameObject().getComponent<RectTransform>()) rt->anchoredPosition = {p.x, p.y};
  else transform().setLocalPosition(p);
}

}  // namespace ob
