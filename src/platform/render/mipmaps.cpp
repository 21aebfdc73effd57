#include <algorithm>
#include <cstddef>

#include "platform/render/render_internal.h"

namespace ob::detail {

Image2D halvedImage(const Image2D& image) {
  const int w = std::max(1, image.width / 2);
  const int h = std::max(1, image.height / 2);
  Image2D out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u)};
  const auto row = [&image](int y) {
    return &image.rgba[static_cast<std::size_t>(std::min(y, image.height - 1)) * static_cast<std::size_t>(image.width) * 4u];
  };
  // A 1-pixel-wide image repeats its only column; wider ones always have both columns of a pair.
  const std::size_t right = image.width > 1 ? 4u : 0u;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* top = row(2 * y);
    const std::uint8_t* bottom = row(2 * y + 1);
    std::uint8_t* to = &out.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4u];
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * 4u; ++i) {
      const std::size_t at = (i / 4u) * 8u + i % 4u;   // The pair's left pixel, this channel
      const unsigned sum = top[at] + top[at + right] + bottom[at] + bottom[at + right];
      to[i] = static_cast<std::uint8_t>((sum + 2u) / 4u);
    }
  }
  return out;
}

}  // namespace ob::detail
