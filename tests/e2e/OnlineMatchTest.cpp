// Online matches between two real clients (two headless script runs with
// data folders of their own, started together) through one real server:
// they meet on the relay, play, and each record is checked as the service
// stored it afterwards (a fresh run of each client fetches it).
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "OnlineScenario.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using OnlineMatch = e2e::OnlineScenario;

// Solve each of the first three puzzles as soon as it starts (once the status
// panel, hidden a frame after the countdown, is gone).
std::string SolveThree() {
  std::string s;
  for (int k = 0; k < 3; ++k)
    s += "until-state /match/puzzleIndex " + std::to_string(k) + " 60\nuntil-state /match/interval false 60\nwait 0.2\nsolve\n";
  return s;
}

const char* kIntoMatch = "until-view Main 30\nuntil-state /match/myProgress/0 NotYet 10\n";
const char* kToTheEnd = "until-state /match/decided true 120\nstate\nuntil-view Result 30\n";

TEST_F(OnlineMatch, RandomMatchDecidedThreeNilAndBothRecordsStoredTheRightWayRound) {
  StartServer();
  PlayedOnce({"a", "b"});
  const std::string head = "until-state /record/stats/matchCount 1 20\nuntil-state /dialogs []\ntap \"Random match\"\n";
  Client a = Launch("a", head + kIntoMatch + "state\n" + SolveThree() + kToTheEnd +
                             "until-state /record/stats/matchCount 2 20\nstate\n", 11);
  // The loser plays again: a new search for a person.
  Client b = Launch("b", head + kIntoMatch + kToTheEnd + "until-state /record/stats/matchCount 2 20\nstate\n"
                             "until-state /result/nextPage true 20\nwait 1\ntap PlayAgain\n" + e2e::PastTheInterstitial() +
                             "until-state /dialogs/0/name RandomMatchingModal 5\nstate\n", 22);
  auto runA = a.Finish();
  auto runB = b.Finish();
  ASSERT_EQ(runA.status, 0) << runA.out << runA.err;
  ASSERT_EQ(runB.status, 0) << runB.out << runB.err;
  const std::vector<json> statesB = States(runB);
  ASSERT_GE(statesB.size(), 2u);
  EXPECT_EQ(statesB.back()["mode"], "RandomMatchMode");

  // They met: a person, not a bot, on both sides.
  json opening = runA.Last("state")["state"];
  for (const auto& line : runA.lines)
    if (line.is_object() && line.value("command", "") == "state") {
      opening = line["state"];
      break;
    }
  EXPECT_EQ(opening["mode"], "RandomMatchMode");
  EXPECT_EQ(opening["online"]["players"], 2);

  json sa = LastState(runA), sb = statesB[statesB.size() - 2];
  EXPECT_EQ(sa["match"]["myProgress"], (json{"Clear", "Clear", "Clear", "NotYet", "NotYet"}));
  EXPECT_EQ(sb["match"]["opponentProgress"], (json{"Clear", "Clear", "Clear", "NotYet", "NotYet"}));
  EXPECT_EQ(sb["match"]["myProgress"], (json{"NotClear", "NotClear", "NotClear", "NotYet", "NotYet"}));
  EXPECT_EQ(sa["online"]["connected"], false);  // a random room is left at the end

  json ra = sa["record"], rb = sb["record"];
  EXPECT_EQ(ra["stats"]["winCount"], 1);
  EXPECT_EQ(ra["stats"]["winningStreak"], 1);
  EXPECT_EQ(ra["stats"]["solvedPuzzleCount"], 3);
  EXPECT_EQ(rb["stats"]["winCount"], 0);
  EXPECT_EQ(rb["stats"]["loseCount"], 2);
  EXPECT_EQ(rb["stats"]["solvedPuzzleCount"], 0);
  EXPECT_EQ(rb["stats"]["triedPuzzleCount"], 3);
  EXPECT_GT(ra["rating"]["rating"].get<int>(), rb["rating"]["rating"].get<int>());
  EXPECT_GT(ra["exp"].get<int>(), rb["exp"].get<int>());
  // Each saw the other's record as its opponent, and kept its own.
  EXPECT_NE(ra["id"], rb["id"]);
  EXPECT_EQ(StoredRecord("a", "/record/stats/matchCount", "2"), ra);
  EXPECT_EQ(StoredRecord("b", "/record/stats/matchCount", "2"), rb);
}

