#pragma once
// Solvable puzzles built the way the game builds them, without the
// generator: random catalogue pieces laid on a free field, each with 1..2
// mines and its mine count on its other cells, plus decoys. For tests and
// benchmarks that need many varied puzzles from a fixed seed.

#include <algorithm>
#include <random>
#include <set>

#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleRule.h"
#include "puzzle/StageSolver.h"

struct RandomPuzzleShape {
  int side = 6;
  int pieces = 6;      // pieces laid (fewer when the field runs out of room)
  int minSize = 2;
  int maxSize = 5;
  int maxMines = 2;
  int decoys = 2;
};

inline StageSolver MakeRandomPuzzle(std::mt19937& rng, const RandomPuzzleShape& shape) {
  IntTable table(shape.side, shape.side, -1);
  PieceList pieces;
  std::set<PieceType> types;
  auto pick = [&](int minSize, int maxSize) {
    int size = std::uniform_int_distribution<int>(minSize, maxSize)(rng);
    const auto& list = Const::Polyomino[static_cast<std::size_t>(size - 2)];
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
  };
  for (int attempt = 0; attempt < 200 && static_cast<int>(pieces.size()) < shape.pieces; ++attempt) {
    Piece* piece = pick(shape.minSize, shape.maxSize);
    if (types.count(piece->pieceType)) continue;
    int k = std::uniform_int_distribution<int>(0, 3)(rng);
    int r = std::uniform_int_distribution<int>(0, shape.side - 1)(rng);
    int c = std::uniform_int_distribution<int>(0, shape.side - 1)(rng);
    auto cells = CoveredCells(*piece, k, r, c);
    bool fits = std::all_of(cells.begin(), cells.end(),
                            [&](Cell x) { return table.Contains(x.x, x.y) && table(x.x, x.y) == -1; });
    if (!fits) continue;
    int mines = std::uniform_int_distribution<int>(1, std::min(shape.maxMines, piece->blockNumber - 1))(rng);
    std::shuffle(cells.begin(), cells.end(), rng);
    for (std::size_t m = 0; m < cells.size(); ++m)
      table(cells[m].x, cells[m].y) = m < static_cast<std::size_t>(mines) ? 0 : mines;
    types.insert(piece->pieceType);
    pieces.push_back(SharedCataloguePiece(*piece));
  }
  for (int d = 0; d < shape.decoys; ++d) {
    Piece* piece = pick(shape.minSize, std::min(shape.maxSize, 4));
    if (types.insert(piece->pieceType).second) pieces.push_back(SharedCataloguePiece(*piece));
  }
  std::shuffle(pieces.begin(), pieces.end(), rng);
  return StageSolver(pieces, std::make_shared<IntTable>(table));
}
