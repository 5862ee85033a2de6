// The player's board choice (boardID of the player's record) reaches the
// field: cells, mines, stock background and pieces; a screen's preview
// overrides it only while it is set; the skin art paths follow it too.

#include <gtest/gtest.h>

#include "engine/Image.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "playfield/Colors.h"
#include "playfield/GridPanel.h"
#include "PlayfieldFixture.h"

namespace {

void ExpectColor(Color c, const std::string& code, float alpha = 1) {
  Color want = Colors::ChangeColorCodeToColor(code);
  EXPECT_NEAR(c.r, want.r, 1e-4) << code;
  EXPECT_NEAR(c.g, want.g, 1e-4) << code;
  EXPECT_NEAR(c.b, want.b, 1e-4) << code;
  EXPECT_NEAR(c.a, alpha, 1e-4) << code;
}

struct PlayerBoard : PlayfieldFixture {
  std::vector<std::string> askedMines;
  void SetUp() override {
    PlayfieldFixture::SetUp();
    Resources::RegisterSpriteProvider("Skin/Mine/", [this](const std::string& path) {
      askedMines.push_back(path);
      auto s = std::make_shared<Sprite>();
      s->path = path;
      return std::shared_ptr<const Sprite>(s);
    });
  }
  void SignIn(int boardID) {
    User u;
    u.id = "me";
    u.boardID = boardID;
    User::Self = u;
  }
  void ExpectFieldOn(const Board& board) {
    auto* number = dynamic_cast<GridPanel*>(field->PanelAt(0, 1));
    ASSERT_TRUE(number);
    ExpectColor(number->cellImage->color, board.CellColor);
    ExpectColor(number->panelNumLabel->color, board.NumberColor);
    ExpectColor(number->upperEdge->color, board.EdgeColor);
    ExpectColor(field->BlockStockAreas->GetComponent<Image>()->color, board.BlockAreaColor);
    ExpectColor(BlockAt(0)->Ominos[0]->color, board.PieceColorCodeList[0], Colors::PieceOpacity);
  }
};

TEST_F(PlayerBoard, TheFieldFollowsThePlayersRecord) {
  // No record yet: the default board.
  Install({"01", "11"}, {PieceType::Piece2, PieceType::Piece2});
  ExpectFieldOn(Board::defaultBoard);
  EXPECT_EQ(askedMines.back(), "Skin/Mine/Default");

  SignIn(3);
  EXPECT_EQ(Board::CurrentBoardID(), 3);
  Install({"01", "11"}, {PieceType::Piece2, PieceType::Piece2});
  ExpectFieldOn(Board::juniperBoard);
  EXPECT_EQ(askedMines.back(), "Skin/Mine/Juniper");

  // A screen's preview wins while it is set, then the record rules again.
  Board::currentBoardIDSource = [] { return 1; };
  Install({"01", "11"}, {PieceType::Piece2, PieceType::Piece2});
  ExpectFieldOn(Board::duneBoard);
  Board::currentBoardIDSource = nullptr;
  Install({"01", "11"}, {PieceType::Piece2, PieceType::Piece2});
  ExpectFieldOn(Board::juniperBoard);
}

TEST(BoardSkin, ArtPathsFollowTheCurrentBoard) {
  Board::ResetForTests();
  User::ResetForTests();
  EXPECT_EQ(Board::CurrentSkinPath("Background"), "Skin/Background/Default");
  User u;
  u.boardID = 2;
  User::Self = u;
  EXPECT_EQ(Board::CurrentSkinPath("Cutin"), "Skin/Cutin/Garnet");
  EXPECT_EQ(Board::CurrentSkinPath("Mine"), "Skin/Mine/Garnet");
  EXPECT_EQ(Board::SkinPath("Mine", 9), "Skin/Mine/Default");
  User::ResetForTests();
}

}  // namespace
