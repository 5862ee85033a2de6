#pragma once
// Colour codes to colours, and each piece's colour on the current board.

#include <optional>
#include <string_view>

#include "engine/Math.h"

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
};
