// The interface tweeners: scale, colour, fill amount and position (timing in tween.h).
// Each drives its own object, or the target it is given.
#pragma once
#include "platform/core/math.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/tween.h"

namespace ob {

// The object's local scale, from -> to (a pop-up grows from 0 to 1).
class TweenScale : public Tweener {
 public:
  Vec3 from = Vec3::one();
  Vec3 to = Vec3::one();

 protected:
  void onTween(float eased) override;
};

// The colour of a Graphic (Image or Text) or, failing that, a SpriteRenderer on the object.
class TweenColor : public Tweener {
 public:
  Color from = Color::white();
  Color to = Color::white();
  Ref<Graphic> target;               // Found on the same object when empty
  Ref<SpriteRenderer> spriteTarget;  // Used when there is no Graphic

 protected:
  void onTween(float eased) override;
  void resolveTarget() override;
};

// An Image's fill amount (a countdown ring), from -> to, kept within 0..1.
class TweenFill : public Tweener {
 public:
  float from = 1.0f;
  float to = 0.0f;
  Ref<Image> target;                 // Found on the same object when empty

 protected:
  void onTween(float eased) override;
  void resolveTarget() override;
};

// The object's position relative to its parent, from -> to: an interface element's anchored
// position (x, y, canvas units) when it has a RectTransform, else its local position (world units).
class TweenPosition : public Tweener {
 public:
  Vec3 from;
  Vec3 to;

 protected:
  void onTween(float eased) override;
};

}  // namespace ob
