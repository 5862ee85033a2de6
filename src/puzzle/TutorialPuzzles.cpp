/*
 * Turns a constant table of 3 x 3 boards into puzzle objects. Build unpacks each flat list into a
 * number table and a matching playable table, looks up the piece types in the catalogue and hands
 * all three to a PuzzleData.
 */
#include "puzzle/TutorialPuzzles.h"

#include <array>

#include "puzzle/PieceCatalogue.h"

namespace {

struct TutorialPuzzle {
  std::array<int, 9> mines;  // rows top to bottom: -1 gap, 0 mine, n number
  std::vector<PieceType> pieces;
};

PuzzleDataPtr Build(const TutorialPuzzle& p) {
  auto panel = std::make_shared<BoolTable>(3, 3);
  auto mines = std::make_shared<IntTable>(3, 3);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Row-major: r = 1, c = 2 reads entry 5. A mine's 0 counts as playable, so only a gap (-1)
      // leaves the panel cell false.
      int v = p.mines[static_cast<std::size_t>(r * 3 + c)];
      (*mines)(r, c) = v;
      (*panel)(r, c) = v >= 0;
    }
  }
  PieceList pieces;
  for (PieceType t : p.pieces) pieces.push_back(SharedCataloguePiece(t));
  return std::make_shared<PuzzleData>(std::move(panel), std::move(mines), std::move(pieces));
}

}  // namespace

std::vector<PuzzleDataPtr> MakeTutorialPuzzles() {
  const std::array<TutorialPuzzle, 5> puzzles{{
      {{-1, 1, -1, 1, 0, 1, -1, 1, -1}, {PieceType::Piece5X}},
      {{-1, 1, -1, -1, 1, 1, 1, 0, -1}, {PieceType::Piece5FB}},
      {{0, -1, -1, 1, 1, -1, 1, 0, 1}, {PieceType::Piece6_27, PieceType::Piece3A, PieceType::Piece3B}},
      {{0, 0, 2, 2, 2, 0, 0, 2, 2}, {PieceType::Piece6_28B, PieceType::Piece3B}},
      {{2, 0, 1, 0, 2, 1, 2, 0, 1}, {PieceType::Piece4L, PieceType::Piece5PB}},
  }};
  std::vector<PuzzleDataPtr> out;
  for (const auto& p : puzzles) out.push_back(Build(p));
  return out;
}
