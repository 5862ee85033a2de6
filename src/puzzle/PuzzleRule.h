#pragma once
// The placement rule shared by the solver, the field and the tools: a piece
// may lie only inside the table, on playable cells, where every numbered cell
// under it shows the same number n and it covers exactly n mines.

#include <vector>

#include "puzzle/Answer.h"
#include "puzzle/Piece.h"
#include "puzzle/Table.h"

// The rule over the cells under one piece, fed one cell value at a time.
class NumberRule {
 public:
  // False as soon as the cells break the rule (a gap, or two numbers).
  bool Add(int value) {
    if (value < 0) return false;
    if (value == 0) {
      ++mines_;
    } else if (number_ == 0) {
      number_ = value;
    } else if (value != number_) {
      return false;
    }
    return true;
  }
  // After the last cell: a number was seen and the mines match it.
  bool Holds() const { return number_ != 0 && mines_ == number_; }

 private:
  int mines_ = 0;
  int number_ = 0;
};

// Table cells (row, column) covered by `piece` turned by `direction` with its
// root on [rootRow, rootCol], in the piece's cell order.
std::vector<Cell> CoveredCells(const Piece& piece, int direction, int rootRow, int rootCol);

// Whether that placement obeys the rule on `stageWithMines` (-1 gap, 0 mine,
// n >= 1 number). Other pieces are not considered.
bool IsLegalPlacement(const IntTable& stageWithMines, const Piece& piece, int direction, int rootRow, int rootCol);

// Whether `placement` (one entry per piece of `pieces`, in list order; an
// unused piece is Answer's (0, -1, -1)) solves the puzzle: every placed piece
// obeys the rule, no two overlap, and every playable cell is covered.
bool IsSolution(const IntTable& stageWithMines, const PieceList& pieces, const std::vector<Answer>& placement);
