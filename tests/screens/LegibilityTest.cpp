// Legibility on every board: every text of the practice screen (labels,
// numbers) reaches 4.5:1 against what is drawn behind it, and the mine
// picture's outline 3:1 against its cell. The boards' own colours stay as
// they are; what is drawn over them adapts. The practice screen also opens
// on the player's board.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/Image.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "PlayfieldFixture.h"
#include "playfield/Colors.h"
#include "content/art/GeneratedArt.h"
#include "screens/practice/PracticeView.h"

namespace {

Color PixelColor(std::uint32_t px) {
  return {((px >> 24) & 0xff) / 255.0f, ((px >> 16) & 0xff) / 255.0f, ((px >> 8) & 0xff) / 255.0f,
          (px & 0xff) / 255.0f};
}

// The colour an image command puts at canvas point p (alpha 0 when it does
// not cover p).
Color ImageColorAt(const DrawCommand& cmd, Vec2 p) {
  if (cmd.kind != DrawCommand::Kind::Image) return Color::Clear();
  if (cmd.hasClip && !cmd.clip.Contains(p)) return Color::Clear();
  bool ok = false;
  Vec2 l = cmd.transform.Inverse(&ok).Apply(p);
  if (!ok || !cmd.rect.Contains(l)) return Color::Clear();
  Color c = cmd.color;
  const Sprite* s = cmd.sprite;
  if (s && !s->pixels.empty() && s->width > 0 && s->height > 0) {
    float u = (l.x - cmd.rect.x) / cmd.rect.width, v = (l.y - cmd.rect.y) / cmd.rect.height;
    int x = std::clamp(static_cast<int>(u * s->width), 0, s->width - 1);
    int y = std::clamp(static_cast<int>((1 - v) * s->height), 0, s->height - 1);
    c = c * PixelColor(s->pixels[static_cast<std::size_t>(y * s->width + x)]);
  }
  return c;
}

// What is behind command `index` at p: every earlier image laid over the
// clear colour.
Color BackdropAt(const DrawList& frame, std::size_t index, Vec2 p) {
  Color acc = frame.clearColor;
  acc.a = 1;
  for (std::size_t i = 0; i < index; ++i) acc = Colors::Over(ImageColorAt(frame.commands[i], p), acc);
  return acc;
}

// Whether something drawn later covers p (a piece lying over a number).
bool CoveredLater(const DrawList& frame, std::size_t index, Vec2 p) {
  for (std::size_t i = index + 1; i < frame.commands.size(); ++i)
    if (ImageColorAt(frame.commands[i], p).a > 0.05f) return true;
  return false;
}

struct Reading {
  std::string text;
  float ratio;
};

// The worst contrast of every visible text line, sampled across its box.
std::vector<Reading> TextContrasts(const DrawList& frame) {
  std::vector<Reading> out;
  for (std::size_t i = 0; i < frame.commands.size(); ++i) {
    const DrawCommand& cmd = frame.commands[i];
    if (cmd.kind != DrawCommand::Kind::TextLine || cmd.text.empty() || cmd.color.a < 0.05f) continue;
    float worst = 21;
    bool seen = false;
    for (float t : {0.2f, 0.5f, 0.8f}) {
      Vec2 p = cmd.transform.Apply({cmd.rect.x + cmd.rect.width * t, cmd.rect.y + cmd.rect.height * 0.5f});
      if (cmd.hasClip && !cmd.clip.Contains(p)) continue;
      if (CoveredLater(frame, i, p)) continue;
      Color behind = BackdropAt(frame, i, p);
      worst = std::min(worst, Colors::ContrastRatio(Colors::Over(cmd.color, behind), behind));
      seen = true;
    }
    if (seen) out.push_back({cmd.text, worst});
  }
  return out;
}

struct Legibility : ScreenFixture {
  PracticeView* view = nullptr;
  void SetUp() override {
    ScreenFixture::SetUp();
    GeneratedArt::Register();
  }
  void Open() {
    if (view) {
      view->GetNode()->Destroy();
      backend.RunFrames(*engine, 1);
    }
    view = engine->Root()->AddChild(PracticeView::Build())->GetComponent<PracticeView>();
    backend.RunFrames(*engine, 2);
  }
};

TEST_F(Legibility, EveryTextOfThePracticeScreenReadsOnEveryBoard) {
  // With the development "Answer" button, which a development build shows.
  StageManager::isDevelopEnvironment = [] { return true; };
  for (int board = 0; board < 4; ++board) {
    SCOPED_TRACE(BoardIDName(static_cast<BoardID>(board)));
    Open();
    ASSERT_TRUE(backend.Tap(*engine, "Practice/BoardRow/Board" + std::to_string(board)));
    // A solo stage: numbers up to 3 and mines on the field.
    view->SelectSource(PracticeView::PackageSourceCount + 40);
    ASSERT_TRUE(backend.Tap(*engine, "Practice/ButtonRow/Generate"));
    backend.RunSeconds(*engine, 0.5);
    auto readings = TextContrasts(backend.LastFrame());
    int numbers = 0;
    for (const Reading& r : readings) {
      if (!r.text.empty() && std::all_of(r.text.begin(), r.text.end(), ::isdigit)) ++numbers;
      EXPECT_GE(r.ratio, Colors::TextContrast) << "\"" << r.text << "\"";
    }
    EXPECT_GT(numbers, 5) << "the field's numbers are among the texts checked";
    for (const char* label : {"Practice", "Answer", "Generate"})
      EXPECT_TRUE(std::any_of(readings.begin(), readings.end(), [&](const Reading& r) { return r.text == label; }))
          << label;
  }
}

TEST_F(Legibility, TheMinePictureStandsOutFromItsCellOnEveryBoard) {
  for (int board = 0; board < 4; ++board) {
    const Board& b = Board::Get(board);
    SCOPED_TRACE(BoardIDName(static_cast<BoardID>(board)));
    auto sprite = Resources::LoadSprite(Board::SkinPath("Mine", board));
    ASSERT_TRUE(sprite && !sprite->pixels.empty());
    const Color cell = Colors::ChangeColorCodeToColor(b.CellColor);
    auto alpha = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= sprite->width || y >= sprite->height) return 0.0f;
      return PixelColor(sprite->pixels[static_cast<std::size_t>(y * sprite->width + x)]).a;
    };
    // The outline: opaque pixels next to see-through ones, as laid on the cell.
    int outline = 0, clear = 0;
    for (int y = 0; y < sprite->height; ++y) {
      for (int x = 0; x < sprite->width; ++x) {
        if (alpha(x, y) < 0.9f) continue;
        bool edge = false;
        for (auto [dx, dy] : {std::pair{2, 0}, std::pair{-2, 0}, std::pair{0, 2}, std::pair{0, -2}})
          edge = edge || alpha(x + dx, y + dy) < 0.5f;
        if (!edge) continue;
        ++outline;
        Color px = PixelColor(sprite->pixels[static_cast<std::size_t>(y * sprite->width + x)]);
        if (Colors::ContrastRatio(Colors::Over(px, cell), cell) >= Colors::GraphicContrast) ++clear;
      }
    }
    ASSERT_GT(outline, 100);
    EXPECT_GE(clear, outline * 95 / 100) << clear << " of " << outline << " outline pixels reach 3:1";
    // The plain mine (no art) reads too.
    EXPECT_GE(Colors::ContrastRatio(Colors::MineColor(b), cell), Colors::GraphicContrast);
  }
}

