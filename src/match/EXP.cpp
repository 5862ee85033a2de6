/*
 * Sums a match's experience from the progress record and the puzzle data, keeping no state of its
 * own. The parts are recomputed on each call, so they have to be read before either source is
 * reset for another match.
 */
#include "match/EXP.h"

#include <algorithm>

#include "match/Progress.h"
#include "puzzle/PuzzleData.h"

using PS = Progress::ProgressStatus;

int EXP::CalculateTotalEXP() {
  return basicEXP + CalculatePuzzleEXP() + CalculateWinningEXP() + CalculateWalkOffWinEXP() + CalculateNoMistakeEXP();
}

int EXP::CalculatePuzzleEXP() {
  int exp = 0;
  const auto& package = PuzzleData::CurrentPuzzlePackage;
  // Bounded by both sizes, as the arrays are filled separately. Two cleared puzzles of 6 and 7
  // pieces earn 5 * 6 + 5 * 7 = 65.
  for (std::size_t i = 0; i < Progress::myProgressArray.size() && i < package.size(); ++i) {
    if (Progress::myProgressArray[i] == PS::Clear && package[i])
      exp += exp_per_Piece * static_cast<int>(package[i]->PiecePackage.size());
  }
  if (Progress::IsSuddenDeath() && Progress::mySuddenDeathStatus == PS::Clear && PuzzleData::SuddenDeathPuzzleData)
    exp += exp_per_Piece * static_cast<int>(PuzzleData::SuddenDeathPuzzleData->PiecePackage.size());
  return exp;
}

int EXP::CalculateWinningEXP() {
  if (Progress::MyCorrectAnswerCount() > Progress::OpponentCorrectAnswerCount()) return winningEXP;
  if (Progress::IsSuddenDeath() && Progress::mySuddenDeathStatus == PS::Clear) return winningEXP;
  return 0;
}

int EXP::CalculateWalkOffWinEXP() {
  const auto& mine = Progress::myProgressArray;
  const auto& theirs = Progress::opponentProgressArray;
  // One side's open last entry is enough. Ahead 3 to 0 after three of five puzzles, the bonus is
  // paid.
  bool lastUnfinished = (!mine.empty() && mine.back() == PS::NotYet) || (!theirs.empty() && theirs.back() == PS::NotYet);
  if (lastUnfinished && Progress::MyCorrectAnswerCount() > Progress::OpponentCorrectAnswerCount())
    return walk_offWinEXP;
  return 0;
}

int EXP::CalculateNoMistakeEXP() {
  const auto& mine = Progress::myProgressArray;
  return std::find(mine.begin(), mine.end(), PS::NotClear) == mine.end() ? noMistakeEXP : 0;
}
