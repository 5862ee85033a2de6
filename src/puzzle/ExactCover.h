#pragma once
// A puzzle as an exact-cover problem in the plain text format of the DLX1
// programs: the first line lists one primary item per playable cell (rRcC),
// then '|' and one secondary item per piece (pN: each piece used at most
// once); then one line per distinct legal placement, its piece item followed
// by its cell items in row-major order. Placements are listed piece by piece
// and, for one piece, by root row, root column and turn; a placement reached
// again by turning a symmetric piece is listed once.

#include <string>

#include "puzzle/Piece.h"
#include "puzzle/Table.h"

std::string ExactCoverText(const IntTable& stageWithMines, const PieceList& pieces);
