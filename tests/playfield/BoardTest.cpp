// Boards and colours, the cells' numbers and edge strips, and the mode value.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "match/core/GameMode.h"
#include "playfield/BlankPanel.h"
#include "playfield/Board.h"
#include "playfield/Colors.h"
#include "playfield/GridPanel.h"
#include "PlayfieldFixture.h"

namespace {

// The wanted colour comes from Color::FromRgb and the four channels are compared one by one. The
// 1e-4 tolerance absorbs float rounding but stays far below 1/255, about 0.0039, so a channel that
// is off by one 8-bit step still fails.
void ExpectColor(Color c, unsigned rgb, float alpha) {
  Color want = Color::FromRgb(rgb, alpha);
  EXPECT_NEAR(c.r, want.r, 1e-4);
  EXPECT_NEAR(c.g, want.g, 1e-4);
  EXPECT_NEAR(c.b, want.b, 1e-4);
  EXPECT_NEAR(c.a, want.a, 1e-4);
}

TEST(BoardTest, GetMapsIdsAndFallsBackToDefault) {
  // Addresses are compared rather than contents, so Get has to return a reference to the shared
  // static board; a copy with equal colours would fail.
  EXPECT_EQ(&Board::Get(0), &Board::defaultBoard);
  EXPECT_EQ(&Board::Get(1), &Board::duneBoard);
  EXPECT_EQ(&Board::Get(2), &Board::garnetBoard);
  EXPECT_EQ(&Board::Get(3), &Board::juniperBoard);
  // Get itself deals with ids outside 0 to 3: one that is too large and a negative one both end at
  // the default board.
  EXPECT_EQ(&Board::Get(7), &Board::defaultBoard);
  EXPECT_EQ(&Board::Get(-1), &Board::defaultBoard);
  EXPECT_EQ(Board::juniperBoard.TextColor, "#FFD7D7");
  EXPECT_EQ(Board::garnetBoard.PieceColorCodeList[7], "#9B1212");
  EXPECT_EQ(Board::OfficialNameDictionary.at(BoardID::Default), "Normal");
  EXPECT_EQ(Board::OfficialNameDictionary.at(BoardID::Juniper), "Juniper");
  EXPECT_EQ(BoardIDName(BoardID::Garnet), "Garnet");
}

TEST(BoardTest, PieceColoursFollowTheCurrentBoard) {
  Board::ResetForTests();
  ExpectColor(Colors::GetPieceColor(9), 0xA2DB00, 0.6f);
  ExpectColor(Colors::GetPieceColor(0), 0xFF7C00, 0.6f);
  // Two colours have already been read at this point, so the next check passes only if the lookup
  // follows the new source instead of keeping the first board. The source is static and outlives
  // the test, hence the reset at the end.
  Board::currentBoardIDSource = [] { return 1; };
  ExpectColor(Colors::GetPieceColor(10), 0x5624ED, 0.6f);
  Board::ResetForTests();
}

TEST(BoardTest, ColourCodesParseWithFallbacks) {
  ExpectColor(Colors::ChangeColorCodeToColor("#06C3B4"), 0x06C3B4, 1);
  // In the short form each digit is doubled, so f, 0, 0 becomes FF, 00, 00.
  ExpectColor(Colors::ChangeColorCodeToColor("#f00"), 0xFF0000, 1);
  // Alpha in the code is ignored: colours from codes are opaque.
  ExpectColor(Colors::ChangeColorCodeToColor("#11223380"), 0x112233, 1);
  // The second argument is used only once the first fails to parse. When both fail, or the first
  // fails and no second is given, the result is pure green, as the next two checks show.
  ExpectColor(Colors::ChangeColorCodeToColor("nonsense", "#323232"), 0x323232, 1);
  ExpectColor(Colors::ChangeColorCodeToColor("#12345G", "#zz"), 0x00FF00, 1);
  ExpectColor(Colors::ChangeColorCodeToColor(""), 0x00FF00, 1);
  ExpectColor(Colors::ChangeColorCodeToColor("teal"), 0x008080, 1);
}

TEST(GameModeTest, ValuesAndOnlineTest) {
  GameMode::ResetForTests();
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::RandomMatchMode));
  EXPECT_TRUE(GameMode::IsOnlineMatchMode());
  struct Case { GameMode::Mode mode; int value; bool online; };
  const Case cases[] = {
      {GameMode::Mode::RandomMatchMode, 0, true},   {GameMode::Mode::FriendMatchMode, 1, true},
      {GameMode::Mode::RandomReviewMode, 2, false}, {GameMode::Mode::FriendReviewMode, 3, false},
      {GameMode::Mode::SoloPlayMode, 4, false},     {GameMode::Mode::TutorialMode, 5, false},
      {GameMode::Mode::BotMatchMode, 6, false},     {GameMode::Mode::None, 7, false},
  };
  for (const Case& c : cases) {
    GameMode::ChangeGameMode(c.mode);
    // Pins the numbers behind the names: reordering the enumerators would still compile but fail
    // here.
    EXPECT_EQ(static_cast<int>(GameMode::CurrentGameMode), c.value);
    EXPECT_TRUE(GameMode::IsCurrentGameMode(c.mode));
    EXPECT_EQ(GameMode::IsOnlineMatchMode(), c.online) << c.value;
  }
  GameMode::ResetForTests();
}