TEST_F(OnlineMatch, TwoPlayersWhoSearchAtTheSameInstantMeetTenTimesInARow) {
  StartServer();
  PlayedOnce({"a", "b"});
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Both start at once with the same seed, so both wait the same random
    // moment before they search. Then one gives the match up, and the other
    // is told that its opponent left (a match it does not count).
    const std::string search = "until-state /dialogs []\ntap \"Random match\"\nuntil-state /online/players 2 9\nstate\n" +
                               std::string(kIntoMatch) + "until-state /match/interval false 30\n";
    Client a = Launch("a",
                      "until-state /record/stats/matchCount " + std::to_string(round + 1) + " 20\n" + search +
                          "key escape\nuntil Cancel 5\ntap Surrender\nuntil-view ShellView 30\n"
                          "until-state /record/stats/matchCount " + std::to_string(round + 2) + " 20\n",
                      500 + round);
    Client b = Launch("b",
                      "until-state /record/stats/matchCount 1 20\n" + search +
                          "until \"Opponent left\" 30\ntap OK\nuntil-view ShellView 30\nstate\n",
                      500 + round);
    auto runA = a.Finish();
    auto runB = b.Finish();
    ASSERT_EQ(runA.status, 0) << runA.out << runA.err;
    ASSERT_EQ(runB.status, 0) << runB.out << runB.err;
    json sa = States(runA).front(), sb = States(runB).front();
    EXPECT_EQ(sa["mode"], "RandomMatchMode");
    EXPECT_EQ(sa["online"]["room"], sb["online"]["room"]);
    EXPECT_NE(sa["online"]["master"], sb["online"]["master"]);
    EXPECT_EQ(LastState(runB)["record"]["stats"]["matchCount"], 1);  // the left match is not counted
  }
}

TEST_F(OnlineMatch, RandomMatchingAloneBecomesABotMatchAfterTheTimeLimit) {
  StartServer();
  PlayedOnce({"a"});
  auto run = Run("a",
                 "until-state /record/stats/matchCount 1 20\nuntil-state /dialogs []\ntap \"Random match\"\n"
                 "until-state /online/inRoom true 10\nuntil-state /mode BotMatchMode 20\n" +
                     std::string(kIntoMatch) + "state\nuntil-state /match/interval false 30\n"
                     "key escape\nuntil Cancel 5\ntap Surrender\nuntil-view ShellView 30\n"
                     "until-state /record/stats/matchCount 2 20\nstate\n",
                 11);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The hand-over came after 10 to 13 s of the game's clock since the tap.
  double tapped = 0, bot = 0;
  for (const auto& line : run.lines) {
    if (!line.is_object()) continue;
    if (line.value("command", "") == "tap" && tapped == 0) tapped = line["time"];
    if (line.value("command", "") == "until-state" && line.value("line", 0) == 5) bot = line["time"];
  }
  EXPECT_GE(bot - tapped, 10.0);
  EXPECT_LE(bot - tapped, 13.5);
  json s = LastState(run);
  EXPECT_EQ(s["online"]["connected"], false);
  EXPECT_EQ(s["record"]["stats"]["loseCount"], 2);
  EXPECT_EQ(StoredRecord("a", "/record/stats/matchCount", "2"), s["record"]);
}

