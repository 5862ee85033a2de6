/*
 * Checks the data that describes a puzzle and carries it between places: the puzzle itself, the
 * record of used pieces, the parameter package, the flattened answer map and the JSON form. A
 * small 2 x 2 puzzle serves as common input. Its pieces are the shared catalogue instances, so
 * answers written through it outlive a test unless they are reset. Several tests depend on that
 * sharing to show which objects are copied and which are not.
 */
#include <gtest/gtest.h>

#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleDataToSend.h"
#include "puzzle/PuzzlePackage.h"
#include "puzzle/SerializableAnswerMap.h"
#include "puzzle/UsedBlocks.h"

namespace {

// All four cells are playable, with mines (0) on one diagonal and the number 1 on the other. The
// piece list points at catalogue instances, so two puzzles made here share their pieces and the
// answers on them.
PuzzleDataPtr SmallPuzzle() {
  auto panel = std::make_shared<BoolTable>(2, 2, true);
  auto mines = std::make_shared<IntTable>(2, 2, 1);
  (*mines)(0, 0) = 0;
  (*mines)(1, 1) = 0;
  return std::make_shared<PuzzleData>(panel, mines,
                                      PieceList{SharedCataloguePiece(PieceType::Piece2), SharedCataloguePiece(PieceType::Piece4O)});
}

}  // namespace

TEST(PuzzleData, CopyKeepsItsAnswersWhenTheCatalogueIsRewritten) {
  auto puzzle = SmallPuzzle();
  EXPECT_EQ(puzzle->RowCount, 2);
  EXPECT_EQ(puzzle->ColCount, 2);
  Const::Piece2.ResetAnswers();
  Const::Piece2.AddAnswer(Answer(0, 0, 0));
  // The copy is taken between two rewrites of the shared piece, so it must keep the first answer
  // while the source puzzle follows the second.
  PuzzleData copy(*puzzle);
  // A later generation rewrites the shared instance.
  Const::Piece2.ResetAnswers();
  Const::Piece2.AddAnswer(Answer(2, 1, 1));

  // These compare pointers: the copy shares the tables with its source, and only the pieces are
  // duplicated.
  EXPECT_EQ(copy.PanelTypeTable, puzzle->PanelTypeTable);
  EXPECT_EQ(copy.BombDistributionTable, puzzle->BombDistributionTable);
  ASSERT_EQ(copy.PiecePackage.size(), 2u);
  EXPECT_NE(copy.PiecePackage[0].get(), &Const::Piece2);
  ASSERT_EQ(copy.PiecePackage[0]->Answers.size(), 1u);
  EXPECT_EQ(copy.PiecePackage[0]->Answers[0], Answer(0, 0, 0));
  // The puzzle that holds the catalogue instances sees the rewrite.
  EXPECT_EQ(puzzle->PiecePackage[0]->Answers[0], Answer(2, 1, 1));
  // Clears the shared instance so that the answer does not leak into later tests.
  Const::Piece2.ResetAnswers();
}

TEST(PuzzleData, CurrentPuzzleStateIsPlainAssignment) {
  PuzzleData::ResetForTests();
  EXPECT_EQ(PuzzleData::CurrentPuzzleData, nullptr);
  auto a = SmallPuzzle();
  auto b = SmallPuzzle();
  PuzzleData::SetPuzzlePackage({a, b});
  PuzzleData::SetSuddenDeathPuzzle(b);
  // The current puzzle is the very object from the package, here b, so the pointer comparisons
  // below hold without copying.
  PuzzleData::SetCurrentPuzzle(PuzzleData::CurrentPuzzlePackage[1]);
  EXPECT_EQ(PuzzleData::CurrentPuzzleData, b);
  EXPECT_EQ(PuzzleData::SuddenDeathPuzzleData, b);
  PuzzleData::ResetForTests();
  EXPECT_TRUE(PuzzleData::CurrentPuzzlePackage.empty());
}

