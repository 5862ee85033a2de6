#pragma once
// Where a wrapped line may end. Latin text breaks only after spaces; Japanese
// text (kana, ideographs, full-width forms) may break between any two
// characters, except that no line starts with a closing bracket, a full stop
// or comma, a small kana, a prolonged-sound or iteration mark, and no line
// ends with an opening bracket (the usual rules for Japanese text).
//
//   auto lines = TextLineBreak::Wrap("これは（例）です。", 40, 200, measurer);

#include <string>
#include <string_view>
#include <vector>

#include "engine/TextMeasurer.h"

namespace TextLineBreak {

// Characters that never start a line (closing brackets, punctuation, small
// kana, "ー", iteration marks).
bool IsNoLineStart(char32_t c);
// Characters that never end a line (opening brackets).
bool IsNoLineEnd(char32_t c);
// Whether a line may end between `before` and `after`.
bool CanBreakBetween(char32_t before, char32_t after);

// One paragraph (no '\n') in lines no wider than `maxWidth` where the rules
// allow it; spaces at a break are dropped. A run that cannot be broken and
// is wider than a line is cut between characters, still keeping the rules
// where it can.
std::vector<std::string> WrapParagraph(std::string_view paragraph, float fontSize, float maxWidth,
                                       const TextMeasurer& measurer);

}  // namespace TextLineBreak
