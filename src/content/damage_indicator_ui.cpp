/*
 * Builds the red strike markers that the DamageIndicator component works with. One generated glow
 * texture is shared by the markers, and each starts switched off and is handed to the component
 * through its markers list.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "content/game_ui.h"
#include "content/ui_blocks.h"
#include "platform/core/draw2d.h"
#include "platform/ui/image.h"
#include "player/damage_indicator.h"

namespace ob::content {
namespace {

constexpr int kMarkers = 4;
constexpr Vec2 kMarkerSize{260.0f, 260.0f};   // Canvas units; about half of it shows past the inset
// Alpha is zero, so a marker switched on stays invisible until its alpha is raised.
constexpr Color kStrikeRed{0.85f, 0.05f, 0.02f, 0.0f};

// A soft red glow, strongest in the middle and gone at the rim.
TextureId glowTexture() {
  constexpr int size = 64;
  Image2D img{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4), 255)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples pixel centres, so both edges match: x = 0 gives -0.984 and x = 63 gives 0.984.
      const float u = (static_cast<float>(x) + 0.5f) / size * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / size * 2.0f - 1.0f;
      const float fall = std::clamp(1.0f - std::sqrt(u * u + v * v), 0.0f, 1.0f);
      // Only alpha varies; the white pixels take the Image's colour. Halfway to the rim fall is
      // 0.5 and alpha 64, and the corners clamp to 0.
      img.rgba[static_cast<std::size_t>((y * size + x) * 4 + 3)] = static_cast<std::uint8_t>(std::lround(fall * fall * 255.0f));
    }
  return registerTexture(std::move(img));
}

}  // namespace

void buildDamageIndicator(GameObject* inGameUI) {
  GameObject* area = filling(inGameUI, "DamageIndicator");
  game::DamageIndicator* indicator = area->addComponent<game::DamageIndicator>();
  const TextureId glow = glowTexture();
  for (int i = 0; i < kMarkers; ++i) {
    RectTransform* rt = element(area, "Strike" + std::to_string(i), {0.5f, 0.5f}, {}, kMarkerSize);
    rt->pivot = {0.5f, 0.5f};
    Image* image = rt->gameObject().addComponent<Image>();
    image->color = kStrikeRed;
    image->sprite = Sprite::fromTexture(glow);
    // Keeps a marker from taking taps meant for the controls.
    image->raycastTarget = false;
    rt->gameObject().setActive(false);
    indicator->markers.push_back(image);
  }
}

}  // namespace ob::content
