/*
 * Parses colour codes into float colours and picks readable ones by contrast. The parser reports
 * failure as an empty optional, and the callers above it supply the fallbacks, ending in green.
 * The legibility functions build on one another: luminance feeds the contrast ratio, the ratio
 * decides in LegibleOn, and the text and mine colours are chosen through that.
 */
#include "playfield/Colors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

#include "playfield/Board.h"

namespace {

// Returns -1 for anything that is not a hex digit, which the parser must test before doing
// arithmetic with the result.
int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// The basic names colour pickers commonly accept.
constexpr std::array<std::pair<std::string_view, unsigned>, 22> kNamed{{
    {"red", 0xFF0000},     {"cyan", 0x00FFFF},  {"blue", 0x0000FF},    {"darkblue", 0x0000A0},
    {"lightblue", 0xADD8E6}, {"purple", 0x800080}, {"yellow", 0xFFFF00}, {"lime", 0x00FF00},
    {"fuchsia", 0xFF00FF}, {"white", 0xFFFFFF}, {"silver", 0xC0C0C0},  {"grey", 0x808080},
    {"gray", 0x808080},    {"black", 0x000000}, {"orange", 0xFFA500},  {"brown", 0xA52A2A},
    {"maroon", 0x800000},  {"green", 0x008000}, {"olive", 0x808000},   {"navy", 0x000080},
    {"teal", 0x008080},    {"magenta", 0xFF00FF},
}};

}  // namespace

// Without a leading '#' the text can only be a colour name, compared in lower case, so "Red"
// matches "red". Spaces are not trimmed. With '#', one bad digit rejects the whole code.
std::optional<Color> Colors::TryParseHtmlString(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (s[0] != '#') {
    std::string lower(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (auto& [name, rgb] : kNamed)
      if (name == lower) return Color::FromRgb(rgb);
    return std::nullopt;
  }
  std::string_view hex = s.substr(1);
  if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
  // Alpha starts at 255, so codes of 3 or 6 digits come out opaque.
  std::array<int, 4> channels{255, 255, 255, 255};
  bool shortForm = hex.size() <= 4;
  std::size_t count = shortForm ? hex.size() : hex.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    if (shortForm) {
      int v = HexValue(hex[i]);
      if (v < 0) return std::nullopt;
      // Multiplying by 17 repeats the digit: "8" becomes 136, which is 0x88, and "F" becomes 255.
      channels[i] = v * 17;
    } else {
      int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      channels[i] = hi * 16 + lo;
    }
  }
  return Color(channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f);
}

Color Colors::ChangeColorCodeToColor(std::string_view htmlString, std::optional<std::string_view> defaultColorCode) {
  std::optional<Color> c = TryParseHtmlString(htmlString);
  if (!c && defaultColorCode) c = TryParseHtmlString(*defaultColorCode);
  Color out = c.value_or(Green());
  // Alpha is overwritten even when the code carries one, so "#FF000080" gives opaque red.
  out.a = 1;
  return out;
}

Color Colors::GetPieceColor(int index) {
  const Board& board = Board::Current();
  // In C++ the remainder of a negative number is negative or zero, so 8 is added before the second
  // modulo: index -1 gives -1, then 7, the last entry.
  int i = ((index % 8) + 8) % 8;
  Color c = TryParseHtmlString(board.PieceColorCodeList[static_cast<std::size_t>(i)]).value_or(Green());
  c.a = PieceOpacity;
  return c;
}

// Each channel is clamped and converted from sRGB to linear light before weighting, because the
// weights apply to linear values. Green counts most and blue least.
float Colors::RelativeLuminance(Color c) {
  auto channel = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

// The swap makes the order of the arguments irrelevant. The 0.05 terms keep the divisor above
// zero: white against black is 1.05 / 0.05 = 21.
float Colors::ContrastRatio(Color a, Color b) {
  float la = RelativeLuminance(a), lb = RelativeLuminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05f) / (lb + 0.05f);
}

Color Colors::Over(Color top, Color below) {
  Color out = Color::Lerp(below, top, std::clamp(top.a, 0.0f, 1.0f));
  out.a = 1;
  return out;
}

// Alpha plays no part in the contrast tests, so a translucent colour is judged as if opaque.
// Whichever colour replaces the preferred one takes over its alpha.
Color Colors::LegibleOn(Color background, Color preferred, const Board& board, float minRatio) {
  if (ContrastRatio(preferred, background) >= minRatio) return preferred;
  for (const std::string* code : {&board.NumberColor, &board.CellColor, &board.TextColor, &board.EdgeColor}) {
    if (auto c = TryParseHtmlString(*code); c && ContrastRatio(*c, background) >= minRatio) {
      c->a = preferred.a;
      return *c;
    }
  }
  // Reached when no board colour passes. The better of the two is returned without being tested
  // against minRatio again.
  Color white = Color::White(), ink = Color::FromRgb(0x141414);
  Color best = ContrastRatio(white, background) >= ContrastRatio(ink, background) ? white : ink;
  best.a = preferred.a;
  return best;
}

Color Colors::TextColorOn(const Board& board, std::string_view backgroundCode) {
  Color background = ChangeColorCodeToColor(backgroundCode, Board::defaultBoard.BackgroundColor);
  Color text = ChangeColorCodeToColor(board.TextColor, Board::defaultBoard.TextColor);
  return LegibleOn(background, text, board, TextContrast);
}

// On the Juniper board the edge reaches only about 2.2:1 against the cell, below 3, so the number
// colour is used, at about 10:1.
Color Colors::MineColor(const Board& board) {
  Color cell = ChangeColorCodeToColor(board.CellColor, Board::defaultBoard.CellColor);
  Color edge = ChangeColorCodeToColor(board.EdgeColor, Board::defaultBoard.EdgeColor);
  if (ContrastRatio(edge, cell) >= GraphicContrast) return edge;
  return LegibleOn(cell, ChangeColorCodeToColor(board.NumberColor, Board::defaultBoard.NumberColor), board,
                   GraphicContrast);
}
