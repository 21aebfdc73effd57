/*
 * Press and release both go through Show(), which tints whichever component start() found, while a
 * click only runs onClick. start() has to come before the first press, because it fixes the mode
 * and remembers the normal picture. Until then Show() changes nothing and logs a warning.
 */
#include "ui2d/sprite_button.h"

#include "platform/core/log.h"

namespace ob::game {

void SpriteButton::start() {
  // A SpriteRenderer wins when the object carries both kinds.
  if (auto* renderer = gameObject().getComponent<SpriteRenderer>()) {
    _spriteRenderer = Ref<SpriteRenderer>(renderer);
    _mode = RendererMode::Sprite;
    _normalSprite = renderer->sprite;
  } else if (auto* image = gameObject().getComponent<Image>()) {
    _image = Ref<Image>(image);
    _mode = RendererMode::Image;
    _normalSprite = image->sprite;
  }
}

void SpriteButton::onPointerDown(const PointerEvent&) { Show(onPress, onPressSprite, true); }

// With SpriteHovers the picture goes back to the one start() remembered, replacing a sprite
// assigned since then.
void SpriteButton::onPointerUp(const PointerEvent&) { Show(onRelease, _normalSprite, false); }

void SpriteButton::onPointerClick(const PointerEvent&) { onClick.invoke(*this); }

void SpriteButton::TestClick() { log::info("%s is Showing Click Debug", gameObject().name.c_str()); }

void SpriteButton::Show(Color tint, const Sprite& picture, bool pressed) {
  SpriteRenderer* renderer = _mode == RendererMode::Sprite ? _spriteRenderer.get() : nullptr;
  Image* image = _mode == RendererMode::Image ? _image.get() : nullptr;
  if (image) image->color = tint;
  else if (renderer) renderer->color = tint;
  else log::warning("%s", kNoRendererWarning);
  if (!SpriteHovers) return;
  if (image) {
    image->sprite = picture;
  } else if (renderer) {
    renderer->sprite = picture;
    if (pressed) log::info("Coming here");
  } else {
    log::warning("%s", kNoRendererWarning);
  }
}

MessageTable SpriteButton::messages() const {
  static constexpr MessageEntry table[] = {message<&SpriteButton::TestClick>("TestClick")};
  return table;
}

}  // namespace ob::game
