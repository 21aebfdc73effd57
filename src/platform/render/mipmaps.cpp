#include <algorithm>
#include <cstddef>

#include "platform/render/render_internal.h"

namespace ob::detail {

Image2D halvedImage(const Image2D& image) {
  const int w = std::max(1, image.width / 2);
  const int h = std::max(1, image.height / 2);
  Image2D out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u)};
  const auto at = [&image](int x, int y, int c) {
    x = std::min(x, image.width - 1);
    y = std::min(y, image.height - 1);
    return static_cast<unsigned>(image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                             static_cast<std::size_t>(x)) * 4u + static_cast<std::size_t>(c)]);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
        out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4u +
                 static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + 2u) / 4u);
      }
  return out;
}

}  // namespace ob::detail
