/*
 * Derives a stage's puzzle repeatably: the level selects a row of generation parameters, and term
 * and level are hashed into the seed. SetCurrentPuzzleData publishes the puzzle and then prepares
 * an empty answer map, which the field fills through a callback. Any change to the table, the hash
 * input or the retry step changes the puzzles players meet.
 */
#include "match/SoloPlayDataBase.h"

#include "playfield/Block.h"

#include <string>

#include "engine/Random.h"
#include "match/XXHash.h"
#include "puzzle/StageGenerator.h"

namespace {

// Every stage: 8 x 8, pieces of 3 to 6 cells, at most one mine per piece.
constexpr SoloPlayDataBase::StageArgs Row(int pieces, int dummies) { return {8, 8, pieces, 3, 6, 1, dummies}; }

}  // namespace

// Row takes the piece count and the dummy count. The keys 0 to 12 are those KeyOfLevel gives for
// levels from 1 up.
const std::map<int, SoloPlayDataBase::StageArgs> SoloPlayDataBase::s_puzzleDictionary{
    {0, Row(3, 0)}, {1, Row(3, 1)}, {2, Row(4, 0)},  {3, Row(4, 1)},  {4, Row(4, 2)},
    {5, Row(5, 0)}, {6, Row(5, 1)}, {7, Row(5, 2)},  {8, Row(6, 0)},  {9, Row(6, 1)},
    {10, Row(6, 2)}, {11, Row(7, 0)}, {12, Row(7, 1)},
};

int SoloPlayDataBase::TriedLevel = 0;
IntTable SoloPlayDataBase::s_currentAnswerMap;

// Five levels share a key: 1 to 5 give 0, 6 gives 1, 60 gives 59 / 5 = 11, and 61 onwards give 12.
int SoloPlayDataBase::KeyOfLevel(int level) { return level <= 60 ? (level - 1) / 5 : 12; }

SoloPlayDataBase::StageArgs SoloPlayDataBase::ArgsOfLevel(int level) {
  auto it = s_puzzleDictionary.find(KeyOfLevel(level));
  return it == s_puzzleDictionary.end() ? FallbackArgs : it->second;
}

std::optional<std::int32_t> SoloPlayDataBase::TermNumber(std::string_view rankingTerm) {
  std::int64_t value = 0;
  bool any = false;
  for (char ch : rankingTerm) {
    // Other characters are skipped wherever they stand, so "2-15" reads as 215.
    if (ch < '0' || ch > '9') continue;
    any = true;
    value = value * 10 + (ch - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > INT32_MAX) return std::nullopt;
  }
  if (!any) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

PuzzleDataPtr SoloPlayDataBase::GenerateStagePuzzle(int level, std::int32_t term) {
  const StageArgs a = ArgsOfLevel(level);
  auto t = static_cast<std::uint32_t>(term);
  for (int retry = 0; retry <= MaxTermRetries; ++retry) {
    // Seeding again for each attempt keeps the result independent of random numbers drawn earlier.
    Random::InitState(XXHash::GetHash(static_cast<std::int32_t>(t), level));
    StageGenerator generator;
    generator.GenerateStage(a[indexInArgArrayOfMaxRow], a[indexInArgArrayOfMaxColumn], a[indexInArgArrayOfPieceNumber],
                            a[indexInArgArrayOfMinBlocksOfPiece], a[indexInArgArrayOfMaxBlocksOfPiece],
                            a[indexInArgArrayOfMaxMineNumber], a[indexInArgArrayOfDummyPieceNumber], false);
    // The answers are counted on the first piece only.
    if (!generator.pieceNames.empty() && generator.pieceNames[0]->Answers.size() >= 2)
      return generator.MakePuzzleData();
    t += static_cast<std::uint32_t>(TermRetryStep);  // wraps instead of overflowing
  }
  throw StageGenerationError("stage " + std::to_string(level) + " has no puzzle with two answers");
}

void SoloPlayDataBase::SetCurrentPuzzleData(int level, std::int32_t term) {
  PuzzleData::SetCurrentPuzzle(GenerateStagePuzzle(level, term));
  InitTempAnswer();
}

void SoloPlayDataBase::InitTempAnswer() {
  const auto& current = PuzzleData::CurrentPuzzleData;
  // Sized from the current puzzle, so that has to be set beforehand; without one the map is left
  // default-constructed.
  s_currentAnswerMap = current ? IntTable(current->ColCount, current->RowCount, -1) : IntTable();
  // The field reports the cells its pieces mark; the map above records them.
  Block::recordSoloAnswer = &SoloPlayDataBase::AddTempAnswerNumber;
}

void SoloPlayDataBase::AddTempAnswerNumber(int number, int x, int y) {
  if (s_currentAnswerMap.Contains(x, y)) s_currentAnswerMap(x, y) = number;
}

void SoloPlayDataBase::ResetForTests() {
  TriedLevel = 0;
  s_currentAnswerMap = IntTable();
}
