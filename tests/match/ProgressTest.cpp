// The progress record: recording results, the early decision, the sudden
// death by both recording paths, and the counts the statistics take.
#include <gtest/gtest.h>

#include "MatchTestSupport.h"
#include "services/Rating.h"

using namespace matchtest;

namespace {

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    StartMatch();
  }
  void TearDown() override {
    ResetAll();
  }
};

}  // namespace

TEST_F(ProgressTest, InitializeGivesAFreshMatchOfThePackagesLength) {
  Progress::CurrentPuzzleIndex = 3;
  Progress::mySuddenDeathStatus = PS::Clear;
  Progress::Initialize();
  EXPECT_EQ(Progress::myProgressArray, std::vector<PS>(5, PS::NotYet));
  EXPECT_EQ(Progress::opponentProgressArray, std::vector<PS>(5, PS::NotYet));
  EXPECT_EQ(Progress::CurrentPuzzleIndex, 0);
  EXPECT_EQ(Progress::mySuddenDeathStatus, PS::NotYet);
  EXPECT_FALSE(Progress::IsWinnerDecided());
  EXPECT_FALSE(Progress::IsSuddenDeath());
  EXPECT_FALSE(Progress::IsSuddenDeathFinished());
  EXPECT_EQ(Progress::GetTriedPuzzleCount(), 0);
  EXPECT_EQ(Progress::GetSolvedPuzzleCount(), 0);
  EXPECT_FALSE(Progress::IsWin());
}

TEST_F(ProgressTest, TheFirstResultOnAPuzzleStands) {
  Progress::AddMyProgress(PS::Clear);
  Progress::AddMyProgress(PS::NotClear);  // a time-up after the solve
  Progress::AddOpponentProgress(PS::NotClear);
  Progress::AddOpponentProgress(PS::Clear);
  EXPECT_EQ(Progress::myProgressArray[0], PS::Clear);
  EXPECT_EQ(Progress::opponentProgressArray[0], PS::NotClear);
}

// Each row: both sides' results so far; whether the winner is decided, the
// sudden death has begun, and the player wins.
TEST_F(ProgressTest, DecisionTable) {
  struct Row {
    const char* mine;
    const char* theirs;
    bool decided, suddenDeath, win;
  };
  const Row rows[] = {
      {"ooxox", "xoxxo", true, false, true},    // all five done, 3 > 2
      {"oxxxo", "oooxx", true, false, false},   // all five done, 2 < 3
      {"ooxxo", "oxoxo", false, true, false},   // all five done, 3 = 3: sudden death
      {"xxxxx", "xxxxx", false, true, false},   // 0-0 is level too
      {"ooo", "xxx", true, false, true},        // 3-0, two left: walk-off
      {"xxx", "ooo", true, false, false},       // 0-3, two left: lost early
      {"oox", "xxx", false, false, true},       // 2-0, two left: 0 + 2 = 2 is not < 2
      {"ooox", "xoxx", true, false, true},      // 3-1, one left
      {"ooxx", "xxoo", false, false, false},    // 2-2, one left
      {"oooo", "ooox", false, false, true},     // 4-3, one left: still open
      {"oooo", "xxx", false, false, true},      // the opponent still plays puzzle 4
      {"", "", false, false, false},
  };
  for (const Row& r : rows) {
    ResetAll();
    StartMatch();
    Play(r.mine, r.theirs);
    SCOPED_TRACE(std::string(r.mine) + " / " + r.theirs);
    EXPECT_EQ(Progress::IsWinnerDecided(), r.decided);
    EXPECT_EQ(Progress::IsSuddenDeath(), r.suddenDeath);
    EXPECT_EQ(Progress::IsWin(), r.win);
    EXPECT_FALSE(Progress::IsSuddenDeathFinished());
  }
}

