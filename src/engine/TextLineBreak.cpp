#include "engine/TextLineBreak.h"

#include <algorithm>

namespace TextLineBreak {
namespace {

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

bool IsSmallKana(char32_t c) {
  switch (c) {
    case U'ぁ': case U'ぃ': case U'ぅ': case U'ぇ': case U'ぉ': case U'っ': case U'ゃ': case U'ゅ': case U'ょ':
    case U'ゎ': case U'ゕ': case U'ゖ':
    case U'ァ': case U'ィ': case U'ゥ': case U'ェ': case U'ォ': case U'ッ': case U'ャ': case U'ュ': case U'ョ':
    case U'ヮ': case U'ヵ': case U'ヶ':
      return true;
    default:
      // Small katakana for Ainu (U+31F0..U+31FF) and the half-width small
      // kana with the half-width prolonged-sound mark (U+FF67..U+FF70).
      return (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF67 && c <= 0xFF70);
  }
}

struct CodePoint {
  char32_t c;
  std::size_t begin;  // byte offset
};

}  // namespace

bool IsNoLineStart(char32_t c) {
  if (IsSmallKana(c)) return true;
  switch (c) {
    // Latin closing punctuation.
    case U')': case U']': case U'}': case U',': case U'.': case U':': case U';': case U'!': case U'?':
    case U'\u00BB':  // »
    case U'\u2019': case U'\u201D':  // ’ ”
    // Japanese full stops, commas and middle dots.
    case U'、': case U'。': case U'，': case U'．': case U'｡': case U'､': case U'・': case U'･':
    case U'：': case U'；': case U'？': case U'！': case U'‼': case U'⁇': case U'⁈': case U'⁉':
    // Closing brackets.
    case U'）': case U'］': case U'｝': case U'」': case U'』': case U'】': case U'〕': case U'〉': case U'》':
    case U'〙': case U'〗': case U'〟': case U'｠': case U'｣':
    // Prolonged-sound, iteration and voicing marks, dashes that belong to
    // what precedes them.
    case U'ー': case U'ゝ': case U'ゞ': case U'ヽ': case U'ヾ': case U'々': case U'〻': case U'゛': case U'゜':
    case U'～': case U'〜': case U'゠': case U'\u2010': case U'\u2013': case U'…': case U'‥':
      return true;
    default:
      return false;
  }
}

bool IsNoLineEnd(char32_t c) {
  switch (c) {
    case U'(': case U'[': case U'{': case U'\u00AB':  // «
    case U'\u2018': case U'\u201C':                    // ‘ “
    case U'（': case U'［': case U'｛': case U'「': case U'『': case U'【': case U'〔': case U'〈': case U'《':
    case U'〘': case U'〖': case U'〝': case U'｟': case U'｢':
      return true;
    default:
      return false;
  }
}

bool CanBreakBetween(char32_t before, char32_t after) {
  // Spaces stay at the end of the line they follow.
  if (IsSpace(after)) return false;
  if (IsNoLineStart(after) || IsNoLineEnd(before)) return false;
  if (IsSpace(before)) return true;
  // Japanese text has no spaces: any two characters of which one is wide
  // may be parted. Latin words stay whole.
  return IsWideCodePoint(before) || IsWideCodePoint(after);
}

std::vector<std::string> WrapParagraph(std::string_view para, float fontSize, float maxWidth, const TextMeasurer& m) {
  std::vector<std::string> lines;
  if (maxWidth <= 0 || m.LineWidth(para, fontSize) <= maxWidth) {
    lines.emplace_back(para);
    return lines;
  }
  std::vector<CodePoint> cps;
  for (std::size_t i = 0; i < para.size();) {
    std::size_t begin = i;
    cps.push_back({NextCodePoint(para, i), begin});
  }
  const std::size_t n = cps.size();
  auto offset = [&](std::size_t k) { return k < n ? cps[k].begin : para.size(); };
  // The text of code points [s, e) without the spaces that end it.
  auto content = [&](std::size_t s, std::size_t e) {
    while (e > s && IsSpace(cps[e - 1].c)) --e;
    return para.substr(offset(s), offset(e) - offset(s));
  };
  auto fits = [&](std::string_view text) { return m.LineWidth(text, fontSize) <= maxWidth; };
  auto breakable = [&](std::size_t k) { return k == n || CanBreakBetween(cps[k - 1].c, cps[k].c); };

  std::size_t s = 0;
  while (s < n) {
    // The farthest break that still fits; widths only grow with the line.
    std::size_t best = 0;
    for (std::size_t e = s + 1; e <= n; ++e) {
      if (!breakable(e)) continue;
      std::string_view text = content(s, e);
      if (text.empty()) continue;
      if (!fits(text)) break;
      best = e;
    }
    if (best == 0) {
      // Nothing breakable fits: cut the run between characters, at the
      // farthest place that fits, keeping the rules where the run allows.
      std::size_t farthest = s + 1;
      while (farthest < n && fits(para.substr(offset(s), offset(farthest + 1) - offset(s)))) ++farthest;
      best = farthest;
      for (std::size_t k = farthest; k > s + 1; --k) {
        if (k == n || (!IsNoLineStart(cps[k].c) && !IsNoLineEnd(cps[k - 1].c))) {
          best = k;
          break;
        }
      }
    }
    lines.emplace_back(content(s, best));
    s = best;
    while (s < n && IsSpace(cps[s].c)) ++s;
  }
  return lines;
}

}  // namespace TextLineBreak
