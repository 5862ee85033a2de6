#pragma once

#include <memory>
#include <vector>

#include "puzzle/Piece.h"
#include "puzzle/Table.h"

// One piece's entry in a solver answer: rotation and root cell, or
// (0, -1, -1) when the answer leaves the piece out.
struct PlacedPiece {
  PiecePtr piece;
  int direction = 0;
  int x = -1;  // root row
  int y = -1;  // root column
};

// One answer: exactly one entry per piece of the solver's list, in order.
using SolverAnswer = std::vector<PlacedPiece>;

// Enumerates the ways of covering every playable cell with the puzzle's
// pieces under the puzzle rule, stopping at five distinct answers.
//
// The search is the plain depth-first one: always fill the first free cell in
// row-major order, trying pieces in list order, each piece's cells in order
// as the cell that lands there, and the four rotations. Internally fields are
// bit masks. Of the (cell, turn) pairs only those can fit whose cell is the
// first of the turned piece in reading order (every earlier cell is taken),
// and a pair that gives the cells of an earlier one is dropped: neither
// changes which answers come out or their order (a dropped pair either fails
// or repeats a subtree whose tilings the first one already produced). Fields
// of at most 8 x 8 cells and up to 16 catalogue pieces use one 64-bit word:
// the turns that fit the free cells at the target are picked for all pieces
// at once, and the rule is checked only for those (or, in long searches, read
// from each turn's legal targets worked out for all cells at once).
class StageSolver {
 public:
  static constexpr int MaxAnswers = 5;

  StageSolver(PieceList pieceNames, std::shared_ptr<const IntTable> stageWithMines);

  PieceList pieceNames;
  std::shared_ptr<const IntTable> stageWithMines;  // -1 gap, 0 mine, n number
  std::vector<SolverAnswer> answers;

  // Fills `answers` with up to five distinct answers in the order found.
  void SolvePuzzle();

  bool IsSingleAnswer() const { return answers.size() == 1; }
  bool Are5Answer() const { return answers.size() == MaxAnswers; }
  // Some pair of answers differs in fewer than three pieces.
  bool ExistsSimilarAnswerPair() const;

  // Pieces of answerB whose region is not exactly the region of one piece of
  // answerA.
  int CountDifferentPieces(const SolverAnswer& answerA, const SolverAnswer& answerB) const;
  bool IsEquivalentAnswer(const SolverAnswer& answerA, const SolverAnswer& answerB) const {
    return CountDifferentPieces(answerA, answerB) == 0;
  }
  // The puzzle table with every placed piece's cells set to its index.
  IntTable MakeAnswerMap(const SolverAnswer& answer) const;
  // Every cell is -1.
  static bool IsMapFilled(const IntTable& map);

  // Searches wider than 256 cells are not supported (the generator's work
  // grid is 15 x 15); such a table yields no answers.
  static constexpr int MaxCells = 256;
};
