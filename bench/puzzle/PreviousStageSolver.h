#pragma once
#include <vector>

#include "puzzle/StageSolver.h"

// The answers of the earlier search on the solver's puzzle (same answers,
// same order as StageSolver::SolvePuzzle).
std::vector<SolverAnswer> PreviousSolve(const StageSolver& solver);