TEST(UsedBlocks, KeepsEachPlacedPieceOnceInPlacementOrder) {
  UsedBlocks::Initialize();
  UsedBlocks::AddUsedBlock(3);
  UsedBlocks::AddUsedBlock(1);
  UsedBlocks::AddUsedBlock(3);   // already there
  UsedBlocks::AddUsedBlock(-1);  // not a piece
  UsedBlocks::RemoveUsedBlock(7);  // never added
  EXPECT_EQ(UsedBlocks::MyUsedBlocksList, (std::vector<int>{3, 1}));
  // Removing a piece forgets its place: 3, 1 becomes 1, and adding 3 again puts it at the end,
  // giving 1, 3.
  UsedBlocks::RemoveUsedBlock(3);
  UsedBlocks::AddUsedBlock(3);
  EXPECT_EQ(UsedBlocks::MyUsedBlocksList, (std::vector<int>{1, 3}));

  const int reported[] = {2, 0};
  // The report replaces the opponent's whole list in the reported order, so an empty report clears
  // it.
  UsedBlocks::UpdateOpponentUsedBlockList(reported);
  EXPECT_EQ(UsedBlocks::OpponentUsedBlocksList, (std::vector<int>{2, 0}));
  UsedBlocks::UpdateOpponentUsedBlockList({});
  EXPECT_TRUE(UsedBlocks::OpponentUsedBlocksList.empty());
  UsedBlocks::Initialize();
  EXPECT_TRUE(UsedBlocks::MyUsedBlocksList.empty());
}

TEST(PuzzlePackage, SuddenDeathParameterComesLastWithoutChangingTheMainList) {
  const PuzzleParameter main[] = {{8, 8, 3, 3, 5, 2, 0}, {8, 8, 4, 3, 5, 2, 1}};
  PuzzlePackage package(PuzzleParameter(8, 8, 5, 3, 5, 2, 1), main);
  // The result is a list of its own: the extra entry lands at index 2 while the package still
  // holds two main parameters.
  auto all = package.MainAndSuddenDeathParameters();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].PieceNumber, 5);
  EXPECT_EQ(all[0], main[0]);
  EXPECT_EQ(package.PuzzleParameters.size(), 2u);
}

TEST(SerializableAnswerMap, FlattensRowByRowAndRebuildsTheSameTable) {
  // Six rows by five columns, since a square table would hide a mix-up of the two sizes. The fill
  // cycles through -1 to 2, which covers gaps as well as numbers.
  IntTable map(6, 5, -1);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 5; ++j) map(i, j) = (i * 5 + j) % 4 - 1;
  auto flat = SerializableAnswerMap::FromTable(map);
  EXPECT_EQ(flat.colCount, 5);
  ASSERT_EQ(flat.linerAnswerMap.size(), 30u);
  // The flat index is row times column count plus column: 1 * 5 + 2 = 7.
  EXPECT_EQ(flat.linerAnswerMap[7], map(1, 2));
  EXPECT_EQ(flat.ToTable(), map);

  // With a column count of 0 no row length can be worked out, so the three entries are dropped and
  // an empty table comes back.
  SerializableAnswerMap broken{0, {1, 2, 3}};
  EXPECT_EQ(broken.ToTable().Rows(), 0);
}

TEST(PuzzleDataToSend, JsonHasTheSixMembersInOrderAndRoundTrips) {
  auto puzzle = SmallPuzzle();
  // These writes go to the catalogue instances behind the puzzle, which is why the test resets
  // both at its end.
  puzzle->PiecePackage[1]->ResetAnswers();
  puzzle->PiecePackage[1]->AddAnswer(Answer(0, 0, 0));
  puzzle->PiecePackage[0]->ResetAnswers();
  puzzle->PiecePackage[0]->AddAnswer(Answer());
  auto flat = PuzzleDataToSend::FromPuzzle(*puzzle);
  std::string json = flat.ToJson();
  // The text is compared whole, so member names, order and spacing are all fixed. Tables are
  // written row by row, pieces by type number (Piece4O is 6), and answers as three numbers per
  // piece; the unused one becomes 0, -1, -1.
  EXPECT_EQ(json,
            "{\"maxRow\":2,\"maxCol\":2,\"panelTypeArray\":[true,true,true,true],"
            "\"mineDistributionArray\":[0,1,1,0],\"pieceNumberArray\":[0,6],\"answersArray\":[0,-1,-1,0,0,0]}");
  auto back = PuzzleDataToSend::FromJson(json).ToPuzzle();
  EXPECT_EQ(*back->BombDistributionTable, *puzzle->BombDistributionTable);
  EXPECT_EQ(*back->PanelTypeTable, *puzzle->PanelTypeTable);
  EXPECT_EQ(back->PiecePackage[1]->Answers[0], Answer(0, 0, 0));
  Const::Piece2.ResetAnswers();
  Const::Piece4O.ResetAnswers();
}

