// Whole bot matches through the real client: the launcher's bot match, every
// puzzle played with real drags (`solve`), the match finished by the game's
// own rules, and the record checked as the service stored it (a second run
// of the client fetches it afresh).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Scenario.h"

namespace {

using nlohmann::json;

struct BotMatch : e2e::Scenario {
  // The record as a fresh start of the client fetches it from the service.
  json StoredRecord(int matchCount) {
    auto run = RunScript("until-state /record/stats/matchCount " + std::to_string(matchCount) +
                         " 20\nstate\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return run.Last("state")["state"]["record"];
  }
  // Runs a match script once the record (with `matchesBefore` matches) has
  // arrived, and returns its last state.
  json Play(const std::string& body, int seed, int matchesBefore = 0) {
    auto run = PlayRun(body, seed, matchesBefore);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return LastState(run);
  }
  e2e::ClientRun PlayRun(const std::string& body, int seed, int matchesBefore = 0) {
    return RunScript("until-state /record/stats/matchCount " + std::to_string(matchesBefore) +
                         " 20\nuntil-state /dialogs []\n" + body,
                     {"--seed", std::to_string(seed), "--language", "en"});
  }
};

using e2e::SolveAtOnce;

TEST_F(BotMatch, ThreeStraightSolvesWinByWalkOver) {
  StartServer();
  json state = Play("tap \"Bot strong\"\nuntil-view Main\n" + SolveAtOnce() + SolveAtOnce() + SolveAtOnce() +
                        "until-state /match/decided true 60\n"
                        "until-view Result 30\n"
                        "until-state /record/stats/matchCount 1 20\n"
                        "state\n",
                    7);
  ASSERT_TRUE(state.is_object());
  const json& match = state["match"];
  EXPECT_EQ(match["myProgress"], (json{"Clear", "Clear", "Clear", "NotYet", "NotYet"}));
  EXPECT_EQ(match["opponentProgress"].at(0), "NotClear");
  const json& record = state["record"];
  EXPECT_EQ(record["stats"]["winCount"], 1);
  EXPECT_EQ(record["stats"]["loseCount"], 0);
  EXPECT_EQ(record["stats"]["winningStreak"], 1);
  EXPECT_EQ(record["stats"]["solvedPuzzleCount"], 3);
  EXPECT_EQ(record["stats"]["triedPuzzleCount"], 3);
  EXPECT_EQ(record["rating"]["rating"], 1516);  // 1500 against a 1500 bot
  EXPECT_GT(record["exp"].get<int>(), 0);
  EXPECT_GT(record["level"].get<int>(), 1);
  // The service kept exactly what the client was told.
  EXPECT_EQ(StoredRecord(1), record);
}

TEST_F(BotMatch, ThreePuzzlesToAStrongBotLose) {
  StartServer();
  // The player never solves; the bot solves the first three within 12 s.
  json state = Play("tap \"Bot insane\"\nuntil-view Main\n"
                    "until-state /match/decided true 400\n"
                    "until-view Result 30\n"
                    "until-state /record/stats/matchCount 1 20\n"
                    "state\n",
                    7);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["match"]["myProgress"], (json{"NotClear", "NotClear", "NotClear", "NotYet", "NotYet"}));
  EXPECT_EQ(state["match"]["opponentProgress"], (json{"Clear", "Clear", "Clear", "NotYet", "NotYet"}));
  const json& record = state["record"];
  EXPECT_EQ(record["stats"]["loseCount"], 1);
  EXPECT_EQ(record["stats"]["winningStreak"], 0);
  EXPECT_EQ(record["stats"]["solvedPuzzleCount"], 0);
  EXPECT_EQ(record["stats"]["triedPuzzleCount"], 3);
  EXPECT_EQ(record["rating"]["rating"], 1484);
  EXPECT_EQ(StoredRecord(1), record);
}

TEST_F(BotMatch, FiveAllGoesToSuddenDeathAndItsSolveWins) {
  StartServer();
  // Each main puzzle: the bot solves first, the player answers in the last chance.
  std::string body = "tap \"Bot insane\"\nuntil-view Main\n";
  for (int k = 0; k < 5; ++k)
    body += "until-state /match/opponentProgress/" + std::to_string(k) + " Clear 60\nsolve\n";
  body += "until-state /match/suddenDeath true 30\nwait 1.5\nscreenshot sudden_death.png\n" + SolveAtOnce() +
          "until-state /match/decided true 60\n"
          "until-view Result 30\n"
          "until-state /record/stats/matchCount 1 20\n"
          "state\n";
  // The bot solves a later puzzle 95 times in 100 and the match package
  // follows the clock: a run where the bot missed one is played again.
  json state;
  for (int attempt = 0; attempt < 6 && !state.is_object(); ++attempt) {
    auto run = PlayRun(body, 7 + attempt);
    if (run.status == 0) {
      state = LastState(run);
      break;
    }
    ASSERT_NE(run.err.find("/match/opponentProgress/"), std::string::npos) << run.out << run.err;
    ASSERT_EQ(LastState(run), json()) << "the run ended before its last state";
    // The stopped run left an unfinished match behind, whose notice would
    // greet the next start: that is played by a new player.
    std::filesystem::remove_all(ClientData());
  }
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["match"]["myProgress"], (json{"Clear", "Clear", "Clear", "Clear", "Clear"}));
  EXPECT_EQ(state["match"]["opponentProgress"], (json{"Clear", "Clear", "Clear", "Clear", "Clear"}));
  EXPECT_EQ(state["match"]["mySuddenDeath"], "Clear");
  KeepScreenshot("sudden_death.png", "main_Default_sudden_death.png");
  const json& record = state["record"];
  EXPECT_EQ(record["stats"]["winCount"], 1);
  EXPECT_EQ(record["stats"]["solvedPuzzleCount"], 6);
  EXPECT_EQ(record["stats"]["triedPuzzleCount"], 6);
  EXPECT_EQ(record["rating"]["rating"], 1516);
  EXPECT_EQ(StoredRecord(1), record);
}

