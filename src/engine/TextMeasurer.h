#pragma once
// Line metrics of text, supplied by the backend (real fonts) or by the
// fixed-advance measurer (headless runs, tests).

#include <string_view>

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width in canvas units of one line of UTF-8 text at `fontSize`.
  virtual float LineWidth(std::string_view utf8, float fontSize) const = 0;
  // Distance between two baselines at `fontSize`.
  virtual float LineHeight(float fontSize) const = 0;
};

// Deterministic approximate metrics: 0.5 em for ASCII and other narrow
// glyphs, 1 em for wide ones (CJK, kana, full-width forms); line height
// 1.2 em.
class FixedAdvanceTextMeasurer : public TextMeasurer {
 public:
  float LineWidth(std::string_view utf8, float fontSize) const override;
  float LineHeight(float fontSize) const override { return fontSize * 1.2f; }
};

// Decodes the next code point of UTF-8 text at `i` and advances `i`;
// malformed bytes decode as U+FFFD, one byte each.
char32_t NextCodePoint(std::string_view s, std::size_t& i);
// Number of code points.
std::size_t CodePointCount(std::string_view s);
bool IsWideCodePoint(char32_t c);
