/*
 * Finds a font file, keeps at most two faces of it open and measures lines of text. The
 * constructor settles the path once, and path_ is set only after a trial open succeeded, so Ok()
 * also means that the reference face exists. That face keeps its size and serves measurement; At()
 * resizes the second face to whatever size is drawn. Widths are cached at the reference size and
 * scaled, so one entry per string serves every font size.
 */
#include "engine/sdl/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/Debug.h"

namespace {
std::string& OverridePath() {
  static std::string path;
  return path;
}

// Family patterns in order of preference: a bold Japanese face reads best
// at phone size; any Noto CJK face or sans face after that.
const char* const kPatterns[] = {
    "Noto Sans CJK JP:style=Bold",
    "Noto Sans CJK JP",
    "Noto Sans CJK",
    "sans-serif:lang=ja",
    "sans-serif",
};

// The file name belongs to the matched pattern, so it is copied into the result before that
// pattern is destroyed. `index` is written only when fontconfig reports a face index; otherwise
// the caller's value stays.
std::string Match(const char* pattern, int* index) {
  std::string result;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return result;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      result = reinterpret_cast<const char*>(file);
      int i = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &i) == FcResultMatch && index) *index = i;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return result;
}
}  // namespace

void FontLibrary::SetFontPathOverride(const std::string& path) { OverridePath() = path; }

FontLibrary& FontLibrary::Shared() {
  static FontLibrary library;
  return library;
}

// fontconfig answers with the closest font it has, not only an exact match, so an early pattern
// may return another family. The later patterns are reached when a match gives no file or one that
// is not on disk.
std::string FontLibrary::FindSystemFont(int* faceIndex) {
  for (const char* p : kPatterns) {
    int index = 0;
    std::string file = Match(p, &index);
    if (!file.empty() && std::filesystem::exists(file)) {
      if (faceIndex) *faceIndex = index;
      return file;
    }
  }
  return {};
}

FontLibrary::FontLibrary() {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    Debug::LogError(std::string("text: SDL_ttf failed to start: ") + TTF_GetError());
    return;
  }
  std::string candidate = OverridePath();
  // The environment is consulted only when no override was set in code.
  if (candidate.empty())
    if (const char* env = std::getenv("BF_FONT"); env && *env) candidate = env;
  if (!candidate.empty() && !std::filesystem::exists(candidate)) {
    Debug::LogWarning("text: font '" + candidate + "' does not exist; using the system font");
    candidate.clear();
  }
  // A .ttc holds several faces; the Japanese one is the one fontconfig names.
  if (candidate.empty()) candidate = FindSystemFont(&faceIndex_);
  if (candidate.empty()) {
    Debug::LogError("text: no font found (install fonts-noto-cjk or set BF_FONT)");
    return;
  }
  // A path from the override or BF_FONT leaves faceIndex_ at 0, so the first face of a collection
  // is opened.
  TTF_Font* probe = TTF_OpenFontIndex(candidate.c_str(), ReferenceSize, faceIndex_);
  if (!probe) {
    Debug::LogError("text: cannot open font '" + candidate + "': " + TTF_GetError());
    return;
  }
  path_ = candidate;
  reference_ = probe;
}

FontLibrary::~FontLibrary() {
  if (render_) TTF_CloseFont(render_);
  if (reference_) TTF_CloseFont(reference_);
}

TTF_Font* FontLibrary::At(int pixelSize) {
  if (!Ok()) return nullptr;
  pixelSize = std::clamp(pixelSize, 4, 400);
  if (pixelSize == ReferenceSize) return reference_;
  if (!render_) {
    render_ = TTF_OpenFontIndex(path_.c_str(), pixelSize, faceIndex_);
    if (!render_) return nullptr;
    TTF_SetFontHinting(render_, TTF_HINTING_LIGHT);
    renderSize_ = pixelSize;
  } else if (renderSize_ != pixelSize) {
    // When resizing fails, renderSize_ keeps its old value, so the next call with this size tries
    // again.
    if (TTF_SetFontSize(render_, pixelSize) != 0) return nullptr;
    renderSize_ = pixelSize;
  }
  return render_;
}

float FontLibrary::LineWidth(std::string_view utf8, float fontSize) {
  if (utf8.empty()) return 0;
  std::string key(utf8);
  auto it = widthCache_.find(key);
  int w = 0;
  if (it != widthCache_.end()) {
    w = it->second;
  } else {
    TTF_Font* font = reference_;
    int h = 0;
    // The estimate used here is not cached, so only real measurements enter the table.
    if (!font || TTF_SizeUTF8(font, key.c_str(), &w, &h) != 0) return FixedAdvanceTextMeasurer().LineWidth(utf8, fontSize);
    // Wrapping measures many prefixes; keep the table bounded.
    if (widthCache_.size() > 20000) widthCache_.clear();
    widthCache_.emplace(std::move(key), w);
  }
  return static_cast<float>(w) * fontSize / ReferenceSize;
}

float TtfTextMeasurer::LineWidth(std::string_view utf8, float fontSize) const {
  return FontLibrary::Shared().LineWidth(utf8, fontSize);
}