TEST_F(OnlineMatch, FriendMatchByRoomNumber) {
  StartServer();
  const std::string head = "until-state /record/level 1 20\nuntil-state /dialogs []\ntap \"Friend match\"\n";
  Client a = Launch("a", head + "until \"Create room\" 5\ntap \"Create room\"\nuntil-state /online/inRoom true 20\nstate\n" +
                             kIntoMatch + SolveThree() + kToTheEnd +
                             "until-state /record/stats/friendMatchCount 1 20\nstate\n",
                    11);
  const std::string room = WaitForRoom(a, std::chrono::seconds(40));
  ASSERT_EQ(room.size(), 8u) << test::ReadFile(a.out);
  // The joiner reviews the match's answers afterwards.
  Client b = Launch("b", head + "until \"Enter room\" 5\ntap RoomNumberField\ntype " + room + "\ntap \"Enter room\"\n" +
                             kIntoMatch + kToTheEnd + "until-state /record/stats/friendMatchCount 1 20\nstate\n"
                             "until-state /result/nextPage true 20\nwait 1\ntap Review\n" + e2e::PastTheInterstitial() + "until-view Main 10\nstate\n",
                    22);
  auto runA = a.Finish();
  auto runB = b.Finish();
  ASSERT_EQ(runA.status, 0) << runA.out << runA.err;
  ASSERT_EQ(runB.status, 0) << runB.out << runB.err;
  json sa = LastState(runA), sb = LastState(runB);
  EXPECT_EQ(sb["mode"], "FriendReviewMode");
  ASSERT_TRUE(sb["review"].is_object()) << sb.dump();
  EXPECT_EQ(sb["review"]["tabs"].size(), 5u);
  EXPECT_EQ(sb["review"]["selected"], 0);
  EXPECT_EQ(sa["mode"], "FriendMatchMode");
  EXPECT_EQ(sa["online"]["connected"], true);  // the friend room stays for a rematch
  json ra = sa["record"], rb = sb["record"];
  EXPECT_EQ(ra["stats"]["friendMatchWinCount"], 1);
  EXPECT_EQ(ra["stats"]["friendMatchLoseCount"], 0);
  EXPECT_EQ(rb["stats"]["friendMatchWinCount"], 0);
  EXPECT_EQ(rb["stats"]["friendMatchLoseCount"], 1);
  // A friend match moves neither the rating nor the other statistics.
  EXPECT_EQ(ra["stats"]["matchCount"], 0);
  EXPECT_EQ(ra["rating"]["rating"], 1500);
  EXPECT_EQ(rb["rating"]["rating"], 1500);
  EXPECT_EQ(StoredRecord("a", "/record/stats/friendMatchCount", "1"), ra);
  EXPECT_EQ(StoredRecord("b", "/record/stats/friendMatchCount", "1"), rb);
}