TEST_F(BotMatch, SurrenderWhileLeadingCountsALossForTheRatingToo) {
  StartServer();
  // A first match won, so that there is a streak to lose.
  json first = Play("tap \"Bot strong\"\nuntil-view Main\n" + SolveAtOnce() + SolveAtOnce() + SolveAtOnce() +
                        "until-view Result 90\nuntil-state /record/stats/matchCount 1 20\nstate\n",
                    7);
  ASSERT_TRUE(first.is_object());
  ASSERT_EQ(first["record"]["stats"]["winningStreak"], 1);
  const int ratingBefore = first["record"]["rating"]["rating"];
  // Two solved, the third left to run out (the bot solves it almost always):
  // leading, then surrender on the fourth.
  json state = Play("tap \"Bot strong\"\nuntil-view Main\n" + SolveAtOnce() + SolveAtOnce() +
                        "until-state /match/puzzleIndex 3 90\n"
                        "until-state /match/interval false 30\n"
                        "tap Surrender\n"
                        "until Cancel 5\n"
                        "tap Surrender\n"
                        "until-view ShellView 30\n"
                        "until-state /record/stats/matchCount 2 20\n"
                        "state\n",
                    8, 1);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["match"]["myProgress"], (json{"Clear", "Clear", "NotClear", "NotYet", "NotYet"}));
  const json& record = state["record"];
  EXPECT_EQ(record["stats"]["loseCount"], 1);
  EXPECT_EQ(record["stats"]["winCount"], 1);
  EXPECT_EQ(record["stats"]["winningStreak"], 0);
  EXPECT_EQ(record["exp"], first["record"]["exp"]);  // no experience for a surrender
  EXPECT_LT(record["rating"]["rating"].get<int>(), ratingBefore);  // a loss, although leading when giving up
  EXPECT_EQ(StoredRecord(2), record);
}

