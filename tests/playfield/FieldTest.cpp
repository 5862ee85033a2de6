// The field: layout of cells and filler cells, edge tests, clear judgement,
// answer display, return to the stock, opponent pieces, development aids and
// static copies.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/LayoutGroup.h"
#include "playfield/GridPanel.h"
#include "PlayfieldFixture.h"
#include "puzzle/PuzzleRule.h"

namespace {

using FieldTest = PlayfieldFixture;

// Builds a table without gaps in which the cells all carry the number 1: FullRows(2, 3) gives
// "111" twice.
std::vector<std::string> FullRows(int rows, int cols) {
  std::vector<std::string> out(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(cols), '1'));
  return out;
}

TEST_F(FieldTest, PaddingAndOffsetCentreEveryColumnCount) {
  for (int cols = 1; cols <= 8; ++cols) {
    SCOPED_TRACE(cols);
    Install(FullRows(3, cols), {PieceType::Piece2});
    // Fillers bring a row up to 8 columns. With 3 columns there are 2 on the left and 3 on the
    // right, so the playable cells sit half a cell left of the middle; moving the field by 62.5
    // corrects that. Even counts split equally and need no shift.
    const int pad = (8 - cols) / 2;
    EXPECT_EQ(static_cast<int>(field->paddingPanelList.size()), 3 * (8 - cols));
    EXPECT_FLOAT_EQ(field->Field->LocalPosition().x, cols % 2 == 1 ? 62.5f : 0.0f);
    EXPECT_FLOAT_EQ(field->Field->LocalPosition().y, 150.0f);
    // Cells in display order: fillers left, the row's cells, fillers right.
    std::vector<Node*> shown;
    // Cells of the previous pass are still children until a frame has run, but they are already
    // inactive, so this filter leaves just the current puzzle's cells.
    for (auto& child : field->Field->Children())
      if (child->ActiveSelf()) shown.push_back(child.get());
    // Three rows of 8, whatever the number of playable columns.
    ASSERT_EQ(shown.size(), 24u);
    EXPECT_EQ(shown[static_cast<std::size_t>(pad)], field->PanelAt(0, 0)->GetNode());
    // Index 8 starts the second row. With 3 columns this is 8 + 2 + 3 - 1 = 12, the last playable
    // cell of that row.
    EXPECT_EQ(shown[static_cast<std::size_t>(8 + pad + cols - 1)], field->PanelAt(1, cols - 1)->GetNode());
    // The playable columns are centred on the field's axis, 125 apart.
    float sum = 0;
    for (int c = 0; c < cols; ++c) sum += CellCenter(c, 0).x;
    EXPECT_NEAR(sum / cols, 0.0f, 1e-3);
    if (cols > 1) {
      EXPECT_NEAR(CellCenter(1, 0).x - CellCenter(0, 0).x, 125.0f, 1e-3);
    }
    EXPECT_NEAR(CellCenter(0, 0).y - CellCenter(0, 1).y, 125.0f, 1e-3);
    // The top edge lies 500 above the field's centre at 150, and the first row's centre is half a
    // cell below it, at 587.5.
    EXPECT_NEAR(CellCenter(0, 0).y, 150.0f + 500 - 62.5f, 1e-3);
  }
}

TEST_F(FieldTest, AccessorsWithoutPuzzle) {
  EXPECT_EQ(field->RowCount(), -1);
  EXPECT_EQ(field->ColCount(), -1);
  // Without a puzzle the tables are one-cell placeholders, so reading (0, 0) still works: false
  // for the type and -1 for the number.
  EXPECT_EQ(field->PanelTypeTable().Rows(), 1);
  EXPECT_FALSE(field->PanelTypeTable()(0, 0));
  EXPECT_EQ(field->BombDistributionTable()(0, 0), -1);
  field->CreateField();
  EXPECT_FLOAT_EQ(field->Field->LocalPosition().x, 62.5f);
  EXPECT_TRUE(field->paddingPanelList.empty());
  // Having no puzzle does not count as cleared, unlike a puzzle made only of gaps.
  EXPECT_FALSE(field->IsCleared());
  // The development aids have nothing to show and report nothing.
  StageManager::isDevelopEnvironment = [] { return true; };
  backend.RunFrames(*engine, 1);
  field->debugButton->Press();
  // This runs past the one-second delay before a judgement, so a late report to the controller
  // would be noticed.
  backend.RunSeconds(*engine, 1.5);
  EXPECT_EQ(controller->solved, 0);
  EXPECT_TRUE(field->debugButton->interactable);
}

