// What the endings of a match write into the player's record and send: the
// finished match (statistics, EXP, level, rating), the retire, the friend
// match; checked on the record that goes to the web service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "MatchTestSupport.h"
#include "ServiceTestSupport.h"
#include "match/EXP.h"
#include "match/MatchEnding.h"

using namespace matchtest;

namespace {

// Plays scripted matches through the static match state, runs an ending and checks the returned
// outcome and the JSON body of the PATCH it causes. SetUp gives a test a fresh match and a blank
// player record; the test then adjusts the record, plays, may set solve times and calls the
// ending. Sent() runs frames and parses the update, and it expects exactly one request in the log,
// so a test that sends again clears the log first.
class MatchEndingTest : public test::ServiceScene {
 protected:
  void SetUp() override {
    ServiceScene::SetUp();
    Http::SetTransport(&transport);
    // Progress, timer and puzzles are static, so leftovers of an earlier test are wiped before
    // StartMatch installs new ones.
    ResetAll();
    StartMatch({4, 5, 5, 6, 6}, 7);
    User::Self = User{};
    User::Self->id = "me";
    User::SetCurrentOpponentUser("ぽんず", "Amber", 12, 1, 0, "ゴゴゴゴ");  // rating 1500, like a bot
  }
  void TearDown() override {
    ResetAll();
    ServiceScene::TearDown();
  }

  // The body of the one update sent.
  nlohmann::json Sent() {
    Frames();
    EXPECT_EQ(transport.log.size(), 1u);
    // EXPECT_EQ does not end the function, so an empty log has to be caught here before back() is
    // called.
    if (transport.log.empty() || !transport.log.back().body) return {};
    EXPECT_EQ(transport.log.back().method, "PATCH");
    return nlohmann::json::parse(*transport.log.back().body);
  }

  // Records the player's solve times the way the controllers do: in play
  // order, -1 for a puzzle not solved.
  static void Times(std::vector<std::int32_t> times) { Timer::myCompletedTimeList = std::move(times); }

  test::FakeTransport transport;
};

}  // namespace

// Three clears to none decide the match with two puzzles left, so only 3 count as tried. The
// streak goes from 2 to 3 and passes the old maximum, which follows it.
TEST_F(MatchEndingTest, FinishedWinUpdatesStatisticsExperienceLevelAndRating) {
  User::Self->exp = 60;
  User::Self->stats.winningStreak = 2;
  User::Self->stats.maxWinningStreak = 2;
  User::Self->stats.losingStreak = 0;
  Play("ooo", "xxx");
  Times({8000, 12000, 10000});

  MatchEnding::Outcome o = MatchEnding::FinishRandomOrBotMatch();
  EXPECT_TRUE(o.isWin);
  EXPECT_EQ(o.totalEXP, 450);
  EXPECT_EQ(o.levelBefore, 1);
  EXPECT_EQ(o.expBefore, 60);

  nlohmann::json user = Sent();
  EXPECT_EQ(user["exp"], 510);
  EXPECT_EQ(user["level"], 4);  // 510 - 70 - 140 - 210 = 90 < R(4) = 280
  // Both sides start at 1500, and a win between equals brings 16 points.
  EXPECT_EQ(user["rating"]["rating"], 1516);
  const auto& s = user["stats"];
  EXPECT_EQ(s["matchCount"], 1);
  EXPECT_EQ(s["winCount"], 1);
  EXPECT_EQ(s["loseCount"], 0);
  EXPECT_EQ(s["winningStreak"], 3);
  EXPECT_EQ(s["maxWinningStreak"], 3);
  EXPECT_EQ(s["solvedPuzzleCount"], 3);
  EXPECT_EQ(s["triedPuzzleCount"], 3);
  EXPECT_EQ(s["averageAnswerTime"], 10000);
}

TEST_F(MatchEndingTest, AverageAnswerTimeFoldsTheMatchIntoTheOldMean) {
  // 20000 ms over 4 solved puzzles, then a match with 2 solves in 10000 ms.
  User::Self->stats.averageAnswerTime = 20000;
  User::Self->stats.solvedPuzzleCount = 4;
  User::Self->stats.triedPuzzleCount = 4;
  Play("xoxox", "oxoxx");  // 2-2, then the opponent wins the sudden death
  // The main puzzles are level, so this result belongs to the sudden death. The player has none
  // there, yet the puzzle counts as tried: 5 + 1 = 6, while solved grows only by the two main
  // clears.
  Progress::AddOpponentProgress(PS::Clear);
  Times({-1, 4000, -1, 6000, -1});

  MatchEnding::FinishRandomOrBotMatch();
  const auto s = Sent()["stats"];
  EXPECT_EQ(s["averageAnswerTime"], 15000);  // (10000 + 80000) / 6
  EXPECT_EQ(s["solvedPuzzleCount"], 6);
  EXPECT_EQ(s["triedPuzzleCount"], 4 + 6);
  EXPECT_EQ(s["loseCount"], 1);
}

