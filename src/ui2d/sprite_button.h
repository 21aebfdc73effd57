// SpriteButton: turns a sprite or an interface image into a button. While pressed it tints the
// picture (and, with SpriteHovers, swaps it for onPressSprite); a click runs onClick.
//
// Lifecycle: the first frame chooses how the button draws, once (adding or removing a renderer
// later changes nothing). Pointer hooks come from the interface during input.
#pragma once
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace ob::game {

enum class RendererMode { Unset = -1, Sprite = 0, Image = 1 };   // Sprite renderer or interface image

class SpriteButton : public ob::Component {
 public:
  Color onPress = Color::white();     // Tint while pressed
  Color onRelease = Color::white();   // Tint after release
  bool SpriteHovers = false;          // Also swap the picture while pressed
  Sprite onPressSprite;               // Picture while pressed
  UiEvent onClick;                    // Run on click

  static constexpr const char* kNoRendererWarning = "No Sprite Renderer or UI Image Component Found";

  void awake() override { onClick.validate(*this, "onClick"); }
  void start() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;
  void TestClick();

  RendererMode mode() const { return _mode; }
  MessageTable messages() const override;

 private:
  void Show(Color tint, const Sprite& picture, bool pressed);
  Ref<SpriteRenderer> _spriteRenderer;   // Set on the first frame in sprite mode
  Ref<Image> _image;                     // Set on the first frame in image mode
  Sprite _normalSprite;                  // The picture before the first press
  RendererMode _mode = RendererMode::Unset;
};

}  // namespace ob::game