TEST_F(FieldTest, CellsAndEdgesFollowTheTable) {
  // Row 0: gap, cell, cell; row 1: cell, cell, gap.
  Install({".1M", "M1."}, {PieceType::Piece2});
  // PanelAt takes the row first, while the edge and diagonal tests below take the column first:
  // PanelAt(0, 1) and IsUpperGridPanel(1, 0) mean the same cell.
  EXPECT_EQ(field->PanelAt(0, 0)->PanelNum(), -1);
  EXPECT_EQ(dynamic_cast<GridPanel*>(field->PanelAt(0, 0)), nullptr);
  auto* g01 = dynamic_cast<GridPanel*>(field->PanelAt(0, 1));
  auto* g02 = dynamic_cast<GridPanel*>(field->PanelAt(0, 2));
  auto* g10 = dynamic_cast<GridPanel*>(field->PanelAt(1, 0));
  auto* g11 = dynamic_cast<GridPanel*>(field->PanelAt(1, 1));
  // Stops here if a cell has the wrong type, since the pointers are dereferenced below.
  ASSERT_TRUE(g01 && g02 && g10 && g11);
  EXPECT_EQ(g01->PanelNum(), 1);
  EXPECT_EQ(g02->PanelNum(), 0);

  // Row 0 always has its top strip; a gap on the left gives a left strip.
  EXPECT_TRUE(field->IsUpperGridPanel(1, 0));
  EXPECT_TRUE(g01->upperEdge->GetNode()->ActiveSelf());
  EXPECT_TRUE(field->IsLeftGridPanel(1, 0));
  EXPECT_TRUE(g01->leftEdge->GetNode()->ActiveSelf());
  // The edge tests answer true where a strip is needed, that is where the neighbour is a gap or
  // outside the field. Here [1,1] lies below, so there is no strip.
  EXPECT_FALSE(field->IsLowerGridPanel(1, 0));
  EXPECT_FALSE(g01->lowerEdge->GetNode()->ActiveSelf());
  EXPECT_FALSE(field->IsRightGridPanel(1, 0));
  EXPECT_TRUE(field->IsRightGridPanel(2, 0));
  EXPECT_TRUE(field->IsLowerGridPanel(2, 0));  // gap below
  EXPECT_TRUE(field->IsUpperGridPanel(0, 1));  // gap above
  EXPECT_TRUE(field->IsLeftGridPanel(0, 1));   // field border
  EXPECT_TRUE(field->IsRightGridPanel(1, 1));  // gap on the right
  EXPECT_TRUE(field->IsLowerGridPanel(1, 1));  // last row

  // Diagonals.
  EXPECT_TRUE(field->IsUpperRightGridPanelExist(0, 1));   // [0,1] playable
  // The diagonal tests have the opposite sense: true means a playable cell exists there. Gaps and
  // positions outside the table both give false.
  EXPECT_FALSE(field->IsUpperLeftGridPanelExist(1, 1));   // [0,0] gap
  EXPECT_TRUE(field->IsLowerLeftGridPanelExist(1, 0));    // [1,0] playable
  EXPECT_TRUE(field->IsLowerLeftGridPanelExist(2, 0));    // [1,1] playable
  EXPECT_FALSE(field->IsLowerRightGridPanelExist(2, 0));  // last column
  EXPECT_FALSE(field->IsUpperLeftGridPanelExist(0, 1));   // first column
  EXPECT_FALSE(field->IsLowerRightGridPanelExist(0, 1));  // last row
  // [0,2]'s lower strip stops short on the left where [1,1] is playable.
  Rect lower = g02->lowerEdge->GetNode()->GetRect();
  // 125 for the cell plus 5 for the right overhang; without the diagonal neighbour it would be
  // 135.
  EXPECT_FLOAT_EQ(lower.width, 130.0f);
}