// The second case starts at the floor: a loss at rating 1 leaves it at 1.
TEST_F(MatchEndingTest, LossesMoveTheRatingDownButNeverBelowOne) {
  struct Case {
    int before, after;
  };
  for (Case c : {Case{1500, 1484}, Case{1, 1}}) {
    ResetAll();
    StartMatch();
    transport.log.clear();
    User::Self->rating.rating = c.before;
    Play("xxx", "ooo");
    MatchEnding::FinishRandomOrBotMatch();
    EXPECT_EQ(Sent()["rating"]["rating"], c.after) << c.before;
    // Answers the update with the record as it stands, so that this request is finished before the
    // next round sends its own.
    transport.Answer(200, R"({"user":)" + Json::Dump(*User::Self) + "}");
    Frames(2);
  }
}

// The streak of 4 falls to 0 but stays as the maximum. The unsolved -1 is left out of the mean:
// (9000 + 11000) / 2 = 10000, while tried still counts all three puzzles.
TEST_F(MatchEndingTest, RetireWhileLeadingIsALossForTheRatingToo) {
  User::Self->exp = 300;
  User::Self->level = 3;
  User::Self->stats.winningStreak = 4;
  User::Self->stats.maxWinningStreak = 4;
  Play("oox", "xxo");  // 2-1 when the player gives up
  Times({9000, 11000, -1});

  MatchEnding::Outcome o = MatchEnding::RetireRandomOrBotMatch();
  EXPECT_EQ(o.totalEXP, 0);
  nlohmann::json user = Sent();
  EXPECT_EQ(user["exp"], 300);  // no EXP
  EXPECT_EQ(user["rating"]["rating"], 1484);  // a loss, although the standing was a win
  const auto& s = user["stats"];
  EXPECT_EQ(s["matchCount"], 1);
  EXPECT_EQ(s["loseCount"], 1);
  EXPECT_EQ(s["winCount"], 0);
  EXPECT_EQ(s["winningStreak"], 0);
  EXPECT_EQ(s["maxWinningStreak"], 4);
  EXPECT_EQ(s["losingStreak"], 1);
  EXPECT_EQ(s["solvedPuzzleCount"], 2);
  EXPECT_EQ(s["triedPuzzleCount"], 3);
  EXPECT_EQ(s["averageAnswerTime"], 10000);
}

// EXP still raises the level: 450 - 70 - 140 - 210 = 30, which is level 4.
TEST_F(MatchEndingTest, FriendMatchesMoveOnlyTheirOwnCountsAndExperience) {
  User::Self->rating.rating = 1600;
  Play("ooo", "xxx");
  MatchEnding::FinishFriendMatch();
  nlohmann::json user = Sent();
  EXPECT_EQ(user["exp"], 450);
  EXPECT_EQ(user["level"], 4);
  EXPECT_EQ(user["rating"]["rating"], 1600);
  EXPECT_EQ(user["stats"]["friendMatchCount"], 1);
  EXPECT_EQ(user["stats"]["friendMatchWinCount"], 1);
  EXPECT_EQ(user["stats"]["matchCount"], 0);
  EXPECT_EQ(user["stats"]["winningStreak"], 0);
  transport.Answer(200, R"({"user":)" + Json::Dump(*User::Self) + "}");
  Frames(2);

  transport.log.clear();
  // The progress still shows the 3-0 win, but retiring counts as a loss and adds no EXP.
  MatchEnding::RetireFriendMatch();
  user = Sent();
  EXPECT_EQ(user["exp"], 450);
  EXPECT_EQ(user["stats"]["friendMatchCount"], 2);
  EXPECT_EQ(user["stats"]["friendMatchLoseCount"], 1);
}

// The outcome comes from the match progress, so EXP and the win are reported even with no record
// to update.
TEST_F(MatchEndingTest, WithoutAPlayerRecordNothingIsWrittenOrSent) {
  User::Self.reset();
  Play("ooo", "xxx");
  MatchEnding::Outcome o = MatchEnding::FinishRandomOrBotMatch();
  EXPECT_EQ(o.totalEXP, 450);
  EXPECT_TRUE(o.isWin);
  MatchEnding::RetireRandomOrBotMatch();
  Frames();
  EXPECT_TRUE(transport.log.empty());
}
