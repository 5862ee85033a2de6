/*
 * Decodes UTF-8 strictly, one code point at a time, and gives up at the first malformed or
 * forbidden one; empty text counts as 0.
 */
#include "protocol/TextRules.h"

namespace TextRules {

bool IsForbidden(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202a && cp <= 0x202e) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

std::optional<std::size_t> CountShownCharacters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      length = 1, cp = c;
    } else if (c >= 0xc2 && c < 0xe0) {
      // Lead bytes c0 and c1 could only begin overlong forms of ASCII, so they are refused here
      // and the overlong check below needs no two-byte case.
      length = 2, cp = c & 0x1f;
    } else if (c >= 0xe0 && c < 0xf0) {
      length = 3, cp = c & 0x0f;
    } else if (c >= 0xf0 && c < 0xf5) {
      length = 4, cp = c & 0x07;
    } else {
      return std::nullopt;
    }
    // Must precede the loop, which reads up to i + length - 1.
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return std::nullopt;
      // Each following byte adds six bits: e3 81 82 goes 0x3, 0xc1, 0x3042.
      cp = cp << 6 | (next & 0x3f);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return std::nullopt;
    if (IsForbidden(cp)) return std::nullopt;
    ++count;
    i += length;
  }
  return count;
}

}  // namespace TextRules
