/*
 * Checks how a solo stage is built from a level and a term. The level picks a row of generation
 * arguments, the term string is reduced to a number, and SetCurrentPuzzleData uses level and
 * number to make a repeatable puzzle and an empty answer map. The hash is pinned to fixed values
 * separately. Puzzle and answer map are static state, so the stage tests reset both around each
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "match/SoloPlayDataBase.h"
#include "match/XXHash.h"
#include "puzzle/PuzzleCheck.h"
#include "puzzle/PuzzleDataToSend.h"

namespace {

class SoloStage : public ::testing::Test {
 protected:
  void SetUp() override {
    PuzzleData::ResetForTests();
    SoloPlayDataBase::ResetForTests();
  }
  void TearDown() override { SetUp(); }
};

// Sorting makes two puzzles comparable by which piece types they hold, whatever order the pieces
// are in.
std::vector<int> SortedTypes(const PuzzleData& p) {
  std::vector<int> v;
  for (const auto& piece : p.PiecePackage) v.push_back(static_cast<int>(piece->pieceType));
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// The casts let the signed results be compared with unsigned hex constants. The sign matters to
// callers: 0xEA951E9A has its top bit set and so reads as a negative int.
TEST(XXHash, MatchesTheKnownValues) {
  EXPECT_EQ(static_cast<std::uint32_t>(XXHash::GetHash(0, 0)), 0x08D6D969u);
  EXPECT_EQ(static_cast<std::uint32_t>(XXHash::GetHash(1, 1)), 0xEA951E9Au);
  EXPECT_LT(XXHash::GetHash(1, 1), 0);  // read as a signed value
  // Extreme inputs wrap instead of overflowing.
  EXPECT_NE(XXHash::GetHash(INT32_MAX, INT32_MIN), XXHash::GetHash(INT32_MIN, INT32_MAX));
}

TEST(SoloPlayDataBaseTable, StagesMapToTheirRows) {
  // Five stages share a row, (level - 1) / 5, up to row 12: level 55 gives 54 / 5 = 10, and level
  // 150 would give 29 but stays at 12.
  const std::pair<int, int> keys[] = {{1, 0},   {5, 0},   {6, 1},   {10, 1},  {11, 2},
                                      {55, 10}, {56, 11}, {60, 11}, {61, 12}, {150, 12}};
  for (auto [level, key] : keys) EXPECT_EQ(SoloPlayDataBase::KeyOfLevel(level), key) << level;
  const int pieces[13] = {3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7};
  const int decoys[13] = {0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1};
  for (int key = 0; key < 13; ++key) {
    SoloPlayDataBase::StageArgs expected{8, 8, pieces[key], 3, 6, 1, decoys[key]};
    EXPECT_EQ(SoloPlayDataBase::s_puzzleDictionary.at(key), expected) << key;
    // key * 5 + 1 is the first stage of each row, for example 16 for row 3.
    EXPECT_EQ(SoloPlayDataBase::ArgsOfLevel(key * 5 + 1), expected);
  }
  // A key the table lacks (stages below 1 reach negative keys) takes the fallback row.
  EXPECT_EQ(SoloPlayDataBase::ArgsOfLevel(-10), (SoloPlayDataBase::StageArgs{8, 8, 4, 3, 6, 1, 1}));
}

TEST(SoloPlayDataBaseTable, TermNumberKeepsTheDigits) {
  // Non-digits are dropped and the remaining digits are read as one int. A value above INT32_MAX,
  // or no digits at all, gives nullopt rather than a wrapped or zero term.
  EXPECT_EQ(SoloPlayDataBase::TermNumber("2024/05/06-2024/05/12"), std::nullopt);  // 16 digits do not fit
  EXPECT_EQ(SoloPlayDataBase::TermNumber("2024-W19"), 202419);
  EXPECT_EQ(SoloPlayDataBase::TermNumber("12"), 12);
  EXPECT_EQ(SoloPlayDataBase::TermNumber("2147483647"), INT32_MAX);
  EXPECT_EQ(SoloPlayDataBase::TermNumber("2147483648"), std::nullopt);
  EXPECT_EQ(SoloPlayDataBase::TermNumber("season"), std::nullopt);
  EXPECT_EQ(SoloPlayDataBase::TermNumber(""), std::nullopt);
}

TEST_F(SoloStage, SameTermAndStageGiveTheSamePuzzleWithTwoOrMoreAnswers) {
  for (int level : {1, 7, 23, 44, 61, 150}) {
    SCOPED_TRACE(level);
    SoloPlayDataBase::SetCurrentPuzzleData(level, 202419);
    auto first = PuzzleData::CurrentPuzzleData;
    ASSERT_TRUE(first);
    const auto args = SoloPlayDataBase::ArgsOfLevel(level);
    // Entries 2 and 6 of the row are the answer pieces and the decoys, so level 61 (row 12) must
    // give 7 + 1 = 8 pieces.
    EXPECT_EQ(static_cast<int>(first->PiecePackage.size()), args[2] + args[6]);
    PuzzleCheckResult check = CheckPuzzle(*first);
    EXPECT_TRUE(check.Ok()) << (check.problems.empty() ? "" : check.problems[0]);
    EXPECT_GE(check.answerCount, 2);
    // The answer being built: [x, y] = column count by row count, all empty.
    EXPECT_EQ(SoloPlayDataBase::s_currentAnswerMap, IntTable(first->ColCount, first->RowCount, -1));
    const auto firstTypes = SortedTypes(*first);
    const IntTable firstTable = *first->BombDistributionTable;

    SoloPlayDataBase::SetCurrentPuzzleData(level, 202419);
    // A new object with equal contents shows that the puzzle was generated again and not merely
    // kept.
    EXPECT_NE(PuzzleData::CurrentPuzzleData, first);
    EXPECT_EQ(*PuzzleData::CurrentPuzzleData->BombDistributionTable, firstTable);
    EXPECT_EQ(SortedTypes(*PuzzleData::CurrentPuzzleData), firstTypes);

    SoloPlayDataBase::SetCurrentPuzzleData(level, 202420);
    // Another term may repeat the table or the piece types by chance, so the test fails only when
    // both match.
    EXPECT_FALSE(*PuzzleData::CurrentPuzzleData->BombDistributionTable == firstTable &&
                 SortedTypes(*PuzzleData::CurrentPuzzleData) == firstTypes);
  }
}

TEST_F(SoloStage, AnswerMapTakesCellsInsideItOnly) {
  SoloPlayDataBase::SetCurrentPuzzleData(3, 1);
  const auto& current = *PuzzleData::CurrentPuzzleData;
  // The first call hits the last valid cell; the next two lie just outside, one column too far and
  // one below zero.
  SoloPlayDataBase::AddTempAnswerNumber(2, current.ColCount - 1, current.RowCount - 1);
  SoloPlayDataBase::AddTempAnswerNumber(2, current.ColCount, 0);
  SoloPlayDataBase::AddTempAnswerNumber(2, -1, 0);
  EXPECT_EQ(SoloPlayDataBase::s_currentAnswerMap(current.ColCount - 1, current.RowCount - 1), 2);
  // Counting the filled cells also catches an outside write that landed in some other cell of the
  // map.
  int set = 0;
  for (int v : SoloPlayDataBase::s_currentAnswerMap.Cells()) set += v != -1;
  EXPECT_EQ(set, 1);
}
