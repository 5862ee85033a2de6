/*
 * Produces the six puzzles of a random match as JSON texts and turns received texts back into
 * puzzles. Creation seeds Random from the time of day, picks one of four packages and generates
 * its five main puzzles followed by the sudden-death one. Reception relies on that order, taking
 * the last text as the sudden-death puzzle, and stores the results in PuzzleData's static members.
 * The other functions convert single tables, piece lists and answers to and from flat arrays.
 */
#include "puzzle/RandomMatchPuzzleData.h"

#include <chrono>

#include "engine/Random.h"
#include "puzzle/PieceCatalogue.h"
#include "puzzle/StageGenerator.h"

namespace {

// (PieceNumber, MinBlocksOfPiece, MaxBlocksOfPiece, DummyPieceNumber) on an
// 8 x 8 field with at most two mines per piece.
constexpr PuzzleParameter P(int pieces, int minBlocks, int maxBlocks, int dummies) {
  return PuzzleParameter(8, 8, pieces, minBlocks, maxBlocks, 2, dummies);
}

// Five entries, which together with the sudden-death puzzle make the six that reception demands.
constexpr PuzzleParameter kForest[] = {P(3, 3, 5, 0), P(3, 3, 5, 1), P(4, 3, 5, 0), P(4, 3, 5, 1), P(5, 3, 5, 0)};
constexpr PuzzleParameter kBigger[] = {P(3, 5, 6, 0), P(3, 5, 6, 1), P(4, 5, 6, 0), P(4, 5, 6, 1), P(5, 5, 6, 0)};

std::int32_t SystemTimeOfDayMilliseconds() {
  using namespace std::chrono;
  auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  auto ms = now % RandomMatchPuzzleData::MillisecondsPerDay;
  // The remainder is negative when the system clock stands before its epoch; adding a day brings
  // it back into the range of one day.
  if (ms < 0) ms += RandomMatchPuzzleData::MillisecondsPerDay;
  return static_cast<std::int32_t>(ms);
}

}  // namespace

const PuzzlePackage RandomMatchPuzzleData::goodQuestionForest{P(3, 3, 5, 1), kForest};
// Differs from the package above only in its sudden-death puzzle, which has four pieces instead of
// three. The second pair differs in the same way.
const PuzzlePackage RandomMatchPuzzleData::goodQuestionForest_Hard{P(4, 3, 5, 1), kForest};
const PuzzlePackage RandomMatchPuzzleData::biggerIsBetter{P(3, 5, 6, 1), kBigger};
const PuzzlePackage RandomMatchPuzzleData::biggerIsBetter_Hard{P(4, 5, 6, 1), kBigger};
const std::array<const PuzzlePackage*, 4> RandomMatchPuzzleData::puzzlePackageList{
    &goodQuestionForest, &goodQuestionForest_Hard, &biggerIsBetter, &biggerIsBetter_Hard};

RandomMatchPuzzleData::TimeOfDayClock& RandomMatchPuzzleData::Clock() {
  // Created on first use, so a clock can be set during static initialisation too.
  static TimeOfDayClock clock;
  return clock;
}

void RandomMatchPuzzleData::SetTimeOfDayClock(TimeOfDayClock clock) { Clock() = std::move(clock); }

std::int32_t RandomMatchPuzzleData::TimeOfDayMilliseconds() {
  // An empty clock means the system time, which is also what ResetForTests restores.
  return Clock() ? Clock()() : SystemTimeOfDayMilliseconds();
}

void RandomMatchPuzzleData::ResetForTests() { Clock() = nullptr; }

std::vector<std::string> RandomMatchPuzzleData::CreatePuzzlePackageToSend() {
  Random::InitState(TimeOfDayMilliseconds());
  // The result indexes a list of four, so Range has to leave out its upper bound.
  const PuzzlePackage& package = *puzzlePackageList[static_cast<std::size_t>(Random::Range(0, 4))];
  std::vector<std::string> texts;
  for (const PuzzleParameter& parameter : package.MainAndSuddenDeathParameters()) {
    StageGenerator generator;
    generator.GenerateStage(parameter, true);
    // Each puzzle becomes text before the next is generated, because generation rewrites the
    // answers held in the shared catalogue pieces.
    texts.push_back(PuzzleDataToSend::FromPuzzle(*generator.MakePuzzleData()).ToJson());
  }
  return texts;
}