TEST(LegibleColours, KeepTheBoardsColourWhereItReadsAndPickAnotherWhereNot) {
  // Juniper's light text reads on its header; Dune's grey does not on its navy background.
  const Board& dune = Board::duneBoard;
  const Color duneText = Colors::ChangeColorCodeToColor(dune.TextColor);
  const Color header = Colors::ChangeColorCodeToColor(dune.HeaderColor);
  EXPECT_EQ(Colors::TextColorOn(dune, dune.HeaderColor), duneText);
  EXPECT_GE(Colors::ContrastRatio(duneText, header), Colors::TextContrast);
  Color onNavy = Colors::TextColorOn(dune, dune.BackgroundColor);
  EXPECT_NE(onNavy, duneText);
  EXPECT_GE(Colors::ContrastRatio(onNavy, Colors::ChangeColorCodeToColor(dune.BackgroundColor)), Colors::TextContrast);
  // Black on white is 21:1, a colour on itself 1:1.
  EXPECT_NEAR(Colors::ContrastRatio(Color::Black(), Color::White()), 21.0f, 1e-3);
  EXPECT_NEAR(Colors::ContrastRatio(header, header), 1.0f, 1e-6);
  // Juniper's edge colour is too close to its cells for a mine; Default's reads.
  EXPECT_EQ(Colors::MineColor(Board::juniperBoard), Colors::ChangeColorCodeToColor(Board::juniperBoard.NumberColor));
  EXPECT_EQ(Colors::MineColor(Board::defaultBoard), Colors::ChangeColorCodeToColor(Board::defaultBoard.EdgeColor));
}

TEST_F(Legibility, ThePracticeScreenOpensOnThePlayersBoard) {
  User u;
  u.id = "me";
  u.boardID = 2;
  User::Self = u;
  Open();
  EXPECT_EQ(view->boardID, 2);
  EXPECT_EQ(Board::CurrentBoardID(), 2);
  EXPECT_EQ(view->background->color, Colors::ChangeColorCodeToColor(Board::garnetBoard.BackgroundColor));
  // A preview on the screen ends with it: the record's board again.
  ASSERT_TRUE(backend.Tap(*engine, "Practice/BoardRow/Board1"));
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(Board::CurrentBoardID(), 1);
  view->GetNode()->Destroy();
  view = nullptr;
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(Board::CurrentBoardID(), 2);
}

}  // namespace
