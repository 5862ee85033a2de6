/*
 * Checks single placements and whole solutions against the number rule, turning each block offset
 * and adding the root. IsSolution marks cells only after the legality check, which keeps its table
 * writes in bounds.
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
    // Contains comes first so that the table is never read outside its bounds.
    if (!stageWithMines.Contains(r, c) || !rule.Add(stageWithMines(r, c))) return false;
  }
  // Cells 2, 0, 2, 0 hold; 2, 0, 2 fail with one mine, and mines alone fail for want of a number.
  return rule.Holds();
}

bool IsSolution(const IntTable& stageWithMines, const PieceList& pieces, const std::vector<Answer>& placement) {
  if (placement.size() != pieces.size()) return false;
  IntTable cover(stageWithMines.Rows(), stageWithMines.Cols(), 0);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Answer& a = placement[i];
    if (a.IsUnused()) {
      if (a.y != -1) return false;
      continue;
    }
    // A null piece is tolerated only when unused, because the calls below dereference it.
    if (!pieces[i] || a.direction < 0 || a.direction > 3) return false;
    if (!IsLegalPlacement(stageWithMines, *pieces[i], a.direction, a.x, a.y)) return false;
    for (Cell c : CoveredCells(*pieces[i], a.direction, a.x, a.y)) {
      if (cover(c.x, c.y) != 0) return false;  // inside the table: the placement is legal
      cover(c.x, c.y) = 1;
    }
  }
  // Mines need cover as well as numbers; only gaps are exempt.
  for (int r = 0; r < stageWithMines.Rows(); ++r)
    for (int c = 0; c < stageWithMines.Cols(); ++c)
      if (stageWithMines(r, c) >= 0 && cover(r, c) == 0) return false;
  return true;
}
