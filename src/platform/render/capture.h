// Screen capture and PNG files. This is the one place the game writes PNG files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ob {

// 24-bit pixels: three bytes (red, green, blue) a pixel, first row at the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;    // width * height * 3 bytes
};

// The finished frame, the window's size. Call it once the frame is drawn: from a routine after
// waitEndOfFrame(), or from the window loop before the buffers swap. Headless, it is the window's
// size filled with the cameras' clear colours. Empty (0 x 0) without a render system.
RgbImage captureFrame();

// Encodes as PNG (colour type RGB, no alpha) and writes path, replacing any file there.
// False with a warning when the image is empty or the file cannot be written.
bool writePng(const std::string& path, const RgbImage& image);

}  // namespace ob