// One plays again from the result screen, the other reviews the match and
// asks for another on leaving the review: a second match in the same room
// (the other one wins it); then one plays again while the other goes to
// the title, and the one left waiting is told and sent to the title too.
TEST_F(OnlineMatch, AFriendRematchInTheSameRoomThenTheFriendLeaves) {
  StartServer();
  const std::string head = "until-state /record/level 1 20\nuntil-state /dialogs []\ntap \"Friend match\"\n";
  const std::string playAgain = "until-state /result/nextPage true 20\nwait 1\ntap PlayAgain\n" + e2e::PastTheInterstitial();
  const std::string rematch = "until-view Main 60\nuntil-state /match/myProgress/0 NotYet 10\nstate\n";
  Client a = Launch("a", head + "until \"Create room\" 5\ntap \"Create room\"\nuntil-state /online/inRoom true 20\nstate\n" +
                             kIntoMatch + SolveThree() + kToTheEnd + "until-state /record/stats/friendMatchCount 1 20\n" +
                             playAgain + rematch + kToTheEnd + "until-state /record/stats/friendMatchCount 2 20\nstate\n" +
                             playAgain + "until フレンドの接続が切れました 60\nstate\ntap OK\n"
                             "until-state /online/connected false 10\nwait 2\nstate\n",
                    11);
  const std::string room = WaitForRoom(a, std::chrono::seconds(40));
  ASSERT_EQ(room.size(), 8u) << test::ReadFile(a.out);
  // The joiner reviews the first match and asks for the rematch on leaving the review.
  const std::string reviewThenRematch =
      "until-state /result/nextPage true 20\nwait 1\ntap Review\n" + e2e::PastTheInterstitial() +
      "until-state /mode FriendReviewMode 10\n"
      "until-view Main 10\ntap ToTitleButton\nuntil もう一度遊ぶ 5\nstate\ntap もう一度遊ぶ\n"
      "until-state /mode FriendMatchMode 60\nuntil-view Main 30\nuntil-state /match/myProgress/0 NotYet 30\n";
  Client b = Launch("b", head + "until \"Enter room\" 5\ntap RoomNumberField\ntype " + room + "\ntap \"Enter room\"\n" +
                             kIntoMatch + kToTheEnd + "until-state /record/stats/friendMatchCount 1 20\n" +
                             reviewThenRematch + SolveThree() + kToTheEnd + "until-state /record/stats/friendMatchCount 2 20\nstate\n"
                             "until-state /result/nextPage true 20\nwait 1\ntap ToTitle\n" + e2e::PastTheInterstitial() +
                             "until-state /online/connected false 10\nwait 2\nstate\n",
                    22);
  auto runA = a.Finish(std::chrono::seconds(240));
  auto runB = b.Finish(std::chrono::seconds(240));
  ASSERT_EQ(runA.status, 0) << runA.out << runA.err;
  ASSERT_EQ(runB.status, 0) << runB.out << runB.err;

  // The rematch ran in the first match's room, with both players in it.
  std::vector<json> statesA;
  for (const auto& line : runA.lines)
    if (line.is_object() && line.value("command", "") == "state") statesA.push_back(line["state"]);
  ASSERT_EQ(statesA.size(), 7u);
  const json& second = statesA[2];  // the rematch's opening
  EXPECT_EQ(second["mode"], "FriendMatchMode");
  EXPECT_EQ(second["online"]["room"], room);
  EXPECT_EQ(second["online"]["players"], 2);
  EXPECT_EQ(second["match"]["myProgress"], (json{"NotYet", "NotYet", "NotYet", "NotYet", "NotYet"}));
  // The notice of the friend who left, while still in the room.
  const json& notice = statesA[statesA.size() - 2];
  ASSERT_FALSE(notice["dialogs"].empty());
  EXPECT_EQ(notice["dialogs"].back()["texts"][0], "接続切れ");
  // Closing it left the room and the result screen (the title, which goes
  // on to the tutorial these players never did).
  EXPECT_NE(statesA.back()["view"], "Result");
  EXPECT_TRUE(statesA.back()["dialogs"].empty() ||
              statesA.back()["dialogs"].back()["texts"][0] != "接続切れ");
  EXPECT_NE(LastState(runB)["view"], "Result");
  // The question on leaving the friend review.
  const std::vector<json> statesB = States(runB);
  ASSERT_EQ(statesB.size(), 5u);
  EXPECT_EQ(statesB[1]["mode"], "FriendReviewMode");
  EXPECT_EQ(statesB[1]["dialogs"].back()["texts"][0], "フレンドマッチ");

  json ra = statesA.back()["record"], rb = LastState(runB)["record"];
  for (const json* r : {&ra, &rb}) {
    EXPECT_EQ((*r)["stats"]["friendMatchCount"], 2);
    EXPECT_EQ((*r)["stats"]["friendMatchWinCount"], 1);
    EXPECT_EQ((*r)["stats"]["friendMatchLoseCount"], 1);
    EXPECT_EQ((*r)["stats"]["matchCount"], 0);
    EXPECT_EQ((*r)["rating"]["rating"], 1500);
  }
  EXPECT_NE(ra["id"], rb["id"]);
  EXPECT_EQ(StoredRecord("a", "/record/stats/friendMatchCount", "2"), ra);
  EXPECT_EQ(StoredRecord("b", "/record/stats/friendMatchCount", "2"), rb);
}

