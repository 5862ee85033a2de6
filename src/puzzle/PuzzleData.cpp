/*
 * Defines the process-wide current puzzles and the construction of PuzzleData. A copy shares both
 * tables but clones each Piece, so answers later rewritten in the shared catalogue pieces do not
 * reach it.
 */
#include "puzzle/PuzzleData.h"

std::shared_ptr<PuzzleData> PuzzleData::CurrentPuzzleData;
std::vector<std::shared_ptr<PuzzleData>> PuzzleData::CurrentPuzzlePackage;
std::shared_ptr<PuzzleData> PuzzleData::SuddenDeathPuzzleData;

// The counts are declared before PanelTypeTable and so initialised first, while the parameter
// still holds the table. A null table gives 0 x 0.
PuzzleData::PuzzleData(std::shared_ptr<const BoolTable> panelTypeTable,
                       std::shared_ptr<const IntTable> bombDistributionTable, PieceList piecePackage)
    : RowCount(panelTypeTable ? panelTypeTable->Rows() : 0),
      ColCount(panelTypeTable ? panelTypeTable->Cols() : 0),
      PanelTypeTable(std::move(panelTypeTable)),
      BombDistributionTable(std::move(bombDistributionTable)),
      PiecePackage(std::move(piecePackage)) {}

PuzzleData::PuzzleData(const PuzzleData& other)
    : RowCount(other.PanelTypeTable ? other.PanelTypeTable->Rows() : 0),
      ColCount(other.PanelTypeTable ? other.PanelTypeTable->Cols() : 0),
      PanelTypeTable(other.PanelTypeTable),
      BombDistributionTable(other.BombDistributionTable) {
  PiecePackage.reserve(other.PiecePackage.size());
  for (const auto& piece : other.PiecePackage) PiecePackage.push_back(std::make_shared<Piece>(*piece));
}

void PuzzleData::ResetForTests() {
  CurrentPuzzleData.reset();
  CurrentPuzzlePackage.clear();
  SuddenDeathPuzzleData.reset();
}
