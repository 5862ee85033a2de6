/*
 * Stands in for a phone's share sheet by saving into a folder and handing the text to the
 * clipboard slot. Share copies an already rendered picture and falls back to a text file beside
 * it, while ShareText needs a file only when the clipboard fails. FolderURL and FolderOfURL are a
 * pair: the first escapes a path into an address, the second undoes that and accepts only existing
 * folders. The two slots are static and may be empty, so they are tested before a call.
 */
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
    // The error_code overload does not throw: a folder that is missing or can't be examined just
    // leads to the next choice.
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
  // A second share within the same millisecond finds the name taken and tries "-1", then "-2" and
  // so on.
  for (int i = 1; fs::exists(target, ec) && i < 100; ++i) target = folder / (stem + "-" + std::to_string(i) + ".png");
  fs::copy_file(path, target, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    out.error = "the picture could not be saved in " + folder.string() + ": " + ec.message();
    return out;
  }
  // Set before the text is handled: the share counts as saved even if only the picture arrives.
  out.saved = true;
  out.picturePath = target.string();
  std::string text = subject + "\n" + body;
  // An empty slot and a slot that returns false both lead to the text file.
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

std::string SharePlatform::FolderURL(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : fs::absolute(fs::path(path)).lexically_normal().string()) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~' || c == '/') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

std::string SharePlatform::FolderOfURL(const std::string& url) {
  const std::string scheme = "file://";
  // Searching backwards from position 0 can match only at the very start.
  if (url.rfind(scheme, 0) != 0) return "";
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string path;
  for (std::size_t i = scheme.size(); i < url.size(); ++i) {
    if (url[i] != '%') {
      path += url[i];
      continue;
    }
    // One broken escape refuses the whole address: in "%4" at the end the second digit is missing.
    if (i + 2 >= url.size() || digit(url[i + 1]) < 0 || digit(url[i + 2]) < 0) return "";
    // For "%2F" this is 2 * 16 + 15 = 47, the slash.
    const char decoded = static_cast<char>(digit(url[i + 1]) * 16 + digit(url[i + 2]));
    // A zero byte would cut the path short wherever it is read as a C string.
    if (decoded == '\0') return "";
    path += decoded;
    i += 2;
  }
  // Only an absolute path to a folder that exists: a file would be run or
  // opened by whatever program claims its type.
  if (path.empty() || path.front() != '/') return "";
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return "";
  return path;
}
