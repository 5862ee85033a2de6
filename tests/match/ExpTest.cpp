// The experience of a finished match, part by part.
#include <gtest/gtest.h>

#include "MatchTestSupport.h"
#include "match/EXP.h"

using namespace matchtest;

namespace {

// One field for each EXP calculator. The total also carries a base of 100 that no other field
// shows, so it is not their plain sum.
struct Parts {
  int puzzle, winning, walkOff, noMistake, total;
};

Parts Read() {
  return {EXP::CalculatePuzzleEXP(), EXP::CalculateWinningEXP(), EXP::CalculateWalkOffWinEXP(),
          EXP::CalculateNoMistakeEXP(), EXP::CalculateTotalEXP()};
}

void ExpectParts(const Parts& want) {
  Parts got = Read();
  EXPECT_EQ(got.puzzle, want.puzzle);
  EXPECT_EQ(got.winning, want.winning);
  EXPECT_EQ(got.walkOff, want.walkOff);
  EXPECT_EQ(got.noMistake, want.noMistake);
  EXPECT_EQ(got.total, want.total);
}

class ExpTest : public ::testing::Test {
 protected:
  // Main puzzles of 4, 5, 5, 6 and 6 pieces; the sudden death has 7.
  void SetUp() override {
    ResetAll();
    StartMatch({4, 5, 5, 6, 6}, 7);
  }
  void TearDown() override { ResetAll(); }
};

}  // namespace

// Each solved puzzle pays 5 EXP per piece: 5 * (4 + 5 + 5) = 70. The total is then 100 + 70 + 150
// + 80 + 50 = 450.
TEST_F(ExpTest, WalkOffWinWithoutMisses) {
  Play("ooo", "xxx");  // 3-0 after puzzles of 4, 5 and 5 pieces
  ExpectParts({70, 150, 80, 50, 450});
}

TEST_F(ExpTest, LossDecidedEarly) {
  Play("xxx", "ooo");
  ExpectParts({0, 0, 0, 0, 100});
}

TEST_F(ExpTest, WinOverFivePuzzlesWithTwoMisses) {
  Play("ooxxo", "oxxox");  // 3-2: no walk-off, no no-mistake
  ExpectParts({5 * (4 + 5 + 6), 150, 0, 0, 100 + 75 + 150});
}

TEST_F(ExpTest, TieWonInSuddenDeathCountsItsPieces) {
  Play("ooooo", "ooooo");
  Progress::AddMyProgress(PS::Clear);
  ExpectParts({5 * 26 + 5 * 7, 150, 0, 50, 100 + 165 + 150 + 50});
}

// The no-mistake part does not depend on winning: five clears keep the 50, while the lost sudden
// death adds nothing for its 7 pieces.
TEST_F(ExpTest, TieLostInSuddenDeathStillEarnsNoMistake) {
  Play("ooooo", "ooooo");
  Progress::AddOpponentProgress(PS::Clear);
  ExpectParts({5 * 26, 0, 0, 50, 100 + 130 + 50});
}

TEST_F(ExpTest, DecoysCountAsPieces) {
  // Drops the fixture's match so that this package replaces it. Six pieces, two of them decoys,
  // give 5 * 6 = 30; the four answer pieces alone would give 20.
  ResetAll();
  std::vector<PuzzleDataPtr> package{MakePuzzle(6, 2), MakePuzzle(3), MakePuzzle(3), MakePuzzle(3), MakePuzzle(3)};
  PuzzleData::SetPuzzlePackage(package);
  Progress::Initialize();
  Play("o", "x");
  EXPECT_EQ(EXP::CalculatePuzzleEXP(), 30);
}
