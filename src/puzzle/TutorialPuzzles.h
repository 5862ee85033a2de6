#pragma once
// The five fixed 3 x 3 puzzles that teach the rules.

#include <vector>

#include "puzzle/PuzzleData.h"

// Fresh puzzles holding the shared catalogue pieces (with no answers).
std::vector<PuzzleDataPtr> MakeTutorialPuzzles();