std::vector<PuzzleDataPtr> RandomMatchPuzzleData::CastReceivedPuzzlePackage(const std::vector<std::string>& array) {
  if (array.size() != PackageSize)
    throw PuzzleFormatError("a puzzle package has 6 puzzles, this one has " + std::to_string(array.size()));
  // Check all six before touching anything: rebuilding writes answers into
  // the shared catalogue pieces.
  std::vector<PuzzleDataToSend> flat;
  for (std::size_t i = 0; i < array.size(); ++i) {
    try {
      flat.push_back(PuzzleDataToSend::FromJson(array[i]));
    } catch (const PuzzleFormatError& e) {
      // Adds the puzzle's position, counted from 1, to the message.
      throw PuzzleFormatError("puzzle " + std::to_string(i + 1) + " of the package: " + e.what());
    }
  }
  std::vector<PuzzleDataPtr> main;
  PuzzleDataPtr suddenDeath;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    PuzzleDataPtr puzzle = flat[i].ToPuzzle();
    if (i + 1 == PackageSize) {
      suddenDeath = std::move(puzzle);
    } else {
      // The copy clones the pieces, so the next ToPuzzle cannot overwrite this puzzle's answers.
      // The sudden-death puzzle is rebuilt last in this loop and keeps the shared instances.
      main.push_back(std::make_shared<PuzzleData>(*puzzle));
    }
  }
  PuzzleData::SetSuddenDeathPuzzle(std::move(suddenDeath));
  // The static package and the returned list point to the same PuzzleData objects.
  PuzzleData::SetPuzzlePackage(main);
  return main;
}

std::vector<int> RandomMatchPuzzleData::ReduceIntMatrixDimension(const IntTable& matrix) { return matrix.Cells(); }

std::vector<bool> RandomMatchPuzzleData::ReduceBoolMatrixDimension(const BoolTable& matrix) {
  return std::vector<bool>(matrix.Cells().begin(), matrix.Cells().end());
}

namespace {

template <class T, class Array>
Table<T> Extend(int row, int col, const Array& array, const char* what) {
  // Negative sizes are caught before the casts, which would turn them into huge values. Surplus
  // entries are accepted and ignored.
  if (row < 0 || col < 0 || array.size() < static_cast<std::size_t>(row) * static_cast<std::size_t>(col))
    throw PuzzleFormatError(std::string(what) + " has " + std::to_string(array.size()) + " entries, fewer than " +
                            std::to_string(row) + " x " + std::to_string(col));
  Table<T> table(row, col);
  for (int r = 0; r < row; ++r)
    for (int c = 0; c < col; ++c) table(r, c) = array[static_cast<std::size_t>(r) * static_cast<std::size_t>(col) + c];
  return table;
}

}  // namespace

IntTable RandomMatchPuzzleData::ExtendIntArrayDimension(int row, int col, const std::vector<int>& array) {
  return Extend<int>(row, col, array, "the int array");
}

BoolTable RandomMatchPuzzleData::ExtendBoolArrayDimension(int row, int col, const std::vector<bool>& array) {
  return Extend<bool>(row, col, array, "the bool array");
}

// The piece and answer conversions are those of the wire form itself.
std::vector<int> RandomMatchPuzzleData::ChangePieceTypeToInt(const PieceList& list) {
  // Null tables give zero rows and columns, so FromPuzzle skips its table loop and never
  // dereferences them; only the piece arrays are filled.
  return PuzzleDataToSend::FromPuzzle(PuzzleData(nullptr, nullptr, list)).pieceNumberArray;
}

PieceList RandomMatchPuzzleData::ChangeIntToPieceType(const std::vector<int>& array) {
  PieceList pieces;
  for (int value : array) {
    // Unknown values are skipped, so the result can be shorter than the array and later pieces
    // move up.
    if (auto type = PieceTypeFromInt(value)) pieces.push_back(SharedCataloguePiece(*type));
  }
  return pieces;
}

std::vector<int> RandomMatchPuzzleData::ChangeAnswersListToInt(const PieceList& list) {
  return PuzzleDataToSend::FromPuzzle(PuzzleData(nullptr, nullptr, list)).answersArray;
}

void RandomMatchPuzzleData::SetAnswersListToPuzzlePackage(const std::vector<int>& answersArray, PuzzleData& puzzleData) {
  const std::size_t p = puzzleData.PiecePackage.size();
  if (p == 0) return;
  // Integers per piece, rounded down: 13 entries for 2 pieces give 6, so each piece gets two
  // answers and the last entry is unused.
  const std::size_t a = answersArray.size() / p;
  for (std::size_t i = 0; i < p; ++i) {
    Piece& piece = *puzzleData.PiecePackage[i];
    // Clearing comes before the length test, so an array too short for one answer per piece leaves
    // the pieces without answers.
    piece.ResetAnswers();
    if (a <= 2) continue;
    for (std::size_t k = 0; k + 3 <= a; k += 3) {
      const std::size_t at = i * a + k;
      piece.AddAnswer(Answer(answersArray[at], answersArray[at + 1], answersArray[at + 2]));
    }
  }
}