TEST_F(FieldTest, IsClearedNeedsEveryPlayableCell) {
  Install({"...", "..."}, {PieceType::Piece2});
  // With no playable cell there is nothing left to cover, so the field counts as cleared.
  EXPECT_TRUE(field->IsCleared());
  Install({"1.", "M."}, {PieceType::Piece2});
  EXPECT_FALSE(field->IsCleared());
  field->UsedPanelTable(0, 0) = true;
  EXPECT_FALSE(field->IsCleared());
  // The last open cell is a mine, which shows that mines have to be covered like numbered cells.
  field->UsedPanelTable(1, 0) = true;
  EXPECT_TRUE(field->IsCleared());
}

TEST_F(FieldTest, RebuildingReplacesThePreviousPuzzle) {
  Install(FullRows(4, 4), {PieceType::Piece2, PieceType::Piece3A, PieceType::Piece4O});
  // The lists are replaced within Install itself, so the sizes are right before a frame has run.
  // The old nodes are merely inactive until the next frame removes them, hence the two different
  // counts of children below.
  EXPECT_EQ(StageManager::blockList.size(), 3u);
  Install(FullRows(2, 8), {PieceType::Piece5X});
  EXPECT_EQ(StageManager::blockList.size(), 1u);
  EXPECT_EQ(field->BlockStockAreasList.size(), 1u);
  int activeCells = 0;
  for (auto& child : field->Field->Children()) activeCells += child->ActiveSelf() ? 1 : 0;
  EXPECT_EQ(activeCells, 16);
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(field->Field->ChildCount(), 16);  // the old cells are gone
  EXPECT_EQ(field->BlockStockAreas->ChildCount(), 1);
  EXPECT_EQ(BlockAt(0)->pieceType, PieceType::Piece5X);
  // Piece ids start again at 0 for the new puzzle.
  EXPECT_EQ(BlockAt(0)->pieceID, 0);
}

// A generated stage with at least two answers and a decoy.
PuzzleDataPtr GeneratedStage() { return SoloPlayDataBase::GenerateStagePuzzle(6, 202612); }

// Collects the cells a piece covers at its current position and rotation. A set is used so that
// the order of the piece's children does not matter in the comparison.
std::set<std::pair<int, int>> CellsOf(const Block* b) {
  std::set<std::pair<int, int>> out;
  for (int i = 0; i < static_cast<int>(b->BlockChildren.size()); ++i)
    out.insert(b->CalculatePositionOfChildrenBlock(b->position.first, b->position.second, i));
  return out;
}

