#pragma once
// PNG files of RGBA pixels (screenshots, share pictures, art previews).

#include <cstdint>
#include <string>
#include <vector>

struct RgbaPicture {
  int width = 0, height = 0;
  // Row-major, top row first, 0xRRGGBBAA per pixel.
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

namespace PngFile {
// Writes `picture`; creates missing parent folders. Writes to a temporary
// file first and renames it, so a reader never sees half a picture. False
// (with a logged error) on failure.
bool Write(const std::string& path, const RgbaPicture& picture);
// Reads a PNG back as RGBA (tests); false if it cannot be read.
bool Read(const std::string& path, RgbaPicture& picture);
}  // namespace PngFile