TEST(PuzzleDataToSend, RefusesTextsThatAreNotAPuzzle) {
  // The members lack their braces so that cases can append further members before closing the
  // object.
  const std::string ok2x2 =
      R"("maxRow":2,"maxCol":2,"panelTypeArray":[true,true,true,true],"mineDistributionArray":[0,1,1,0])";
  struct Case {
    std::string text;
    std::string mentions;
  };
  // Each text is paired with a fragment its error message must contain, so a case fails if the
  // text is refused for another reason. One entry lacks its closing brace on purpose and is
  // reported as broken JSON, before the length of its answers matters.
  const Case cases[] = {
      {"not json", "JSON"},
      {"[1,2]", "object"},
      {R"({"maxRow":2})", "maxCol"},
      {"{" + ok2x2 + "}", "pieceNumberArray"},
      {R"({"maxRow":"2","maxCol":2,"panelTypeArray":[],"mineDistributionArray":[],"pieceNumberArray":[]})", "integer"},
      {R"({"maxRow":2,"maxCol":2,"panelTypeArray":[true,true,true],"mineDistributionArray":[0,1,1,0],"pieceNumberArray":[0]})", "panelTypeArray"},
      {R"({"maxRow":9,"maxCol":2,"panelTypeArray":[],"mineDistributionArray":[],"pieceNumberArray":[]})", "8 x 8"},
      {R"({"maxRow":2,"maxCol":2,"panelTypeArray":[true,true,true,true],"mineDistributionArray":[0,1,1,-2],"pieceNumberArray":[0]})", "below -1"},
      {R"({"maxRow":2,"maxCol":2,"panelTypeArray":[true,true,true,false],"mineDistributionArray":[0,1,1,0],"pieceNumberArray":[0]})", "playable"},
      {R"({"maxRow":2,"maxCol":2,"panelTypeArray":[1,1,1,1],"mineDistributionArray":[0,1,1,0],"pieceNumberArray":[0]})", "boolean"},
      {"{" + ok2x2 + R"(,"pieceNumberArray":[88]})", "unknown piece"},
      {"{" + ok2x2 + R"(,"pieceNumberArray":[0,0]})", "twice"},
      {"{" + ok2x2 + R"(,"pieceNumberArray":[0],"answersArray":[0,0])", "JSON"},
      {"{" + ok2x2 + R"(,"pieceNumberArray":[0],"answersArray":[0,0]})", "three per piece"},
      {"{" + ok2x2 + R"(,"pieceNumberArray":[0],"answersArray":[0,1,1]})", "does not fit"},
      {"{" + ok2x2 + R"(,"pieceNumberArray":[0],"answersArray":[7,0,0]})", "does not fit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // With false, answers may be left out but are still checked when present, as the last cases
      // show.
      PuzzleDataToSend::FromJson(c.text, false);
      ADD_FAILURE() << "accepted";
    } catch (const PuzzleFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
  // The same text without answers is refused when they are required and accepted when they are
  // not.
  EXPECT_THROW(PuzzleDataToSend::FromJson("{" + ok2x2 + R"(,"pieceNumberArray":[0]})", true), PuzzleFormatError);
  EXPECT_NO_THROW(PuzzleDataToSend::FromJson("{" + ok2x2 + R"(,"pieceNumberArray":[0]})", false));
}