TEST_F(OnlineMatch, AWrongRoomNumberIsNotFoundAndLeavesTheRelay) {
  StartServer();
  auto run = Run("a",
                 "until-state /record/level 1 20\nuntil-state /dialogs []\ntap \"Friend match\"\n"
                 "until \"Enter room\" 5\ntap RoomNumberField\ntype 00000000\ntap \"Enter room\"\n"
                 "until \"Room Not Found\" 20\nexpect-state /online/connected false\nstate\n",
                 11);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  json s = LastState(run);
  ASSERT_FALSE(s["dialogs"].empty());
  EXPECT_EQ(s["dialogs"].back()["texts"][0], "Matching Failed");
  EXPECT_EQ(s["mode"], "FriendMatchMode");
  EXPECT_EQ(s["record"]["stats"]["friendMatchCount"], 0);
}

TEST_F(OnlineMatch, APlayerKilledMidMatchEndsItAtOnceForTheOtherAndTheNextStartTellsOfIt) {
  StartServer();
  PlayedOnce({"a", "b"});
  const std::string head = "until-state /record/stats/matchCount 1 20\nuntil-state /dialogs []\ntap \"Random match\"\n";
  // The relay sees the killed player's connection end and says so: the
  // match ends for the other at once, with a notice, and counts nothing.
  Client a = Launch("a", head + kIntoMatch + "state\nuntil \"Opponent left\" 30\nstate\ntap OK\n"
                             "until-view ShellView 10\nstate\n", 11);
  Client b = Launch("b", head + kIntoMatch + "state\nwait 300\n", 22);
  // Killed as soon as its match is on screen.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end && test::ReadFile(b.out).find("\"command\":\"state\"") == std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  b.process->Stop();
  auto runA = a.Finish();
  ASSERT_EQ(runA.status, 0) << runA.out << runA.err;
  const std::vector<json> statesA = States(runA);
  ASSERT_EQ(statesA.size(), 3u);
  // Told within seconds of the game's clock, not after the puzzles' time-outs.
  double inMatch = 0, told = 0;
  for (const auto& line : runA.lines) {
    if (!line.is_object() || line.value("command", "") != "state") continue;
    (inMatch == 0 ? inMatch : told) = line["time"].get<double>();
    if (told) break;
  }
  EXPECT_LT(told - inMatch, 20.0);
  json sa = LastState(runA);
  EXPECT_EQ(sa["record"]["stats"]["matchCount"], 1);  // the left match counts for nobody here
  EXPECT_EQ(StoredSettings(Folder() / "a")["ints"]["unExpectedFinishKey"], 0);
  EXPECT_EQ(StoredRecord("a", "/record/stats/matchCount", "1"), sa["record"]);

  // The killed player's next start: the lenient notice, nothing counted.
  auto runB = Run("b", "until-state /record/level 1 20\nuntil \"not correctly recorded\" 10\nstate\n", 22);
  ASSERT_EQ(runB.status, 0) << runB.out << runB.err;
  json sb = LastState(runB);
  ASSERT_FALSE(sb["dialogs"].empty());
  EXPECT_EQ(sb["dialogs"].back()["texts"][0], "Result");
  EXPECT_EQ(sb["record"]["stats"]["matchCount"], 1);
  EXPECT_EQ(sb["record"]["stats"]["loseCount"], 1);
}

