#include <algorithm>
#include <iostream>
#include <set>

#include "Command.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/PuzzleRule.h"

namespace {
std::string CellItem(int row, int col) { return "r" + std::to_string(row) + "c" + std::to_string(col); }
}  // namespace

Command ExactCoverCommand() {
  Command c;
  c.name = "exact-cover";
  c.summary = "a puzzle as an exact-cover problem (DLX1 text)";
  c.usage =
      "usage: brickfield-puzzle exact-cover [FILE]\n"
      "Reads a puzzle like 'solve' and prints it in the plain format of the DLX1 exact-cover\n"
      "programs: the first line lists one primary item per playable cell (rRcC), then '|' and\n"
      "one secondary item per piece (pN, each piece used at most once); then one line per\n"
      "distinct legal placement: its piece item followed by its cell items.\n";
  c.run = [c](const std::vector<std::string>& args) {
    if (args.size() > 1) return UsageError(c, "takes at most one FILE");
    auto puzzle = ReadPuzzleWithoutAnswers(args);
    const IntTable& table = *puzzle->BombDistributionTable;

    std::string header;
    for (int r = 0; r < table.Rows(); ++r)
      for (int col = 0; col < table.Cols(); ++col)
        if (table(r, col) >= 0) header += CellItem(r, col) + " ";
    header += "|";
    for (std::size_t i = 0; i < puzzle->PiecePackage.size(); ++i) header += " p" + std::to_string(i);
    std::cout << header << "\n";

    for (std::size_t i = 0; i < puzzle->PiecePackage.size(); ++i) {
      const Piece& piece = *puzzle->PiecePackage[i];
      // The same cells reached by another rotation of a symmetric piece are one option.
      std::set<std::vector<std::pair<int, int>>> seen;
      for (int r = -6; r < table.Rows() + 6; ++r) {
        for (int col = -6; col < table.Cols() + 6; ++col) {
          for (int k = 0; k < 4; ++k) {
            if (!IsLegalPlacement(table, piece, k, r, col)) continue;
            std::vector<std::pair<int, int>> cells;
            for (Cell cell : CoveredCells(piece, k, r, col)) cells.emplace_back(cell.x, cell.y);
            std::sort(cells.begin(), cells.end());
            if (!seen.insert(cells).second) continue;
            std::cout << "p" << i;
            for (auto [cr, cc] : cells) std::cout << " " << CellItem(cr, cc);
            std::cout << "\n";
          }
        }
      }
    }
    return 0;
  };
  return c;
}
