#pragma once
// The one font of the client (Noto Sans CJK, found through fontconfig) at
// the pixel sizes that are drawn, plus line measurement in canvas units.
// Shared by the window and off-screen rendering; created on first use.
//
// The font file can be overridden with the environment variable BF_FONT
// (a path to a .ttf/.otf/.ttc file) or SetFontPathOverride().

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/TextMeasurer.h"

typedef struct _TTF_Font TTF_Font;

class FontLibrary {
 public:
  static FontLibrary& Shared();
  // Takes effect before the first use of Shared().
  static void SetFontPathOverride(const std::string& path);

  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // The font at `pixelSize` (clamped to 4..400), opened on first use; null
  // when no font file could be opened.
  // The pointer stays valid until the next At() with another size. Every
  // size but the measuring one is drawn by a single face whose size is
  // changed as asked: a CJK face holds megabytes of tables, and a window
  // resized a few times would otherwise keep one face for every size it
  // ever showed.
  TTF_Font* At(int pixelSize);
  static constexpr std::size_t MaxOpenFaces = 2;
  std::size_t OpenFaces() const { return (reference_ ? 1 : 0) + (render_ ? 1 : 0); }
  // Width of a line at a reference size, scaled to `fontSize` canvas units.
  float LineWidth(std::string_view utf8, float fontSize);

  // Where fontconfig finds the preferred family (and the face index inside
  // a collection file), or an empty string.
  static std::string FindSystemFont(int* faceIndex = nullptr);

 private:
  static constexpr int ReferenceSize = 100;
  std::string path_;
  int faceIndex_ = 0;
  TTF_Font* reference_ = nullptr;
  TTF_Font* render_ = nullptr;
  int renderSize_ = 0;
  std::unordered_map<std::string, int> widthCache_;
};

// Real metrics from the shared font; line height stays 1.2 em as in
// headless runs so layouts are the same with and without a window.
class TtfTextMeasurer : public TextMeasurer {
 public:
  float LineWidth(std::string_view utf8, float fontSize) const override;
  float LineHeight(float fontSize) const override { return fontSize * 1.2f; }
};