// Killed in a bot match, then killed again in a friend match: the first
// next start only tells of it, the second counts a lost match and sends it.
TEST_F(OnlineMatch, ASecondKilledMatchCountsADefeatOnTheServer) {
  StartServer();
  const std::string ready = "until-state /record/level 1 20\nuntil-state /dialogs []\n";
  auto killInMatch = [](Client& c) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end &&
           test::ReadFile(c.out).find("\"command\":\"state\"") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.process->Stop();
  };
  Client first = Launch("b", ready + "tap \"Bot match\"\n" + kIntoMatch + "state\nwait 300\n", 22);
  killInMatch(first);
  first.Finish();
  auto lenient = Run("b", "until-state /record/level 1 20\nuntil \"From the next time\" 10\nstate\n", 22);
  ASSERT_EQ(lenient.status, 0) << lenient.out << lenient.err;
  EXPECT_EQ(LastState(lenient)["record"]["stats"]["matchCount"], 0);

  // The second time, in a friend match.
  const std::string head = ready + "tap \"Friend match\"\n";
  Client a = Launch("a", head + "until \"Create room\" 5\ntap \"Create room\"\nuntil-state /online/inRoom true 20\nstate\n"
                             "wait 300\n", 11);
  const std::string room = WaitForRoom(a, std::chrono::seconds(40));
  ASSERT_EQ(room.size(), 8u) << test::ReadFile(a.out);
  Client second = Launch("b", head + "until \"Enter room\" 5\ntap RoomNumberField\ntype " + room +
                                  "\ntap \"Enter room\"\n" + kIntoMatch + "state\nwait 300\n", 22);
  killInMatch(second);
  second.Finish();
  a.process->Stop();
  a.Finish();

  auto counted = Run("b", "until-state /record/level 1 20\nuntil \"It is recorded as a defeat\" 10\n"
                          "until-state /record/stats/matchCount 1 10\nstate\ntap OK\nuntil-state /dialogs [] 20\n", 22);
  ASSERT_EQ(counted.status, 0) << counted.out << counted.err;
  json stats = LastState(counted)["record"]["stats"];
  EXPECT_EQ(stats["loseCount"], 1);
  EXPECT_EQ(stats["losingStreak"], 1);
  EXPECT_EQ(stats["friendMatchCount"], 0);
  EXPECT_EQ(StoredSettings(Folder() / "b")["ints"]["unExpectedFinishKey"], 0);
  // The service has the defeat, and a further start tells of nothing.
  auto again = Run("b", "until-state /record/stats/matchCount 1 20\nwait 2\nexpect-state /dialogs []\nstate\n", 22);
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(LastState(again)["record"], LastState(counted)["record"]);
}

TEST_F(OnlineMatch, TwelveSecondsInTheBackgroundDisconnectThatPlayerAndTheOtherIsTold) {
  StartServer();
  PlayedOnce({"a", "b"});
  const std::string head = "until-state /record/stats/matchCount 1 20\nuntil-state /dialogs []\ntap \"Random match\"\n";
  Client a = Launch("a", head + kIntoMatch + "until \"Opponent left\" 60\ntap OK\nuntil-view ShellView 10\nstate\n", 11);
  Client b = Launch("b", head + kIntoMatch + "until-state /match/interval false 30\npause\nwait 12\nresume\n"
                             "until Disconnected 10\nexpect-state /online/connected false\ntap OK\n"
                             "until-view ShellView 10\nstate\n", 22);
  auto runB = b.Finish();
  auto runA = a.Finish();
  ASSERT_EQ(runB.status, 0) << runB.out << runB.err;
  ASSERT_EQ(runA.status, 0) << runA.out << runA.err;
  json sa = LastState(runA), sb = LastState(runB);
  EXPECT_EQ(sa["record"]["stats"]["matchCount"], 1);
  // The one who left counted nothing yet: the interrupted match waits for its next start.
  EXPECT_EQ(sb["record"]["stats"]["matchCount"], 1);
  EXPECT_EQ(StoredSettings(Folder() / "b")["ints"]["unExpectedFinishKey"], 1);
  EXPECT_EQ(StoredRecord("a", "/record/stats/matchCount", "1"), sa["record"]);
  EXPECT_EQ(StoredRecord("b", "/record/stats/matchCount", "1")["stats"]["matchCount"], 1);
}

