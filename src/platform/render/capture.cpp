/*
 * Fetches the finished frame from the running render system and writes RGB images as PNG files. An
 * image is encoded wholly in memory first, and only then does writeFileSafely() touch the disk, so
 * a failed encode leaves the target path alone.
 */
#include "platform/render/capture.h"

#include "platform/core/engine_internal.h"
#include "platform/core/file_write.h"
#include "platform/core/log.h"
#include "platform/render/render.h"

// The PNG encoder, compiled here only and kept private to this file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace ob {

RgbImage captureFrame() {
  const RenderSystem* r = detail::runningSystem<RenderSystem>();
  if (!r) {
    log::warning("capture: no render system; the capture is empty");
    return {};
  }
  return r->capture();
}

bool writePng(const std::string& path, const RgbImage& image) {
  // Widened before multiplying, so large sizes don't overflow int. A negative size turns into a
  // huge number here, but the test below rejects it by its sign.
  const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() != expected) {
    log::warning("capture: not writing %s: the image is empty or its size is wrong", path.c_str());
    return false;
  }
  stbi_write_png_compression_level = 4;   // A quarter faster than the default for files a few percent larger
  std::vector<std::uint8_t> png;
  // The encoder hands its output to this callback; appending keeps the bytes in order however many
  // calls it makes.
  const auto append = [](void* out, void* data, int size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    static_cast<std::vector<std::uint8_t>*>(out)->insert(static_cast<std::vector<std::uint8_t>*>(out)->end(), bytes,
                                                         bytes + size);
  };
  std::string error;
  // The last argument is the row stride: rows are packed without padding, so 1280 pixels take 3840
  // bytes. If encoding fails, the write is skipped and error stays empty, which selects the
  // "cannot encode" text.
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 3, image.rgb.data(), image.width * 3) ||
      !writeFileSafely(path, png, FileSync::None, error)) {
    log::warning("capture: cannot write %s (%s)", path.c_str(), error.empty() ? "cannot encode" : error.c_str());
    return false;
  }
  return true;
}

}  // namespace ob
