#pragma once

#include <memory>
#include <vector>

#include "puzzle/Piece.h"
#include "puzzle/Table.h"

// One generated puzzle. The tables are shared between copies and never change
// after generation; a copy owns copies of the pieces (and so of their answers).
class PuzzleData {
 public:
  PuzzleData(std::shared_ptr<const BoolTable> panelTypeTable, std::shared_ptr<const IntTable> bombDistributionTable,
             PieceList piecePackage);
  PuzzleData(const PuzzleData& other);
  PuzzleData& operator=(const PuzzleData&) = delete;

  int RowCount = 0;
  int ColCount = 0;
  std::shared_ptr<const BoolTable> PanelTypeTable;        // true: playable cell
  std::shared_ptr<const IntTable> BombDistributionTable;  // -1 gap, 0 mine, n number
  PieceList PiecePackage;                                 // offer order = piece number

  // Process-wide current-puzzle state.
  static std::shared_ptr<PuzzleData> CurrentPuzzleData;
  static std::vector<std::shared_ptr<PuzzleData>> CurrentPuzzlePackage;
  static std::shared_ptr<PuzzleData> SuddenDeathPuzzleData;

  static void SetCurrentPuzzle(std::shared_ptr<PuzzleData> data) { CurrentPuzzleData = std::move(data); }
  static void SetPuzzlePackage(std::vector<std::shared_ptr<PuzzleData>> list) {
    CurrentPuzzlePackage = std::move(list);
  }
  static void SetSuddenDeathPuzzle(std::shared_ptr<PuzzleData> data) { SuddenDeathPuzzleData = std::move(data); }
  // Tests only: forget every current puzzle.
  static void ResetForTests();
};

using PuzzleDataPtr = std::shared_ptr<PuzzleData>;