TEST_F(BotMatch, ABotThatCannotSolveIsNotClearedByALastChanceThatRunsPastSixtySeconds) {
  StartServer();
  // The player solves in the puzzle's last seconds: the last chance then
  // runs to about 63 s, past the nominal second of a bot without a solve.
  json state = Play("tap \"Bot veryWeek\"\nuntil-view Main\nuntil-state /match/interval false 30\nwait 56.5\nsolve\n"
                    "until-state /match/myProgress/0 Clear 5\n"
                    "until-state /match/opponentProgress/0 NotClear 10\nstate\n",
                    7);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["match"]["opponentProgress"].at(0), "NotClear");
}

TEST_F(BotMatch, ASurrenderAskedAsTheMatchIsDecidedLeavesTheResultToTheResultScreen) {
  StartServer();
  // The player never solves; the bot wins the third puzzle at 18-20 s and
  // the player's last chance ends 5 s later: 0-3, decided. The surrender
  // question is open when that happens.
  json state = Play("tap \"Bot insane\"\nuntil-view Main\n"
                    "until-state /match/puzzleIndex 2 200\nuntil-state /match/interval false 30\n"
                    "until-state /match/opponentProgress/2 Clear 30\n"
                    "tap Surrender\nuntil Cancel 5\nstate\n"
                    "until-state /match/decided true 20\nuntil-view Result 30\n"
                    "until-state /record/stats/matchCount 1 20\nwait 1\nstate\n",
                    7);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["view"], "Result");
  EXPECT_EQ(state["dialogs"], json::array());
  const json& record = state["record"];
  EXPECT_EQ(record["stats"]["matchCount"], 1);
  EXPECT_EQ(record["stats"]["loseCount"], 1);
  EXPECT_EQ(record["rating"]["rating"], 1484);  // moved once
  EXPECT_EQ(StoredRecord(1), record);
}

TEST_F(BotMatch, ASurrenderSentWhileTheServiceIsAwayIsStoredAtTheNextStart) {
  StartServer();
  // The client reads its script from a pipe, so that the service can be
  // stopped between two of its lines.
  const auto pipe = Folder() / "script.fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Held open for writing (read and write, so this open does not wait for a
  // reader) before the client opens it to read.
  const int feed = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  auto send = [feed](const std::string& lines) {
    ASSERT_EQ(::write(feed, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  };
  test::ProcessOptions p;
  p.args = {e2e::ClientBinary(), "--headless", "--data-dir", ClientData().string(), "--config", ClientConfig().string(),
            "--script", "-", "--seed", "7", "--language", "en"};
  p.setEnv = ClientEnvironment();
  p.unsetEnv = {"BRICKFIELD_CLIENT_CONFIG", "BF_FONT"};
  p.stdinFile = pipe;
  p.stdoutFile = Folder() / "piped.out";
  p.stderrFile = Folder() / "piped.err";
  test::ChildProcess client(p);
  send("until-state /record/level 1 20\nuntil-state /dialogs []\ntap \"Bot strong\"\nuntil-view Main\n"
       "until-state /match/interval false 30\nstate\n");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end && test::ReadFile(p.stdoutFile).find("\"state\"") == std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  StopServer();
  // Surrendered with no service: the update fails and asks to try again;
  // the app is closed there.
  send("key escape\nuntil Cancel 5\ntap Surrender\nuntil-view ShellView 30\nuntil Error 30\nstate\nquit\n");
  ::close(feed);
  ASSERT_EQ(client.Wait(std::chrono::seconds(120)), 0) << test::ReadFile(p.stdoutFile) << test::ReadFile(p.stderrFile);

  // The same service again: the next start finds the loss it lacks and sends it.
  RestartServer();
  auto run = RunScript("until-state /record/stats/matchCount 1 20\nuntil-state /dialogs []\nstate\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const json record = run.Last("state")["state"]["record"];
  EXPECT_EQ(record["stats"]["loseCount"], 1);
  EXPECT_EQ(record["exp"], 0);
  // What the service holds now, afresh: the surrender is stored, once.
  auto check = RunScript("until-state /record/stats/matchCount 1 20\nuntil-state /dialogs []\nstate\n");
  ASSERT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.Last("state")["state"]["record"]["stats"]["matchCount"], 1);
}

}  // namespace
