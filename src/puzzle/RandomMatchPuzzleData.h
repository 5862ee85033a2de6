#pragma once
// The six puzzles of a match (five main, one sudden death): generated on one
// device from a randomly chosen parameter package, sent as six JSON texts,
// and rebuilt and installed on the receiving side.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "puzzle/PuzzleData.h"
#include "puzzle/PuzzleDataToSend.h"
#include "puzzle/PuzzlePackage.h"

class RandomMatchPuzzleData {
 public:
  static constexpr std::size_t PackageSize = 6;  // five main puzzles, then the sudden death
  static constexpr std::int32_t MillisecondsPerDay = 86'400'000;

  static const PuzzlePackage goodQuestionForest;
  static const PuzzlePackage goodQuestionForest_Hard;
  static const PuzzlePackage biggerIsBetter;
  static const PuzzlePackage biggerIsBetter_Hard;
  // The four packages above, in this order.
  static const std::array<const PuzzlePackage*, 4> puzzlePackageList;

  // The seed clock: milliseconds since midnight UTC. Replaceable for tools
  // and tests; an empty function restores the system clock.
  using TimeOfDayClock = std::function<std::int32_t()>;
  static void SetTimeOfDayClock(TimeOfDayClock clock);
  static std::int32_t TimeOfDayMilliseconds();
  static void ResetForTests();

  // Seeds the process-wide generator with the time of day, picks a package
  // and generates its six puzzles; returns their JSON texts (index 5 is the
  // sudden death).
  static std::vector<std::string> CreatePuzzlePackageToSend();

  // Rebuilds and installs a received package. Every text is parsed and
  // checked first; if any is not a valid puzzle (or there are not exactly
  // six), PuzzleFormatError is thrown naming the puzzle and the problem, and
  // nothing is installed: the previous package and sudden-death puzzle stay.
  // On success the main puzzles are copies (so later generations do not touch
  // their answers), CurrentPuzzlePackage holds them, SuddenDeathPuzzleData the
  // sixth puzzle, and the main list is returned.
  static std::vector<PuzzleDataPtr> CastReceivedPuzzlePackage(const std::vector<std::string>& array);

  // Flat forms (row-major: entry r * columns + c is cell [r, c]).
  static std::vector<int> ReduceIntMatrixDimension(const IntTable& matrix);
  static std::vector<bool> ReduceBoolMatrixDimension(const BoolTable& matrix);
  // Throws PuzzleFormatError when the array is shorter than row * col.
  static IntTable ExtendIntArrayDimension(int row, int col, const std::vector<int>& array);
  static BoolTable ExtendBoolArrayDimension(int row, int col, const std::vector<bool>& array);
  static std::vector<int> ChangePieceTypeToInt(const PieceList& list);
  // Values that match no piece type add nothing.
  static PieceList ChangeIntToPieceType(const std::vector<int>& array);
  // Per piece, per answer: rotation, root row, root column.
  static std::vector<int> ChangeAnswersListToInt(const PieceList& list);
  // The inverse, written into the pieces of `puzzleData`.
  static void SetAnswersListToPuzzlePackage(const std::vector<int>& answersArray, PuzzleData& puzzleData);

 private:
  static TimeOfDayClock& Clock();
};
