// The statistics dialog's texts.
#include <gtest/gtest.h>

#include "match/StatsTexts.h"
#include "services/Stats.h"

// Fills one Stats record by hand and checks the text that each StatsTexts function makes of it.
// Main and friend matches share the form "total (W:wins L:losses)", and the streak adds its
// maximum. The solo texts are read before and after answers are registered, so the order of those
// steps matters.
TEST(StatsTexts, CountsStreakAndAverageTime) {
  Stats s;
  s.matchCount = 12;
  s.winCount = 7;
  s.loseCount = 5;
  s.winningStreak = 2;
  s.maxWinningStreak = 6;
  s.triedPuzzleCount = 48;
  s.solvedPuzzleCount = 31;
  s.friendMatchCount = 3;
  s.friendMatchWinCount = 1;
  s.friendMatchLoseCount = 2;
  EXPECT_EQ(StatsTexts::RandomMatchCount(s), "12 (W:7 L:5)");
  EXPECT_EQ(StatsTexts::WinStreak(s), "2 (Max:6)");
  EXPECT_EQ(StatsTexts::TriedPuzzle(s), "48");
  EXPECT_EQ(StatsTexts::AnsweredPuzzle(s), "31");
  EXPECT_EQ(StatsTexts::FriendMatchCount(s), "3 (W:1 L:2)");
  // The solo season: none played opens stage 1; two stages with three
  // answers in all open the third.
  EXPECT_EQ(StatsTexts::Stage(s), "1");
  EXPECT_EQ(StatsTexts::SoloModeAnswer(s), "0");
  s.soloModeProgress.RegisterSoloModeStageRecord(1, IntTable(2, 2, 1));
  s.soloModeProgress.RegisterSoloModeStageRecord(1, IntTable(2, 2, 2));
  s.soloModeProgress.RegisterSoloModeStageRecord(2, IntTable(2, 2, 1));
  EXPECT_EQ(StatsTexts::Stage(s), "3");
  EXPECT_EQ(StatsTexts::SoloModeAnswer(s), "3");
  // The mean is kept in milliseconds and shown in seconds without trailing zeros: 15000 gives
  // "15s", 12345 keeps all three decimals, and 500 gets a leading zero.
  const std::pair<int, const char*> times[] = {{15000, "15s avg."}, {12345, "12.345s avg."}, {0, "0s avg."},
                                               {500, "0.5s avg."}};
  for (auto [ms, text] : times) {
    s.averageAnswerTime = ms;
    EXPECT_EQ(StatsTexts::AnsweredTime(s), text) << ms;
  }
}
