/*
 * Breaks a label's text into lines and emits one draw command per line. PreferredSize and
 * AppendDraw both go through Lines and Measurer, so the reported size and the drawn lines agree;
 * AppendDraw then places the block by alignment.
 */
#include "engine/Text.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/TextLineBreak.h"

const TextMeasurer& Text::Measurer() {
  static FixedAdvanceTextMeasurer fallback;
  if (Engine* e = Engine::Current()) return e->GetBackend().GetTextMeasurer();
  return fallback;
}

// Each '\n' starts a new line even at the end: unwrapped, "a\n" gives "a" and an empty line.
std::vector<std::string> Text::BreakLines(const std::string& text, float fontSize, float maxWidth,
                                          const TextMeasurer& m) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    std::string_view para(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
    for (auto& line : TextLineBreak::WrapParagraph(para, fontSize, maxWidth, m)) lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::vector<std::string> Text::Lines() const {
  // Width 0 makes WrapParagraph return the paragraph unbroken.
  float width = wrap && GetNode() ? GetNode()->Size().x : 0;
  return BreakLines(text, fontSize, width, Measurer());
}

Vec2 Text::PreferredSize() const {
  const TextMeasurer& m = Measurer();
  auto lines = Lines();
  float w = 0;
  for (auto& l : lines) w = std::max(w, m.LineWidth(l, fontSize));
  float h = text.empty() ? 0 : lines.size() * m.LineHeight(fontSize) * lineSpacing;
  return {w, h};
}

void Text::AppendDraw(const DrawCommand& base, std::vector<DrawCommand>& out) const {
  if (text.empty()) return;
  const TextMeasurer& m = Measurer();
  Rect r = GetNode()->GetRect();
  auto lines = Lines();
  float lineHeight = m.LineHeight(fontSize) * lineSpacing;
  float total = lines.size() * lineHeight;
  int a = static_cast<int>(alignment);
  // TextAnchor lists three columns per row: LowerCenter is 7, so row 2 and col 1.
  int row = a / 3, col = a % 3;  // row 0 upper, 1 middle, 2 lower
  // y grows upward: with the centre at 50 and two lines of 20, top is 70 and the line rectangles
  // start at 50 and 30.
  float top = row == 0 ? r.yMax() : row == 1 ? r.Center().y + total / 2 : r.y + total;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    float w = m.LineWidth(lines[i], fontSize);
    float x = col == 0 ? r.x : col == 1 ? r.Center().x - w / 2 : r.xMax() - w;
    DrawCommand cmd = base;
    cmd.kind = DrawCommand::Kind::TextLine;
    cmd.rect = {x, top - (i + 1) * lineHeight, w, lineHeight};
    cmd.color = color * base.color;
    cmd.text = lines[i];
    cmd.fontSize = fontSize;
    out.push_back(std::move(cmd));
  }
}
