/*
 * Converts between pictures of packed 32-bit pixels and PNG files through libpng's simplified API.
 * Both directions go through a byte buffer in R, G, B, A order, so the packed layout does not
 * depend on the machine's byte order. Write() checks the picture's size before it touches the
 * disk, and Read() changes the picture only after decoding succeeded.
 */
#include "engine/sdl/PngFile.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/Debug.h"

namespace PngFile {

bool Write(const std::string& path, const RgbaPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    Debug::LogError("png: refusing to write an empty or inconsistent picture to " + path);
    return false;
  }
  std::error_code ec;
  std::filesystem::path target(path);
  // An error here is not reported at once; a folder that is still missing makes the write below
  // fail.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // The temporary file sits beside the target, so the rename stays within one folder.
  std::string temporary = path + ".tmp";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> bytes(picture.pixels.size() * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    std::uint32_t p = picture.pixels[i];
    // The pixel 0x11223344 becomes the bytes 11, 22, 33, 44.
    bytes[i * 4 + 0] = static_cast<unsigned char>(p >> 24);
    bytes[i * 4 + 1] = static_cast<unsigned char>(p >> 16);
    bytes[i * 4 + 2] = static_cast<unsigned char>(p >> 8);
    bytes[i * 4 + 3] = static_cast<unsigned char>(p);
  }
  if (!png_image_write_to_file(&image, temporary.c_str(), 0, bytes.data(), 0, nullptr)) {
    Debug::LogError("png: cannot write " + path + ": " + image.message);
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    Debug::LogError("png: cannot move the picture to " + path + ": " + ec.message());
    // This call overwrites `ec`, so the message has to be logged before it.
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

bool Read(const std::string& path, RgbaPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be set before the buffer is sized: PNG_IMAGE_SIZE depends on it, and libpng
  // converts other kinds of PNG to it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = (std::uint32_t{bytes[i * 4]} << 24) | (std::uint32_t{bytes[i * 4 + 1]} << 16) |
                        (std::uint32_t{bytes[i * 4 + 2]} << 8) | bytes[i * 4 + 3];
  return true;
}

}  // namespace PngFile
