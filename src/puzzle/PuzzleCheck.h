#pragma once
// Independent checks of a puzzle and its listed answers, for tools and tests:
// whether each listed answer is a legal covering, whether the numbers agree
// with the pieces lying on them, and whether the listed answers are all the
// answers the puzzle has.

#include <string>
#include <vector>

#include "puzzle/PuzzleData.h"

struct PuzzleCheckResult {
  int answerCount = 0;        // answers listed in the pieces
  int solverAnswerCount = 0;  // answers the solver finds (it stops at five)
  // Every listed answer puts each used piece inside the field on playable
  // cells, without overlap, and covers every playable cell.
  bool legalCoverings = true;
  // In every listed answer each used piece's numbered cells all show the
  // number of mines under that piece, which is at least one.
  bool numbersMatch = true;
  // The listed answers are distinct and are exactly the solver's answers,
  // and the solver found fewer than five (so it found all of them).
  bool allAnswers = true;
  std::vector<std::string> problems;  // one line each, in the order found

  bool Ok() const { return problems.empty(); }
};

PuzzleCheckResult CheckPuzzle(const PuzzleData& puzzle);