TEST_F(ProgressTest, SuddenDeathBeginsWithTheSecondResultOnTheLastPuzzle) {
  Play("ooxx", "xoox");  // 2-2 after four
  Progress::AddMyProgress(PS::Clear);
  EXPECT_FALSE(Progress::IsWinnerDecided());
  EXPECT_FALSE(Progress::IsSuddenDeath());  // the opponent still plays
  EXPECT_TRUE(Progress::HasOnlyOpponentNotYetAnswered());
  Progress::AddOpponentProgress(PS::Clear);
  EXPECT_TRUE(Progress::IsSuddenDeath());
  EXPECT_FALSE(Progress::IsWinnerDecided());
  Progress::MoveToNextPuzzleIndex();
  EXPECT_EQ(Progress::CurrentPuzzleIndex, 4);  // nothing left: stays
}

// The bot match records both sides with AddMyProgress / AddOpponentProgress:
// once the opponent has any result, the player's is ignored.
TEST_F(ProgressTest, SuddenDeathRecordedInTheBotMatch) {
  struct Case {
    const char* order;  // m = player, b = bot, in the order recorded
    PS mine, theirs;
    PS expectMine, expectTheirs;
    bool win;
  };
  const Case cases[] = {
      {"mb", PS::Clear, PS::Clear, PS::Clear, PS::Clear, true},             // the player's clear first
      {"bm", PS::Clear, PS::Clear, PS::NotYet, PS::Clear, false},           // the bot's clear first
      {"bm", PS::NotClear, PS::NotClear, PS::NotYet, PS::NotClear, false},  // both time out, bot first
      {"mb", PS::NotClear, PS::Clear, PS::NotClear, PS::Clear, false},      // the player timed out first
      {"m", PS::Clear, PS::NotYet, PS::Clear, PS::NotYet, true},
  };
  for (const Case& c : cases) {
    ResetAll();
    StartMatch();
    Play("ooxxo", "oxoxo");
    ASSERT_TRUE(Progress::IsSuddenDeath());
    for (const char* p = c.order; *p; ++p) {
      if (*p == 'm') Progress::AddMyProgress(c.mine);
      if (*p == 'b') Progress::AddOpponentProgress(c.theirs);
    }
    SCOPED_TRACE(c.order);
    EXPECT_EQ(Progress::mySuddenDeathStatus, c.expectMine);
    EXPECT_EQ(Progress::opponentSuddenDeathStatus, c.expectTheirs);
    EXPECT_TRUE(Progress::IsSuddenDeathFinished());
    EXPECT_EQ(Progress::IsWin(), c.win);
    EXPECT_FALSE(Progress::IsWinnerDecided());
    // The main arrays are untouched by the sudden death.
    EXPECT_EQ(Progress::MyCorrectAnswerCount(), 3);
  }
}

// Online: the order of arrival decides, the first clear wins at once.
TEST_F(ProgressTest, SuddenDeathRecordedByOrderOfArrival) {
  Play("ooxxo", "oxoxo");
  Progress::SetOpponentSuddenDeathStatus(PS::Clear);
  EXPECT_EQ(Progress::mySuddenDeathStatus, PS::NotClear);
  Progress::SetMySuddenDeathStatus(PS::Clear);  // arrives too late
  EXPECT_EQ(Progress::mySuddenDeathStatus, PS::NotClear);
  EXPECT_EQ(Progress::opponentSuddenDeathStatus, PS::Clear);
  EXPECT_FALSE(Progress::IsWin());

  ResetAll();
  StartMatch();
  Play("ooxxo", "oxoxo");
  Progress::SetMySuddenDeathStatus(PS::Clear);
  EXPECT_EQ(Progress::opponentSuddenDeathStatus, PS::NotClear);
  Progress::SetOpponentSuddenDeathStatus(PS::Clear);
  EXPECT_EQ(Progress::opponentSuddenDeathStatus, PS::NotClear);
  EXPECT_TRUE(Progress::IsWin());

  // A not-cleared result first: finished, and a loss unless the player cleared.
  ResetAll();
  StartMatch();
  Play("ooxxo", "oxoxo");
  Progress::SetOpponentSuddenDeathStatus(PS::NotClear);
  EXPECT_TRUE(Progress::IsSuddenDeathFinished());
  EXPECT_FALSE(Progress::IsWin());
  Progress::SetMySuddenDeathStatus(PS::Clear);  // the opponent did not clear: it counts
  EXPECT_TRUE(Progress::IsWin());
}

