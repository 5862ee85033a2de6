#pragma once
// The placement rule shared by the solver, the field and the tools: a piece
// may lie only inside the table, on playable cells, where every numbered cell
// under it shows the same number n and it covers exactly n mines.

#include <vector>

#include "puzzle/Piece.h"
#include "puzzle/Table.h"

// Table cells (row, column) covered by `piece` turned by `direction` with its
// root on [rootRow, rootCol], in the piece's cell order.
std::vector<Cell> CoveredCells(const Piece& piece, int direction, int rootRow, int rootCol);

// Whether that placement obeys the rule on `stageWithMines` (-1 gap, 0 mine,
// n >= 1 number). Other pieces are not considered.
bool IsLegalPlacement(const IntTable& stageWithMines, const Piece& piece, int direction, int rootRow, int rootCol);
