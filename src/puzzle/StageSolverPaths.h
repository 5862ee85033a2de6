#pragma once

#include "puzzle/StageSolver.h"

// The solver's internal searches, one at a time, so that tests can hold each
// to the same answers. SolvePuzzle() always takes Best.
enum class StageSolverPath {
  Best,      // what SolvePuzzle() runs on this processor
  Baseline,  // the small-field search built for the baseline instruction set
  Wide,      // the same built for AVX2 / BMI / POPCNT processors
  General,   // the search of any field, never the small-field one
};

// Wide needs the compiler's support and the processor's; the others always run.
bool StageSolverPathAvailable(StageSolverPath path);

// Fills solver.answers as SolvePuzzle() does, through the given path (Best
// when that one is not available here).
void SolveWithPath(StageSolver& solver, StageSolverPath path);