TEST_F(ProgressTest, TriedAndSolvedCounts) {
  Play("oxo", "xxx");
  EXPECT_EQ(Progress::GetTriedPuzzleCount(), 3);
  EXPECT_EQ(Progress::GetSolvedPuzzleCount(), 2);

  // A sudden death that the opponent won while the player had no result
  // counts as tried: five plus one.
  ResetAll();
  StartMatch();
  Play("ooxxo", "oxoxo");
  Progress::AddOpponentProgress(PS::Clear);
  EXPECT_EQ(Progress::mySuddenDeathStatus, PS::NotYet);
  EXPECT_EQ(Progress::GetTriedPuzzleCount(), 6);
  EXPECT_EQ(Progress::GetSolvedPuzzleCount(), 3);

  // The player's sudden-death clear is solved too.
  ResetAll();
  StartMatch();
  Play("ooxxo", "oxoxo");
  Progress::AddMyProgress(PS::Clear);
  EXPECT_EQ(Progress::GetTriedPuzzleCount(), 6);
  EXPECT_EQ(Progress::GetSolvedPuzzleCount(), 4);
}

TEST_F(ProgressTest, PerPuzzleQuestionsAndTheNextIndex) {
  EXPECT_TRUE(Progress::HasBothPlayerNotYetAnswered());
  Progress::AddOpponentProgress(PS::Clear);
  EXPECT_TRUE(Progress::HasOnlyOpponentAnswered());
  EXPECT_FALSE(Progress::HasOnlyOpponentNotYetAnswered());
  Progress::MoveToNextPuzzleIndex();
  EXPECT_EQ(Progress::CurrentPuzzleIndex, 0);  // the player has no result yet
  Progress::AddMyProgress(PS::NotClear);
  Progress::MoveToNextPuzzleIndex();
  EXPECT_EQ(Progress::CurrentPuzzleIndex, 1);
  EXPECT_TRUE(Progress::HasBothPlayerNotYetAnswered());
}

TEST(ProgressRecord, WithoutAMatchNothingBreaks) {
  matchtest::ResetAll();
  // No package: the recording calls and questions stay harmless.
  Progress::CurrentPuzzleIndex = 7;
  EXPECT_FALSE(Progress::HasBothPlayerNotYetAnswered());
  EXPECT_EQ(Progress::MyCurrentStatus(), PS::NotYet);
  EXPECT_EQ(Progress::GetTriedPuzzleCount(), 0);
  matchtest::ResetAll();
}

TEST(ProgressMarks, CellMarksAndHeaderImages) {
  EXPECT_EQ(ProgressMarks::StatusMark(PS::Clear), "○");
  EXPECT_EQ(ProgressMarks::StatusMark(PS::NotClear), "×");
  EXPECT_EQ(ProgressMarks::StatusMark(PS::NotYet), "-");
  EXPECT_EQ(ProgressMarks::StatusMark(static_cast<PS>(9)), "");
  EXPECT_EQ(ProgressMarks::HeaderImageIndex(PS::Clear), 0);
  EXPECT_EQ(ProgressMarks::HeaderImageIndex(PS::NotClear), 1);
  EXPECT_EQ(ProgressMarks::HeaderImageIndex(PS::NotYet), 2);
  EXPECT_EQ(ProgressMarks::HeaderImageIndex(static_cast<PS>(9)), 2);
}
