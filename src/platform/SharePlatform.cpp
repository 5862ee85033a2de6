#include "platform/SharePlatform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/DataFolder.h"
#include "engine/Time.h"

namespace fs = std::filesystem;

std::function<bool(const Node*, int, int, const std::string&)> SharePlatform::renderToPng;
std::function<bool(const std::string&)> SharePlatform::setClipboardText;

std::string SharePlatform::PicturesFolder() {
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) {
    std::error_code ec;
    if (fs::is_directory(xdg, ec)) return xdg;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    fs::path pictures = fs::path(home) / "Pictures";
    std::error_code ec;
    if (fs::is_directory(pictures, ec)) return pictures.string();
  }
  return DataFolder::Path();
}

std::string SharePlatform::TemporaryPicturePath() { return (fs::path(DataFolder::Path()) / "cache" / "SharedImg.png").string(); }

ShareOutcome SharePlatform::Share(const std::string& path, const std::string& subject, const std::string& body) {
  ShareOutcome out;
  std::error_code ec;
  fs::path folder = PicturesFolder();
  fs::create_directories(folder, ec);
  // A new name each time: an earlier shared picture is never overwritten.
  std::string stem = "BrickField-" + std::to_string(Time::UtcNowMilliseconds());
  fs::path target = folder / (stem + ".png");
  for (int i = 1; fs::exists(target, ec) && i < 100; ++i) target = folder / (stem + "-" + std::to_string(i) + ".png");
  fs::copy_file(path, target, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    out.error = "the picture could not be saved in " + folder.string() + ": " + ec.message();
    return out;
  }
  out.saved = true;
  out.picturePath = target.string();
  std::string text = subject + "\n" + body;
  if (setClipboardText && setClipboardText(text)) {
    out.clipboard = true;
    return out;
  }
  fs::path textPath = target;
  textPath.replace_extension(".txt");
  std::ofstream file(textPath, std::ios::binary);
  file << text;
  if (file) out.textPath = textPath.string();
  return out;
}

ShareOutcome SharePlatform::ShareText(const std::string& subject, const std::string& body) {
  ShareOutcome out;
  std::string text = subject + "\n" + body;
  if (setClipboardText && setClipboardText(text)) {
    out.saved = out.clipboard = true;
    return out;
  }
  std::error_code ec;
  fs::path folder = PicturesFolder();
  fs::create_directories(folder, ec);
  fs::path target = folder / ("BrickField-" + std::to_string(Time::UtcNowMilliseconds()) + ".txt");
  std::ofstream file(target, std::ios::binary);
  file << text;
  if (!file) {
    out.error = "the text could not be saved in " + folder.string();
    return out;
  }
  out.saved = true;
  out.textPath = target.string();
  return out;
}

void SharePlatform::ResetForTests() {
  renderToPng = nullptr;
  setClipboardText = nullptr;
}
