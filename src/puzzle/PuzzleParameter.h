#pragma once

// The seven values from which one puzzle is generated. Note the names:
// MaxRow bounds the number of columns and MaxColumn the number of rows.
struct PuzzleParameter {
  constexpr PuzzleParameter(int maxRow, int maxColumn, int pieceNumber, int minBlocksOfPiece, int maxBlocksOfPiece,
                            int maxMineNumber, int dummyPieceNumber)
      : MaxRow(maxRow), MaxColumn(maxColumn), PieceNumber(pieceNumber), MinBlocksOfPiece(minBlocksOfPiece),
        MaxBlocksOfPiece(maxBlocksOfPiece), MaxMineNumber(maxMineNumber), DummyPieceNumber(dummyPieceNumber) {}

  int MaxRow;
  int MaxColumn;
  int PieceNumber;
  int MinBlocksOfPiece;
  int MaxBlocksOfPiece;
  int MaxMineNumber;
  int DummyPieceNumber;

  friend constexpr bool operator==(const PuzzleParameter&, const PuzzleParameter&) = default;
};