// The backend is declared before the engine because the engine is constructed from it; members are
// built in this order and destroyed in reverse.
struct PanelFixture : ::testing::Test {
  HeadlessBackend backend;
  Engine engine{backend};
  void SetUp() override { Resources::ResetForTests(); }
  GridPanel* MakeGrid() { return engine.Root()->AddChild(GridPanel::Build())->GetComponent<GridPanel>(); }
  // A strip's rectangle relative to the cell's lower-left corner.
  static Rect StripRect(Image* edge) {
    Node* n = edge->GetNode();
    Node* cell = n->Parent();
    Rect r = n->GetRect();
    // Position plus the rectangle's minimum gives the strip's lower-left corner in the cell's own
    // coordinates; subtracting the cell's minimum moves the origin to the cell's corner. Scale and
    // rotation are left out, so this holds for unrotated, unscaled strips.
    Vec2 lo = n->LocalPosition() + r.Min() - cell->GetRect().Min();
    return {lo.x, lo.y, r.width, r.height};
  }
};

TEST_F(PanelFixture, NumberOrMine) {
  GridPanel* p = MakeGrid();
  // Number 0 means a mine: the picture replaces the text. Setting 3 afterwards checks that the
  // switch also works backwards.
  p->SetPanelNum(0);
  EXPECT_EQ(p->PanelNum(), 0);
  EXPECT_TRUE(p->mineImage->GetNode()->ActiveSelf());
  EXPECT_EQ(p->panelNumLabel->text, "");
  p->SetPanelNum(3);
  EXPECT_FALSE(p->mineImage->GetNode()->ActiveSelf());
  EXPECT_EQ(p->panelNumLabel->text, "3");

  BlankPanel* b = engine.Root()->AddChild(BlankPanel::Build())->GetComponent<BlankPanel>();
  b->SetPanelNum(4);
  // A blank cell ignores the number it is given and keeps reporting -1, the value that marks a
  // gap.
  EXPECT_EQ(b->PanelNum(), -1);
}

TEST_F(PanelFixture, MineSpriteComesFromTheUsersBoard) {
  std::string asked;
  // The provider writes into the local string by reference, so it may be called only while this
  // test body runs.
  Resources::RegisterSpriteProvider("Skin/Mine/", [&](const std::string& path) {
    asked = path;
    auto s = std::make_shared<Sprite>();
    s->path = path;
    return std::shared_ptr<const Sprite>(s);
  });
  Board::currentBoardIDSource = [] { return 2; };
  GridPanel* p = MakeGrid();
  p->SetPanelNum(0);
  EXPECT_EQ(asked, "Skin/Mine/Garnet");
  ASSERT_TRUE(p->mineImage->sprite);
  Board::ResetForTests();
  Resources::ResetForTests();
}

TEST_F(PanelFixture, EdgeStripsAndCornerRules) {
  GridPanel* p = MakeGrid();
  // With both flags off the strip overhangs the 125-wide cell by 5 on both sides, from -5 to 130.
  // The second argument drops the right overhang (-5 to 125), the third the left one (0 to 130).
  p->SetActiveUppderEdge(true, false, false);
  EXPECT_EQ(StripRect(p->upperEdge), (Rect{-5, 125, 135, 20}));
  p->SetActiveUppderEdge(true, true, false);
  EXPECT_EQ(StripRect(p->upperEdge), (Rect{-5, 125, 130, 20}));
  p->SetActiveUppderEdge(false, false, true);
  EXPECT_FALSE(p->upperEdge->GetNode()->ActiveSelf());
  // The strip is resized even while it is switched off.
  EXPECT_EQ(StripRect(p->upperEdge), (Rect{0, 125, 130, 20}));

  p->SetActiveLowerEdge(true, false, false);
  EXPECT_EQ(StripRect(p->lowerEdge), (Rect{-5, -5, 135, 5}));
  p->SetActiveLowerEdge(true, false, true);
  EXPECT_EQ(StripRect(p->lowerEdge), (Rect{0, -5, 130, 5}));

  p->SetActiveRightEdge(true);
  // Side strips span just the cell's height, 0 to 125; the corners belong to the upper and lower
  // strips.
  EXPECT_EQ(StripRect(p->rightEdge), (Rect{125, 0, 5, 125}));
  p->SetActiveLeftEdge(true);
  EXPECT_EQ(StripRect(p->leftEdge), (Rect{-5, 0, 5, 125}));
  EXPECT_TRUE(p->leftEdge->GetNode()->ActiveSelf());
}

TEST_F(PanelFixture, ColoursFromTheBoard) {
  GridPanel* p = MakeGrid();
  p->SetColor(3);
  ExpectColor(p->panelNumLabel->color, 0x040000, 1);
  ExpectColor(p->upperEdge->color, 0xEA113F, 1);
  ExpectColor(p->leftEdge->color, 0xEA113F, 1);
  ExpectColor(p->cellImage->color, 0xEF9E9E, 1);
  p->SetColor(42);
  ExpectColor(p->cellImage->color, 0xCAF2E7, 1);
}

}  // namespace
