/*
 * Turns a piece, a rotation and a root into table cells, and feeds the values there to NumberRule.
 */
#include "puzzle/PuzzleRule.h"

std::vector<Cell> CoveredCells(const Piece& piece, int direction, int rootRow, int rootCol) {
  std::vector<Cell> cells;
  cells.reserve(piece.blocks.size());
  for (int m = 0; m < piece.blockNumber; ++m) {
    Cell d = piece.RotatedBlockPosition(m, direction);
    cells.push_back({rootRow + d.x, rootCol + d.y});
  }
  return cells;
}

bool IsLegalPlacement(const IntTable& stageWithMines, const Piece& piece, int direction, int rootRow, int rootCol) {
  NumberRule rule;
  for (int m = 0; m < piece.blockNumber; ++m) {
    Cell d = piece.RotatedBlockPosition(m, direction);
    int r = rootRow + d.x;
    int c = rootCol + d.y;
    // Contains comes first so that nothing outside the table is read. Values 0, 2, 2, 0 pass: the
    // number is 2 and two mines are covered.
    if (!stageWithMines.Contains(r, c) || !rule.Add(stageWithMines(r, c))) return false;
  }
  return rule.Holds();
}
