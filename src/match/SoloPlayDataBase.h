#pragma once
// The solo challenge's stage table and stage puzzles. A stage's puzzle is
// derived from the season term and the stage number alone, so every player
// meets the same puzzle on the same stage during a season.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "puzzle/PuzzleData.h"
#include "puzzle/Table.h"

class SoloPlayDataBase {
 public:
  // Positions of the generation parameters in a stage row.
  static constexpr int indexInArgArrayOfMaxRow = 0;
  static constexpr int indexInArgArrayOfMaxColumn = 1;
  static constexpr int indexInArgArrayOfPieceNumber = 2;
  static constexpr int indexInArgArrayOfMinBlocksOfPiece = 3;
  static constexpr int indexInArgArrayOfMaxBlocksOfPiece = 4;
  static constexpr int indexInArgArrayOfMaxMineNumber = 5;
  static constexpr int indexInArgArrayOfDummyPieceNumber = 6;

  using StageArgs = std::array<int, 7>;
  static const std::map<int, StageArgs> s_puzzleDictionary;
  // The row used for a key the table does not have.
  static constexpr StageArgs FallbackArgs{8, 8, 4, 3, 6, 1, 1};
  // A stage whose puzzle comes out with fewer than two answers is generated
  // again with the term moved on by this much.
  static constexpr std::int32_t TermRetryStep = 500;
  static constexpr int MaxTermRetries = 1000;

  // (level - 1) / 5 up to stage 60, then 12.
  static int KeyOfLevel(int level);
  static StageArgs ArgsOfLevel(int level);

  // The term number of a ranking term text: its decimal digits read as one
  // 32-bit integer; nothing when there are no digits or they do not fit.
  static std::optional<std::int32_t> TermNumber(std::string_view rankingTerm);

  // The stage's puzzle (holding the shared catalogue pieces). Reseeds the
  // process-wide generator. Throws StageGenerationError when generation fails.
  static PuzzleDataPtr GenerateStagePuzzle(int level, std::int32_t term);

  // Generates the stage puzzle, makes it the current puzzle and resets the
  // answer being built.
  static void SetCurrentPuzzleData(int level, std::int32_t term);

  static int TriedLevel;
  static void SetTriedLevel(int level) { TriedLevel = level; }

  // The answer being built on the field, indexed [x, y]: column count by row
  // count of the current puzzle, each cell the covering piece's index or -1.
  static IntTable s_currentAnswerMap;
  static void InitTempAnswer();
  // Cells outside the map are ignored.
  static void AddTempAnswerNumber(int number, int x, int y);

  static void ResetForTests();
};