TEST_F(FieldTest, AnswerDisplayCyclesAndSendsUnusedPiecesBack) {
  auto puzzle = GeneratedStage();
  const auto answers = puzzle->PiecePackage[0]->Answers.size();
  ASSERT_GE(answers, 2u);
  Install(puzzle);
  // One pass more than there are answers, to see the display wrap round. With 2 answers the passes
  // show 0, 1 and 0 again.
  for (std::size_t k = 0; k < answers + 1; ++k) {
    SCOPED_TRACE(k);
    const std::size_t j = k % answers;
    field->MoveBlocksToAnswerPosition();
    backend.RunSeconds(*engine, 1.2);
    EXPECT_TRUE(field->IsCleared());
    for (std::size_t i = 0; i < puzzle->PiecePackage.size(); ++i) {
      Block* b = BlockAt(static_cast<int>(i));
      const Answer& a = puzzle->PiecePackage[i]->Answers[j];
      // The counter keeps rising and is not wrapped: after the third pass it is 3, although answer
      // 0 is shown.
      EXPECT_EQ(b->answerIndex, static_cast<int>(k + 1));
      // A piece that this answer does not need must be back in the stock even if the previous
      // answer had placed it: off the table, at its starting point and at stock size.
      if (a.IsUnused()) {
        EXPECT_FALSE(b->isPlacedOnField);
        EXPECT_EQ(b->position.first, Block::NotOnField);
        EXPECT_NEAR((b->GetNode()->LocalPosition() - b->initPos).Length(), 0.0f, 0.01f);
        EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, Block::StockScale);
        continue;
      }
      ASSERT_TRUE(b->isPlacedOnField);
      // In an answer y is the column and x the row. CellCenter takes the column first and is given
      // a.y first below, so the piece's position is a (column, row) pair too.
      EXPECT_EQ(b->position, std::make_pair(a.y, a.x));
      // Directions count from 1 and quarter turns from 0: direction 1 gives (1 + 3) % 4 = 0,
      // direction 4 gives 3.
      EXPECT_EQ(b->degree, (a.direction + 3) % 4);
      // The shown cells are exactly the answer's table cells.
      std::set<std::pair<int, int>> want;
      // The wanted cells come from the puzzle rules rather than from the block, so a mistake in
      // the block's own rotation cannot hide itself.
      for (Cell rc : CoveredCells(*puzzle->PiecePackage[i], a.direction, a.x, a.y)) want.insert({rc.y, rc.x});
      EXPECT_EQ(CellsOf(b), want);
      EXPECT_NEAR((Grip(b) - CellCenter(a.y, a.x)).Length(), 0.0f, 0.01f);
      // Adding 360 before the remainder folds a negative angle into range: -90 becomes 270, the
      // same as three quarter turns.
      EXPECT_NEAR(std::fmod(b->GetNode()->LocalRotation() + 360.0f, 360.0f), b->degree * 90.0f, 0.01f);
      EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, 1.0f);
    }
  }
}

