// Wrapping: Latin text at spaces, Japanese text between characters without a
// line that starts with a closing bracket, a full stop or comma, a small
// kana or "ー", or ends with an opening bracket.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Text.h"
#include "engine/TextLineBreak.h"
#include "engine/TextMeasurer.h"

namespace {

using Lines = std::vector<std::string>;

// At size 10 the fixed measurer gives 5 units a narrow glyph, 10 a wide one.
Lines Wrap(const std::string& text, float width) {
  static FixedAdvanceTextMeasurer m;
  return Text::BreakLines(text, 10, width, m);
}

// Expects a non-empty string; the caller asserts that before using it.
char32_t First(const std::string& s) {
  std::size_t i = 0;
  return NextCodePoint(s, i);
}
// UTF-8 characters vary in length, so it decodes from the start and keeps the last result. An
// empty string gives 0.
char32_t Last(const std::string& s) {
  char32_t c = 0;
  for (std::size_t i = 0; i < s.size();) c = NextCodePoint(s, i);
  return c;
}

struct Case {
  const char* what;
  std::string text;
  float width;
  Lines expected;
};

TEST(TextWrap, BreaksWhereTheRulesAllow) {
  // A line may fill its width exactly: "hello world" is 11 * 5 = 55. In the first full stop case
  // five kana fill the 50 units and the stop would begin the next line, so the fifth kana moves
  // down with it. With "ID" at width 45 the "I" alone would still fit after 40 units, but the word
  // stays whole and moves down.
  const std::vector<Case> cases = {
      {"English at spaces", "hello world again", 55, {"hello world", "again"}},
      {"a word is never split while it fits a line", "internationalization is long", 100,
       {"internationalization", "is long"}},
      {"spaces at a break are dropped", "aaa   bbb", 20, {"aaa", "bbb"}},
      {"a full stop goes with the character before it", "あいうえお。", 50, {"あいうえ", "お。"}},
      {"a comma too", "あいうえお、かきくけこ", 50, {"あいうえ", "お、かきく", "けこ"}},
      {"no line ends with an opening bracket", "ああああ（例）です", 50, {"ああああ", "（例）です"}},
      {"no line starts with a closing bracket", "あああ（例）です", 50, {"あああ", "（例）です"}},
      {"small kana stay with their syllable", "あいうえきょう", 50, {"あいうえ", "きょう"}},
      {"the prolonged-sound mark too", "あいうえコーヒー", 50, {"あいうえ", "コーヒー"}},
      {"a quoted word and its full stop move together", "あいうえ「お」。", 60, {"あいうえ", "「お」。"}},
      {"Latin inside Japanese stays whole", "あいうえID確認", 45, {"あいうえ", "ID確認"}},
      {"a run wider than the line is cut", "abcdefghij", 25, {"abcde", "fghij"}},
      {"explicit breaks stay", "ab\ncd", 100, {"ab", "cd"}},
      {"no width, no wrapping", "あいうえお。", 0, {"あいうえお。"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrap(c.text, c.width), c.expected) << c.what;
}

TEST(TextWrap, EveryLineKeepsTheRulesAndNothingIsLost) {
  const std::vector<std::string> texts = {
      "数字のマスは、そのマスを覆うピースの下にある地雷の数です。",
      "利用状況（どの画面を開いたか、対戦の開始と結果）を匿名のIDとともに記録し、ゲームの改善にのみ使います。",
      "「チャレンジ」モードでは、ステージ（全70問）を順番に解いていきます……ゴール！",
      "A match is five puzzles of 60 seconds each; both players solve the same puzzles at once.",
  };
  static FixedAdvanceTextMeasurer m;
  for (const std::string& text : texts) {
    // Tries 23 widths, so the breaks fall at many different places in the same text.
    for (float width = 40; width <= 260; width += 10) {
      Lines lines = Wrap(text, width);
      std::string joined;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        ASSERT_FALSE(l.empty()) << text << " at " << width;
        // A line of one character can't be broken further, so its width is not checked.
        if (CodePointCount(l) > 1) {
          EXPECT_LE(m.LineWidth(l, 10), width) << l;
        }
        // The first line starts where the text does, not at a break, so the rule doesn't apply to
        // it. For the same reason the last line is left out of the check on line ends.
        if (i > 0) {
          EXPECT_FALSE(TextLineBreak::IsNoLineStart(First(l))) << "line starts with a no-start mark: " << l;
        }
        if (i + 1 < lines.size()) {
          EXPECT_FALSE(TextLineBreak::IsNoLineEnd(Last(l))) << "line ends open: " << l;
        }
        // Puts back the space dropped at a break between two ASCII characters; breaks next to
        // Japanese text lose nothing. It relies on the sample texts having single spaces and no
        // Latin word wider than 40 units, that is eight narrow glyphs, since a word cut in two
        // would gain a space here.
        if (i > 0 && !joined.empty() && Last(joined) < 0x80 && First(l) < 0x80) joined += ' ';
        joined += l;
      }
      EXPECT_EQ(joined, text) << "at " << width;
    }
  }
}

}  // namespace
