#pragma once
// A text label: UTF-8 text, font size, colour and alignment inside the
// node's rectangle. Lines break at '\n' and, when wrapping, where a line
// would pass the rectangle's width: at spaces, and between Japanese
// characters by the usual rules (TextLineBreak). Widths come from the
// backend's text measurer.

#include <string>
#include <vector>

#include "engine/Graphic.h"

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

#include "engine/TextMeasurer.h"

class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 40;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  float lineSpacing = 1;

  Text() = default;
  explicit Text(std::string t, float size = 40) : text(std::move(t)), fontSize(size) {}
  const std::string& GetText() const { return text; }
  void SetText(std::string t) { text = std::move(t); }

  // Lines as laid out in the current rectangle.
  std::vector<std::string> Lines() const;
  // Size the text needs: widest line and total height (wrapping at the
  // rectangle's width when wrap is on).
  Vec2 PreferredSize() const;
  float preferredWidth() const { return PreferredSize().x; }
  float preferredHeight() const { return PreferredSize().y; }

  void AppendDraw(const DrawCommand& base, std::vector<DrawCommand>& out) const override;

  // The measurer of the running engine's backend, or the fixed-advance one.
  static const TextMeasurer& Measurer();
  static std::vector<std::string> BreakLines(const std::string& text, float fontSize, float maxWidth,
                                             const TextMeasurer& measurer);
};