TEST_F(FieldTest, MoveAllBlocksToInitialPositionClearsAtOnce) {
  Install(GeneratedStage());
  field->MoveBlocksToAnswerPosition();
  backend.RunSeconds(*engine, 1.2);
  // Cells must be occupied first, otherwise the zero counts below would prove nothing.
  ASSERT_GT(UsedCount(), 0);
  field->MoveAllBlocksToInitialPosition();
  EXPECT_EQ(UsedCount(), 0);  // before any animation frame
  backend.RunFrames(*engine, 3);
  // Checked again while the pieces are still travelling, so that the running animation does not
  // mark cells as used once more.
  EXPECT_EQ(UsedCount(), 0);
  Block* b = BlockAt(0);
  // The flag is set while a piece moves and changes size, and it has to be off again once the
  // return has ended. The piece counts as off the field from the start, not on arrival.
  EXPECT_TRUE(b->isChangeScaleInterval);
  EXPECT_FALSE(b->isPlacedOnField);
  backend.RunSeconds(*engine, 0.6);
  for (Block* each : StageManager::blockList) {
    EXPECT_EQ(each->position.first, Block::NotOnField);
    EXPECT_FALSE(each->isChangeScaleInterval);
    EXPECT_NEAR((each->GetNode()->LocalPosition() - each->initPos).Length(), 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(each->GetNode()->LocalScale().x, Block::StockScale);
  }
  // The touch area is widened again for the slot.
  EXPECT_GT(b->touchArea->GetNode()->SizeDelta().x, 0.0f);
}

TEST_F(FieldTest, OpponentPiecesReactToTheOpponentList) {
  Install(FullRows(3, 3), {PieceType::Piece2, PieceType::Piece3A, PieceType::Piece4O}, true);
  ASSERT_EQ(field->OpponentBlockList.size(), 3u);
  Block* b1 = field->OpponentBlockList[1];
  EXPECT_FALSE(b1->isClickAndDragTarget);
  EXPECT_FLOAT_EQ(b1->GetNode()->LocalScale().x, Block::StockScale);
  // The colours are applied by the per-frame update, so one frame has to pass before alpha is
  // read: 0.1 for a piece not yet used and 0.6 for a used one.
  backend.RunFrames(*engine, 1);
  EXPECT_NEAR(b1->Ominos[0]->color.a, 0.1f, 1e-4);
  const float restY = b1->GetNode()->LocalPosition().y;

  // The number in the list selects the opponent piece with that index; its neighbours 0 and 2 must
  // stay unchanged.
  UsedBlocks::UpdateOpponentUsedBlockList(std::vector<int>{1});
  backend.RunFrames(*engine, 1);
  EXPECT_TRUE(b1->IsUsedOpponentPiece);
  EXPECT_FALSE(field->OpponentBlockList[0]->IsUsedOpponentPiece);
  EXPECT_NEAR(b1->Ominos[0]->color.a, 0.6f, 1e-4);
  EXPECT_NEAR(field->OpponentBlockList[2]->Ominos[0]->color.a, 0.1f, 1e-4);
  backend.RunSeconds(*engine, 0.3);
  EXPECT_GT(b1->GetNode()->LocalPosition().y, restY + 100);  // in the air
  // 2.5 seconds after the update in total, long enough for the hop to end where it began.
  backend.RunSeconds(*engine, 2.2);
  EXPECT_NEAR(b1->GetNode()->LocalPosition().y, restY, 0.5f);  // landed

  UsedBlocks::UpdateOpponentUsedBlockList(std::vector<int>{});
  backend.RunFrames(*engine, 1);
  EXPECT_FALSE(b1->IsUsedOpponentPiece);
  EXPECT_NEAR(b1->Ominos[0]->color.a, 0.1f, 1e-4);
  // Piece 1 had left the list in between, so its return starts a new hop. Piece 2 is added at the
  // same time, to check that several entries are handled together.
  UsedBlocks::UpdateOpponentUsedBlockList(std::vector<int>{1, 2});
  backend.RunSeconds(*engine, 0.3);
  EXPECT_GT(b1->GetNode()->LocalPosition().y, restY + 100);  // hops again
  EXPECT_TRUE(field->OpponentBlockList[2]->IsUsedOpponentPiece);

  // Opponent pieces never react to touches.
  Vec2 at = Grip(field->OpponentBlockList[0]);
  // A full drag from the piece to the field; the counters stay at zero, so neither a drag nor a
  // click was reported.
  backend.DragFromTo(*engine, at, CellCenter(0, 1), 5);
  EXPECT_EQ(drags, 0);
  EXPECT_EQ(clicks, 0);
}

TEST_F(FieldTest, DevelopmentAidsOnlyOutsideProduction) {
  Install(GeneratedStage());
  backend.PressKey(*engine, Key::Space);
  ASSERT_TRUE(field->debugButton);
  EXPECT_FALSE(field->debugButton->GetNode()->ActiveSelf());  // not shown in a release build
  // Press is called directly on the hidden button, so hiding it is not enough: the action itself
  // must also do nothing in production.
  field->debugButton->Press();
  backend.RunSeconds(*engine, 1.5);
  EXPECT_EQ(UsedCount(), 0);
  EXPECT_FALSE(field->isInterval);
  EXPECT_EQ(controller->solved, 0);

  StageManager::isDevelopEnvironment = [] { return true; };
  // The environment is asked again during the frame update, so the button appears one frame after
  // the source changes.
  backend.RunFrames(*engine, 1);
  ASSERT_TRUE(field->debugButton->GetNode()->ActiveSelf());
  field->debugButton->Press();
  // The lock is set inside Press, not in a later frame, which is what makes the immediate second
  // press harmless: the answer counter stays at 1.
  EXPECT_TRUE(field->isInterval);
  EXPECT_FALSE(field->debugButton->interactable);
  field->debugButton->Press();  // ignored while the display runs
  EXPECT_EQ(BlockAt(0)->answerIndex, 1);
  // The two waits sit on either side of the one-second judgement: nothing at 0.9 seconds, exactly
  // one report by 1.1.
  backend.RunSeconds(*engine, 0.9);
  EXPECT_EQ(controller->solved, 0);
  backend.RunSeconds(*engine, 0.2);
  EXPECT_EQ(controller->solved, 1);  // judged one second later
  EXPECT_FALSE(field->isInterval);
  EXPECT_TRUE(field->debugButton->interactable);

  // Holding space shows the next answer each time the display ends.
  backend.Inject(InputEvent::KeyEvent(InputEvent::Type::KeyDown, Key::Space));
  backend.RunFrames(*engine, 2);
  EXPECT_EQ(BlockAt(0)->answerIndex, 2);
  // The second display ends within this time, and the key that is still down starts the third
  // without a new key event.
  backend.RunSeconds(*engine, 1.1);
  EXPECT_EQ(BlockAt(0)->answerIndex, 3);
  backend.Inject(InputEvent::KeyEvent(InputEvent::Type::KeyUp, Key::Space));
  // The third display runs to its end, and with the key released no fourth one follows.
  backend.RunSeconds(*engine, 1.5);
  EXPECT_EQ(BlockAt(0)->answerIndex, 3);
}

TEST_F(FieldTest, StaticCopiesLeaveTheFieldAlone) {
  Install({"1M.", "M1M"}, {PieceType::Piece2, PieceType::Piece3B});
  Node* fieldCopy = engine->Root()->CreateChild("ShareField");
  fieldCopy->SetSizeDelta({375, 250});
  auto* layout = fieldCopy->AddComponent<GridLayout>();
  Node* stockCopy = engine->Root()->CreateChild("ShareStock");
  stockCopy->SetSizeDelta({400, 200});
  stockCopy->AddComponent<GridLayout>()->cellSize = {200, 200};
  const Vec2 fieldPos = field->Field->LocalPosition();
  // Marks a cell as used before copying, so that a copy which rebuilt the live table would be
  // caught below.
  field->UsedPanelTable(0, 0) = true;

  field->CreateField(fieldCopy);
  field->CreateBlocks(stockCopy);
  // Two rows of three cells. Children are laid out row by row, so index 2 is the gap ending the
  // first row and index 4 the middle of the second.
  EXPECT_EQ(fieldCopy->ChildCount(), 6);  // no filler cells
  EXPECT_EQ(layout->ColumnCount(), 3);
  EXPECT_EQ(fieldCopy->Child(0)->GetComponent<BasePanel>()->PanelNum(), 1);
  EXPECT_EQ(fieldCopy->Child(2)->GetComponent<BasePanel>()->PanelNum(), -1);
  EXPECT_EQ(fieldCopy->Child(4)->GetComponent<BasePanel>()->PanelNum(), 1);
  // Building into another node leaves out the centring of the real field.
  EXPECT_EQ(field->Field->LocalPosition(), fieldPos);
  EXPECT_TRUE(field->UsedPanelTable(0, 0));
  // The copied pieces go into their own list and cannot be dragged; the stage's list still holds
  // the two live pieces.
  EXPECT_EQ(StageManager::blockList.size(), 2u);
  ASSERT_EQ(field->copiedBlockList.size(), 2u);
  EXPECT_FALSE(field->copiedBlockList[1]->isClickAndDragTarget);
  EXPECT_EQ(field->copiedBlockList[1]->pieceType, PieceType::Piece3B);
}

}  // namespace

namespace {

TEST_F(FieldTest, DestroyedPiecesLeaveEveryList) {
  Install(FullRows(2, 2), {PieceType::Piece2, PieceType::Piece3A}, true);
  Node* copy = engine->Root()->CreateChild("ShareStock");
  field->CreateBlocks(copy);
  ASSERT_EQ(field->OpponentBlockList.size(), 2u);
  field->OpponentBlockList[0]->GetNode()->Destroy();
  StageManager::blockList[1]->GetNode()->Destroy();
  // Destroying the parent has to take its pieces out of the copied list as well, although they
  // were not destroyed one by one.
  copy->Destroy();
  // An entry left behind for a destroyed opponent piece would be touched by the marking during
  // these frames.
  backend.RunFrames(*engine, 3);  // the field keeps marking the opponent's pieces
  EXPECT_EQ(field->OpponentBlockList.size(), 1u);
  EXPECT_EQ(StageManager::blockList.size(), 1u);
  EXPECT_TRUE(field->copiedBlockList.empty());
}

}  // namespace