TEST_F(OnlineMatch, TheServerRestartedMidMatchDisconnectsBothAndKeepsBothRecords) {
  StartServer();
  PlayedOnce({"a", "b"});
  const std::string head = "until-state /record/stats/matchCount 1 20\nuntil-state /dialogs []\ntap \"Random match\"\n";
  const std::string body = std::string(kIntoMatch) + "state\nuntil Disconnected 40\nexpect-state /online/connected false\n"
                           "tap OK\nuntil-view ShellView 10\nstate\n";
  Client a = Launch("a", head + body, 11);
  Client b = Launch("b", head + body, 22);
  auto inMatch = [](const Client& c) { return test::ReadFile(c.out).find("\"command\":\"state\"") != std::string::npos; };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end && !(inMatch(a) && inMatch(b)))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The same service again, on the same port and records.
  RestartServer();
  auto runA = a.Finish();
  auto runB = b.Finish();
  ASSERT_EQ(runA.status, 0) << runA.out << runA.err;
  ASSERT_EQ(runB.status, 0) << runB.out << runB.err;
  for (const auto* run : {&runA, &runB}) {
    json s = LastState(*run);
    EXPECT_EQ(s["record"]["stats"]["matchCount"], 1);  // the lost match is not counted here
  }
  EXPECT_EQ(StoredRecord("a", "/record/stats/matchCount", "1")["stats"]["loseCount"], 1);
  EXPECT_EQ(StoredRecord("b", "/record/stats/matchCount", "1")["stats"]["loseCount"], 1);
}

TEST_F(OnlineMatch, AFiveAllTieIsDecidedInSuddenDeath) {
  StartServer();
  PlayedOnce({"a", "b"});
  const std::string head = "until-state /record/stats/matchCount 1 20\nuntil-state /dialogs []\ntap \"Random match\"\n";
  std::string five;
  for (int k = 0; k < 5; ++k)
    five += "until-state /match/puzzleIndex " + std::to_string(k) + " 60\nuntil-state /match/interval false 60\nwait 0.2\nsolve\n";
  const std::string suddenDeath = "until-state /match/suddenDeath true 60\nuntil-state /match/interval false 60\n";
  Client a = Launch("a", head + kIntoMatch + five + suddenDeath + "wait 0.2\nsolve\n" + kToTheEnd +
                             "until-state /record/stats/matchCount 2 20\nstate\n", 11);
  Client b = Launch("b", head + kIntoMatch + five + suddenDeath + kToTheEnd +
                             "until-state /record/stats/matchCount 2 20\nstate\n", 22);
  auto runA = a.Finish();
  auto runB = b.Finish();
  ASSERT_EQ(runA.status, 0) << runA.out << runA.err;
  ASSERT_EQ(runB.status, 0) << runB.out << runB.err;
  json sa = LastState(runA), sb = LastState(runB);
  EXPECT_EQ(sa["match"]["mySuddenDeath"], "Clear");
  EXPECT_EQ(sb["match"]["opponentSuddenDeath"], "Clear");
  EXPECT_EQ(sb["match"]["mySuddenDeath"], "NotClear");
  EXPECT_EQ(sa["record"]["stats"]["winCount"], 1);
  EXPECT_EQ(sa["record"]["stats"]["solvedPuzzleCount"], 6);
  EXPECT_EQ(sb["record"]["stats"]["loseCount"], 2);
  EXPECT_EQ(sb["record"]["stats"]["solvedPuzzleCount"], 5);
  EXPECT_EQ(StoredRecord("a", "/record/stats/matchCount", "2"), sa["record"]);
  EXPECT_EQ(StoredRecord("b", "/record/stats/matchCount", "2"), sb["record"]);
}

}  // namespace
