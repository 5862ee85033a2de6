#pragma once
// Small puzzles and progress set-ups for the match-rule tests.

#include <memory>
#include <string>
#include <vector>

#include "match/Progress.h"
#include "match/Timer.h"
#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleData.h"

namespace matchtest {

using PS = Progress::ProgressStatus;

// A puzzle whose piece list has `pieces` pieces, the last `decoys` of them
// left out of the answer (negative position). The field itself is not
// looked at by the match rules.
inline PuzzleDataPtr MakePuzzle(int pieces, int decoys = 0) {
  auto panels = std::make_shared<const BoolTable>(2, 2, true);
  auto bombs = std::make_shared<const IntTable>(2, 2, 1);
  PieceList list;
  for (int i = 0; i < pieces; ++i) {
    auto p = std::make_shared<Piece>(Const::Piece2);
    if (i < pieces - decoys)
      p->AddAnswer(Answer(0, i % 8, i / 8));
    else
      p->AddAnswer(Answer(0, -1, -1));
    list.push_back(p);
  }
  return std::make_shared<PuzzleData>(panels, bombs, list);
}

// Installs five main puzzles with the given piece counts and a sudden-death
// puzzle, then initialises the progress and the timer.
inline void StartMatch(std::vector<int> pieceCounts = {4, 5, 5, 6, 6}, int suddenDeathPieces = 7) {
  std::vector<PuzzleDataPtr> package;
  for (int n : pieceCounts) package.push_back(MakePuzzle(n));
  PuzzleData::SetPuzzlePackage(package);
  PuzzleData::SetSuddenDeathPuzzle(MakePuzzle(suddenDeathPieces));
  PuzzleData::SetCurrentPuzzle(package.front());
  Progress::Initialize();
  Timer::Initialize();
  Timer::SetTimerMode(Timer::TimerMode::Normal);
}

// Plays puzzles in order from a script: one character per puzzle for each
// side, 'o' cleared and 'x' not cleared; the shorter script ends early (the
// remaining entries stay NotYet). Both sides of a puzzle are recorded, then
// the index moves on, as the controllers do.
inline void Play(const std::string& mine, const std::string& theirs) {
  std::size_t n = std::max(mine.size(), theirs.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i < mine.size()) Progress::AddMyProgress(mine[i] == 'o' ? PS::Clear : PS::NotClear);
    if (i < theirs.size()) Progress::AddOpponentProgress(theirs[i] == 'o' ? PS::Clear : PS::NotClear);
    Progress::MoveToNextPuzzleIndex();
  }
}

inline void ResetAll() {
  Progress::ResetForTests();
  Timer::ResetForTests();
  PuzzleData::ResetForTests();
}

}  // namespace matchtest
