#pragma once

#include <span>
#include <vector>

#include "puzzle/PuzzleParameter.h"

// The parameters of a match: the main puzzles in order and the tie-break.
struct PuzzlePackage {
  PuzzlePackage(PuzzleParameter suddenDeathPuzzleParameter, std::span<const PuzzleParameter> parameters)
      : PuzzleParameters(parameters.begin(), parameters.end()), SuddenDeathPuzzleParameter(suddenDeathPuzzleParameter) {}

  std::vector<PuzzleParameter> PuzzleParameters;
  PuzzleParameter SuddenDeathPuzzleParameter;

  // The main parameters followed by the sudden-death one, as a new list.
  std::vector<PuzzleParameter> MainAndSuddenDeathParameters() const {
    std::vector<PuzzleParameter> all = PuzzleParameters;
    all.push_back(SuddenDeathPuzzleParameter);
    return all;
  }
};
