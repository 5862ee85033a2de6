/*
 * Writes the item line from the table and the piece count, then tries each root and turn of each
 * piece for the placement lines. Both parts number pieces by their index in the list.
 */
#include "puzzle/ExactCover.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "puzzle/PuzzleRule.h"

namespace {
std::string CellItem(int row, int col) { return "r" + std::to_string(row) + "c" + std::to_string(col); }
}  // namespace

std::string ExactCoverText(const IntTable& table, const PieceList& pieces) {
  std::string text;
  for (int r = 0; r < table.Rows(); ++r)
    for (int col = 0; col < table.Cols(); ++col)
      if (table(r, col) >= 0) text += CellItem(r, col) + " ";
  text += "|";
  for (std::size_t i = 0; i < pieces.size(); ++i) text += " p" + std::to_string(i);
  text += "\n";

  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = *pieces[i];
    // Cells are sorted before the lookup because a half turn of a two-cell piece can cover the
    // same pair in reverse order. The set is per piece, so equal shapes at different indices keep
    // their own lines.
    std::set<std::vector<std::pair<int, int>>> seen;
    // A root up to six cells outside the table can still put cells inside it.
    for (int r = -6; r < table.Rows() + 6; ++r) {
      for (int col = -6; col < table.Cols() + 6; ++col) {
        for (int k = 0; k < 4; ++k) {
          if (!IsLegalPlacement(table, piece, k, r, col)) continue;
          std::vector<std::pair<int, int>> cells;
          for (Cell cell : CoveredCells(piece, k, r, col)) cells.emplace_back(cell.x, cell.y);
          std::sort(cells.begin(), cells.end());
          if (!seen.insert(cells).second) continue;
          text += "p" + std::to_string(i);
          for (auto [cr, cc] : cells) text += " " + CellItem(cr, cc);
          text += "\n";
        }
      }
    }
  }
  return text;
}
