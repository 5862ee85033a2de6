#pragma once
// Colour codes to colours, and each piece's colour on the current board.

#include <optional>
#include <string_view>

#include "engine/Math.h"

class Board;

class Colors {
 public:
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr float PieceOpacity = 0.6f;

  // An HTML colour code ("#RGB", "#RRGGBB", "#RGBA", "#RRGGBBAA" or a basic
  // colour name), always fully opaque. An unreadable code falls back to
  // `defaultColorCode`, and when that is absent or unreadable too, to green.
  static Color ChangeColorCodeToColor(std::string_view htmlString,
                                      std::optional<std::string_view> defaultColorCode = std::nullopt);
  // Entry index mod 8 of the current board's piece colours (green when it
  // cannot be read), at opacity 0.6.
  static Color GetPieceColor(int index);

  // The parse itself; nothing when the text is not a colour code.
  static std::optional<Color> TryParseHtmlString(std::string_view htmlString);

  // --- Legibility ---------------------------------------------------------
  // The boards fix their colours; what is drawn over them picks a colour
  // that stands out: text at least 4.5:1 against what is behind it, the
  // mine picture at least 3:1 against its cell (contrast ratios of relative
  // luminance, as accessibility guidelines define them).
  static constexpr float TextContrast = 4.5f;
  static constexpr float GraphicContrast = 3.0f;
  // Relative luminance of an sRGB colour (alpha ignored), 0 black .. 1 white.
  static float RelativeLuminance(Color c);
  // (lighter + 0.05) / (darker + 0.05), 1 .. 21.
  static float ContrastRatio(Color a, Color b);
  // `top` laid over the opaque `below` by its alpha.
  static Color Over(Color top, Color below);
  // `preferred` when it reaches `minRatio` against `background`; else the
  // first of the board's own colours (number, cell, text, edge) that does;
  // else white or near-black, whichever stands out more.
  static Color LegibleOn(Color background, Color preferred, const Board& board, float minRatio = TextContrast);
  // A text on the board colour `backgroundCode` of `board`: its TextColor
  // where that reads, else a legible colour of the board.
  static Color TextColorOn(const Board& board, std::string_view backgroundCode);
  // The mine picture's body on the board's cells: the edge colour where it
  // reaches 3:1 against the cell colour, else the number colour.
  static Color MineColor(const Board& board);
};
